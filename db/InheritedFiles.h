#pragma once

#include <QString>

namespace vendra::db {

// The embedded engine opens the database file without close-on-exec and holds it with an
// exclusive lock. A process started while it is open (the browser that shows the guide, a
// program started anew) would inherit the descriptor and with it the lock, and keep every
// later start of the program out of its own catalogue while it runs. Marks every descriptor
// of this process that refers to the file `path` close-on-exec; nothing for a path on a server.
void KeepFromChildProcesses(const QString& path);

} // namespace vendra::db

#pragma once

#include <QString>

namespace vendra::db {
class FbError;
}

namespace vendra::app {

// The line shown under "Не могу подсоединиться к базе данных!" for an error of the database
// server's: what went wrong, as far as the error tells. The hint about the "DataBase"
// setting is for a missing file only; a file in use, a read-only file or file system, a
// folder, a file that is no database, the server being down and a user name or password
// that the server refuses each have their own (the last one naming `userFile`, the file that
// gave the user, when there is one); any other error gets none (empty). Starts with "\n\r"
// when not empty.
QString ConnectFailureHint(const db::FbError& error, const QString& userFile = {});

} // namespace vendra::app

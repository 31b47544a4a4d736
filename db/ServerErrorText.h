#pragma once

#include <QString>

namespace vendra::db {

class FbError;

// What a server error means to the user, in Russian: a lost connection, a record that another
// seat changed meanwhile, a missing privilege, a duplicate or linked record, a refused login;
// anything else as a failure of the database server. With `technical` (the TM switch) the
// server's own text follows under "ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:".
QString ServerErrorText(const FbError& error, bool technical);

} // namespace vendra::db

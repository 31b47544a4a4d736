#pragma once

#include <QString>

namespace vendra::db {
class FbError;
}

namespace vendra::app {

// Where the name of the database came from: the switch /DATABASE= of the command line or the
// "DataBase" setting of the ini file.
enum class DatabaseNamedBy { IniFile, CommandLine };

// The line shown under "Не могу подсоединиться к базе данных!" for an error of the database
// server's: what went wrong, as far as the error tells. The hint about the "DataBase"
// setting is for a missing file only; a file in use, a read-only file or file system, a
// folder, a file that is no database, the server being down and a user name or password
// that the server refuses each have their own (the last one naming `userFile`, the file that
// gave the user, when there is one); any other error gets none (empty). The hint about a
// missing file blames where the name came from (namedBy). Starts with "\n\r" when not empty.
QString ConnectFailureHint(const db::FbError& error, const QString& userFile = {},
                           DatabaseNamedBy namedBy = DatabaseNamedBy::IniFile);

} // namespace vendra::app

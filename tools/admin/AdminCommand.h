#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace vendra::admin {

// Exit codes shared by every command.
enum ExitCode { Success = 0, Failure = 1, Refused = 2, UsageError = 64 };

struct AdminCommand {
    QString name;
    QString usage;   // arguments, e.g. "PATH"
    QString summary; // one line for the help text
    std::function<int(const QStringList& args)> run;
};

// Each command file adds its commands here through a static registrar.
QList<AdminCommand>& adminCommands();

struct AdminCommandRegistrar {
    explicit AdminCommandRegistrar(AdminCommand command);
};

// The connection of a command to a catalogue: as SYSDBA, or as the user in ISC_USER, with the
// password in ISC_PASSWORD, as Firebird's own tools connect.
db::ConnectParams adminConnection(const QString& database);

QTextStream& out();
QTextStream& err();

} // namespace vendra::admin

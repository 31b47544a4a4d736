/*
 * Holds the list of commands that registrars fill during static initialisation, and gives the
 * commands their connection parameters and output streams.
 */
#include "AdminCommand.h"

#include <cstdio>

namespace vendra::admin {

// Built on its first call, so a registrar in another source file can append before this file's own
// statics are set up.
QList<AdminCommand>& adminCommands() {
    static QList<AdminCommand> commands;
    return commands;
}

AdminCommandRegistrar::AdminCommandRegistrar(AdminCommand command) {
    adminCommands().append(std::move(command));
}

db::ConnectParams adminConnection(const QString& database) {
    db::ConnectParams params;
    params.database = database;
    const db::EnvironmentCredentials environment = db::environmentCredentials();
    // With no user in the environment, the default user of ConnectParams stays.
    if (!environment.user.isEmpty())
        params.user = environment.user;
    params.password = environment.password;
    return params;
}

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

} // namespace vendra::admin

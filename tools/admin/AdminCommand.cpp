/*
 * Holds the command list and the two standard streams as function-local statics, so registrars in
 * other source files can use them during static initialisation.
 */
#include "AdminCommand.h"

#include <cstdio>

namespace vendra::admin {

QList<AdminCommand>& adminCommands() {
    static QList<AdminCommand> commands;
    return commands;
}

AdminCommandRegistrar::AdminCommandRegistrar(AdminCommand command) {
    adminCommands().append(std::move(command));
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

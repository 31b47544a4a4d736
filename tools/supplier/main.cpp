// vendra-supplier: the supplier's side. Makes the password-protected packages that the
// program imports, and a demo catalogue to try them with.

#include "SupplierCommands.h"
#include "SupplierError.h"

#include <QCoreApplication>
#include <algorithm>

using namespace vendra::supplier;

namespace {

// Returns the exit code as well, so that main can print the help and leave in one statement.
int usage(QTextStream& err) {
    err << "Usage: vendra-supplier COMMAND ARGUMENTS\n\nCommands:\n";
    for (const SupplierCommand& c : SupplierCommands())
        err << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << "\n";
    return Usage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    // Taken out of the list, so args[0] in a command is its own first argument and not its name.
    const QString name = args.takeFirst();
    const auto& commands = SupplierCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const SupplierCommand& c) { return c.name == name; });
    if (command == commands.end()) {
        err << "vendra-supplier: unknown command \"" << name << "\"\n";
        return usage(err);
    }
    // UsageError must be caught before std::exception, from which it derives; otherwise a wrong
    // command line would end with Failure and without the usage line. The commands throw instead
    // of returning a code, so reaching the return means success.
    try {
        command->run(args, out);
        return Success;
    } catch (const UsageError& e) {
        err << "vendra-supplier " << name << ": " << QString::fromStdString(e.what())
            << "\nUsage: vendra-supplier " << command->name << ' ' << command->usage << "\n";
        return Usage;
    } catch (const std::exception& e) {
        err << "vendra-supplier " << name << ": " << QString::fromStdString(e.what()) << "\n";
        return Failure;
    }
}

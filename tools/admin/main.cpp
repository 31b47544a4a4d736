// vendra-admin: maintenance commands for the catalogue database and the program's files.

#include "AdminCommand.h"
#include "db/FbClient.h"
#include "db/FbError.h"
#include "update/Failure.h"
#include "update/PackageText.h"

#include <QCoreApplication>

using namespace vendra::admin;

namespace {

void printUsage(QTextStream& stream) {
    stream << "Usage: vendra-admin COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const AdminCommand& c : adminCommands())
        stream << "  " << (c.name + u' ' + c.usage).leftJustified(40) << c.summary << "\n";
    stream << "\nSee vendra-admin(1).\n";
    stream.flush();
}

// Prints the command list to the error stream and hands back the exit code, so main can end a bad
// command line with one return. With --help the same text goes to out() and the run succeeds.
int usage() {
    printUsage(err());
    return UsageError;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Held until main ends, so the client scope outlasts the command and the handlers that report
    // its errors. Being declared after app, it is destroyed first.
    vendra::db::FbClientScope client;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // Taking the name off leaves the command its own arguments: for "vendra-admin NAME a b" run
    // gets a and b.
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(out());
        return Success;
    }
    for (const AdminCommand& command : adminCommands()) {
        if (command.name != name)
            continue;
        try {
            const int code = command.run(args);
            // Bad arguments come back as a return value; the usage line of this one command is
            // then printed, not the whole list.
            if (code == UsageError)
                err() << "Usage: vendra-admin " << command.name << ' ' << command.usage << "\n";
            return code;
        } catch (const vendra::db::FbError& e) {
            err() << "vendra-admin " << name << ": " << e.text() << "\n";
        } catch (const vendra::update::FailureError& e) {
            // The failure's plain words; what a package brought shows its control characters.
            err() << "vendra-admin " << name << ": "
                  << vendra::update::VisibleControls(vendra::update::PlainText(e.failure()))
                  << "\n";
        } catch (const std::exception& e) {
            err() << "vendra-admin " << name << ": " << e.what() << "\n";
        }
        // Reached only from the handlers above, since the try block itself ends in a return.
        return Failure;
    }
    err() << "vendra-admin: unknown command \"" << name << "\"\n";
    return usage();
}

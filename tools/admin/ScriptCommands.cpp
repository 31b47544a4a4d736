// scramble-script and unscramble-script: the upgrade script "upd.def" is shipped scrambled.

#include "AdminCommand.h"
#include "app/BuildSettings.h"
#include "app/Scrambler.h"
#include "app/ScriptChecksum.h"

#include <QFile>

namespace vendra::admin {
namespace {

// Reads the whole file into memory. A file that cannot be opened ends the command through an
// exception, whose text main prints after the command's name.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

int scrambleScript(const QStringList& args) {
    if (args.size() != 2)
        return UsageError;
    // The checksum is added to the plain bytes first and the result is scrambled, so the checksum
    // line is scrambled along with the script. The file is handled as bytes, with no conversion of
    // its text encoding.
    app::SaveScrambledBytes(args[1], build::UpgradeScriptKeys,
                            app::WithScriptChecksum(readFile(args[0])));
    out() << "Scrambled " << args[0] << " into " << args[1] << "\n";
    return Success;
}

int unscrambleScript(const QStringList& args) {
    if (args.size() != 2)
        return UsageError;
    // The input is loaded before the output is opened, because opening with WriteOnly empties an
    // existing file. The keys must be the ones scrambleScript uses.
    const QByteArray plain = app::LoadScrambledBytes(args[0], build::UpgradeScriptKeys);
    QFile file(args[1]);
    // write returns the number of bytes taken, or -1 on an error, so a partial write counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(args[1], file.errorString()).toStdString());
    out() << "Unscrambled " << args[0] << " into " << args[1] << "\n";
    return Success;
}

const AdminCommandRegistrar scramble{
    {"scramble-script", "IN OUT",
     "scramble an upgrade script (Windows-1251 text) for shipping, with a "
     "checksum line that the program verifies",
     scrambleScript}};
const AdminCommandRegistrar unscramble{{"unscramble-script", "IN OUT",
                                        "turn a shipped upgrade script back into text",
                                        unscrambleScript}};

} // namespace
} // namespace vendra::admin

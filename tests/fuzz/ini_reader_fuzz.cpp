// The ini reader on arbitrary file contents: reading the keys the program reads, then
// writing one (which rewrites the file) and reading it back.

#include "app/FileIo.h"
#include "app/IniFile.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vendra::app::IniFile;
    static const QString path =
        QDir::tempPath() + QStringLiteral("/vendra-ini-fuzz-%1.ini").arg(::getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    IniFile ini(path);
    for (const char* section : {"Connect", "ProgramSettings", "InternetConnect"})
        for (const char* key : {"DataBase", "SQLUserName", "SQLPassword", "psDontClearSQLSource"}) {
            ini.readBytes(section, key);
            ini.readInteger(section, key, 0);
        }
    try {
        ini.writeString("Connect", "SQLRoleName", QStringLiteral("role"));
    } catch (const vendra::app::FileError&) {
        std::abort(); // the file was writable a moment ago
    }
    if (IniFile(path).readString("Connect", "SQLRoleName", {}) != QStringLiteral("role"))
        std::abort(); // a written key must read back
    return 0;
}

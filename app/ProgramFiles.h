#pragma once

#include "app/BuildSettings.h"

#include <QString>

namespace vendra::app {

using build::ProgramVersion;
inline constexpr char ApplicationTitle[] = "Вендра-прайс"; // UTF-8
inline constexpr char HelpFileName[] = "vendra.hlp";

// Names derived from the program file's path.
struct ProgramFiles {
    QString programFolder;   // folder of the program file, ending in "/"
    QString configFileName;  // programFolder + program file name with the extension ".ini"
    QString programBaseName; // file name up to its first dot: first letter as is, rest lower

    // The configuration file name keeps the case of the program file name: file names are
    // case-sensitive here, so lower-casing it would point beside the file.
    static ProgramFiles fromExecutable(const QString& executablePath);

    // The database used when neither the command line nor the configuration names one.
    QString defaultDatabase() const { return programFolder + QStringLiteral("DB/price.fdb"); }
    // The connection's schema cache file in the given temporary folder.
    QString schemaCacheFileName(const QString& tempFolder) const;
};

// The running program's names, from QCoreApplication::applicationFilePath().
const ProgramFiles& Program();
inline const QString& ProgramFolder() {
    return Program().programFolder;
}
inline const QString& ConfigFileName() {
    return Program().configFileName;
}
inline const QString& ProgramBaseName() {
    return Program().programBaseName;
}

} // namespace vendra::app

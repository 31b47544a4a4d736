#pragma once

#include "app/BuildSettings.h"
#include "app/IniFile.h"

#include <QString>

namespace vendra::app {

using build::ProgramVersion;
inline constexpr char ApplicationTitle[] = "Вендра-прайс"; // UTF-8
inline constexpr char HelpFileName[] = "vendra.hlp";

// Where the program's files are. Beside the program (a build folder, a copied folder) every
// folder below is the program's own folder; an installed program keeps its read-only files in
// shareFolder and the user's files in the user's folders (see ProgramLocation.h).
struct ProgramFiles {
    QString programFolder;    // folder of the program file, ending in "/"
    QString configFileName;   // the configuration file that is read and written
    QString defaultsFileName; // read where configFileName lacks a key; empty: none
    QString dataFolder;       // the database, the pictures and the service log, ending in "/"
    QString shareFolder;      // read-only files shipped with the program: upd.def, the guide
    QString programBaseName;  // file name up to its first dot: first letter as is, rest lower
    bool installed = false;

    // Everything beside the program file. The configuration file is the program's path with
    // the extension ".ini"; its name keeps the case of the program file name: file names are
    // case-sensitive here, so lower-casing it would point beside the file.
    static ProgramFiles fromExecutable(const QString& executablePath);

    // The configuration file, with the administrator's defaults beneath it when there are any.
    IniFile openConfiguration() const { return IniFile(configFileName, defaultsFileName); }
    // The database used when neither the command line nor the configuration names one.
    QString defaultDatabase() const { return dataFolder + QStringLiteral("DB/price.fdb"); }
    QString pictureFolder() const { return dataFolder + QStringLiteral("PICTURE/"); }
    // The connection's schema cache file in the given temporary folder.
    QString schemaCacheFileName(const QString& tempFolder) const;
};

// The running program's files, from QCoreApplication::applicationFilePath() and the user's
// folders (LocateProgramFiles). The program's entry finds them once and hands them on.
ProgramFiles RunningProgramFiles();

} // namespace vendra::app

#pragma once

#include "app/ProgramFiles.h"

#include <QString>
#include <QStringList>

namespace vendra::app {

// The name of the folders an installed program keeps below the user's folders and below
// <prefix>/share.
inline constexpr char InstalledName[] = "vendra";

// The user's own folders: $XDG_CONFIG_HOME and $XDG_DATA_HOME, by default ~/.config and
// ~/.local/share, and the machine's configuration folders: $XDG_CONFIG_DIRS in its order, by
// default /etc/xdg. All end in "/".
struct UserFolders {
    QString config;
    QString data;
    QStringList systemConfig;
    static UserFolders fromEnvironment();
};

// The program counts as installed when it may not write its own folder (a read-only file
// system, or a folder of another user), or when it lies in an install prefix: its folder is
// "bin" and "../share/vendra" stands beside it (so that even root, who may write /usr/bin,
// keeps its files out of there).
bool RunsInstalled(const QString& programFolder);

// The files of a program installed at executablePath: the configuration file in
// <config>/vendra/, the data in <data>/vendra/, the read-only files in <prefix>/share/vendra/.
// The administrator's defaults are the first vendra/vendra.ini of the machine's configuration
// folders (/etc/xdg/vendra/vendra.ini). A program that does not lie in an install prefix (a
// read-only medium) keeps its read-only files and the administrator's file beside itself.
ProgramFiles InstalledProgramFiles(const QString& executablePath, const UserFolders& user);

// Decides between the two: everything beside a program that may write its folder, the
// installed layout otherwise.
ProgramFiles LocateProgramFiles(const QString& executablePath,
                                const UserFolders& user = UserFolders::fromEnvironment());

// Creates the user's folders of an installed program (nothing for a program that keeps its
// files beside itself). Throws FileError naming a folder that cannot be made.
void MakeUserFolders(const ProgramFiles& program);

} // namespace vendra::app

/*
 * Decides whether the program's files lie beside it or in the user's folders, and works out the
 * paths for either case. LocateProgramFiles starts from the layout beside the program and, when
 * RunsInstalled says so, has InstalledProgramFiles move the configuration and data elsewhere.
 * These steps only compute paths; MakeUserFolders creates the folders.
 */
#include "ProgramLocation.h"

#include "app/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include <unistd.h>

namespace vendra::app {
namespace {

QString withSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ownFolder(const QString& userFolder) {
    return withSlash(userFolder) + QLatin1String(InstalledName) + u'/';
}

// <prefix>/share/vendra/ for a program in <prefix>/bin/; empty elsewhere.
QString installShareFolder(const QString& programFolder) {
    // For /usr/bin/ the name is "bin" and the cleaned path is /usr/share/vendra, which counts only
    // if that folder exists.
    const QDir folder(programFolder);
    if (folder.dirName() != QLatin1String("bin"))
        return {};
    const QString share = QDir::cleanPath(folder.filePath(QStringLiteral("../share/")) + u'/' +
                                          QLatin1String(InstalledName));
    return QFileInfo(share).isDir() ? share + u'/' : QString();
}

// The first of the machine's configuration folders that holds the program's file; empty when
// none does.
QString systemDefaults(const QStringList& systemConfig, const QString& fileName) {
    for (const QString& folder : systemConfig) {
        const QString path = folder + QLatin1String(InstalledName) + u'/' + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

UserFolders UserFolders::fromEnvironment() {
    QStringList systemConfig;
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // The XDG rules have relative entries ignored. When no absolute one is left, the default below
    // applies.
    for (const QString& folder : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            systemConfig << withSlash(folder);
    if (systemConfig.isEmpty())
        systemConfig << QStringLiteral("/etc/xdg/");
    return {withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
            withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            systemConfig};
}

bool RunsInstalled(const QString& programFolder) {
    // access() and not the permission bits: it also answers for root, to whom a read-only
    // file system says no while permission bits do not.
    return ::access(QFile::encodeName(programFolder).constData(), W_OK) != 0 ||
           !installShareFolder(programFolder).isEmpty();
}

ProgramFiles InstalledProgramFiles(const QString& executablePath, const UserFolders& user) {
    ProgramFiles files = ProgramFiles::fromExecutable(executablePath);
    files.installed = true;
    // Must come before the next line redirects configFileName: the file beside the program becomes
    // the defaults, and the user's file takes over its name.
    files.defaultsFileName = files.configFileName;
    files.configFileName = ownFolder(user.config) + QFileInfo(files.configFileName).fileName();
    files.dataFolder = ownFolder(user.data);
    const QString share = installShareFolder(files.programFolder);
    // Inside a prefix the defaults come from the machine's folders or are empty, so an ini file
    // beside the program in bin is not read.
    if (!share.isEmpty()) {
        files.shareFolder = share;
        files.defaultsFileName =
            systemDefaults(user.systemConfig, QFileInfo(files.configFileName).fileName());
    }
    return files;
}

ProgramFiles LocateProgramFiles(const QString& executablePath, const UserFolders& user) {
    const ProgramFiles beside = ProgramFiles::fromExecutable(executablePath);
    return RunsInstalled(beside.programFolder) ? InstalledProgramFiles(executablePath, user)
                                               : beside;
}

void MakeUserFolders(const ProgramFiles& program) {
    if (!program.installed)
        return;
    QStringList folders{program.dataFolder};
    // An empty path stands for no configuration file, so there is no folder to make for it.
    if (!program.configFileName.isEmpty())
        folders << QFileInfo(program.configFileName).absolutePath();
    for (const QString& folder : folders) {
        // mkpath() also makes missing parents and succeeds when the folder already exists, so
        // repeated starts pass.
        if (!QDir().mkpath(folder))
            throw FileError(FileError::Action::CreateFolder, folder, errno);
    }
}

} // namespace vendra::app

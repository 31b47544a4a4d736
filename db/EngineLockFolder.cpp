/*
 * Chooses a folder for the engine's lock files and publishes it through the environment.
 * ChooseEngineLockFolder only computes a path from the sources it is given, while
 * UseOwnEngineLockFolder reads the real environment, creates the folder and sets the variable. The
 * variable must be set before the engine starts, or it has no effect on this process.
 */
#include "EngineLockFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendra::db {
namespace {

constexpr char LockVariable[] = "FIREBIRD_LOCK";

// cleanPath drops a trailing slash, so callers can append a subfolder whether or not the variable
// ended in one.
QString folderPath(const QByteArray& path) {
    return QDir::cleanPath(QFile::decodeName(path)) + u'/';
}

// A relative path is refused because its meaning would change with the working directory.
bool isOwnFolder(const QByteArray& path, uid_t uid) {
    struct stat status {};
    return !path.isEmpty() && path.startsWith('/') && ::stat(path.constData(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == uid;
}

// Falls back to the user database when HOME is unset or relative; empty when that has no entry
// either.
QByteArray homeOf(const LockFolderSources& sources) {
    if (sources.home.startsWith('/'))
        return sources.home;
    const passwd* entry = ::getpwuid(sources.uid);
    return entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
}

} // namespace

LockFolderSources LockFolderSources::fromEnvironment() {
    LockFolderSources sources;
    sources.firebirdLock = qgetenv(LockVariable);
    sources.runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    sources.cacheHome = qgetenv("XDG_CACHE_HOME");
    sources.home = qgetenv("HOME");
    sources.uid = ::getuid();
    return sources;
}

QString ChooseEngineLockFolder(const LockFolderSources& sources) {
    if (!sources.firebirdLock.isEmpty())
        return folderPath(sources.firebirdLock);
    if (isOwnFolder(sources.runtimeDir, sources.uid))
        return folderPath(sources.runtimeDir) + QStringLiteral("vendra/firebird/");
    QByteArray cache = sources.cacheHome;
    // An unset or relative cache folder is ignored in favour of .cache under the home folder.
    if (!cache.startsWith('/')) {
        const QByteArray home = homeOf(sources);
        if (home.isEmpty())
            return {};
        cache = home + "/.cache";
    }
    return folderPath(cache) + QStringLiteral("vendra/firebird/");
}

QString UseOwnEngineLockFolder() {
    // The static initialiser runs once, so later calls return the first decision even if the
    // environment has changed since.
    static const QString folder = [] {
        const LockFolderSources sources = LockFolderSources::fromEnvironment();
        const QString chosen = ChooseEngineLockFolder(sources);
        // An administrator's folder is returned untouched: it is neither created nor given new
        // permissions.
        if (chosen.isEmpty() || !sources.firebirdLock.isEmpty())
            return chosen;
        // Made by this user only: another user's engine must not share its lock tables.
        if (!QDir().mkpath(chosen) ||
            !QFile::setPermissions(chosen,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            !isOwnFolder(QFile::encodeName(chosen), sources.uid))
            return QString();
        // Reached only once the folder exists with the right mode and owner; after a failure the
        // variable stays unset and the engine keeps its default.
        qputenv(LockVariable, QFile::encodeName(chosen));
        return chosen;
    }();
    return folder;
}

} // namespace vendra::db

#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace vendra::db {

// The embedded engine keeps its lock tables and shared memory in one folder, FIREBIRD_LOCK,
// by default /tmp/firebird. That folder belongs to whoever made it first (the server
// package's user, mode 0770, or the first user who ran an embedded engine), and every other
// user is refused there. Each user therefore gets a lock folder of their own. Two engines
// with different lock folders still cannot both open one database file: each holds an
// exclusive lock on the file itself, and the second is refused ("Database already opened
// with engine instance").

// What the choice depends on: the environment and the user.
struct LockFolderSources {
    QByteArray firebirdLock; // FIREBIRD_LOCK: an administrator's choice, kept as it is
    QByteArray runtimeDir;   // XDG_RUNTIME_DIR
    QByteArray cacheHome;    // XDG_CACHE_HOME
    QByteArray home;         // HOME
    uid_t uid = 0;

    static LockFolderSources fromEnvironment();
};

// The lock folder to use, ending in "/", or empty to leave the engine's default (no folder
// of the user's own can be named). The runtime folder counts only when it is a folder of
// this user (a shell started with runuser or su may carry another user's); otherwise the
// user's cache folder.
QString ChooseEngineLockFolder(const LockFolderSources& sources);

// Decides the lock folder for this process once, creates it (mode 0700) and hands it to the
// engine through FIREBIRD_LOCK; processes started from here inherit it. Called before the
// client library is loaded. Returns the folder, or empty when the default stays.
QString UseOwnEngineLockFolder();

} // namespace vendra::db

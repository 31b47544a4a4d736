#include "ImportRunFolder.h"

#include "ImportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vendra::update {
namespace {

const QString LockName = QStringLiteral(".lock");

// Opens and locks a file; -1 when it is missing, cannot be opened or is locked by a living
// run.
int lockFile(const QString& path, int flags) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int ImportRunFolder::RemoveLeftovers(const QString& parent) {
    static const QRegularExpression runName(QStringLiteral("^import-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !runName.match(entry.fileName()).hasMatch())
            continue;
        const QString folder = entry.absoluteFilePath() + u'/';
        // A folder without its lock file is being made by a run that has not locked it yet.
        const int fd = lockFile(folder + LockName, 0);
        if (fd < 0)
            continue;
        // Held while removing, so that no run starts using it meanwhile.
        removed += QDir(folder).removeRecursively() ? 1 : 0;
        ::close(fd);
    }
    return removed;
}

ImportRunFolder::ImportRunFolder(const QString& parent) {
    RemoveLeftovers(parent);
    QByteArray name = QFile::encodeName(parent + QStringLiteral("import-XXXXXX"));
    if (!::mkdtemp(name.data())) {
        const int systemError = errno;
        throw ImportError({.kind = FailureKind::RunFolderNotCreated,
                           .folder = QDir::toNativeSeparators(parent),
                           .systemError = systemError,
                           .detail = QString::fromLocal8Bit(std::strerror(systemError))});
    }
    path_ = QFile::decodeName(name) + u'/';
    // The lock file gets its name only once it is locked, so that a sweep of another run
    // never finds it unlocked.
    lock_ = lockFile(path_ + QStringLiteral(".lock-new"), O_CREAT | O_EXCL);
    if (lock_ >= 0 && !QFile::rename(path_ + QStringLiteral(".lock-new"), path_ + LockName)) {
        ::close(lock_);
        lock_ = -1;
    }
    if (lock_ < 0) {
        QDir(path_).removeRecursively();
        throw ImportError(
            {.kind = FailureKind::RunFolderNotLocked, .folder = QDir::toNativeSeparators(path_)});
    }
}

ImportRunFolder::~ImportRunFolder() {
    QDir(path_).removeRecursively();
    ::close(lock_);
}

} // namespace vendra::update

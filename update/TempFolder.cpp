/*
 * Provides the user's own temporary folder and checks it on each call. A folder that was found and
 * one that was just created go through the same tests of type, owner and mode, and the path is
 * returned only when they pass.
 */
#include "TempFolder.h"

#include "ImportError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vendra::update {
namespace {

ImportError folderError(const QString& path, FailureKind kind, qint64 owner = 0) {
    // Read first, because building the strings below could change errno.
    const int systemError = errno;
    Failure failure;
    failure.kind = kind;
    failure.folder = QDir::toNativeSeparators(path);
    failure.count = owner;
    // The other kinds follow from what lstat reported, not from a failed call, so errno would mean
    // nothing for them.
    if (kind == FailureKind::FolderUnusable) {
        failure.systemError = systemError;
        failure.detail = QString::fromLocal8Bit(std::strerror(failure.systemError));
    }
    return ImportError(std::move(failure));
}

} // namespace

void MakePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            throw folderError(path, FailureKind::FolderUnusable);
        // Another process may create it between the two calls; the check below decides.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw folderError(path, FailureKind::FolderUnusable);
        if (::lstat(native.constData(), &info) != 0)
            throw folderError(path, FailureKind::FolderUnusable);
    }
    if (S_ISLNK(info.st_mode))
        throw folderError(path, FailureKind::FolderIsLink);
    if (!S_ISDIR(info.st_mode))
        throw folderError(path, FailureKind::FolderNotFolder);
    if (info.st_uid != ::geteuid())
        throw folderError(path, FailureKind::FolderOtherOwner, info.st_uid);
    // The mask 07777 includes the set-ID and sticky bits, so 01700 is reset just as 0755 is. It
    // also restores bits that the umask took from mkdir's mode.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw folderError(path, FailureKind::FolderUnusable);
}

QString PackageTempFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/vendra-%1").arg(::geteuid());
    MakePrivateFolder(folder);
    return folder + u'/';
}

} // namespace vendra::update

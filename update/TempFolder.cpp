/*
 * Provides a temporary folder that belongs to the current user alone. PackageTempFolder builds a
 * name from the user id, and MakePrivateFolder creates that folder or verifies an existing one,
 * throwing an ImportError when it cannot be used.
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

ImportError folderError(const QString& path, const QString& reason) {
    return ImportError(QStringLiteral("The temporary folder \"%1\" cannot be used: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
}

// Call this straight after the failed system call, before another call can change errno.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void MakePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat describes a link itself, where stat would follow it and hide it from the link test
    // below.
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            throw folderError(path, systemReason());
        // Another process may create it between the two calls; the check below decides.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw folderError(path, systemReason());
        // The folder is read again even after a successful mkdir, so new and existing folders pass
        // the same checks.
        if (::lstat(native.constData(), &info) != 0)
            throw folderError(path, systemReason());
    }
    if (S_ISLNK(info.st_mode))
        throw folderError(path, QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(info.st_mode))
        throw folderError(path, QStringLiteral("it is not a folder"));
    if (info.st_uid != ::geteuid())
        throw folderError(path,
                          QStringLiteral("it belongs to another user (uid %1)").arg(info.st_uid));
    // The mask includes the setuid, setgid and sticky bits: 0755 and 01700 are both reset, while
    // an exact 0700 needs no call.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw folderError(path, systemReason());
}

QString PackageTempFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/vendra-%1").arg(::geteuid());
    MakePrivateFolder(folder);
    return folder + u'/';
}

} // namespace vendra::update

/*
 * Sets close-on-exec on this process's open descriptors of one database file, found by comparing
 * the link targets in /proc/self/fd with the file's canonical path.
 */
#include "InheritedFiles.h"

#include "DatabaseName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace vendra::db {

void KeepFromChildProcesses(const QString& path) {
    if (!DatabaseName::parse(path).inProcess())
        return;
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = entry.toInt(&number);
        if (!number || QFile::symLinkTarget(descriptors.filePath(entry)) != file)
            continue;
        // The flags are read first so that others already set survive; a descriptor closed since
        // the listing gives a negative result and is passed over.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace vendra::db

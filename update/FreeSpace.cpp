/*
 * Compares the free space of a disk with what a package step needs and throws an ImportError when
 * it falls short. RequireDatabaseSpace works out the folder and the amount for the database and
 * leaves the comparison to RequireFreeSpace.
 */
#include "FreeSpace.h"

#include "ImportError.h"
#include "db/DatabaseName.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace vendra::update {

QString SizeText(qint64 bytes) {
    constexpr qint64 MiB = qint64{1} << 20;
    return bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB)
                            : QStringLiteral("%1 bytes").arg(bytes);
}

void RequireFreeSpace(const QString& folder, qint64 bytes, const QString& purpose) {
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return;
    const qint64 available = storage.bytesAvailable();
    // A negative value means the free space is unknown, and passes. The message rounds the free
    // space down to whole MiB, so 70 MiB and 5 bytes read as "70 MiB".
    if (available >= 0 && available < bytes)
        throw ImportError(
            QStringLiteral("Not enough free space for %1: \"%2\" has %3 free, %4 are needed.")
                .arg(purpose, QDir::toNativeSeparators(folder),
                     SizeText(available & ~((qint64{1} << 20) - 1)), SizeText(bytes)));
}

QString LocalDatabaseFolder(const QString& database) {
    const QString file = db::DatabaseName::parse(database).localFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

void RequireDatabaseSpace(const QString& database, qint64 unpacked) {
    // For 100 MiB of unpacked files this asks for 264 MiB.
    constexpr qint64 Reserve = qint64{64} << 20;
    const QString folder = LocalDatabaseFolder(database);
    if (!folder.isEmpty())
        RequireFreeSpace(folder, 2 * unpacked + Reserve,
                         QStringLiteral("the import into the database"));
}

} // namespace vendra::update

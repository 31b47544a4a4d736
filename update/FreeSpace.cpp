/*
 * Refuses work with a NoSpace error before it starts when the disk it would write to has too
 * little room.
 */
#include "FreeSpace.h"

#include "ImportError.h"
#include "db/DatabaseName.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace vendra::update {

void RequireFreeSpace(const QString& folder, qint64 bytes, const Failure& what) {
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return;
    const qint64 available = storage.bytesAvailable();
    // A negative figure means the size is unknown and passes, as does exactly `bytes` free.
    if (available >= 0 && available < bytes) {
        // Keeps the caller's facts, such as the activity, and overwrites only those measured here.
        Failure failure = what;
        failure.kind = FailureKind::NoSpace;
        failure.folder = QDir::toNativeSeparators(folder);
        failure.available = available;
        failure.needed = bytes;
        throw ImportError(std::move(failure));
    }
}

QString LocalDatabaseFolder(const QString& database) {
    const QString file = db::DatabaseName::parse(database).localFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

void RequireDatabaseSpace(const QString& database, qint64 unpacked) {
    constexpr qint64 Reserve = qint64{64} << 20;
    const QString folder = LocalDatabaseFolder(database);
    // Files of 10 MiB need 2 * 10 + 64 = 84 MiB.
    if (!folder.isEmpty())
        RequireFreeSpace(folder, 2 * unpacked + Reserve, {.activity = Activity::Import});
}

} // namespace vendra::update

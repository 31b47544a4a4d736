#include "PageCache.h"

#include "DatabaseName.h"

#include <QFile>
#include <algorithm>

namespace vendra::db {

namespace {

// The header page starts with the page's 16-byte common part; the page size follows as a
// 16-bit number in the machine's byte order (the file is only ever opened on this machine).
constexpr qint64 PageSizeOffset = 16;

bool isPageSize(int size) {
    return size >= 1024 && size <= 32768 && (size & (size - 1)) == 0;
}

} // namespace

int pageBuffersFor(qint64 fileBytes, int pageSize) {
    const qint64 pages = isPageSize(pageSize) ? fileBytes / pageSize : 0;
    return static_cast<int>(
        std::clamp<qint64>(pages / PagesPerBuffer, MinPageBuffers, MaxPageBuffers));
}

int pageBuffersForFile(const QString& path, qint64 addedBytes) {
    QFile file(path);
    quint16 pageSize = 0;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(PageSizeOffset) ||
        file.read(reinterpret_cast<char*>(&pageSize), sizeof pageSize) != sizeof pageSize)
        return MinPageBuffers;
    // Any size beyond the largest cache's file gives that cache; no sum can overflow.
    constexpr qint64 Enough = qint64{1} << 50;
    return pageBuffersFor(file.size() + std::clamp<qint64>(addedBytes, 0, Enough), pageSize);
}

int largerPageCache(const QString& database, const PageCacheSize& now, qint64 addedBytes) {
    const DatabaseName name = DatabaseName::parse(database);
    if (!name.inProcess() || now.headerBuffers > 0)
        return 0;
    const int wanted = pageBuffersForFile(name.path, addedBytes);
    return wanted > now.buffers ? wanted : 0;
}

bool smallerPageCache(const QString& database, const PageCacheSize& now) {
    return DatabaseName::parse(database).inProcess() && now.headerBuffers == 0 &&
           now.buffers > ReadingPageBuffers;
}

} // namespace vendra::db

#include "PageCache.h"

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

int pageBuffersForFile(const QString& path) {
    QFile file(path);
    quint16 pageSize = 0;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(PageSizeOffset) ||
        file.read(reinterpret_cast<char*>(&pageSize), sizeof pageSize) != sizeof pageSize)
        return MinPageBuffers;
    return pageBuffersFor(file.size(), pageSize);
}

} // namespace vendra::db

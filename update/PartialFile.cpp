/*
 * Writes a download chunk by chunk while keeping its size and hash in step. A failed write is
 * remembered rather than thrown, and throwIfFailed raises it later.
 */
#include "PartialFile.h"

#include "UpdateError.h"

#include <QDir>

namespace vendra::update {
namespace {

QString nativePath(const QFile& file) {
    return QDir::toNativeSeparators(file.fileName());
}

} // namespace

PartialFile::PartialFile(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateError(QStringLiteral("The file \"%1\" cannot be created: %2")
                              .arg(nativePath(file_), file_.errorString()));
}

bool PartialFile::append(QByteArrayView chunk) {
    if (!error_.isEmpty())
        return false;
    if (file_.write(chunk.data(), chunk.size()) != chunk.size()) {
        error_ = file_.errorString();
        return false;
    }
    // Reached only after a full write, so a short one changes neither hash nor size.
    hash_.addData(chunk);
    size_ += chunk.size();
    return true;
}

void PartialFile::restart() {
    // resize does not move the write position; without the seek, the next chunk would land beyond
    // a gap. An earlier error is kept, so append goes on refusing.
    if (!file_.resize(0) || !file_.seek(0))
        error_ = file_.errorString();
    hash_.reset();
    size_ = 0;
}

void PartialFile::throwIfFailed() const {
    if (!error_.isEmpty())
        throw UpdateError(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(nativePath(file_), error_));
}

} // namespace vendra::update

/*
 * Writes a download to a newly created file and feeds each chunk to the digest once it is written,
 * so size and digest describe the same bytes. A failure is remembered, and from then on append
 * refuses further chunks.
 */
#include "PartialFile.h"

#include "UpdateError.h"

#include <QDir>
#include <cerrno>

namespace vendra::update {
namespace {

QString nativePath(const QFile& file) {
    return QDir::toNativeSeparators(file.fileName());
}

} // namespace

PartialFile::PartialFile(const QString& path) : file_(path) {
    // Unbuffered, so that a write that fails says why at once (errno).
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        // Saved before the calls below, which could change errno.
        const int systemError = errno;
        throw UpdateError(WriteFailure(FailureKind::FileNotCreated, nativePath(file_), systemError,
                                       file_.errorString()));
    }
}

bool PartialFile::append(QByteArrayView chunk) {
    if (failure_.failed())
        return false;
    // A short write counts as a failure too: the chunk then enters neither the digest nor the
    // size.
    if (file_.write(chunk.data(), chunk.size()) != chunk.size()) {
        const int systemError = errno;
        failure_ = WriteFailure(FailureKind::FileNotWritten, nativePath(file_), systemError,
                                file_.errorString());
        return false;
    }
    hash_.addData(chunk);
    size_ += chunk.size();
    return true;
}

// Returns nothing: a failure here shows in failure() and makes the next append return false.
void PartialFile::restart() {
    if (!file_.resize(0) || !file_.seek(0)) {
        const int systemError = errno;
        failure_ = WriteFailure(FailureKind::FileNotWritten, nativePath(file_), systemError,
                                file_.errorString());
    }
    hash_.reset();
    size_ = 0;
}

} // namespace vendra::update

#pragma once

#include "Sha256.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace vendra::update {

// The file a download writes and the SHA-256 of what it holds. It is created here and must
// not exist before: a file or link put there by someone else is never written through.
class PartialFile {
public:
    // An UpdateError when the file exists or cannot be created.
    explicit PartialFile(const QString& path);

    // False when the chunk could not be written; error() tells why.
    bool append(QByteArrayView chunk);
    // Empties the file for a download that starts again from its first byte.
    void restart();
    void close() { file_.close(); }

    qint64 size() const { return size_; }
    const QString& error() const { return error_; }
    QString hexDigest() { return hash_.hexResult(); }
    // An UpdateError naming the file, when a write failed.
    void throwIfFailed() const;

private:
    QFile file_;
    Sha256 hash_;
    qint64 size_ = 0;
    QString error_;
};

} // namespace vendra::update

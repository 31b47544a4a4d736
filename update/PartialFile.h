#pragma once

#include "Failure.h"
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

    // False when the chunk could not be written; failure() tells why.
    bool append(QByteArrayView chunk);
    // Empties the file for a download that starts again from its first byte.
    void restart();
    void close() { file_.close(); }

    qint64 size() const { return size_; }
    const Failure& failure() const { return failure_; }
    QString hexDigest() { return hash_.hexResult(); }

private:
    QFile file_;
    Sha256 hash_;
    qint64 size_ = 0;
    Failure failure_;
};

} // namespace vendra::update

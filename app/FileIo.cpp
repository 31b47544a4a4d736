/*
 * Reads and writes whole files as byte arrays and turns a Qt file failure into a FileError that
 * names the action, the path and the system's reason.
 */
#include "FileIo.h"

#include <QFile>
#include <QSaveFile>

namespace vendra::app {
namespace {

FileError failure(const char* action, const QString& path, const QString& reason) {
    return FileError(
        QStringLiteral("Cannot %1 the file %2: %3").arg(QLatin1StringView(action), path, reason));
}

} // namespace

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure("read", path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own: a read that breaks off just returns fewer bytes,
    // so the error state has to be asked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw failure("read", path, file.errorString());
    return bytes;
}

std::optional<QByteArray> ReadFileBytesIfExists(const QString& path) {
    if (!QFile::exists(path))
        return std::nullopt;
    return ReadFileBytes(path);
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The bytes go to a temporary file that commit() renames over the target. Leaving before that
    // discards it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failure("write", path, file.errorString());
}

void KeepToOwner(const QString& path) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QFile file(path);
    // A file without any group or other bit is left alone, so one with mode 0400 does not gain
    // write permission here.
    if (!file.exists() || !(file.permissions() & others))
        return;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failure("protect", path, file.errorString());
}

} // namespace vendra::app

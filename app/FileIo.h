#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vendra::app {

// A file of the program's own (configuration file, upgrade script) could not be read or
// written. The text names the file and the system's reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

QByteArray ReadFileBytes(const QString& path);
// No value when the file does not exist; a file that exists but cannot be read throws.
std::optional<QByteArray> ReadFileBytesIfExists(const QString& path);
// Replaces the file as a whole: on failure the old content stays as it was.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Makes an existing file readable and writable by its owner only (a file that holds a
// credential). Throws FileError when the permissions cannot be changed.
void KeepToOwner(const QString& path);

} // namespace vendra::app

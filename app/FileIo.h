#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vendra::app {

// A file of the program's own (configuration file, upgrade script, the catalogue made on the
// first day) or one of its folders could not be read, written or made. what() names the file
// and the reason in plain English for the terminal; StartupFileText words it for the
// customer.
class FileError : public std::runtime_error {
public:
    enum class Action { Read, Write, Protect, CreateFolder, RemoveFile, Rename, Damaged, Other };

    // A plain text only, for the terminal tools.
    explicit FileError(const QString& text)
        : std::runtime_error(text.toStdString()), action_(Action::Other) {}
    // What failed on `path` (and `target`, for a rename), with the system's error number
    // (errno, 0 when unknown) and the library's text of the reason.
    FileError(Action action, const QString& path, int systemError, const QString& reason = {},
              const QString& target = {});

    Action action() const { return action_; }
    const QString& path() const { return path_; }
    const QString& target() const { return target_; }
    int systemError() const { return systemError_; }

private:
    Action action_;
    QString path_;
    QString target_;
    int systemError_ = 0;
};

// The customer's words for a FileError met while the program starts: what failed, the file
// or folder (the customer's own, which they can act on), why, and what to do.
QString StartupFileText(const FileError& error);

QByteArray ReadFileBytes(const QString& path);
// No value when the file does not exist; a file that exists but cannot be read throws.
std::optional<QByteArray> ReadFileBytesIfExists(const QString& path);
// Replaces the file as a whole: on failure the old content stays as it was.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Makes an existing file readable and writable by its owner only (a file that holds a
// credential). Throws FileError when the permissions cannot be changed.
void KeepToOwner(const QString& path);

} // namespace vendra::app

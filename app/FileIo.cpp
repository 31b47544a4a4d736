/*
 * Reads, replaces and restricts whole files through Qt and throws a FileError when that fails. The
 * read and write functions clear errno before they open the file, and failure() collects it
 * afterwards together with Qt's own text. The FileError constructor composes the English what() at
 * once, while StartupFileText composes the Russian text later from the stored action, paths and
 * error number.
 */
#include "FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace vendra::app {
namespace {

// The terminal's words for what() (vendra-admin, the log); a window words a FileError through
// StartupFileText, in Russian.
const char* actionWords(FileError::Action action) {
    switch (action) {
    case FileError::Action::Read:
        return "Cannot read the file";
    case FileError::Action::Write:
        return "Cannot write the file";
    case FileError::Action::Protect:
        return "Cannot protect the file";
    case FileError::Action::CreateFolder:
        return "Cannot create the folder";
    case FileError::Action::RemoveFile:
        return "Cannot remove the unfinished catalogue";
    case FileError::Action::Rename:
        return "Cannot rename";
    // plainText words Damaged before it calls this function, and Other has no words of its own.
    // With no default label, a compiler can warn about a new action that was left out here.
    case FileError::Action::Damaged:
    case FileError::Action::Other:
        break;
    }
    return "";
}

QString plainText(FileError::Action action, const QString& path, int systemError,
                  const QString& reason, const QString& target) {
    if (action == FileError::Action::Damaged)
        return QStringLiteral("The upgrade script \"%1\" is damaged: its content does not match "
                              "its checksum. Nothing of it was applied.")
            .arg(QDir::toNativeSeparators(path));
    // A rename of /d/a.part to /d/a that fails with ENOENT and no reason given reads "Cannot
    // rename /d/a.part to /d/a: No such file or directory".
    QString shown = QLatin1StringView(actionWords(action)) + u' ' + QDir::toNativeSeparators(path);
    if (!target.isEmpty())
        shown += QStringLiteral(" to ") + QDir::toNativeSeparators(target);
    // The library's text wins over the error number. The number is put into words only when the
    // caller gives no reason, and a number of 0 adds nothing.
    if (!reason.isEmpty())
        shown += QStringLiteral(": ") + reason;
    else if (systemError != 0)
        shown += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(systemError));
    return shown;
}

FileError failure(FileError::Action action, const QString& path, const QFileDevice& file) {
    // errno still holds the system call's reason right after the failure (it is cleared
    // before the call); a folder in the file's place Qt refuses by itself.
    const int error = QFileInfo(path).isDir() ? EISDIR : errno;
    return FileError(action, path, error, file.errorString());
}

// Why, in words, by the system's error number.
QString systemWords(int error) {
    switch (error) {
    case 0:
        return QString::fromUtf8("система отказала в доступе");
    case ENOENT:
    case ENOTDIR:
        return QString::fromUtf8("папка или файл не найдены");
    case EACCES:
    case EPERM:
        return QString::fromUtf8("нет прав доступа");
    case EROFS:
        return QString::fromUtf8("диск доступен только для чтения");
    case ENOSPC:
    case EDQUOT:
        return QString::fromUtf8("на диске не хватает места");
    case EISDIR:
        return QString::fromUtf8("на месте файла лежит папка");
    case EEXIST:
        return QString::fromUtf8("на месте папки лежит файл");
    case EIO:
        return QString::fromUtf8("сбой чтения или записи диска");
    default:
        return QString::fromUtf8("система отказала в доступе");
    }
}

} // namespace

// The base class is built before the members, so the text is made from the arguments and not from
// path_ or target_.
FileError::FileError(Action action, const QString& path, int systemError, const QString& reason,
                     const QString& target)
    : std::runtime_error(plainText(action, path, systemError, reason, target).toStdString()),
      action_(action), path_(QDir::toNativeSeparators(path)),
      target_(QDir::toNativeSeparators(target)), systemError_(systemError) {}

QString StartupFileText(const FileError& error) {
    const QString why = systemWords(error.systemError());
    const QString check =
        QString::fromUtf8(" Проверьте права на папку и свободное место на диске.");
    // Each lead must hold %1 for the path and %2 for the reason. Both go into one arg() call, so a
    // "%2" that happens to stand in a path is not replaced.
    const auto with = [&](const char* lead) {
        return QString::fromUtf8(lead).arg(error.path(), why) + check;
    };
    switch (error.action()) {
    case FileError::Action::Read:
        return with("Не удалось прочитать файл %1: %2.");
    case FileError::Action::Write:
        return with("Не удалось записать файл %1: %2.");
    case FileError::Action::Protect:
        return with("Не удалось закрыть файл %1 от других пользователей: %2.");
    case FileError::Action::CreateFolder:
        return with("Не удалось создать папку %1: %2.");
    case FileError::Action::RemoveFile:
        return with("Не удалось удалить недостроенный каталог %1: %2.");
    case FileError::Action::Rename:
        return QString::fromUtf8("Не удалось переименовать %1 в %2: %3.")
                   .arg(error.path(), error.target(), why) +
               check;
    case FileError::Action::Damaged:
        return QString::fromUtf8("Файл обновления базы данных %1 повреждён, база данных не "
                                 "изменена. Переустановите программу.")
            .arg(error.path());
    // An error made from plain text has no path or number to put into a sentence, so its what() is
    // shown as it is, decoded from the UTF-8 that toStdString() wrote.
    case FileError::Action::Other:
        break;
    }
    return QString::fromUtf8(error.what());
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw failure(FileError::Action::Read, path, file);
    // readAll() returns whatever it got before a failure, so an empty or short result alone does
    // not show one; only error() tells a failed read from an empty file.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(FileError::Action::Read, path, file);
    return bytes;
}

std::optional<QByteArray> ReadFileBytesIfExists(const QString& path) {
    // A file that disappears between this check and the read still throws.
    if (!QFile::exists(path))
        return std::nullopt;
    return ReadFileBytes(path);
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    errno = 0;
    // The order matters: the bytes go to a temporary file, and commit() puts it in place of the
    // old one. If opening or writing fails, commit() is not reached and the temporary file is
    // discarded with the object. A failed write returns -1, which differs from the size as well.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failure(FileError::Action::Write, path, file);
}

void KeepToOwner(const QString& path) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QFile file(path);
    // A missing file is no error here. A file of mode 0700 gives nothing to others and stays as it
    // is, while 0644 becomes 0600.
    if (!file.exists() || !(file.permissions() & others))
        return;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failure(FileError::Action::Protect, path, file);
}

} // namespace vendra::app

#include "ConnectFailure.h"

#include "db/FbError.h"

#include <cerrno>

namespace vendra::app {
namespace {

// "no permission for @1 access to @2 @3"
constexpr std::intptr_t NoPrivilege = 335544352;

QString hint(const char* text) {
    return QString::fromUtf8("\n\r") + QString::fromUtf8(text);
}

} // namespace

QString ConnectFailureHint(const db::FbError& error, const QString& userFile,
                           DatabaseNamedBy namedBy) {
    using namespace db::fbcode;
    const QString MissingFile =
        namedBy == DatabaseNamedBy::CommandLine
            ? hint("Файл базы данных или его папка не найдены: проверьте путь в параметре "
                   "/DATABASE= командной строки")
            : hint("Возможно ошибка в параметре \"DataBase\" ini-файла");
    const QString InUse = hint("Файл базы данных занят другой программой");
    // A message of the Windows server for a missing file.
    if (error.text().contains(QLatin1String("The system cannot find the file specified")))
        return MissingFile;
    if (error.has(AlreadyOpened) || error.has(LockTimeout) || error.has(LockConflict))
        return InUse;
    // A file shorter than a database's first page fails on reading it.
    if (error.has(BadDbFormat) ||
        error.text().contains(QLatin1String("File size is less than expected")))
        return hint("Файл не является базой данных или повреждён");
    // A file that the engine may only read, on a read-only file system or by its permissions:
    // Firebird 3 opens it for reading and refuses the attachment.
    if (error.has(NoPrivilege) && error.text().contains(QLatin1String("read-write access")))
        return hint("Файл базы данных доступен только для чтения (файловая система или права "
                    "на файл)");
    if (error.has(IoError) || error.has(IoOpenError)) {
        switch (error.systemError()) {
        case ENOENT:
        case ENOTDIR:
            return MissingFile;
        case EROFS:
            return hint("Файл базы данных лежит на файловой системе только для чтения");
        case EACCES:
        case EPERM:
            return hint("Нет прав на чтение и запись файла базы данных");
        case EISDIR:
            return hint("Путь к базе данных указывает на каталог, а не на файл");
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return InUse;
        default:
            return hint("Ошибка чтения или записи файла базы данных");
        }
    }
    if (error.has(Login))
        return userFile.isEmpty()
                   ? hint("Сервер не принял имя пользователя или пароль")
                   : hint("Сервер не принял имя пользователя или пароль (они заданы в файле ") +
                         userFile + u')';
    if (error.isServerUnavailable() || error.text().contains(QLatin1String("unavailable database")))
        return hint("Возможно остановлен сервер");
    return {};
}

} // namespace vendra::app

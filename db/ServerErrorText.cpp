/*
 * Turns a server error into a Russian sentence for the user by testing its codes in a fixed order
 * until one fits, and appends the server's own text on request.
 */
#include "ServerErrorText.h"

#include "FbError.h"

namespace vendra::db {
namespace {

// The first match wins, so an error that carries several codes gets the text of the earliest test:
// one with both a lock conflict and a unique key violation is reported as a change by another
// seat.
QString meaning(const FbError& e) {
    if (e.isConnectionLost())
        return QString::fromUtf8("Связь с сервером базы данных потеряна. Когда сервер снова "
                                 "доступен, повторите действие (F5): программа подключится "
                                 "заново.");
    if (e.isUpdateConflict() || e.has(fbcode::LockConflict) || e.has(fbcode::LockTimeout))
        return QString::fromUtf8("Эти данные одновременно изменяет другое рабочее место. "
                                 "Обновите их (F5) и повторите действие.");
    if (e.has(fbcode::NoPrivilege))
        return QString::fromUtf8("У пользователя базы данных нет прав на это действие.");
    if (e.has(fbcode::UniqueKeyViolation))
        return QString::fromUtf8("Такая запись в базе данных уже есть.");
    if (e.has(fbcode::ForeignKey))
        return QString::fromUtf8("Запись связана с другими данными базы данных.");
    if (e.isLoginFailure())
        return QString::fromUtf8("Неверное имя пользователя или пароль базы данных.");
    return QString::fromUtf8("Ошибка сервера базы данных.");
}

} // namespace

QString ServerErrorText(const FbError& error, bool technical) {
    QString text = meaning(error);
    if (technical)
        text += QString::fromUtf8("\n\rТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r") + error.text();
    return text;
}

} // namespace vendra::db

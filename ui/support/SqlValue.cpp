/*
 * Reads single values through a dataset lent by the caller; the version query goes through the
 * general one and turns its failure into an empty string.
 */
#include "ui/support/SqlValue.h"

#include "common/UserMessages.h"

#include <exception>

namespace vendra::ui {

bool GetSQLValue(db::Dataset& query, db::DbValue& V) {
    try {
        query.close();
        query.setSelectSql(V.toString());
        query.open();
        db::DbValue value = query.isEmpty() ? db::DbValue{} : query.value(0, 0);
        query.close();
        // V changes only here, after the last call on the query, so any earlier failure leaves the
        // statement's text in it.
        V = value.isNull() ? db::DbValue(0) : value;
        return true;
    } catch (const std::exception&) {
        query.close();
        vendra::userMessages().show(vendra::MessageKind::Information, QString::fromUtf8("Ошибка!"));
        return false;
    }
}

QString GetDatabaseVersion(db::Dataset& query) {
    db::DbValue V(
        QStringLiteral("select vmajor||'.'||vminor||'.'||vbuild from updater$program_version"));
    return GetSQLValue(query, V) ? V.toString() : QString();
}

} // namespace vendra::ui

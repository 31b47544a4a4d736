/*
 * Finds secondary indexes in Firebird's system tables and switches them off and on around a bulk
 * load. Switching off joins the caller's write; switching on looks the inactive indexes up afresh
 * and runs in a write of its own, so it needs no list kept from before. The record count and the
 * attachment check only read, through the caller's transaction.
 */
#include "BulkIndexes.h"

#include "CatalogueDb.h"
#include "Statement.h"

#include <algorithm>

namespace vendra::db {
namespace {

// The table's secondary indexes (every table's, for an empty name), active or inactive as
// asked.
QStringList secondaryIndexes(WriteWork& work, const QString& table, bool active) {
    // An index that backs a constraint is named in rdb$relation_constraints and drops out here. A
    // null inactive flag counts as 0, that is, active.
    Statement statement(
        work.transaction(),
        QStringLiteral("select trim(i.rdb$index_name) from rdb$indices i "
                       "where coalesce(i.rdb$system_flag, 0) = 0 and "
                       "coalesce(i.rdb$index_inactive, 0) = ? and not exists (select 1 from "
                       "rdb$relation_constraints c where c.rdb$index_name = i.rdb$index_name)%1 "
                       "order by i.rdb$index_name")
            .arg(table.isEmpty() ? QString() : QStringLiteral(" and i.rdb$relation_name = ?")));
    statement.setParam(0, active ? 0 : 1);
    // The second placeholder exists only when a table is named. Firebird stores unquoted names in
    // upper case, so the lookup must use that form.
    if (!table.isEmpty())
        statement.setParam(1, table.toUpper());
    statement.execute();
    QStringList names;
    while (statement.fetch())
        names << statement.value(0).toString();
    statement.close();
    return names;
}

QString quoted(const QString& name) {
    // Doubles inner quotes so the name stays one identifier: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QStringList ActiveSecondaryIndexes(WriteWork& work, const QString& table) {
    return secondaryIndexes(work, table, true);
}

qint64 TableRecords(WriteWork& work, const QString& table, qint64 limit) {
    // With a limit of 1000 the inner select yields at most 1000 rows, so the count stops there. A
    // negative limit becomes 0 and counts nothing.
    Statement statement(work.transaction(),
                        QStringLiteral("select count(*) from (select first %2 1 as one from %1)")
                            .arg(quoted(table.toUpper()))
                            .arg(std::max<qint64>(limit, 0)));
    statement.execute();
    const qint64 records = statement.fetch() ? statement.value(0).toInt64() : 0;
    statement.close();
    return records;
}

bool OtherAttachments(WriteWork& work) {
    Statement statement(work.transaction(),
                        QStringLiteral("select count(*) from mon$attachments where "
                                       "mon$attachment_id <> current_connection and "
                                       "coalesce(mon$system_flag, 0) = 0"));
    statement.execute();
    const bool others = statement.fetch() && statement.value(0).toInt64() > 0;
    statement.close();
    return others;
}

void SetIndexesInactive(WriteWork& work, const QStringList& indexes) {
    for (const QString& index : indexes)
        work.execute(QStringLiteral("alter index %1 inactive").arg(quoted(index)));
}

QStringList ActivateSecondaryIndexes(CatalogueDb& database, const QStringList& tables) {
    QStringList activated;
    database.write([&](WriteWork& work) {
        for (const QString& table : tables)
            for (const QString& index : secondaryIndexes(work, table, false)) {
                // The names were all fetched and the cursor closed before the first alter runs.
                work.execute(QStringLiteral("alter index %1 active").arg(quoted(index)));
                activated << index;
            }
    });
    return activated;
}

} // namespace vendra::db

/*
 * Turns the content of a database into plain text that can be compared, and names the tables where
 * two such texts differ. The table names are read first, then each table is read whole through the
 * same helper, all in the database's read transaction, so a snapshot holds what that transaction
 * can see.
 */
#include "CatalogueSnapshot.h"

#include "db/CatalogueDb.h"
#include "db/Statement.h"

#include <set>

namespace vendra::test {
namespace {

QStringList rowsOf(db::CatalogueDb& database, const QString& sql) {
    db::Statement statement(database.readTransaction(), sql);
    statement.execute();
    QStringList rows;
    while (statement.fetch()) {
        QStringList values;
        for (int c = 0; c < statement.columnCount(); ++c) {
            const db::DbValue value = statement.value(c);
            // A null gets its own mark so that it differs from an empty string: 1, null and an
            // empty string give "1|<null>|".
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        rows << values.join(u'|');
    }
    statement.close();
    return rows;
}

} // namespace

Snapshot CatalogueSnapshot(db::CatalogueDb& database) {
    Snapshot snapshot;
    // System tables and views are left out. The trim drops the blanks that pad the stored name,
    // which would otherwise end up inside the quoted name below.
    for (const QString& table :
         rowsOf(database, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                         "where coalesce(rdb$system_flag, 0) = 0 and "
                                         "rdb$view_blr is null"))) {
        QStringList rows = rowsOf(database, QStringLiteral("select * from \"%1\"").arg(table));
        // The select has no order, so equal tables could come back in different orders without
        // this.
        rows.sort();
        snapshot[table] = rows;
    }
    return snapshot;
}

QStringList DifferingTables(const Snapshot& before, const Snapshot& after) {
    std::set<QString> tables;
    for (const auto& [table, rows] : before)
        tables.insert(table);
    for (const auto& [table, rows] : after)
        tables.insert(table);
    QStringList differing;
    for (const QString& table : tables) {
        const auto b = before.find(table);
        const auto a = after.find(table);
        // A count of -1 means the table is absent from that snapshot, unlike 0 for an empty one.
        // Equal counts can still be reported, when only values changed.
        if (b == before.end() || a == after.end() || b->second != a->second)
            differing << QStringLiteral("%1 (%2 rows before, %3 after)")
                             .arg(table)
                             .arg(b == before.end() ? -1 : b->second.size())
                             .arg(a == after.end() ? -1 : a->second.size());
    }
    return differing;
}

} // namespace vendra::test

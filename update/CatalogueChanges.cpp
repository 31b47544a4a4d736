/*
 * Sorts the products touched by one package date into new, dearer, cheaper and withdrawn. The
 * query narrows the rows with db::productChangedSql(), and db::productChange then classes each
 * fetched row, which raises at most one counter, so total() counts no row twice.
 */
#include "CatalogueChanges.h"

#include "db/CatalogueDb.h"
#include "db/ProductChanges.h"
#include "db/Statement.h"

namespace vendra::update {

CatalogueChanges CountCatalogueChanges(db::CatalogueDb& database, const QDate& date) {
    db::Statement statement(
        database.readTransaction(),
        QStringLiteral("select p.date_withdrawn, p.date_appeared, p.date_price_changed, "
                       "p.price_retail, p.price_prev from products p where ") +
            db::productChangedSql());
    statement.setParam(QStringLiteral("CHANGE_DATE"), date);
    statement.execute();
    CatalogueChanges changes;
    while (statement.fetch()) {
        // Values are taken by position: the select list must keep the order of ProductHistory's
        // members, here withdrawn, appeared, price change, retail, previous.
        const db::ProductHistory row{statement.value(0), statement.value(1), statement.value(2),
                                     statement.value(3), statement.value(4)};
        switch (db::productChange(row, date)) {
        case db::ProductChange::New:
            ++changes.added;
            break;
        case db::ProductChange::PriceUp:
            ++changes.rose;
            break;
        case db::ProductChange::PriceDown:
            ++changes.fell;
            break;
        case db::ProductChange::Withdrawn:
            ++changes.withdrawn;
            break;
        case db::ProductChange::None:
            break;
        }
    }
    statement.close();
    return changes;
}

} // namespace vendra::update

#include "ProductQuery.h"

#include "Dataset.h"
#include "FbError.h"
#include "ProductChanges.h"
#include "ProductColumns.h"
#include "Statement.h"

#include <QRegularExpression>

namespace vendra::db {

namespace {

// The list's select up to "where 1=1", reading at most `first` rows (0: all).
QString productSelect(bool wholeCatalogue, int first) {
    QString sql = QStringLiteral("select");
    if (first > 0)
        sql += QStringLiteral(" first %1 ").arg(first);
    sql += wholeCatalogue ? QStringLiteral(" p.*,u.name as unitname, g.discount  ,p.searchs")
                          : QStringLiteral(" p.*,u.name as unitname, g.discount");
    return sql + QStringLiteral(" from products p left join units u on p.id_unit=u.id_unit left "
                                "join groups g on p.id_group=g.id_group where 1=1 ");
}

// Column names are spliced into the text, so they must be names and nothing else.
const QString& columnName(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        throw FbError(QStringLiteral("\"%1\" is not a column of the product list.").arg(name));
    return name;
}

// A column of the list is ordered in its table entry's collation (ProductColumns.h).
QString orderCollation(const QString& column) {
    const ProductColumn* entry = findProductColumn(column);
    const QString collation = entry ? QString::fromLatin1(entry->collation) : QString();
    return collation.isEmpty() ? QString() : QStringLiteral(" collate ") + collation.toLower();
}

// The query's conditions, each with its parameter, after "where 1=1".
QString conditions(const ProductQuery& query) {
    QString sql;
    if (query.changedOnly)
        sql += QStringLiteral(" and ") + productChangedSql() + u' ';
    if (query.typeAhead)
        sql += QStringLiteral(" and (upper(p.%1) starting with :SEARCH_PREFIX) ")
                   .arg(columnName(query.typeAhead->field));
    if (query.groupId)
        sql += QStringLiteral(" and  (p.id_group = :ID_GROUP) ");
    if (!query.namePrefix.isEmpty())
        sql += QStringLiteral(" and p.name starting with :NAME_PREFIX");
    if (!query.searchPattern.isEmpty())
        sql += QStringLiteral("and p.searchs like :SEARCH_KEY escape '\\' ");
    if (query.productId)
        sql += QStringLiteral(" and p.id_product = :ID_PRODUCT ");
    return sql;
}

template <class Target> void bindConditions(Target& target, const ProductQuery& query) {
    if (query.typeAhead)
        target.setParam(QStringLiteral("SEARCH_PREFIX"), query.typeAhead->value);
    if (query.groupId)
        target.setParam(QStringLiteral("ID_GROUP"), *query.groupId);
    if (!query.namePrefix.isEmpty())
        target.setParam(QStringLiteral("NAME_PREFIX"), query.namePrefix);
    if (!query.searchPattern.isEmpty())
        target.setParam(QStringLiteral("SEARCH_KEY"), query.searchPattern);
    if (query.productId)
        target.setParam(QStringLiteral("ID_PRODUCT"), *query.productId);
    if (query.changedOnly)
        target.setParam(QStringLiteral("CHANGE_DATE"), query.changesOf);
}

} // namespace

QString productOrderTerm(const QString& column, bool ascending,
                         const std::array<Fixed4, 3>& priceFactors) {
    const QString direction = ascending ? QString() : QStringLiteral(" desc");
    const ProductColumn* entry = findProductColumn(column);
    if (entry && entry->priceOrder) {
        for (const Fixed4 factor : priceFactors)
            if (factor.units <= 0)
                throw FbError(QStringLiteral("The list cannot be ordered by price without "
                                             "the price factors."));
        return priceOrderExpression(priceFactors, QStringLiteral("p")) + direction;
    }
    return QStringLiteral("p.") + columnName(column) + orderCollation(column) + direction;
}

QString productQuerySql(const ProductQuery& query) {
    QString sql = productSelect(query.wholeCatalogue, query.first) + conditions(query);
    if (!query.orderBy.isEmpty()) {
        sql += QStringLiteral(" order by ") +
               productOrderTerm(query.orderBy, !query.orderDescending, query.priceFactors);
        for (const ProductQuery::OrderColumn& then : query.thenBy)
            sql += QStringLiteral(", ") +
                   productOrderTerm(then.column, then.ascending, query.priceFactors);
    }
    return sql;
}

QString productsByIdSql(const ProductQuery& query, int count) {
    QStringList keys;
    for (int i = 1; i <= count; ++i)
        keys << QStringLiteral(":KEY_%1").arg(i);
    return productSelect(query.wholeCatalogue, 0) +
           QStringLiteral(" and p.id_product in (%1)").arg(keys.join(QStringLiteral(", ")));
}

void setProductQuery(Dataset& dataset, const ProductQuery& query) {
    dataset.setSelectSql(productQuerySql(query));
    bindConditions(dataset, query);
}

std::int64_t countProducts(Transaction& transaction, const ProductQuery& query,
                           std::int64_t atMost) {
    Statement count(transaction,
                    QStringLiteral("select count(*) from (select first %1 1 as hit from "
                                   "products p where 1=1 %2)")
                        .arg(atMost)
                        .arg(conditions(query)));
    bindConditions(count, query);
    count.execute();
    return count.fetch() ? count.value(0).toInt64() : 0;
}

} // namespace vendra::db

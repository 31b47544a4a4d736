#include "ProductQuery.h"

#include "Dataset.h"
#include "FbError.h"
#include "ProductChanges.h"
#include "ProductColumns.h"
#include "SearchTerms.h"
#include "Statement.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>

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

// The column as the search reads a code: without the separators, upper-cased, Ё as Е, as
// the catalogue's SEARCH_KEY_PART gives it. The code's own key begins the search column
// (PRODUCTS.SEARCHS, kept by a trigger), which is read instead of computing it for each row.
QString codeKeySql(const QString& column) {
    if (columnName(column).compare(QStringLiteral("NAME"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("p.searchs");
    return QStringLiteral("search_key_part(p.%1)").arg(column);
}

// The query's conditions, each with its parameter, after "where 1=1".
QString conditions(const ProductQuery& query) {
    QString sql;
    if (query.changedOnly)
        sql += QStringLiteral(" and ") + productChangedSql() + u' ';
    if (query.typeAhead && query.typeAhead->code)
        sql += QStringLiteral(" and (%1 starting with :SEARCH_PREFIX) ")
                   .arg(codeKeySql(query.typeAhead->field));
    else if (query.typeAhead)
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

// The select block's output and the columns it reads into them.
struct HitColumns {
    QString returns, columns, into;
};

HitColumns hitColumns(const ProductQuery::Hits& hits) {
    QStringList returns, columns, into;
    for (const QString& column : hits.columns) {
        returns << QStringLiteral("%1 TYPE OF COLUMN PRODUCTS.%1").arg(columnName(column));
        columns << QStringLiteral("p.") + column;
        into << QStringLiteral(": ") + column;
    }
    returns << QStringLiteral("UNITNAME TYPE OF COLUMN UNITS.NAME")
            << QStringLiteral("DISCOUNT TYPE OF COLUMN GROUPS.DISCOUNT");
    columns << QStringLiteral("u.NAME") << QStringLiteral("g.DISCOUNT");
    into << QStringLiteral(": UNITNAME") << QStringLiteral(": DISCOUNT");
    return {returns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
            into.join(QStringLiteral(", "))};
}

const QString HitTables = QStringLiteral("FROM PRODUCTS p LEFT JOIN UNITS u ON p.ID_UNIT = "
                                         "u.ID_UNIT LEFT JOIN GROUPS g ON p.ID_GROUP = "
                                         "g.ID_GROUP");

// Search hits: a select block reads the products of the ids, one after the other, as the
// list reads on. The ids travel as one text of numbers of one width (blank-padded), read
// a part of at most 32,000 characters at a time.
QString hitsSql(const ProductQuery::Hits& hits) {
    const HitColumns c = hitColumns(hits);
    // The colon of each variable stands apart from its name: ":NAME" is a parameter.
    return QStringLiteral(
               "EXECUTE BLOCK (HIT_IDS BLOB SUB_TYPE TEXT CHARACTER SET WIN1251 = :HIT_IDS, "
               "HIT_WIDTH INTEGER = :HIT_WIDTH) RETURNS (%1) AS "
               "DECLARE PART_LENGTH INTEGER; DECLARE PART VARCHAR(32000) CHARACTER SET WIN1251; "
               "DECLARE AT_PART BIGINT = 1; DECLARE AT_HIT INTEGER; DECLARE HIT INTEGER; "
               "BEGIN PART_LENGTH = (32000 / HIT_WIDTH) * HIT_WIDTH; "
               "PART = SUBSTRING(HIT_IDS FROM 1 FOR PART_LENGTH); "
               "WHILE (CHAR_LENGTH(PART) > 0) DO BEGIN AT_HIT = 1; "
               "WHILE (AT_HIT <= CHAR_LENGTH(PART)) DO BEGIN "
               "HIT = CAST(SUBSTRING(PART FROM AT_HIT FOR HIT_WIDTH) AS INTEGER); "
               "FOR SELECT %2 %4 WHERE p.ID_PRODUCT = : HIT "
               "INTO %3 DO SUSPEND; AT_HIT = AT_HIT + HIT_WIDTH; END "
               "AT_PART = AT_PART + PART_LENGTH; "
               "PART = SUBSTRING(HIT_IDS FROM AT_PART FOR PART_LENGTH); END END")
        .arg(c.returns, c.columns, c.into, HitTables);
}

// Search hits in the order of columns: a select block reads the products along the order's
// index, as the list reads on, and keeps those the map of the hits marks ("1" at the place of
// the id from HIT_FIRST on). No condition on the products: the engine would read them by it,
// and sort them, instead of along the index.
QString orderedHitsSql(const ProductQuery::Hits& hits, const QString& order) {
    const HitColumns c = hitColumns(hits);
    return QStringLiteral(
               "EXECUTE BLOCK (HIT_MAP BLOB SUB_TYPE TEXT CHARACTER SET WIN1251 = :HIT_MAP, "
               "HIT_FIRST INTEGER = :HIT_FIRST) RETURNS (%1) AS "
               "DECLARE HIT_COUNT INTEGER; BEGIN HIT_COUNT = CHAR_LENGTH(HIT_MAP); "
               "FOR SELECT %2 %4 ORDER BY %5 INTO %3 DO "
               "IF (ID_PRODUCT >= HIT_FIRST AND ID_PRODUCT - HIT_FIRST < HIT_COUNT) THEN "
               "IF (SUBSTRING(HIT_MAP FROM ID_PRODUCT - HIT_FIRST + 1 FOR 1) = '1') THEN "
               "SUSPEND; END")
        .arg(c.returns, c.columns, c.into, HitTables, order);
}

// The hits' ids as the select block reads them, and their width.
std::pair<QString, int> hitIdsText(const SearchHits& found) {
    // Written digit by digit: a word of most of a large catalogue has hundreds of thousands.
    char digits[16];
    auto digitsOf = [&digits](int id) {
        return int(std::to_chars(digits, digits + 16, id).ptr - digits);
    };
    int width = 1;
    for (const int id : found.ids)
        width = std::max(width, digitsOf(id));
    QString text(qsizetype(found.ids.size()) * width, u' ');
    QChar* at = text.data();
    for (const int id : found.ids) {
        const int length = digitsOf(id);
        for (int i = 0; i < length; ++i)
            at[width - length + i] = QLatin1Char(digits[i]);
        at += width;
    }
    return {text, width};
}

// The map of the hits an ordered select block keeps, and its first id.
std::pair<QString, int> hitMap(const SearchHits& found) {
    if (found.ids.empty())
        return {QString(), 0};
    const auto [low, high] = std::minmax_element(found.ids.begin(), found.ids.end());
    QString map(qsizetype(std::int64_t(*high) - *low + 1), u'0');
    for (const int id : found.ids)
        map[qsizetype(std::int64_t(id) - *low)] = u'1';
    return {map, *low};
}

template <class Target> void bindConditions(Target& target, const ProductQuery& query) {
    if (query.searchHits && !query.orderBy.isEmpty()) {
        const auto [map, first] = hitMap(*query.searchHits->found);
        target.setParam(QStringLiteral("HIT_MAP"), map);
        target.setParam(QStringLiteral("HIT_FIRST"), first);
        return;
    }
    if (query.searchHits) {
        const auto [ids, width] = hitIdsText(*query.searchHits->found);
        target.setParam(QStringLiteral("HIT_IDS"), ids);
        target.setParam(QStringLiteral("HIT_WIDTH"), width);
        return;
    }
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

bool hitsOrderedAlongColumns(const SearchHits& hits) {
    if (hits.ids.size() < OrderedByCatalogueFrom)
        return false;
    const auto [low, high] = std::minmax_element(hits.ids.begin(), hits.ids.end());
    // The map's characters, at most some for every hit.
    return std::int64_t(*high) - *low < std::int64_t(hits.ids.size()) * 16;
}

QString productQuerySql(const ProductQuery& query) {
    QString order;
    if (!query.orderBy.isEmpty()) {
        order = productOrderTerm(query.orderBy, !query.orderDescending, query.priceFactors);
        for (const ProductQuery::OrderColumn& then : query.thenBy)
            order += QStringLiteral(", ") +
                     productOrderTerm(then.column, then.ascending, query.priceFactors);
    }
    if (query.searchHits)
        return order.isEmpty() ? hitsSql(*query.searchHits)
                               : orderedHitsSql(*query.searchHits, order);
    QString sql = productSelect(query.wholeCatalogue, query.first) + conditions(query);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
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

void bindProductQuery(Statement& statement, const ProductQuery& query) {
    bindConditions(statement, query);
}

std::int64_t countProducts(Transaction& transaction, const ProductQuery& query,
                           std::int64_t atMost) {
    if (query.searchHits) // the index counted them
        return std::min(query.searchHits->found->count, atMost);
    Statement count(transaction,
                    QStringLiteral("select count(*) from (select first %1 1 as hit from "
                                   "products p where 1=1 %2)")
                        .arg(atMost)
                        .arg(conditions(query)));
    bindConditions(count, query);
    count.execute();
    return count.fetch() ? count.value(0).toInt64() : 0;
}

QStringList productTableColumns(Transaction& transaction) {
    Statement columns(transaction,
                      QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                     "rdb$relation_name = 'PRODUCTS' order by rdb$field_position"));
    columns.execute();
    QStringList names;
    while (columns.fetch())
        names << columns.value(0).toString();
    return names;
}

} // namespace vendra::db

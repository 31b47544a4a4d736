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
#include <cstring>
#include <tuple>

namespace vendra::db {

namespace {

// The list's select up to "where 1=1", reading at most `first` rows (0: all).
QString productSelect(int first) {
    QString sql = QStringLiteral("select");
    if (first > 0)
        sql += QStringLiteral(" first %1 ").arg(first);
    return sql + QStringLiteral(" p.*,u.name as unitname, g.discount from products p left join "
                                "units u on p.id_unit=u.id_unit left join groups g on "
                                "p.id_group=g.id_group where 1=1 ");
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

// In the lists' collation (PXW_CYRL) a letter's capital and small sort alike (the small one
// first when all else is equal), the letters in their alphabet's order with Ё after Е, and
// the digits in theirs; so the values that begin with some characters of these runs, in
// either case, lie from those characters in small letters up to the same with the last one
// the next of its run. A character of no run: none.
struct RunPlace {
    char16_t last = 0; // the run's last character; 0: of no run
    bool letter = false;
};
RunPlace runOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return {u'Z', true};
    if (u >= u'\u0410' && u <= u'\u042F') // А to Я
        return {u'\u042F', true};
    if (u >= u'0' && u <= u'9')
        return {u'9', false};
    return {};
}

// The key's first characters that the range of codePrefix rests on: at most six (each costs
// the look-up of the codes with a separator there), of the runs, and none after an Е (Ё, read
// as Е, sorts after all of Е's words, not among them).
QString rangedStart(const QString& key) {
    QString start;
    for (const QChar c : key.left(6)) {
        if (!runOf(c).last)
            break;
        start += c;
        if (c == QChar(0x0415)) // Е
            break;
    }
    return start;
}

// The range of the column, in its list collation, of the values that begin with `start`
// (rangedStart) in either case; an empty end: to the last.
std::pair<QString, QString> startRange(const QString& start) {
    const auto small = [](QChar c) { return runOf(c).letter ? c.toLower() : c; };
    QString from;
    for (const QChar c : start)
        from += small(c);
    for (qsizetype at = start.size() - 1; at >= 0; --at)
        if (start[at].unicode() != runOf(start[at]).last)
            return {from, from.left(at) + small(QChar(char16_t(start[at].unicode() + 1)))};
    return {from, {}};
}

// The characters of the catalogue's code page (WIN1251) past the blank that the search drops
// from a code.
const QStringList& signSeparators() {
    static const QStringList separators = [] {
        QStringList found;
        for (char16_t c = u'!'; c <= 0xA0; ++c)
            if ((c < 0x80 || c == 0xA0) && search::isSeparator(QChar(c)))
                found << QString(QChar(c));
        return found;
    }();
    return separators;
}

// The query's conditions, each with its parameter, after "where 1=1".
QString conditions(const ProductQuery& query) {
    QString sql;
    if (query.changedOnly)
        sql += QStringLiteral(" and ") + productChangedSql() + u' ';
    if (query.typeAhead && query.typeAhead->code) {
        const QString& field = query.typeAhead->field;
        sql += QStringLiteral(" and (%1 starting with :SEARCH_PREFIX) ").arg(codeKeySql(field));
        // Written as the column's order index is, so that the list's read starts there.
        const QString ordered = QStringLiteral("p.") + columnName(field) + orderCollation(field);
        if (!query.typeAhead->from.isEmpty())
            sql += QStringLiteral(" and %1 >= :PREFIX_FROM ").arg(ordered);
        if (!query.typeAhead->to.isEmpty())
            sql += QStringLiteral(" and %1 < :PREFIX_TO ").arg(ordered);
    } else if (query.typeAhead)
        sql += QStringLiteral(" and (upper(p.%1) starting with :SEARCH_PREFIX) ")
                   .arg(columnName(query.typeAhead->field));
    if (query.groupId)
        sql += QStringLiteral(" and  (p.id_group = :ID_GROUP) ");
    if (!query.namePrefix.isEmpty())
        sql += QStringLiteral(" and p.name starting with :NAME_PREFIX");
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

// The hits' ids as the select block reads them, and their width. The text is made a piece
// at a time as the statement writes it: a word of most of a large catalogue has hundreds of
// thousands of hits, and the list keeps its parameters for as long as it is open.
std::pair<BlobText, int> hitIdsText(std::shared_ptr<const SearchHits> found) {
    const auto digitsOf = [](int id, char* digits) {
        return int(std::to_chars(digits, digits + 16, id).ptr - digits);
    };
    char digits[16];
    int width = 1;
    for (const int id : found->ids)
        width = std::max(width, digitsOf(id, digits));
    auto piece = [found, width, digitsOf](qsizetype from, qsizetype length) {
        // The ids the characters fall into, written digit by digit, then the part asked for.
        const qsizetype first = from / width;
        const qsizetype last =
            std::min((from + length + width - 1) / width, qsizetype(found->ids.size()));
        QByteArray text((last - first) * width, ' ');
        char* at = text.data();
        char digits[16];
        for (qsizetype i = first; i < last; ++i, at += width) {
            const int n = digitsOf(found->ids[size_t(i)], digits);
            std::memcpy(at + width - n, digits, size_t(n));
        }
        return text.mid(from - first * width, length);
    };
    return {BlobText(qsizetype(found->ids.size()) * width, std::move(piece)), width};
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
        const auto [ids, width] = hitIdsText(query.searchHits->found);
        target.setParam(QStringLiteral("HIT_IDS"), ids);
        target.setParam(QStringLiteral("HIT_WIDTH"), width);
        return;
    }
    if (query.typeAhead) {
        target.setParam(QStringLiteral("SEARCH_PREFIX"), query.typeAhead->value);
        if (!query.typeAhead->from.isEmpty())
            target.setParam(QStringLiteral("PREFIX_FROM"), query.typeAhead->from);
        if (!query.typeAhead->to.isEmpty())
            target.setParam(QStringLiteral("PREFIX_TO"), query.typeAhead->to);
    }
    if (query.groupId)
        target.setParam(QStringLiteral("ID_GROUP"), *query.groupId);
    if (!query.namePrefix.isEmpty())
        target.setParam(QStringLiteral("NAME_PREFIX"), query.namePrefix);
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

ProductQuery::Prefix codePrefix(Transaction& read, const QString& field, const QString& key) {
    ProductQuery::Prefix prefix{field, key, true};
    QString start = rangedStart(key);
    if (start.isEmpty() || orderCollation(field).isEmpty())
        return prefix;
    // A code of the key with a separator among the characters of the range sorts elsewhere:
    // the range rests on the characters before the first such separator. The codes that have
    // one after a beginning are read along the column's upper-case index (in the code page's
    // order), as narrowly as the key allows: the beginning and a blank or a control character
    // (a range: a STARTING WITH of a blank holds for any text, trailing blanks being
    // insignificant), or a sign separator followed by the key's next character or by another
    // separator (those below '0' as a range).
    const QString upper = QStringLiteral("upper(p.%1)").arg(columnName(field));
    const QString startsWith = upper + QStringLiteral(" starting with ?");
    const QString range = QStringLiteral("(%1 >= ? and %1 < ?)").arg(upper);
    QStringList highSeparators; // the sign separators past '0'
    for (const QString& separator : signSeparators())
        if (separator >= QStringLiteral("0"))
            highSeparators << separator;
    QStringList apart{range};
    for (qsizetype i = 0; i < signSeparators().size(); ++i) {
        apart << startsWith << startsWith << range;
        for (qsizetype j = 0; j < highSeparators.size(); ++j)
            apart << startsWith;
    }
    Statement separated(read, QStringLiteral("select first 1 1 from products p where (%1) and "
                                             "%2 starting with ?")
                                  .arg(apart.join(QStringLiteral(" or ")), codeKeySql(field)));
    for (qsizetype length = 0; length < start.size(); ++length) {
        const QString before = start.left(length);
        const QChar next = key[length];
        const QChar nextAsWritten = next == QChar(0x0415) ? QChar(0x0401) : next; // Е: also Ё
        std::vector<DbValue> params{before, before + u'!'};
        for (const QString& separator : signSeparators()) {
            const QString after = before + separator;
            params.insert(params.end(), {after + next, after + nextAsWritten, after, after + u'0'});
            for (const QString& high : highSeparators)
                params.emplace_back(after + high);
        }
        params.emplace_back(key);
        separated.setParams(params);
        separated.execute();
        const bool found = separated.fetch();
        separated.close();
        if (found) {
            start.truncate(length);
            break;
        }
    }
    if (!start.isEmpty())
        std::tie(prefix.from, prefix.to) = startRange(start);
    return prefix;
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
    QString sql = productSelect(query.first) + conditions(query);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

QString productsByIdSql(int count) {
    QStringList keys;
    for (int i = 1; i <= count; ++i)
        keys << QStringLiteral(":KEY_%1").arg(i);
    return productSelect(0) +
           QStringLiteral(" and p.id_product in (%1)").arg(keys.join(QStringLiteral(", ")));
}

void setProductQuery(Dataset& dataset, const ProductQuery& query) {
    dataset.setSelectSql(productQuerySql(query));
    bindConditions(dataset, query);
    dataset.expectRows(query.searchHits ? int(query.searchHits->found->ids.size()) : 0);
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

#include "ProductQuery.h"

#include "Dataset.h"
#include "FbError.h"
#include "ProductChanges.h"

#include <QRegularExpression>
#include <QStringList>

namespace vendra::db {

namespace {

QString catalogueSelect() {
    return QStringLiteral(
        "select p.*,u.name as unitname, g.discount from products p left join units u on "
        "p.id_unit=u.id_unit left join groups g on p.id_group=g.id_group where 1=1 ");
}
QString wholeCatalogueSelect() {
    return QStringLiteral(
        "select p.*,u.name as unitname, g.discount  ,p.searchs from products p left join units u "
        "on p.id_unit=u.id_unit left join groups g on p.id_group=g.id_group where 1=1 ");
}

// Column names are spliced into the text, so they must be names and nothing else.
const QString& columnName(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        throw FbError(QStringLiteral("\"%1\" is not a column of the product list.").arg(name));
    return name;
}

// The text columns of the list are ordered as a Russian reader expects: Ё beside Е,
// capitals beside small letters; each has an index in that order.
QString orderCollation(const QString& column) {
    static const QStringList ordered{"NAME", "SHORTCODE", "FULLNAME", "DESCRIPTION", "RAZMER"};
    return ordered.contains(column, Qt::CaseInsensitive) ? QStringLiteral(" collate pxw_cyrl")
                                                         : QString();
}

} // namespace

QString productQuerySql(const ProductQuery& query) {
    QString sql = query.wholeCatalogue ? wholeCatalogueSelect() : catalogueSelect();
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
    if (!query.orderBy.isEmpty())
        sql += QStringLiteral(" order by p.") + columnName(query.orderBy) +
               orderCollation(query.orderBy);
    if (query.first > 0)
        sql.insert(6, QStringLiteral(" first %1 ").arg(query.first));
    return sql;
}

void setProductQuery(Dataset& dataset, const ProductQuery& query) {
    dataset.setSelectSql(productQuerySql(query));
    if (query.typeAhead)
        dataset.setParam(QStringLiteral("SEARCH_PREFIX"), query.typeAhead->value);
    if (query.groupId)
        dataset.setParam(QStringLiteral("ID_GROUP"), *query.groupId);
    if (!query.namePrefix.isEmpty())
        dataset.setParam(QStringLiteral("NAME_PREFIX"), query.namePrefix);
    if (!query.searchPattern.isEmpty())
        dataset.setParam(QStringLiteral("SEARCH_KEY"), query.searchPattern);
    if (query.productId)
        dataset.setParam(QStringLiteral("ID_PRODUCT"), *query.productId);
    if (query.changedOnly)
        dataset.setParam(QStringLiteral("CHANGE_DATE"), query.changesOf);
}

} // namespace vendra::db

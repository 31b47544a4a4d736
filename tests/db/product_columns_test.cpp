// The product column table and the catalogue agree: every column whose order is read along
// indexes has them, as a new catalogue is made (the schema scripts, then every upgrade block,
// where a column added later brings its indexes), and the list reads along them.
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/ProductColumns.h"
#include "db/ProductQuery.h"
#include "db/Statement.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace vendra::db {
namespace {

// What the engine keeps of an index, its source in upper case with single blanks.
struct StoredIndex {
    bool descending = false;
    QString expression;
};

std::map<QString, StoredIndex> orderIndexes(CatalogueDb& database) {
    Statement s(
        database.readTransaction(),
        QStringLiteral("select trim(rdb$index_name), coalesce(rdb$index_type, 0), "
                       "cast(rdb$expression_source as varchar(250)) from rdb$indices "
                       "where rdb$relation_name = 'PRODUCTS' and "
                       "(trim(rdb$index_name) like 'IX\\_PRODUCTS\\_%\\_ORDER' escape '\\' or "
                       "trim(rdb$index_name) like 'IX\\_PRODUCTS\\_%\\_DESC' escape '\\')"));
    s.execute();
    std::map<QString, StoredIndex> indexes;
    while (s.fetch())
        indexes[s.value(0).toString()] = {s.value(1).toInt() == 1,
                                          s.value(2)
                                              .toString()
                                              .simplified()
                                              .toUpper()
                                              .replace(QStringLiteral("( "), "(")
                                              .replace(QStringLiteral(" )"), ")")};
    return indexes;
}

TEST(ProductColumns, TheColumnsOrderedAlongIndexesHaveThemInANewCatalogue) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.fdb"));
    createNewestCatalogueDatabase(path, false);
    CatalogueDb database;
    ConnectParams params;
    params.database = path;
    database.attach(params);

    std::map<QString, StoredIndex> unclaimed = orderIndexes(database);
    for (const ProductColumn& column : productColumns()) {
        SCOPED_TRACE(column.field);
        // A title click on a column of the catalogue reads the list in the server's order,
        // which must not sort the whole catalogue; a calculated column has no index.
        if (column.sortable && !column.calculated)
            EXPECT_TRUE(column.indexed);
        if (column.calculated)
            EXPECT_FALSE(column.indexed);
        if (!column.indexed)
            continue;
        for (const bool descending : {false, true}) {
            const QString name = orderIndexName(column, descending);
            const auto found = unclaimed.find(name);
            if (found == unclaimed.end()) {
                ADD_FAILURE() << "the catalogue lacks " << name.toStdString()
                              << "; an upgrade block makes it with: "
                              << orderIndexSql(column, descending).toStdString();
                continue;
            }
            EXPECT_EQ(found->second.descending, descending) << name.toStdString();
            EXPECT_EQ(found->second.expression, orderIndexExpression(column)) << name.toStdString();
            unclaimed.erase(found);

            ProductQuery titleClick;
            titleClick.orderBy = column.name();
            titleClick.orderDescending = descending;
            titleClick.first = 40;
            Statement list(database.readTransaction(), productQuerySql(titleClick));
            EXPECT_TRUE(list.plan().contains(QStringLiteral("ORDER ") + name))
                << list.plan().toStdString();
        }
    }
    for (const auto& [name, index] : unclaimed)
        ADD_FAILURE() << name.toStdString() << " orders no column of the product list";
}

TEST(ProductColumns, IndexStatementsAreMadeFromTheEntry) {
    const ProductColumn russian{.field = "RAZMER", .title = "", .collation = "PXW_CYRL"};
    const ProductColumn plain{.field = "DATE_APPEARED", .title = ""};
    const struct {
        const ProductColumn& column;
        bool descending;
        const char* sql;
    } cases[] = {
        {russian, false,
         "CREATE INDEX IX_PRODUCTS_RAZMER_ORDER ON PRODUCTS COMPUTED BY (RAZMER COLLATE PXW_CYRL)"},
        {russian, true,
         "CREATE DESCENDING INDEX IX_PRODUCTS_RAZMER_DESC ON PRODUCTS COMPUTED BY (RAZMER "
         "COLLATE PXW_CYRL)"},
        {plain, true,
         "CREATE DESCENDING INDEX IX_PRODUCTS_DATE_APPEARED_DESC ON PRODUCTS COMPUTED BY "
         "(DATE_APPEARED)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderIndexSql(c.column, c.descending), QString::fromLatin1(c.sql));
}

} // namespace
} // namespace vendra::db

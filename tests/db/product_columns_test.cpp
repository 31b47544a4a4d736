// The product column table and the catalogue agree: every column whose order is read along
// indexes has them, as a new catalogue is made (the schema scripts, then every upgrade block,
// where a column added later brings its indexes), and the list reads along them.
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/FbError.h"
#include "db/Prices.h"
#include "db/ProductColumns.h"
#include "db/ProductQuery.h"
#include "db/Statement.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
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

// A catalogue made as the program makes a new one, attached, in a folder of its own.
struct NewCatalogue {
    NewCatalogue() {
        const QString path = dir.filePath(QStringLiteral("new.fdb"));
        createNewestCatalogueDatabase(path, false);
        ConnectParams params;
        params.database = path;
        database.attach(params);
    }
    QTemporaryDir dir;
    CatalogueDb database;
};

TEST(ProductColumns, TheColumnsOrderedAlongIndexesHaveThemInANewCatalogue) {
    NewCatalogue catalogue;
    CatalogueDb& database = catalogue.database;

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

// The prices order by the full euro price (the stored price with its factor undone), which the
// shown prices follow under one rate and one discount, read along the indexes the program
// makes for its factors; the stored price alone would order them otherwise.
TEST(ProductColumns, ThePricesOrderByTheFullEuroPriceAlongTheProgramsIndexes) {
    NewCatalogue catalogue;
    CatalogueDb& database = catalogue.database;
    const PriceFactors factors{*Fixed4::parse("1.2"), *Fixed4::parse("1.3"), *Fixed4::parse("1.4")};
    // id: stored price -> full price: 3: 100 -> 120, 4: 130 -> 100, 5: 80 -> 112, 6: 90 -> 108,
    // 7: 100 -> 76.92 (a divided remainder below a multiplied one of the same stored price).
    const std::pair<int, const char*> products[] = {
        {3, "100"}, {4, "130"}, {5, "80"}, {6, "90"}, {7, "100"}};
    database.write([&](WriteWork& work) {
        for (const auto& [id, price] : products)
            work.execute(QStringLiteral("insert into products (id_product, name, price_retail) "
                                        "values (%1, 'P%1', %2)")
                             .arg(id)
                             .arg(QString::fromLatin1(price)));
    });
    // The program's own price rule gives the order the list must show.
    PriceSettings settings;
    settings.factors = factors;
    settings.rate = *Fixed4::parse("41.25");
    std::vector<std::pair<Fixed4, int>> shown;
    for (const auto& [id, price] : products)
        shown.emplace_back(*computeProductPrices(id, *Fixed4::parse(price), {}, {}, settings).local,
                           id);
    std::sort(shown.begin(), shown.end());
    QList<int> ascending;
    for (const auto& [price, id] : shown)
        ascending << id;
    ASSERT_EQ(ascending, (QList<int>{7, 4, 6, 5, 3}));

    EXPECT_TRUE(keepPriceOrderIndexes(database, factors));
    EXPECT_FALSE(keepPriceOrderIndexes(database, factors)); // already there
    for (const char* field : {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"}) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(field) + (descending ? " descending" : " ascending"));
            ProductQuery titleClick;
            titleClick.orderBy = QString::fromLatin1(field);
            titleClick.orderDescending = descending;
            titleClick.first = 40;
            titleClick.priceFactors = factors;
            Statement list(database.readTransaction(), productQuerySql(titleClick));
            EXPECT_TRUE(
                list.plan().contains(QStringLiteral("ORDER ") + priceOrderIndexName(descending)))
                << list.plan().toStdString();
            list.execute();
            QList<int> ids;
            while (list.fetch())
                ids << list.value(QStringLiteral("ID_PRODUCT")).toInt();
            QList<int> expected = ascending;
            if (descending)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(ids, expected);
        }
    }
    // Another build's factors: its indexes are made anew, and its list reads along them.
    const PriceFactors other{*Fixed4::parse("1"), *Fixed4::parse("1"), *Fixed4::parse("1")};
    EXPECT_TRUE(keepPriceOrderIndexes(database, other));
    ProductQuery plain;
    plain.orderBy = QStringLiteral("PRICE_RETAIL_GRN");
    plain.priceFactors = other;
    Statement list(database.readTransaction(), productQuerySql(plain));
    EXPECT_TRUE(list.plan().contains(QStringLiteral("ORDER IX_PRODUCTS_PRICE_ORDER")))
        << list.plan().toStdString();
    // Without factors a price cannot be ordered.
    plain.priceFactors = {};
    EXPECT_THROW(productQuerySql(plain), FbError);
}

} // namespace
} // namespace vendra::db

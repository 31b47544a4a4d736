#include "db/Dataset.h"
#include "db/Statement.h"
#include "support/CatalogueDatabase.h"

#include <gtest/gtest.h>

using namespace vendra::db;
using vendra::test::CatalogueDatabase;

namespace {

constexpr int Products = 250;

// 250 products "P001" .. "P250" with prices 1 .. 250, read in batches of 100.
class DatasetFetchTest : public testing::Test {
protected:
    void SetUp() override {
        // The names are padded to three digits because they are sorted as text: unpadded, P10
        // would come before P2.
        db.exec({QStringLiteral("insert into products (id_product, name, price_retail) with "
                                "recursive n (i) as (select 1 from rdb$database union all "
                                "select i + 1 from n where i < %1) select i, 'P' || lpad(i, 3, "
                                "'0'), i from n")
                     .arg(Products)});
        products.setSelectSql("select id_product, name, price_retail from products order by name");
    }

    // Looks only at rows already loaded and does not make the dataset read on.
    QStringList loadedNames() const {
        QStringList names;
        for (int r = 0; r < products.recordCount(); ++r)
            names << products.value(r, products.fieldIndex("NAME")).toString();
        return names;
    }

    // The rows whose ID_PRODUCT is one of :KEY_1 .. :KEY_<keys> (Dataset::setRowKey).
    static QString byKey(int keys) {
        QStringList names;
        for (int i = 1; i <= keys; ++i)
            names << QStringLiteral(":KEY_%1").arg(i);
        return QStringLiteral("select id_product, name, price_retail from products where "
                              "id_product in (%1)")
            .arg(names.join(", "));
    }

    static QStringList allNames() {
        QStringList names;
        for (int i = 1; i <= Products; ++i)
            names << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        return names;
    }

    CatalogueDatabase db;
    Dataset products{"qryProducts", db.database};
};

} // namespace

TEST_F(DatasetFetchTest, OpeningReadsTheFirstBatchAndFetchMoreTheNext) {
    std::vector<std::pair<int, int>> fetched;
    QObject::connect(&products, &Dataset::rowsFetched,
                     [&](Dataset&, int first, int count) { fetched.emplace_back(first, count); });
    products.open();
    // DefaultBatch is 100 here, as the next fetch starting at row 100 confirms.
    EXPECT_EQ(products.recordCount(), Dataset::DefaultBatch);
    EXPECT_TRUE(products.canFetchMore());
    EXPECT_TRUE(fetched.empty()) << "the opening's rows are announced by afterOpen";
    EXPECT_EQ(products.fetchMore(), 100);
    EXPECT_EQ(products.fetchMore(), 50);
    EXPECT_FALSE(products.canFetchMore());
    EXPECT_EQ(products.fetchMore(), 0);
    // Pairs of first row and count: 100 rows from 100, then the 50 left from 200. The last
    // fetchMore found nothing and sent no signal.
    EXPECT_EQ(fetched, (std::vector<std::pair<int, int>>{{100, 100}, {200, 50}}));
    EXPECT_EQ(loadedNames(), allNames());
    products.close();
    EXPECT_FALSE(products.canFetchMore());
    products.open(); // the cursor runs anew
    EXPECT_EQ(products.recordCount(), 100);
    products.fetchAll();
    EXPECT_EQ(loadedNames(), allNames());
}

// Moving past the loaded rows reads on as far as the move needs, and no further than its
// batch.
TEST_F(DatasetFetchTest, MovesAndLocateReadOnAsFarAsTheyNeed) {
    const struct {
        const char* what;
        // Tells whether the move did what the case expects; a failed locate is therefore negated.
        std::function<bool(Dataset&)> move;
        // Counts from 0, so P042 is record 41. A locate that finds nothing leaves it at 0.
        int recNo;
        // Whole batches: record 179 needs the second one, which makes 200; record 229 needs the
        // last, which makes 250.
        int loaded;
    } cases[] = {
        {"locate in the first batch", [](Dataset& d) { return d.locate("NAME", "P042"); }, 41, 100},
        {"locate beyond it", [](Dataset& d) { return d.locate("NAME", "P180"); }, 179, 200},
        {"locate by a number", [](Dataset& d) { return d.locate("ID_PRODUCT", 230); }, 229, 250},
        {"a locate that finds nothing reads every row",
         [](Dataset& d) { return !d.locate("NAME", "Q"); }, 0, 250},
        {"next from the last loaded row",
         [](Dataset& d) {
             d.moveTo(99);
             d.next();
             return !d.eof();
         },
         100, 200},
        {"moveTo beyond",
         [](Dataset& d) {
             d.moveTo(120);
             return true;
         },
         120, 200},
        {"last",
         [](Dataset& d) {
             d.last();
             return true;
         },
         249, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening goes back to 100 loaded rows, so a case does not profit from what the one
        // before it read.
        products.close();
        products.open();
        EXPECT_TRUE(c.move(products));
        EXPECT_EQ(products.recNo(), c.recNo);
        EXPECT_EQ(products.recordCount(), c.loaded);
    }
    products.last();
    // Moving on from the last row sets eof but leaves the record number on that row.
    products.next();
    EXPECT_TRUE(products.eof());
    EXPECT_EQ(products.recNo(), 249);
}

// Rows read after a setting changed are calculated with the new setting, like those
// recalculated in place.
TEST_F(DatasetFetchTest, RowsReadLaterAreCalculatedWithTheCurrentSettings) {
    int factor = 1;
    products.addCalculatedField("DOUBLED");
    // The handler reads factor by reference, so a later change affects the rows calculated after
    // it. Units are ten-thousandths, hence the division.
    products.setCalcFieldsHandler([&](Dataset& d) {
        d.setValue("DOUBLED", d.value("PRICE_RETAIL").toFixed().units / 10000 * factor);
    });
    products.open();
    factor = 3;
    // Reaches the 100 rows loaded so far; the other 150 are calculated as fetchAll reads them.
    products.recalculate();
    products.fetchAll();
    const int price = products.fieldIndex("PRICE_RETAIL");
    const int calculated = products.fieldIndex("DOUBLED");
    // The first and last row of the opening batch, then the first and last of those read later.
    for (int r : {0, 99, 100, 249}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(products.value(r, calculated).toInt64(),
                  products.value(r, price).toFixed().units / 10000 * 3);
    }
}

// A new read transaction (a reconnect) under a cursor that still had rows: the rows are
// read on from where they stopped, none twice and none missing.
TEST_F(DatasetFetchTest, ANewReadTransactionUnderAHalfReadCursorReadsOnWhereItStopped) {
    const struct {
        const char* what;
        std::function<void(Dataset&)> readRest;
    } cases[] = {
        {"fetchMore",
         [](Dataset& d) {
             while (d.fetchMore() > 0) {
             }
         }},
        {"fetchAll", [](Dataset& d) { d.fetchAll(); }},
        {"locate", [](Dataset& d) { d.locate("NAME", "P250"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        products.close();
        products.open();
        // Leaves the cursor part-way, with rows both loaded and still to come.
        products.fetchMore(30);
        db.database.attach(db.params()); // commits the read transaction and starts another
        EXPECT_TRUE(products.canFetchMore());
        c.readRest(products);
        EXPECT_EQ(loadedNames(), allNames());
        EXPECT_FALSE(products.canFetchMore());
    }
    // A row written meanwhile shows once the list has read as far as it.
    products.close();
    products.open();
    // Sorts after P200 and before P201, beyond the 100 loaded rows. It therefore has to appear at
    // index 200 once the new transaction has read that far.
    db.exec({"insert into products (id_product, name) values (999, 'P2000')"});
    db.database.attach(db.params());
    products.fetchAll();
    QStringList expected = allNames();
    expected.insert(200, "P2000");
    EXPECT_EQ(loadedNames(), expected);
}

// Opened at its end, the list has every row's place and its last batch read, the last row
// current; the rows before are read from the end as a move, a value or fetchAll needs them,
// each in its place, also after a new read transaction under the cursor; recalculating
// leaves the rows not read yet to be calculated as they come; a count larger than the rows
// leaves the list as long as the rows.
TEST_F(DatasetFetchTest, OpenedAtTheEndReadsBackwardsAsFarAsItNeeds) {
    const QString reversed =
        QStringLiteral("select id_product, name, price_retail from products order by name desc");
    int factor = 1;
    products.addCalculatedField("DOUBLED");
    products.setCalcFieldsHandler([&](Dataset& d) {
        d.setValue("DOUBLED", d.value("PRICE_RETAIL").toFixed().units / 10000 * factor);
    });
    const struct {
        const char* what;
        std::function<void(Dataset&)> readBack;
        int unreadAfter;
    } cases[] = {
        {"a move one row before the batch", [](Dataset& d) { d.moveTo(149); }, 50},
        {"a value far before it", [](Dataset& d) { d.value(10, d.fieldIndex("NAME")); }, 10},
        {"fetchAll", [](Dataset& d) { d.fetchAll(); }, 0},
        {"a new read transaction, then fetchAll",
         [this](Dataset& d) {
             db.database.attach(db.params());
             d.fetchAll();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        factor = 1;
        products.openAtEnd(reversed, Products);
        EXPECT_EQ(products.recordCount(), Products);
        EXPECT_EQ(products.unreadRows(), Products - Dataset::DefaultBatch);
        EXPECT_FALSE(products.canFetchMore());
        EXPECT_EQ(products.recNo(), Products - 1);
        EXPECT_EQ(products.value("NAME").toString(), "P250");
        factor = 3;
        products.recalculate();
        c.readBack(products);
        EXPECT_EQ(products.unreadRows(), c.unreadAfter);
        if (c.unreadAfter == 0) {
            EXPECT_EQ(loadedNames(), allNames());
            EXPECT_EQ(products.value(0, products.fieldIndex("DOUBLED")).toInt64(), 3);
            EXPECT_EQ(products.value(249, products.fieldIndex("DOUBLED")).toInt64(), 750);
        }
        products.close();
        EXPECT_EQ(products.unreadRows(), 0);
    }

    std::vector<std::pair<int, int>> fetched;
    QObject::connect(&products, &Dataset::rowsFetched,
                     [&](Dataset&, int first, int count) { fetched.emplace_back(first, count); });
    products.openAtEnd(reversed, Products + 20);
    EXPECT_EQ(products.value("NAME").toString(), "P250");
    products.fetchAll();
    EXPECT_EQ(loadedNames(), allNames());
    EXPECT_EQ(products.value("NAME").toString(), "P250");
    EXPECT_EQ(fetched, (std::vector<std::pair<int, int>>{{0, 0}}));
}

// A list longer than the rows it may hold, walked row by row to its end and back (opened at
// its start or at its end): each row is current in its order, is read once on each visit
// (a row still held when the walk turns is not read again) and no more rows are held than
// the limit.
TEST_F(DatasetFetchTest, AListLongerThanItsHeldRowsReadsEachRowOncePerVisit) {
    const QString reversed =
        QStringLiteral("select id_product, name, price_retail from products order by name desc");
    constexpr int Limit = 60;
    products.setBatchSize(10);
    products.setHeldRowsLimit(Limit);
    products.addCalculatedField("DOUBLED");
    products.setCalcFieldsHandler([](Dataset& d) {
        d.setValue("DOUBLED", d.value("PRICE_RETAIL").toFixed().units / 10000 * 2);
    });
    const struct {
        const char* what;
        std::function<void(Dataset&)> open;
    } cases[] = {
        {"opened at its start", [](Dataset& d) { d.open(); }},
        {"opened at its start, read back through the opposite order",
         [&](Dataset& d) {
             d.setReversedSql(reversed);
             d.open();
         }},
        {"opened at its end", [&](Dataset& d) { d.openAtEnd(reversed, Products); }},
        // From here on the rows are read again by their keys.
        {"opened at its end, read again by key",
         [&](Dataset& d) {
             d.setRowKey("ID_PRODUCT", byKey);
             d.openAtEnd(reversed, Products);
         }},
        {"opened at its start, read again by key", [](Dataset& d) { d.open(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(products);
        const bool fromEnd = products.recNo() == Products - 1;
        // Walks to the other end of the list; returns the rows read on the way.
        auto walk = [&](bool forward) {
            const qint64 before = products.rowsRead();
            QStringList names{products.value("NAME").toString()};
            while (forward ? (products.next(), !products.eof())
                           : products.recNo() > 0 && (products.prior(), true)) {
                names << products.value("NAME").toString();
                EXPECT_EQ(products.value("DOUBLED").toInt64(),
                          2 * products.value("ID_PRODUCT").toInt64());
                EXPECT_LE(products.heldRows(), Limit) << "at row " << products.recNo();
            }
            QStringList expected = allNames();
            if (!forward)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(names, expected) << (forward ? "forward" : "backward");
            return products.rowsRead() - before;
        };
        const qint64 opening = products.rowsRead();
        EXPECT_EQ(walk(!fromEnd) + opening, Products) << "the first visit reads every row once";
        EXPECT_EQ(products.recNo(), fromEnd ? 0 : Products - 1);
        for (const bool forward : {fromEnd, !fromEnd}) {
            const int held = products.heldRows();
            EXPECT_GT(held, 0);
            EXPECT_EQ(walk(forward), Products - held) << "the way back reads what was let go";
        }
        EXPECT_EQ(products.recordCount(), Products);
        products.close();
        EXPECT_EQ(products.heldRows(), 0);
    }
}

// What needs every row gets them when some have fallen out: a refresh of the current row, an
// edit of it, a sort in memory; a row deleted meanwhile is not there when read again.
TEST_F(DatasetFetchTest, RowsThatFellOutAreThereForWhatNeedsThem) {
    products.setBatchSize(10);
    products.setHeldRowsLimit(40);
    products.setRowKey("ID_PRODUCT", byKey);
    products.setRefreshSql(
        "select id_product, name, price_retail from products where id_product = :OLD_ID_PRODUCT");
    products.setUpdateSql(
        "update products set price_retail = :PRICE_RETAIL where id_product = :OLD_ID_PRODUCT");
    products.open();
    products.fetchAll();
    EXPECT_LE(products.heldRows(), 40);
    EXPECT_FALSE(products.holds(0));
    EXPECT_EQ(products.recNo(), 0);
    EXPECT_EQ(products.value("NAME").toString(), "P001") << "the current row is read again";
    products.edit();
    products.setValue("PRICE_RETAIL", DbValue(Fixed4::fromUnits(7770000)));
    products.fetchAll(); // others fall out meanwhile; the edited row stays
    products.post();
    EXPECT_EQ(products.value("PRICE_RETAIL").toFixed().units, 7770000);
    products.moveTo(200);
    products.refreshCurrent();
    EXPECT_EQ(products.value("NAME").toString(), "P201");

    // A row another seat deleted after it fell out is not there again: no values.
    ASSERT_FALSE(products.holds(4));
    db.exec({QStringLiteral("delete from products where id_product = 5")});
    EXPECT_TRUE(products.value(4, products.fieldIndex("NAME")).isNull());
    EXPECT_FALSE(products.holds(4));
    EXPECT_EQ(products.value(5, products.fieldIndex("NAME")).toString(), "P006");

    products.sortRows({{products.fieldIndex("PRICE_RETAIL"), false}});
    EXPECT_EQ(products.recordCount(), Products - 1) << "the deleted row is not sorted";
    EXPECT_EQ(products.heldRows(), Products - 1) << "a list sorted in memory holds every row";
    EXPECT_EQ(products.value(0, products.fieldIndex("NAME")).toString(), "P001");
    EXPECT_EQ(products.value(1, products.fieldIndex("NAME")).toString(), "P250");
    EXPECT_EQ(products.value(248, products.fieldIndex("NAME")).toString(), "P002");
}

/*
 * Runs datasets against a catalogue database that each test gets anew, and checks both what the
 * dataset shows and what the tables hold afterwards. A test sets the SQL, opens the dataset, moves
 * or edits, then reads the result back, often through a second dataset so that buffered values
 * can't stand in for stored ones. Writes through `executeDirect` play another writer whose changes
 * a dataset learns of only on a reopen, refresh or post. Decimals are compared as whole
 * ten-thousandths, so 2.5 is 25000 units. The masks of `formatValue` and the field kinds and
 * widths are checked by tables of cases.
 */
#include "db/Dataset.h"
#include "db/DisplayFormat.h"
#include "db/FbError.h"
#include "db/SortKey.h"
#include "support/CatalogueDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vendra::db;
using vendra::test::CatalogueDatabase;

namespace {

// The left joins keep a product whose unit or group is missing. Since `p.*` comes first,
// ID_PRODUCT is field 0, and the alias UNITNAME keeps the unit's name apart from the product's
// NAME. The closing `1=1` and blank let a test append further conditions or an ORDER BY directly.
const QString ProductSelect =
    "select p.*,u.name as unitname, g.discount from products p left join units u on "
    "p.id_unit=u.id_unit left join groups g on p.id_group=g.id_group where 1=1 ";

// Gives each test three products whose order by name (A-1, B-2, C-3) differs from their order by
// id (10 is B-2, 11 is A-1, 12 is C-3). A test's first row therefore depends on its ORDER BY.
class DatasetTest : public testing::Test {
protected:
    void SetUp() override {
        // The gaps in these rows are deliberate: product 11 names unit 99 and product 12 names
        // group 42, neither of which exists, and product 12 has no card in the store. The group
        // and the unit that do exist are inserted before the product that refers to them.
        db.exec(
            {"insert into groups (id_group, id_parent, name, discount) values (1, -1, 'Фильтры', "
             "7)",
             "insert into units (id_unit, name) values (1, 'шт')",
             "insert into products (id_product, name, fullname, id_group, id_unit, price_retail) "
             "values (10, 'B-2', 'Второй', 1, 1, 2.5)",
             "insert into products (id_product, name, fullname, id_group, id_unit, price_retail) "
             "values (11, 'A-1', 'Первый', 1, 99, 1234.5)",
             "insert into products (id_product, name, fullname, id_group, price_retail) "
             "values (12, 'C-3', 'Без группы', 42, 3)",
             "insert into stores (id_store, name) values (1, 'Склад')",
             "insert into product_cards (id_store, id_product, rest) values (1, 10, 5)",
             "insert into product_cards (id_store, id_product, rest) values (1, 11, 0.5)"});
    }

    // Belongs to the fixture, so it outlives the datasets that the tests declare as locals and
    // that hold a reference to its database.
    CatalogueDatabase db;
};

} // namespace

TEST_F(DatasetTest, OpensBuffersAndOuterJoinsMissingGroupAndUnit) {
    Dataset products("qryProducts", db.database);
    products.setSelectSql(ProductSelect + "order by name");
    int afterOpen = 0;
    // Connected before `open`, as the signal comes during the opening; exactly one is expected.
    QObject::connect(&products, &Dataset::afterOpen, [&] { ++afterOpen; });
    products.open();
    EXPECT_EQ(afterOpen, 1);
    ASSERT_EQ(products.recordCount(), 3);
    EXPECT_EQ(products.value("NAME").toString(), "A-1");
    EXPECT_TRUE(products.value("UNITNAME").isNull()); // unit 99 does not exist
    products.last();
    EXPECT_EQ(products.value("NAME").toString(), "C-3");
    EXPECT_TRUE(products.value("DISCOUNT").isNull()); // group 42 does not exist
    EXPECT_EQ(products.fieldIndex("ID_PRODUCT"), 0);
}

TEST_F(DatasetTest, ScrollEventsLocateAndInMemorySort) {
    Dataset products("qryProducts", db.database);
    products.setSelectSql(ProductSelect + "order by name");
    products.open();
    QStringList seen;
    // The two handlers read the current row through the same call, so the texts show which row is
    // current at each signal: still the old one before the move, already the new one after it.
    QObject::connect(&products, &Dataset::beforeScroll,
                     [&](Dataset& d) { seen << "before " + d.value("NAME").toString(); });
    QObject::connect(&products, &Dataset::afterScroll,
                     [&](Dataset& d) { seen << "after " + d.value("NAME").toString(); });
    // The first flag makes the search ignore case, so "второй" finds "Второй"; the field name is
    // matched without regard to case too. The second flag, set further down, accepts a beginning
    // of the text: "c" finds "C-3".
    EXPECT_TRUE(products.locate("fullname", QString::fromUtf8("второй"), {true, false}));
    EXPECT_EQ(seen, QStringList({"before A-1", "after B-2"}));
    // A search without a match leaves the current row where it was, here on B-2.
    EXPECT_FALSE(products.locate("NAME", "Z"));
    EXPECT_EQ(products.value("NAME").toString(), "B-2");
    EXPECT_TRUE(products.locate("NAME", "c", {true, true}));

    // False sorts descending: 1234.5, 3, 2.5 gives A-1, C-3, B-2. C-3 was current at row 2 and
    // stays current at row 1, so the sort has to carry the position along with the record.
    products.sortRows({{products.fieldIndex("PRICE_RETAIL"), false}});
    EXPECT_EQ(products.value(0, products.fieldIndex("NAME")).toString(), "A-1");
    EXPECT_EQ(products.value(2, products.fieldIndex("NAME")).toString(), "B-2");
    EXPECT_EQ(products.value("NAME").toString(), "C-3"); // the current record stays current
}

// The sort of loaded rows gives the order of the lists' ORDER BY (the PXW_CYRL collation),
// so a title click never reorders what the database sorted.
TEST_F(DatasetTest, InMemorySortFollowsTheDatabaseCollation) {
    const QStringList ordered{
        "",    // null first
        " x",  // a blank before every letter and digit
        "1-2", // digits as characters: "10" before "9"
        "10",
        "9",
        "abc",
        "ABC", // a small letter before its capital, both before the
               // next letter
        "Zed",
        "Абразив", // Latin before Cyrillic
        "ель",
        "Ель", // letters first, then the case
        "Емкость",
        "Ёж", // Ё a letter of its own between Е and Ж
        "Ёмкость",
        "ёрш",
        "Жук",
        "Яблоко",
        "яма",
    };
    // Reversing and then swapping two pairs makes the order by id neither the ascending nor the
    // descending one, so a sort that did nothing would fail both comparisons.
    QStringList shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[9]);
    std::swap(shuffled[5], shuffled[12]);
    QStringList inserts;
    // Ids from 100 keep these rows apart from the fixture's products 10 to 12. An empty entry is
    // inserted as null, and `arg` fills both places of %1 with the same id.
    for (int i = 0; i < shuffled.size(); ++i)
        inserts << QStringLiteral("insert into products (id_product, name, shortcode) values "
                                  "(%1, 'N%1', %2)")
                       .arg(100 + i)
                       .arg(shuffled[i].isEmpty() ? "null" : "'" + shuffled[i] + "'");
    db.exec(inserts);
    const QString select = "select id_product, shortcode from products where id_product >= 100";
    // A null reads as an empty text here, which is why the first entry of the expected list can be
    // written as "".
    auto codes = [](const Dataset& rows) {
        QStringList list;
        for (int r = 0; r < rows.recordCount(); ++r)
            list << rows.value(r, rows.fieldIndex("SHORTCODE")).toString();
        return list;
    };
    Dataset byDatabase("byDatabase", db.database);
    byDatabase.setSelectSql(select + " order by shortcode collate pxw_cyrl");
    byDatabase.open();
    Dataset inMemory("inMemory", db.database);
    // Loaded by id, so the order compared below comes from `sortRows` and not from the database.
    inMemory.setSelectSql(select + " order by id_product");
    inMemory.open();
    inMemory.sortRows({{inMemory.fieldIndex("SHORTCODE"), true}});
    EXPECT_EQ(codes(byDatabase), ordered);
    EXPECT_EQ(codes(inMemory), ordered);

    // This sorts rows that are already in ascending order, so the descending result must come from
    // the flag, with null moving from the first place to the last.
    inMemory.sortRows({{inMemory.fieldIndex("SHORTCODE"), false}});
    byDatabase.close();
    byDatabase.setSelectSql(select + " order by shortcode collate pxw_cyrl desc");
    byDatabase.open();
    QStringList descending = ordered;
    std::reverse(descending.begin(), descending.end()); // null last
    EXPECT_EQ(codes(byDatabase), descending);
    EXPECT_EQ(codes(inMemory), descending);

    // Blanks at the end do not count, as in the database's comparison of texts.
    EXPECT_EQ(compareWin1251("abc", "abc  "), 0);
    // A text that is the beginning of a longer one comes first, as long as the rest is more than
    // blanks.
    EXPECT_LT(compareWin1251("ab", "abc"), 0);
    EXPECT_EQ(compareRussian("abc", "abc  "), 0);
    EXPECT_LT(compareRussian("ab", "abc"), 0);
}

TEST_F(DatasetTest, DetailFollowsMasterParameters) {
    Dataset products("qryProducts", db.database);
    products.setSelectSql(ProductSelect + "order by name");
    Dataset cards("qryProduct_Cards", db.database);
    // `?ID_PRODUCT` takes its value from the master's field of the same name, so the detail's rows
    // depend on the master's current row.
    cards.setSelectSql("select s.name, c.rest from product_cards c join stores s on s.id_store = "
                       "c.id_store where c.id_product = ?ID_PRODUCT");
    // The cards are not opened by the test: linked before the master opens, they open with it and
    // are read again at each move. The master's order gives product 11 with a rest of 0.5 (5000
    // units), then product 10 with 5 (50000), then product 12 without a card.
    cards.setMaster(&products, true);
    products.open();
    ASSERT_EQ(cards.recordCount(), 1);
    EXPECT_EQ(cards.value("REST").toFixed().units, 5000);
    products.next();
    EXPECT_EQ(cards.value("REST").toFixed().units, 50000);
    products.next();
    EXPECT_TRUE(cards.isEmpty());
}

TEST_F(DatasetTest, CalculatedFieldsRefreshAndPostCommittedAtOnce) {
    Dataset info("qryMainInfo", db.database);
    info.setSelectSql("select * from main_info");
    info.setUpdateSql("update main_info set name = :NAME, rate = :RATE where id_main_info = "
                      ":OLD_ID_MAIN_INFO");
    info.setRefreshSql("select * from main_info where id_main_info = :OLD_ID_MAIN_INFO");
    info.addCalculatedField("DOUBLE_RATE", "#,###0.00");
    // The field exists only in the dataset, so it has to be calculated again whenever RATE
    // changes. The test looks at it after a post and after a refresh.
    info.setCalcFieldsHandler([](Dataset& d) {
        d.setValue("DOUBLE_RATE", Fixed4::fromUnits(d.value("RATE").toFixed().units * 2));
    });
    info.open();
    info.edit();
    // 412345 units are 41.2345; doubled they are 824690, or 82.469, which the mask rounds to
    // 82.47.
    info.setValue("RATE", Fixed4::fromUnits(412345));
    info.setValue("NAME", QString());
    info.post();
    EXPECT_FALSE(db.database.writing()); // committed at once
    EXPECT_EQ(info.displayText(0, info.fieldIndex("DOUBLE_RATE")), "82.47");

    // Changes the row without the dataset knowing, so the new rate can only reach it through the
    // refresh. 1000.5 is 10005000 units, and its double shows as 2 001.00 with a no-break space
    // between the thousands.
    ASSERT_TRUE(db.database.executeDirect("update main_info set rate = 1000.5"));
    info.refreshCurrent();
    EXPECT_EQ(info.value("RATE").toFixed().units, 10005000);
    EXPECT_EQ(info.displayText(0, info.fieldIndex("DOUBLE_RATE")),
              QString::fromUtf8("2\u00A0001.00"));

    Dataset check("check", db.database);
    check.setSelectSql("select name from main_info");
    check.open();
    EXPECT_TRUE(check.value("NAME").isNull()); // an empty text is written as null
}

TEST_F(DatasetTest, PostWritesOnlyTheFieldsTheEditChanged) {
    Dataset info("qryMainInfo", db.database);
    info.setSelectSql("select * from main_info");
    // The statement names all three columns, so writing it as it stands with the values read would
    // overwrite the other writer's changes. The cases check that the columns left alone in the
    // edit keep what that writer stored.
    info.setUpdateSql("update main_info set name = :NAME, rate = :RATE, date_price = "
                      ":DATE_PRICE where id_main_info = :OLD_ID_MAIN_INFO");
    info.setRefreshSql("select * from main_info where id_main_info = :OLD_ID_MAIN_INFO");
    const QDate otherDate(2026, 3, 1);
    const struct {
        const char* field;
        DbValue value;
        // The row afterwards: the other writer's values except the one this edit changed.
        QString name;
        std::int64_t rate;
        QDate datePrice;
    } cases[] = {
        {"RATE", Fixed4::fromUnits(415000), "OTHER", 415000, otherDate},
        {"NAME", "MINE", "MINE", 70000, otherDate},
        {"DATE_PRICE", QDate(2026, 4, 1), "OTHER", 70000, QDate(2026, 4, 1)},
        // The value read typed over again, or an empty text over a null: nothing is written.
        {"RATE", Fixed4::fromUnits(10000), "OTHER", 70000, otherDate},
        {"NAME", "", "OTHER", 70000, otherDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(db.database.executeDirect(
            "update main_info set name = null, rate = 1, date_price = null"));
        // Must stand between the two updates: the dataset has to hold rate 1 and the nulls, not
        // the other writer's values. Typing 10000 units over the rate read is then no change, and
        // the other writer's 70000 stays.
        info.reopen();
        // Another writer changes the row after this dataset read it.
        ASSERT_TRUE(db.database.executeDirect(
            "update main_info set name = 'OTHER', rate = 7, date_price = '2026-03-01'"));
        info.edit();
        info.setValue(c.field, c.value);
        info.post();
        // A new dataset for each case reads what is stored, apart from what `info` has buffered.
        Dataset check("check", db.database);
        check.setSelectSql("select name, rate, date_price from main_info");
        check.open();
        EXPECT_EQ(check.value("NAME").toString(), c.name);
        EXPECT_EQ(check.value("RATE").toFixed().units, c.rate);
        EXPECT_EQ(check.value("DATE_PRICE").toDate(), c.datePrice);
        // The dataset shows the row as it now is, the other writer's columns included.
        EXPECT_EQ(info.value("NAME").toString(), c.name);
        EXPECT_EQ(info.value("DATE_PRICE").toDate(), c.datePrice);
    }
}

TEST_F(DatasetTest, FailedPostRollsBackAndKeepsTheEdit) {
    Dataset products("qryProductsTemp", db.database);
    products.setSelectSql("select * from products order by id_product");
    products.setUpdateSql("update products set name = :NAME where id_product = :OLD_ID_PRODUCT");
    products.open();
    products.edit();
    products.setValue("NAME", QString()); // NAME is required: null is refused
    // The failed write must leave nothing open in the database but keep the edit, so that the user
    // can correct the value and post again or cancel. Cancelling brings back the name as it was
    // read.
    EXPECT_THROW(products.post(), FbError);
    EXPECT_TRUE(products.isEditing());
    EXPECT_FALSE(db.database.writing());
    products.cancel();
    EXPECT_EQ(products.value("NAME").toString(), "B-2");
}

TEST_F(DatasetTest, MovingWhileEditingPostsTheEditToItsOwnRow) {
    Dataset products("qryProductsTemp", db.database);
    products.setSelectSql("select * from products order by id_product");
    products.setUpdateSql("update products set name = :NAME where id_product = :OLD_ID_PRODUCT");
    products.open();
    products.edit();
    products.setValue("NAME", QString("B-2 new")); // row 0, product 10
    // The move posts the edit first and changes the row afterwards. In the other order the new
    // name would be written to product 11, which is why both rows are checked here and again in
    // the database.
    products.moveTo(1);
    EXPECT_FALSE(products.isEditing());
    const int name = products.fieldIndex("NAME");
    EXPECT_EQ(products.value(0, name).toString(), "B-2 new");
    EXPECT_EQ(products.value(1, name).toString(), "A-1"); // product 11 keeps its own name

    // A move whose post fails stays on the edited row, still editing.
    products.edit();
    products.setValue("NAME", QString()); // NAME is required: null is refused
    // The exception leaves `moveTo` before the row changes, so the refused value still belongs to
    // row 1, and cancelling drops it there.
    EXPECT_THROW(products.moveTo(2), FbError);
    EXPECT_TRUE(products.isEditing());
    EXPECT_EQ(products.recNo(), 1);
    products.cancel();

    Dataset check("check", db.database);
    check.setSelectSql("select name from products order by id_product");
    check.open();
    EXPECT_EQ(check.value(0, 0).toString(), "B-2 new");
    EXPECT_EQ(check.value(1, 0).toString(), "A-1");
}

TEST(DisplayFormat, MasksAsTheGridsUseThem) {
    const QString nb = QString(QChar(ThousandsSeparator));
    // Values are rounded to the mask's decimals: 1172867 units are 117.2867 and show as 117.29.
    // With `##` closing zeros are dropped, so 2.5 stays "2.5" and a million has no decimal point.
    // -40 units are -0.004, which rounds to "0" without a minus sign. A mask without the comma
    // groups no thousands, and a null gives an empty text whatever its mask.
    const struct {
        DbValue value;
        const char* mask;
        QString text;
    } cases[] = {
        {Fixed4::fromUnits(12345678), "#,###0.00", "1" + nb + "234.57"},
        {Fixed4::fromUnits(1172867), "#,###0.00", "117.29"},
        {Fixed4::fromUnits(-12345678), "#,###0.00", "-1" + nb + "234.57"},
        {Fixed4::fromUnits(0), "#,###0.00", "0.00"},
        {Fixed4::fromUnits(25000), "#,###0.##", "2.5"},
        {Fixed4::fromUnits(10000000000), "#,###0.##", "1" + nb + "000" + nb + "000"},
        {Fixed4::fromUnits(125), "#,###0.##", "0.01"},
        {Fixed4::fromUnits(-40), "#,###0.##", "0"},
        {std::int64_t{1234}, "0.00", "1234.00"},
        {QDate(2024, 3, 5), "dd.mm.yyyy", "05.03.2024"},
        {QTime(9, 7), "HH:mm", "09:07"},
        {DbValue(), "#,###0.00", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.value, c.mask), c.text) << c.mask;
}

TEST_F(DatasetTest, PostSeesRowsCommittedAfterTheWriteTransactionStartedAndReportsALostRow) {
    ASSERT_TRUE(db.database.executeDirect(
        "insert into products (id_product, name, price_retail) values (20, 'NEW', 1)"));
    Dataset products("qryProductsTemp", db.database);
    products.setSelectSql("select * from products where id_product = 20");
    products.setUpdateSql(
        "update products set fullname = :FULLNAME where id_product = :OLD_ID_PRODUCT");
    products.open();
    products.edit();
    products.setValue("FULLNAME", "added later");
    products.post();
    Dataset check("check", db.database);
    check.setSelectSql("select fullname from products where id_product = 20");
    check.open();
    EXPECT_EQ(check.value("FULLNAME").toString(), "added later");

    // The dataset still shows the row, but its update now finds nothing to change. The post has to
    // report that as an error, otherwise the text typed would be lost unnoticed; the edit stays
    // open.
    ASSERT_TRUE(db.database.executeDirect("delete from products where id_product = 20"));
    products.edit();
    products.setValue("FULLNAME", "gone");
    EXPECT_THROW(products.post(), FbError);
    EXPECT_TRUE(products.isEditing());
}

TEST_F(DatasetTest, FieldsKnowWhatTheyHoldAndHowWideTheyShow) {
    Dataset info("qryMainInfo", db.database);
    // The casts and expressions supply kinds that the table's own columns picked here do not, such
    // as floating point, time and boolean.
    info.setSelectSql("select m.name, m.rate, m.date_price, m.flag_export_excel, "
                      "cast(1.5 as double precision) as ratio, current_timestamp as moment, "
                      "cast('12:00' as time) as noon, cast(1 as smallint) as small, "
                      "(1 = 1) as yes from main_info m");
    // Added without a mask or a handler: the field counts as Currency by default, unlike RATE,
    // which is read from the table as Decimal.
    info.addCalculatedField("PRICE");
    info.open();
    struct Case {
        const char* field;
        FieldKind kind;
        int width;
    };
    const Case cases[] = {
        {"NAME", FieldKind::Text, 100},      {"RATE", FieldKind::Decimal, 10},
        {"DATE_PRICE", FieldKind::Date, 10}, {"FLAG_EXPORT_EXCEL", FieldKind::Integer, 11},
        {"RATIO", FieldKind::Float, 10},     {"MOMENT", FieldKind::DateTime, 18},
        {"NOON", FieldKind::Time, 10},       {"SMALL", FieldKind::Integer, 11},
        {"YES", FieldKind::Boolean, 5},      {"PRICE", FieldKind::Currency, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldDef& field = info.field(info.fieldIndex(c.field));
        EXPECT_EQ(field.kind, c.kind);
        EXPECT_EQ(field.displayWidth, c.width);
    }
}

// A field named once is found in each layout it meets: in two datasets that hold it at other
// places, and in one dataset whose select changed, read in turn; a field a layout lacks is
// told by its name.
TEST_F(DatasetTest, AFieldNamedOnceIsFoundInEveryLayoutItMeets) {
    // One object is used for all the lookups below, written in small letters although the fields
    // are looked up elsewhere as NAME.
    const FieldName name(QStringLiteral("name"));
    Dataset wide("qryWide", db.database);
    wide.setSelectSql(ProductSelect + "order by name");
    Dataset narrow("qryNarrow", db.database);
    narrow.setSelectSql("select fullname, name from products order by name desc");
    wide.open();
    narrow.open();
    // The second round returns to each layout after the other one was read. An index remembered
    // from the last dataset alone would pick the wrong column: NAME is field 1 in the narrow
    // select, while field 1 of a layout says nothing about the wide one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(wide.value(name).toString(), "A-1");
        EXPECT_EQ(wide.fieldIndex(name), wide.fieldIndex("NAME"));
        EXPECT_EQ(narrow.value(name).toString(), "C-3");
        EXPECT_EQ(narrow.fieldIndex(name), 1);
    }
    narrow.close();
    // Same dataset, columns exchanged: NAME moves from 1 to 0, so an index kept from before the
    // reopening would read FULLNAME.
    narrow.setSelectSql("select name, fullname from products order by name");
    narrow.open();
    EXPECT_EQ(narrow.fieldIndex(name), 0);
    EXPECT_EQ(narrow.value(name).toString(), "A-1");
    narrow.close();
    narrow.setSelectSql("select fullname from products");
    narrow.open();
    // Asking for the index of a lacking field gives -1, while reading its value throws, so a
    // caller can test for a field without catching an error.
    EXPECT_EQ(narrow.fieldIndex(name), -1);
    try {
        narrow.value(name);
        ADD_FAILURE() << "a field the dataset lacks was read";
    } catch (const FbError& e) {
        // The message must name the field in capitals, though it was given as "name".
        EXPECT_TRUE(e.text().contains("NAME")) << e.text().toStdString();
    }
}

// The import procedures, called the way the package import calls them: every argument text.
#include "schema_fixture.h"

#include "db/FbError.h"

namespace vendra::db::test {
namespace {

// The same marker that asText writes for null, so expected rows can name it.
const QString Null = QStringLiteral("<null>");
// Firebird's general code for an exception raised by a procedure. The tests use it to tell the
// procedures' own refusals from engine errors such as a failed conversion.
constexpr std::intptr_t UserException = 335544517; // isc_except

class ImportTest : public SchemaTest {
protected:
    // Arguments after ST and ID_PRODUCT, in the procedure's order: PRODUCTNAME, SHORTCODE,
    // FULLNAME, DESCRIPTION, ID_GROUP, ID_UNIT, PRICE_RETAIL, FLAG, IN_PACK, RAZMER, ID_ANALOG.
    void importProduct(const QString& st, const QString& id, QStringList rest) {
        // Fills up the missing trailing fields, so a test can list just the first few and the
        // procedure still gets its 13 arguments: the two above plus 11.
        rest.resize(11);
        callImport(QStringLiteral("SP_IMPORT_PRODUCT_1"), QStringList{st, id} + rest);
    }
    QStringList product(int id) {
        const auto found = rows(
            QStringLiteral(
                "select name, shortcode, fullname, description, id_group, id_unit, price_retail, "
                "flag_action, in_pack, razmer, id_analog, warning, flag_picture "
                "from products where id_product = ?"),
            {id});
        // An empty list means that there is no such product. The last two columns, warning and
        // flag_picture, are not import arguments.
        return found.empty() ? QStringList() : found.front();
    }
    QString count(const QString& table) {
        return scalar(QStringLiteral("select count(*) from %1").arg(table));
    }
};

TEST_F(ImportTest, ProductInsertConvertsTextWithPoint) {
    // The price has five decimals and the column keeps four, so 1234.56789 is stored as 1234.5679.
    importProduct("", "10",
                  {"AB/12-3", "X.Y", "Фильтр масляный", "описание", "2", "1", "1234.56789", "1",
                   "2.5", "R14", "7"});
    // The two closing zeros are warning and flag_picture, which a new row gets without the import
    // supplying them.
    EXPECT_EQ(product(10), (QStringList{"AB/12-3", "X.Y", "Фильтр масляный", "описание", "2", "1",
                                        "1234.5679", "1", "2.5", "R14", "7", "0", "0"}));
}

TEST_F(ImportTest, ProductUpdateKeepsTheColumnsNoPackageCarries) {
    importProduct("", "10", {"AB-1", "S", "F", "D", "2", "1", "10", "0", "1", "R", "7"});
    // Sets the two columns that the import does not pass to values other than their initial 0, so
    // that an update that reset them would be noticed.
    exec("update products set warning = 1, flag_picture = 1 where id_product = 10");
    importProduct("U", "10", {"AB-2", "", "F2", "", "3", "", "11.5", "1", "", "", ""});
    // Fields left empty in the update overwrite the old values with null; they do not mean "keep".
    // S, D, unit 1, pack 1, R and analog 7 are all gone, while the final two ones survive.
    EXPECT_EQ(product(10), (QStringList{"AB-2", Null, "F2", Null, "3", Null, "11.5", "1", Null,
                                        Null, Null, "1", "1"}));
    // The second call changed the existing row instead of adding another.
    EXPECT_EQ(count("products"), "1");
}

TEST_F(ImportTest, StatusDDeletesInEitherCase) {
    for (const QString st : {"D", "d", " D "}) {
        // The product is inserted again on each pass, because the previous pass deleted it. The
        // third form also checks that blanks around the letter are ignored.
        importProduct("", "10", {"AB-1"});
        // A delete needs nothing but the status and the id; the missing product code, which an
        // insert would be refused for, does not matter here.
        importProduct(st, "10", {});
        EXPECT_TRUE(product(10).isEmpty()) << st.toStdString();
    }
    importProduct("D", "99", {}); // deleting a missing row is no error
}

TEST_F(ImportTest, EmptyOptionalNumbersOfAShortRecord) {
    // A record with only five fields arrives with the rest empty.
    importProduct("", "11", {"AB-5", "SC"});
    // Price and flag become 0 when left empty, while group, unit, pack size and analog become
    // null. Code that reads imported products has to expect both.
    EXPECT_EQ(product(11), (QStringList{"AB-5", "SC", Null, Null, Null, Null, "0", "0", Null, Null,
                                        Null, "0", "0"}));
}

TEST_F(ImportTest, FullWidthTextsAreStoredWhole) {
    // The texts have the full length of their columns: 30, 25, 40, 90 and 50 characters. Cyrillic
    // letters matter here because they take one byte in WIN1251 but two in UTF-8, so a limit
    // counted in the wrong encoding would cut or refuse them.
    const QString code(30, u'К'), shortCode(25, u'S'), fullName(40, u'Ф'), description(90, u'О'),
        size(50, u'Р');
    importProduct("", "12", {code, shortCode, fullName, description, "", "", "", "", "", size});
    const QStringList stored = product(12);
    EXPECT_EQ(stored.mid(0, 4), (QStringList{code, shortCode, fullName, description}));
    // Index 9 is razmer in the column order of product().
    EXPECT_EQ(stored[9], size);

    const QString groupName(50, u'Г'), unitName(10, u'Ш');
    // Groups and units have text limits of their own, 50 and 10 characters, and go through
    // separate procedures.
    callImport("SP_IMPORT_GROUP_1", {"", "5", "0", groupName});
    callImport("SP_IMPORT_UNIT_1", {"", "6", unitName});
    EXPECT_EQ(scalar("select name from groups where id_group = 5"), groupName);
    EXPECT_EQ(scalar("select name from units where id_unit = 6"), unitName);
}

TEST_F(ImportTest, BadRecordsAreRejectedWithAClearError) {
    // Holds one refused call with the error code it must raise and a piece of the message that
    // names the cause.
    struct Case {
        const char* procedure;
        QStringList args;
        std::intptr_t code;
        const char* text;
    };
    // Several cases sit just past a limit. A single blank counts as a missing group id, "1,5"
    // fails because the decimal separator must be a point, and 31 letters are one more than the
    // product code can hold.
    const Case cases[] = {
        {"SP_IMPORT_PRODUCT_1",
         {"", "", "AB", "", "", "", "", "", "", "", "", "", ""},
         UserException,
         "without ID_PRODUCT"},
        {"SP_IMPORT_PRODUCT_1",
         {"", "13", "", "", "", "", "", "", "", "", "", "", ""},
         UserException,
         "Product 13 has no code"},
        {"SP_IMPORT_PRODUCT_1",
         {"", "13", "AB", "", "", "", "", "", "1,5", "", "", "", ""},
         fbcode::ConversionError,
         "1,5"},
        {"SP_IMPORT_PRODUCT_1",
         {"", "13", "AB", "", "", "", "x", "", "", "", "", "", ""},
         fbcode::ConversionError,
         "\"x\""},
        {"SP_IMPORT_PRODUCT_1",
         {"", "13", QString(31, u'A'), "", "", "", "", "", "", "", "", "", ""},
         fbcode::StringTruncation,
         ""},
        {"SP_IMPORT_GROUP_1", {"", " ", "0", "G"}, UserException, "without ID_GROUP"},
        {"SP_IMPORT_UNIT_1", {"", "", "pc"}, UserException, "without ID_UNIT"},
        {"SP_IMPORT_ANALOG_1", {"", "1", ""}, UserException, "without ID_PRODUCT2"},
        {"SP_IMPORT_NALQUAN_1", {"", "S", "1", "1"}, UserException, "without ID_STORE"},
        {"SP_IMPORT_NALQUAN_1", {"1", "S", "1", "many"}, fbcode::ConversionError, "many"},
    };
    // All cases share the test's transaction. A failing statement undoes its own work and leaves
    // the transaction usable, so the next call can follow without a rollback.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        try {
            callImport(c.procedure, c.args);
            ADD_FAILURE() << "accepted";
        } catch (const FbError& e) {
            // The code is checked along with the text, so a record refused for some other reason
            // does not pass.
            EXPECT_TRUE(e.has(c.code)) << e.what();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.text))) << e.what();
        }
    }
    EXPECT_EQ(count("products"), "0");
    // In the last case the store id and name were valid and only the quantity was bad. No store
    // may remain from it, so a refused record leaves nothing half done.
    EXPECT_EQ(count("stores"), "0");
}

TEST_F(ImportTest, GroupsInsertUpdateDelete) {
    // The empty parent is stored as -1, the value that marks a top-level group.
    callImport("SP_IMPORT_GROUP_1", {"", "1", "", "Top"});
    callImport("SP_IMPORT_GROUP_1", {"", "2", "1", "Child"});
    // The discount is not part of the group record, so importing the group again must keep 7.5
    // while changing the name.
    exec("update groups set discount = 7.5 where id_group = 2");
    callImport("SP_IMPORT_GROUP_1", {"", "2", "1", "Child renamed"});
    const auto expected =
        std::vector<QStringList>{{"1", "-1", "Top", "0"}, {"2", "1", "Child renamed", "7.5"}};
    EXPECT_EQ(rows("select id_group, id_parent, name, discount from groups order by id_group"),
              expected);
    // Deleting the parent neither removes the child nor is blocked by it: group 2 stays, still
    // pointing to group 1.
    callImport("SP_IMPORT_GROUP_1", {"D", "1", "", ""});
    EXPECT_EQ(scalar("select list(id_group) from groups"), "2");
}

TEST_F(ImportTest, UnitsInsertUpdateDelete) {
    callImport("SP_IMPORT_UNIT_1", {"", "1", "шт"});
    callImport("SP_IMPORT_UNIT_1", {"", "2", "кг"});
    // The status is empty for both new and changed records; an id that already exists is updated,
    // so unit 1 is renamed instead of added twice.
    callImport("SP_IMPORT_UNIT_1", {"", "1", "пар"});
    callImport("SP_IMPORT_UNIT_1", {"d", "2", ""});
    EXPECT_EQ(rows("select id_unit, name from units"), (std::vector<QStringList>{{"1", "пар"}}));
}

TEST_F(ImportTest, KitLinksRepeatOnceAndDelete) {
    callImport("SP_IMPORT_ANALOG_1", {"", "1", "2"});
    callImport("SP_IMPORT_ANALOG_1", {"", "1", "2"}); // a blank line repeats the record
    callImport("SP_IMPORT_ANALOG_1", {"", "1", "3"});
    // The delete names both products of the link, so the link from 1 to 3 stays. Had the repeated
    // record been stored twice, a leftover copy of 1 to 2 could show up below.
    callImport("SP_IMPORT_ANALOG_1", {"D", "1", "2"});
    EXPECT_EQ(rows("select id_product, id_product2 from product_analogs"),
              (std::vector<QStringList>{{"1", "3"}}));
}

TEST_F(ImportTest, StockCreatesAndRenamesStores) {
    // One record carries both the store and a stock figure, so the store is created along with its
    // first card. No products are imported in this test: a card does not need its product to
    // exist.
    callImport("SP_IMPORT_NALQUAN_1", {"1", "Центральный", "10", "3"});
    callImport("SP_IMPORT_NALQUAN_1", {"1", "Центральный", "11", "2.5"});
    callImport("SP_IMPORT_NALQUAN_1", {"2", "Южный", "10", ""});
    callImport("SP_IMPORT_NALQUAN_1", {"1", "Главный", "10", "1"}); // same card again: replaced
    callImport("SP_IMPORT_NALQUAN_1", {"2", "", "12", "4"});        // empty name keeps the name
    EXPECT_EQ(rows("select id_store, name from stores order by id_store"),
              (std::vector<QStringList>{{"1", "Главный"}, {"2", "Южный"}}));
    // Store 1 ends with 1 of product 10, not 3 or 4, because a repeated card replaces the earlier
    // quantity and does not add to it. The empty quantity for store 2 is stored as 0.
    EXPECT_EQ(rows("select id_store, id_product, rest from product_cards "
                   "order by id_store, id_product"),
              (std::vector<QStringList>{
                  {"1", "10", "1"}, {"1", "11", "2.5"}, {"2", "10", "0"}, {"2", "12", "4"}}));
}

TEST_F(ImportTest, TheImportsOwnDeletesRun) {
    callImport("SP_IMPORT_NALQUAN_1", {"1", "S", "10", "3"});
    callImport("SP_IMPORT_ANALOG_1", {"", "1", "2"});
    // These statements clear whole tables without a condition, and no constraint or trigger may
    // stop them.
    exec("delete from product_analogs");
    exec("delete from product_cards");
    EXPECT_EQ(count("product_analogs"), "0");
    EXPECT_EQ(count("product_cards"), "0");
    // Clearing the cards leaves the store itself in place.
    EXPECT_EQ(count("stores"), "1");
}

} // namespace
} // namespace vendra::db::test

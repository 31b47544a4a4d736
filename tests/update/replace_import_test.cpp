// A replacing catalogue import leaves the products and kit rows that it lists unchanged as
// they are: it compares them with the catalogue's rows before it calls any record, calls only
// the records that change something, a block of them at a time, and withdraws the products it
// does not list one by one. The catalogue it leaves is, table by table, the one that writing
// every record row by row leaves, and the one that calling every record leaves: the products'
// history of changes, the withdrawal marks, the kits and the search's word index.

#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "app/BuildSettings.h"
#include "db/CatalogueDb.h"
#include "db/ScriptRunner.h"
#include "update/ImportError.h"
#include "update/PackageImport.h"
#include "update/PackageKind.h"

#include <QFile>
#include <algorithm>
#include <functional>

using namespace vendra;
using test::PackageContent;

namespace {

// The import procedures that write every record they are given, as the catalogue had them
// before the import learnt to leave unchanged rows alone: each listed product is updated
// (and so marked as written by the transaction), every kit row is written after the old
// ones were removed, and the search key is computed on every write.
const char* const RowByRowProcedures[] = {
    R"(CREATE OR ALTER PROCEDURE SP_IMPORT_PRODUCT_1 (
    ST VARCHAR(20), ID_PRODUCT VARCHAR(30), PRODUCTNAME VARCHAR(30), SHORTCODE VARCHAR(25),
    FULLNAME VARCHAR(40), DESCRIPTION VARCHAR(90), ID_GROUP VARCHAR(30), ID_UNIT VARCHAR(30),
    PRICE_RETAIL VARCHAR(30), FLAG VARCHAR(30), IN_PACK VARCHAR(30), RAZMER VARCHAR(50),
    ID_ANALOG VARCHAR(30))
AS
DECLARE ID INTEGER;
DECLARE CODE VARCHAR(30);
DECLARE PRICE NUMERIC(18,4);
DECLARE PACKAGE_DAY DATE;
BEGIN
    ID = IMPORT_KEY(ID_PRODUCT, 'ID_PRODUCT');
    IF (IS_DELETE_STATUS(ST)) THEN
    BEGIN
        DELETE FROM PRODUCTS WHERE ID_PRODUCT = :ID;
        EXIT;
    END
    CODE = IMPORT_TEXT(PRODUCTNAME);
    IF (CODE IS NULL) THEN
        EXCEPTION E_IMPORT_RECORD 'Product ' || ID || ' has no code';
    PRICE = COALESCE(IMPORT_FIXED(:PRICE_RETAIL), 0);
    PACKAGE_DAY = PACKAGE_DATE();
    UPDATE PRODUCTS SET NAME = :CODE, SHORTCODE = IMPORT_TEXT(:SHORTCODE),
        FULLNAME = IMPORT_TEXT(:FULLNAME), DESCRIPTION = IMPORT_TEXT(:DESCRIPTION),
        ID_GROUP = IMPORT_INT(:ID_GROUP), ID_UNIT = IMPORT_INT(:ID_UNIT), PRICE_RETAIL = :PRICE,
        FLAG_ACTION = COALESCE(IMPORT_INT(:FLAG), 0), IN_PACK = IMPORT_FIXED(:IN_PACK),
        RAZMER = IMPORT_TEXT(:RAZMER), ID_ANALOG = IMPORT_INT(:ID_ANALOG),
        PRICE_PREV = IIF(PRICE_RETAIL = :PRICE, PRICE_PREV, PRICE_RETAIL),
        RATE_PREV = IIF(PRICE_RETAIL = :PRICE, RATE_PREV, (SELECT RATE FROM MAIN_INFO)),
        DATE_PRICE_CHANGED = IIF(PRICE_RETAIL = :PRICE, DATE_PRICE_CHANGED, :PACKAGE_DAY),
        DATE_WITHDRAWN = NULL
    WHERE ID_PRODUCT = :ID;
    IF (ROW_COUNT = 0) THEN
        INSERT INTO PRODUCTS (ID_PRODUCT, NAME, SHORTCODE, FULLNAME, DESCRIPTION, ID_GROUP, ID_UNIT,
                              PRICE_RETAIL, FLAG_ACTION, IN_PACK, RAZMER, ID_ANALOG, DATE_APPEARED)
        VALUES (:ID, :CODE, IMPORT_TEXT(:SHORTCODE), IMPORT_TEXT(:FULLNAME),
                IMPORT_TEXT(:DESCRIPTION), IMPORT_INT(:ID_GROUP), IMPORT_INT(:ID_UNIT), :PRICE,
                COALESCE(IMPORT_INT(:FLAG), 0), IMPORT_FIXED(:IN_PACK), IMPORT_TEXT(:RAZMER),
                IMPORT_INT(:ID_ANALOG), :PACKAGE_DAY);
END)",
    R"(CREATE OR ALTER PROCEDURE SP_MARK_WITHDRAWN_1
AS
DECLARE PACKAGE_DAY DATE;
BEGIN
    PACKAGE_DAY = PACKAGE_DATE();
    UPDATE PRODUCTS SET DATE_WITHDRAWN = :PACKAGE_DAY
    WHERE DATE_WITHDRAWN IS NULL AND RDB$RECORD_VERSION <> CURRENT_TRANSACTION;
END)",
    R"(CREATE OR ALTER PROCEDURE SP_IMPORT_ANALOG_1 (ST VARCHAR(20), ID_PRODUCT VARCHAR(30),
    ID_PRODUCT2 VARCHAR(30))
AS
DECLARE KIT INTEGER;
DECLARE PART INTEGER;
BEGIN
    KIT = IMPORT_KEY(ID_PRODUCT, 'ID_PRODUCT');
    PART = IMPORT_KEY(ID_PRODUCT2, 'ID_PRODUCT2');
    IF (NOT EXISTS(SELECT 1 FROM PRODUCT_ANALOGS WHERE RDB$RECORD_VERSION = CURRENT_TRANSACTION)) THEN
        DELETE FROM PRODUCT_ANALOGS;
    IF (IS_DELETE_STATUS(ST)) THEN
        DELETE FROM PRODUCT_ANALOGS WHERE ID_PRODUCT = :KIT AND ID_PRODUCT2 = :PART;
    ELSE
        UPDATE OR INSERT INTO PRODUCT_ANALOGS (ID_PRODUCT, ID_PRODUCT2) VALUES (:KIT, :PART)
        MATCHING (ID_PRODUCT, ID_PRODUCT2);
END)",
    R"(CREATE OR ALTER TRIGGER PRODUCTS_SEARCHS FOR PRODUCTS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    NEW.SEARCHS = PRODUCT_SEARCH_KEY(NEW.NAME, NEW.SHORTCODE, NEW.FULLNAME, NEW.DESCRIPTION);
END)",
};

// A product line; the fields a package changes are the arguments.
QString product(int id, const QString& code, const QString& name, const QString& price,
                int group = 11) {
    return QStringLiteral("|%1|%2|%3|SC-%1|%4|Описание %1|1|%5|%6|%7|%8 мм|%9")
        .arg(id)
        .arg(group)
        .arg(code, name)
        .arg(price)
        .arg(id % 9 == 0 ? 1 : 0)
        .arg(1 + id % 4)
        .arg(10 + id % 30)
        .arg(id % 6 == 0 ? QString::number(id / 6) : QString());
}

// The first catalogue: products 100 to 159 (more than a block of records), 80 kit rows.
PackageContent firstCatalogue() {
    QStringList products;
    for (int id = 100; id < 160; ++id)
        products << product(id, QStringLiteral("C-%1").arg(id),
                            QString::fromUtf8("Поршень %1").arg(id),
                            QStringLiteral("%1.25").arg(id));
    QStringList parts;
    for (int k = 0; k < 80; ++k)
        parts << QStringLiteral("|%1|%2").arg(100 + k % 20).arg(120 + k);
    return {
        {"DATA/units", {"|1|шт"}},
        {"DATA/groups", {"|10|-1|Двигатель", "|11|10|Поршни", "|12|10|Кольца"}},
        {"DATA/products", products},
        {"DATA/parts", parts},
        {"DATA/info", {"15.03.2026", "4"}},
        {"DATA/setup", {"BLACKLIST|C-99|1|не вам"}},
    };
}

// The next one: most products as they were; prices up and down, a new name, a new group, a
// product deleted, products left out and new ones, a product listed twice, one listed again
// after it was left out, kit rows removed, added, listed twice and deleted.
PackageContent secondCatalogue(const QString& date, bool relistWithdrawn) {
    PackageContent content = firstCatalogue();
    QStringList products;
    for (int id = 100; id < 160; ++id) {
        if (id % 11 == 0 && !(relistWithdrawn && id == 110))
            continue; // left out: withdrawn
        QString name = QString::fromUtf8("Поршень %1").arg(id);
        QString price = QStringLiteral("%1.25").arg(id);
        int group = 11;
        if (id % 7 == 0)
            price = QStringLiteral("%1.5").arg(id + 3); // up
        else if (id % 13 == 0)
            price = QStringLiteral("%1").arg(id - 4); // down
        if (id % 17 == 0)
            name = QString::fromUtf8("Поршень новый %1").arg(id);
        if (id % 19 == 0)
            group = 12;
        products << product(id, QStringLiteral("C-%1").arg(id), name, price, group);
    }
    products << QStringLiteral("D|105|||||||||||");
    products << product(130, "C-130", QString::fromUtf8("Поршень 130 снова"), "1.5");
    for (int id = 160; id < 165; ++id)
        products << product(id, QStringLiteral("N-%1").arg(id),
                            QString::fromUtf8("Новинка %1").arg(id), "7");
    content["DATA/products"] = products;
    QStringList parts;
    for (int k = 5; k < 90; ++k)
        parts << QStringLiteral("|%1|%2").arg(100 + k % 20).arg(120 + k);
    parts << "|101|126"
          << "D|107|127"
          << "|107|127"
          << "D|108|128";
    content["DATA/parts"] = parts;
    content["DATA/info"] = {date, "4"};
    return content;
}

// The products whose price the second package changed: every seventh and every thirteenth
// of those that it lists (105 it deletes).
constexpr int PriceChanges = 6 + 4;

class ReplaceImport : public test::ImportFixture {
protected:
    ReplaceImport() {
        exec("update customer set code = 'C-17'");
        exec("update main_info set rate = 97.5");
        // The fresh catalogue, for the next run.
        dm_.reset();
        EXPECT_TRUE(QFile::copy(program_.defaultDatabase(), fresh()));
        reopen();
    }

    QString fresh() const { return dir_.filePath("fresh.fdb"); }

    void reopen() {
        dm_ = std::make_unique<app::TDM>(program_, QStringList{});
        dm_->DataBankCreate();
    }

    // Back to the fresh catalogue.
    void startAgain() {
        dm_.reset();
        QFile::remove(program_.defaultDatabase());
        ASSERT_TRUE(QFile::copy(fresh(), program_.defaultDatabase()));
        QFile(program_.defaultDatabase())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        reopen();
    }

    update::WholePackage import(const PackageContent& content) {
        const QString archive = archivePath(QStringLiteral("u-%1").arg(++archives_));
        test::packWithWriter(content, build::CataloguePackagePassword, archive);
        update::ImportContext context{update::catalogueDataOf(*dm_), progress_, tempFolder_};
        context.readsKnownRows = readsKnownRows_;
        return update::ImportWholePackage(context, update::CataloguePackage(), archive);
    }

    // From now on the procedures write every record, and every record is called.
    void writeRowByRow() {
        QString script = QStringLiteral("SET TERM ^ ;\n");
        for (const char* procedure : RowByRowProcedures)
            script += QString::fromUtf8(procedure) + QStringLiteral("^\n");
        script += QStringLiteral("SET TERM ; ^\n");
        dm_->database().write([&](db::WriteWork& work) { db::ScriptRunner::run(script, work); });
        readsKnownRows_ = false;
    }

    // The catalogue without the import lock's row, which holds the time of the import.
    test::Snapshot snapshot() {
        test::Snapshot tables = test::CatalogueSnapshot(dm_->database());
        tables.erase("IMPORT_LOCK");
        return tables;
    }

    // The three packages in turn; the catalogue after the second and after the third.
    std::vector<test::Snapshot> importInTurn() {
        std::vector<test::Snapshot> after;
        EXPECT_EQ(import(firstCatalogue()).result, update::PackageResult::Imported);
        // A text that only its trailing blank tells from the package's.
        exec("update products set fullname = fullname || ' ' where id_product = 101");
        exec("update main_info set rate = 99.25");
        EXPECT_EQ(import(secondCatalogue("16.03.2026", false)).result,
                  update::PackageResult::Imported);
        after.push_back(snapshot());
        EXPECT_EQ(import(secondCatalogue("17.03.2026", true)).result,
                  update::PackageResult::Imported);
        after.push_back(snapshot());
        return after;
    }

    int archives_ = 0;
    bool readsKnownRows_ = true;
};

// The catalogues that each of the three ways leaves are the same.
void expectSameCatalogues(const std::vector<test::Snapshot>& got,
                          const std::vector<test::Snapshot>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "after the second package" : "after the third package");
        EXPECT_TRUE(got[i] == expected[i])
            << test::DifferingTables(got[i], expected[i]).join(", ").toStdString();
    }
}

TEST_F(ReplaceImport, LeavesTheCatalogueThatWritingEveryRecordLeaves) {
    const std::vector<test::Snapshot> unchangedLeftAlone = importInTurn();
    // What the packages did shows in the catalogue (so that the comparison compares it).
    EXPECT_EQ(count("products where date_withdrawn is not null"), 4); // 121, 132, 143, 154
    EXPECT_TRUE(scalar("select date_withdrawn from products where id_product = 110").isNull());
    EXPECT_EQ(count("products where price_prev is not null and date_price_changed is not null"),
              PriceChanges);
    EXPECT_EQ(scalar("select fullname from products where id_product = 101").toString(),
              QString::fromUtf8("Поршень 101"));
    EXPECT_EQ(count("products where id_product = 105"), 0);
    EXPECT_EQ(count("product_analogs where id_product2 = 124"), 0);
    EXPECT_EQ(count("product_analogs where id_product2 = 126"), 2);
    EXPECT_EQ(count("product_analogs where id_product2 = 127"), 1);
    EXPECT_EQ(count("product_analogs where id_product2 = 128"), 0);
    EXPECT_GT(count("search_terms"), 0);

    // Every record called, with the procedures of today.
    startAgain();
    readsKnownRows_ = false;
    expectSameCatalogues(unchangedLeftAlone, importInTurn());

    startAgain();
    writeRowByRow();
    expectSameCatalogues(unchangedLeftAlone, importInTurn());
}

// What the comparison with the catalogue's rows must not take for unchanged, and what must not
// make it take a changed row for one: each case changes the second package (and the catalogue
// after the first), and the catalogue it leaves is the one that writing every record leaves.
TEST_F(ReplaceImport, EveryChangeOfARowIsWritten) {
    const auto line = [](const QStringList& lines, int id) {
        const QString start = QStringLiteral("|%1|").arg(id);
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        ADD_FAILURE() << "no line of " << id;
        return qsizetype{0};
    };
    const auto edit = [&line](int id, const QString& from, const QString& to) {
        return [=](QStringList& products, QStringList&) {
            const qsizetype i = line(products, id);
            EXPECT_TRUE(products[i].contains(from));
            products[i].replace(from, to);
        };
    };
    const QString fortyWithABlank = QStringLiteral("%1 хвост").arg(QString(39, u'Ш'));
    const struct {
        const char* name;
        const char* before; // run on the catalogue after the first package
        std::function<void(QStringList& products, QStringList& parts)> change;
        QString after; // a count of rows that shows the change, which must be 1
    } cases[] = {
        {"kit rows listed in another order", "",
         [](QStringList&, QStringList& parts) { std::reverse(parts.begin(), parts.end()); },
         "product_analogs where id_product = 101 and id_product2 = 126"},
        {"a kit whose list empties", "",
         [](QStringList&, QStringList& parts) {
             parts.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("|101|")); });
         },
         "rdb$database where not exists(select 1 from product_analogs where id_product = 101)"},
        {"a kit row deleted and listed again, one listed and deleted", "",
         [](QStringList&, QStringList& parts) {
             parts << "D|102|142"
                   << "|102|142"
                   << "|103|143"
                   << "D|103|143";
         },
         "product_analogs where id_product = 102 and id_product2 = 142 and not exists(select 1 "
         "from product_analogs where id_product = 103 and id_product2 = 143)"},
        {"a price that differs in its fourth decimal", "", edit(120, "|120.25|", "|120.2501|"),
         "products where id_product = 120 and price_retail = 120.2501 and price_prev = 120.25"},
        {"a price written with fewer decimals", "", edit(120, "|120.25|", "|120.250|"),
         "products where id_product = 120 and price_prev is null"},
        {"a name that differs only in case", "",
         edit(122, QString::fromUtf8("|Поршень 122|"), QString::fromUtf8("|поршень 122|")),
         QString::fromUtf8("products where id_product = 122 and fullname = 'поршень 122'")},
        {"an original code emptied", "", edit(123, "|SC-123|", "||"),
         "products where id_product = 123 and shortcode is null"},
        {"a group taken away", "", edit(131, "|131|11|", "|131||"),
         "products where id_product = 131 and id_group is null"},
        {"an analog link taken away", "", edit(138, "|23", "|"),
         "products where id_product = 138 and id_analog is null"},
        {"a flag that the catalogue holds as none",
         "update products set flag_action = null where id_product = 124", edit(124, "|0|", "|0|"),
         "products where id_product = 124 and flag_action = 0"},
        {"a pack size that the catalogue holds as none",
         "update products set in_pack = null where id_product = 125", edit(125, "|2|", "|2|"),
         "products where id_product = 125 and in_pack = 2"},
        {"a withdrawn product listed as it was",
         "update products set date_withdrawn = '2026-03-01' where id_product = 128",
         edit(128, "|128|", "|128|"), "products where id_product = 128 and date_withdrawn is null"},
        {"a product listed twice, as it is held and with a new price", "",
         [&line](QStringList& products, QStringList&) {
             products.insert(line(products, 127) + 1,
                             QString(products[line(products, 127)]).replace("|127.25|", "|1.5|"));
         },
         "products where id_product = 127 and price_retail = 1.5 and price_prev = 127.25"},
        {"a blank line that repeats the product before it", "",
         [&line](QStringList& products, QStringList&) {
             products.insert(line(products, 134) + 1, QString());
         },
         "products where id_product = 134 and date_withdrawn is null"},
        {"a name cut to its column before a blank",
         "update products set fullname = rpad('', 39, 'Ш') where id_product = 129",
         edit(129, QString::fromUtf8("|Поршень 129|"), u'|' + fortyWithABlank + u'|'),
         "products where id_product = 129 and char_length(fullname) = 39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<test::Snapshot> after;
        for (const bool rowByRow : {false, true}) {
            startAgain();
            readsKnownRows_ = true;
            if (rowByRow)
                writeRowByRow();
            ASSERT_EQ(import(firstCatalogue()).result, update::PackageResult::Imported);
            if (*c.before)
                exec(QString::fromUtf8(c.before));
            PackageContent content = secondCatalogue("16.03.2026", false);
            c.change(content["DATA/products"], content["DATA/parts"]);
            ASSERT_EQ(import(content).result, update::PackageResult::Imported);
            EXPECT_EQ(count(c.after), 1);
            after.push_back(snapshot());
        }
        EXPECT_TRUE(after[0] == after[1])
            << test::DifferingTables(after[0], after[1]).join(", ").toStdString();
    }
}

TEST_F(ReplaceImport, AFailedRecordLeavesThePreviousCatalogueAndIsNamed) {
    const struct {
        const char* name;
        const char* member;
        std::function<void(QStringList&)> spoil;
        int line;
    } cases[] = {
        // Records in a block: the block fails and its records run one by one.
        {"a product without its code in a block", "DATA/products",
         [](QStringList& lines) { lines[30] = product(140, "", "Без кода", "1"); }, 31},
        {"a kit row without its part in a block", "DATA/parts",
         [](QStringList& lines) { lines[40] = "|101|"; }, 41},
        // The records after the last full block.
        {"the last product without its code", "DATA/products",
         [](QStringList& lines) { lines.back() = product(164, "", "Без кода", "1"); }, -1},
        // A field that fails the field rules, after records that are queued.
        {"a price that is no number", "DATA/products",
         [](QStringList& lines) { lines[25] = product(135, "C-135", "Поршень", "12,5,1"); }, 26},
        // A product the catalogue holds, after products left as they are.
        {"a product without its code after unchanged ones", "DATA/products",
         [](QStringList& lines) { lines[38] = product(141, "", "Поршень 141", "141.25"); }, 39},
        {"a kit row whose kit is no number", "DATA/parts",
         [](QStringList& lines) { lines[40] = "|1x|126"; }, 41},
    };
    ASSERT_EQ(import(firstCatalogue()).result, update::PackageResult::Imported);
    const test::Snapshot before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageContent content = secondCatalogue("16.03.2026", false);
        QStringList& lines = content[c.member];
        c.spoil(lines);
        const int line = c.line > 0 ? c.line : static_cast<int>(lines.size());
        try {
            import(content);
            ADD_FAILURE() << "the package was imported";
        } catch (const update::ImportError& e) {
            EXPECT_EQ(e.failure().member, c.member);
            EXPECT_EQ(e.failure().line, line);
        }
        const test::Snapshot after = snapshot();
        EXPECT_TRUE(before == after)
            << test::DifferingTables(before, after).join(", ").toStdString();
    }
}

} // namespace

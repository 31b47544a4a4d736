// A replacing catalogue import leaves the products and kit rows that it lists unchanged as
// they are and calls the import procedures a block of records at a time. The catalogue it
// leaves is, table by table, the one that writing every record row by row leaves: the
// products' history of changes, the withdrawal marks, the kits and the search's word index.

#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "app/BuildSettings.h"
#include "db/CatalogueDb.h"
#include "db/ScriptRunner.h"
#include "update/ImportError.h"
#include "update/PackageImport.h"
#include "update/PackageKind.h"

#include <QFile>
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
        return update::ImportWholePackage(context, update::CataloguePackage(), archive);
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
};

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

    startAgain();
    QString script = QStringLiteral("SET TERM ^ ;\n");
    for (const char* procedure : RowByRowProcedures)
        script += QString::fromUtf8(procedure) + QStringLiteral("^\n");
    script += QStringLiteral("SET TERM ; ^\n");
    dm_->database().write([&](db::WriteWork& work) { db::ScriptRunner::run(script, work); });
    const std::vector<test::Snapshot> rowByRow = importInTurn();
    ASSERT_EQ(unchangedLeftAlone.size(), rowByRow.size());
    for (std::size_t i = 0; i < rowByRow.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "after the second package" : "after the third package");
        EXPECT_TRUE(unchangedLeftAlone[i] == rowByRow[i])
            << test::DifferingTables(unchangedLeftAlone[i], rowByRow[i]).join(", ").toStdString();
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

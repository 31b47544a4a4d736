/*
 * Imports stock packages into a test catalogue and checks the stored rows, the messages and the
 * calls made to the stock view. stock() builds the content, the fixture's import() packs it and
 * hands it to the importer, and RecordingStockView notes in order what the importer asks of the
 * screen. The fixture first stores one old card in store 9, dated 20.03.2026, so that replaced
 * stock can be told from kept stock. An import here ends as imported, as refused with a result
 * value, or as failed with an ImportError.
 */
#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "app/BuildSettings.h"
#include "update/ImportError.h"
#include "update/PackageImport.h"

using namespace vendra;
using test::PackageContent;
using update::PackageResult;

namespace {

class RecordingStockView : public update::StockView {
public:
    void reopenStockCards() override { calls << "reopen"; }
    void showStockDate(const QString& text) override { calls << text; }
    void refreshCurrentProduct() override { calls << "refresh"; }
    QStringList calls;
};

// Rows hold store id, store name, product id and quantity. Store 2 has the edge cases: a name of
// 35 characters, and a row with neither name nor quantity.
PackageContent stock(const QString& date = "20.03.2026", const QString& version = "3") {
    return {
        {"nalquan",
         {"1|Склад на Лесной|100|5", "1|Склад на Лесной|101|2.5",
          QString("2|%1|100|0.25").arg(QString(35, u'S')), "2||102|"}},
        {"infon", {date, version}},
        {"setup", {"WARNINGBEFOREUPDATE|Наличие обновлено"}},
    };
}

class StockImport : public test::ImportFixture {
protected:
    StockImport() {
        exec("insert into stores (id_store, name) values (9, 'Старый склад')");
        exec("insert into product_cards (id_store, id_product, rest) values (9, 100, 42)");
        // Packages are compared with this date: 19.03.2026 is refused as stale, 21.03.2026 goes
        // in.
        exec("update main_info set date_card = '2026-03-20'");
        restart();
    }

    PackageResult import(const PackageContent& content) {
        const QString archive = archivePath("n-0");
        test::packWithInfoZip(dir_.filePath("supplier"), content, build::StockPackagePassword,
                              archive);
        return importer_.ImportStockPackage(archive);
    }

    // Declared before importer_, which is given its address, so the view is destroyed after the
    // importer.
    RecordingStockView view_;
    update::PackageImporter importer_{update::catalogueDataOf(*dm_), progress_, tempFolder_,
                                      &view_};
};

TEST_F(StockImport, ReplacesTheStockAndDatesIt) {
    progress_.status = "C-17";
    EXPECT_EQ(import(stock("21.03.2026")), PackageResult::Imported);
    EXPECT_EQ(messageTexts(), QStringList{"Наличие обновлено"});
    EXPECT_EQ(count("product_cards"), 4);
    EXPECT_EQ(scalar("select count(*) from product_cards where id_store = 9").toInt(), 0);
    // The 35 letters are cut to 30, and the later row of store 2 with an empty name leaves the
    // stored name alone.
    EXPECT_EQ(scalar("select name from stores where id_store = 2").toString(), QString(30, u'S'));
    EXPECT_EQ(
        scalar("select rest from product_cards where id_store = 1 and id_product = 101").toString(),
        "2.5");
    // An empty quantity still makes a card, with rest 0.
    EXPECT_EQ(
        scalar("select rest from product_cards where id_store = 2 and id_product = 102").toString(),
        "0");
    EXPECT_EQ(scalar("select date_card from main_info").toDate(), QDate(2026, 3, 21));
    EXPECT_EQ(view_.calls, QStringList({"reopen", "Наличие от: 21.03.2026", "refresh"}));
    EXPECT_TRUE(progress_.shown.contains(QString::fromUtf8("Импортируем наличие: 102")));
    EXPECT_EQ(progress_.status, "C-17");
    EXPECT_TRUE(leftInTempFolder().isEmpty());
}

TEST_F(StockImport, ARefusedPackageStillShowsTheStoredDate) {
    PackageContent noSetup = stock("21.03.2026");
    noSetup.erase("setup");
    struct Case {
        const char* name;
        PackageContent content;
        update::FailureKind refusal;
    };
    // The last two cases carry a newer date, so staleness cannot be what refuses them.
    const Case cases[] = {
        {"older than the stock", stock("19.03.2026"), update::FailureKind::PackageStale},
        {"catalogue version", stock("21.03.2026", "4"), update::FailureKind::PackageOtherVersion},
        {"no setup file", noSetup, update::FailureKind::SetupMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        view_.calls.clear();
        EXPECT_EQ(import(c.content), PackageResult::Refused);
        EXPECT_TRUE(messageTexts().isEmpty());
        EXPECT_EQ(importer_.refusal().kind, c.refusal);
        EXPECT_EQ(count("product_cards"), 1);
        // There is no "reopen" here, because the cards did not change.
        EXPECT_EQ(view_.calls, QStringList({"Наличие от: 20.03.2026", "refresh"}));
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

TEST_F(StockImport, AFailedStockFileKeepsTheOldStock) {
    // A product id, then a store id, that is no whole number.
    for (const char* line : {"3|Третий|abc|1", "x3|Третий|100|1"}) {
        SCOPED_TRACE(line);
        PackageContent content = stock("21.03.2026");
        content["nalquan"] << QString::fromUtf8(line);
        const test::Snapshot before = test::CatalogueSnapshot(dm_->database());
        try {
            import(content);
            ADD_FAILURE() << "no error";
        } catch (const update::ImportError& e) {
            EXPECT_TRUE(e.text().contains("\"nalquan\" failed at line 5: field "))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("is not a whole number")) << e.text().toStdString();
        }
        const test::Snapshot after = test::CatalogueSnapshot(dm_->database());
        EXPECT_TRUE(before == after)
            << test::DifferingTables(before, after).join(", ").toStdString();
        EXPECT_EQ(scalar("select rest from product_cards where id_store = 9").toString(), "42");
        EXPECT_EQ(count("product_cards"), 1);
        EXPECT_EQ(scalar("select date_card from main_info").toDate(), QDate(2026, 3, 20));
        // Unlike a refusal, a failure makes no call to the view at all.
        EXPECT_TRUE(view_.calls.isEmpty());
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

} // namespace

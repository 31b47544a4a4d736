// A package that adds at least as many products as the catalogue holds is loaded with their
// secondary indexes inactive; whatever becomes of the import, they are active again at its end.

#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "InactiveIndexProbe.h"
#include "app/BuildSettings.h"
#include "db/CatalogueDb.h"
#include "db/Connection.h"
#include "db/PageCache.h"
#include "update/BulkImport.h"
#include "update/PackageImport.h"
#include "update/PackageKind.h"

#include <QFile>
#include <functional>
#include <stdexcept>

using namespace vendra;
using test::PackageContent;

namespace {

// Lines of 170 bytes, about what the catalogue kind reckons a product takes.
PackageContent catalogue(int products) {
    // QString::arg fills the lowest marker still open, so the three single calls give id, price
    // and analogue, and the last call gives both text fields. For i = 23 the line holds id 123,
    // name C-123, price 3 and analogue 3.
    QStringList lines;
    for (int i = 0; i < products; ++i)
        lines << QStringLiteral("|%1|11|C-%1|S-%1|%4|%5|1|%2|0|1|76 mm|%3")
                     .arg(100 + i)
                     .arg(1 + i % 7)
                     .arg(i % 5)
                     .arg(QString(40, u'f'), QString(90, u'd'));
    return {
        {"DATA/units", {"|1|шт"}},          {"DATA/groups", {"|10|-1|Двигатель", "|11|10|Поршни"}},
        {"DATA/products", lines},           {"DATA/parts", {"|100|101"}},
        {"DATA/info", {"15.03.2026", "4"}}, {"DATA/setup", {"BLACKLIST|C-99|1|не вам"}},
    };
}

// The blacklist line of the package names C-99. With the customer's code set to C-17 it applies to
// nobody here, so these imports are never turned away by it.
class BulkImport : public test::ImportFixture {
protected:
    BulkImport() { exec("update customer set code = 'C-17'"); }

    // The probing kind writes what it sees during the import into the two members below. With
    // failAtEnd the import throws std::runtime_error, and the caller has to expect that.
    update::WholePackage import(int products, bool failAtEnd = false) {
        const update::PackageKind kind = test::CatalogueKindProbingIndexes(
            inactiveDuringImport_, failAtEnd, &buffersDuringImport_);
        const QString archive = archivePath(QStringLiteral("u-%1").arg(++archives_));
        test::packWithWriter(catalogue(products), build::CataloguePackagePassword, archive);
        update::ImportContext context{update::catalogueDataOf(*dm_), progress_, tempFolder_};
        return update::ImportWholePackage(context, kind, archive);
    }

    int inactiveNow() { return scalar(test::InactiveProductIndexes).toInt(); }
    // The engine's page cache as the monitoring tables give it.
    int buffersNow() { return scalar("select mon$page_buffers from mon$database").toInt(); }

    // The ids start at 100000, clear of the package's 100 and up, so old and new products never
    // collide. Zero is skipped because the first select of the recursion yields a row by itself.
    // Firebird ends a recursive query at 1024 levels, which the largest fill here, 400, stays
    // under.
    void fillProducts(int products) {
        if (products > 0)
            exec(QStringLiteral("insert into products (id_product, name, price_retail) "
                                "with recursive n (i) as (select 0 from rdb$database union all "
                                "select i + 1 from n where i < %1) "
                                "select 100000 + i, 'OLD-' || i, 1 from n")
                     .arg(products - 1));
    }

    // Minus one means the probe has not run. Zero is a real answer, namely that it ran and found
    // every index active.
    int inactiveDuringImport_ = -1;
    int buffersDuringImport_ = -1;
    int archives_ = 0;
};

TEST_F(BulkImport, ALargeShareRunsWithoutTheSecondaryIndexesAndEndsWithThemBuilt) {
    // Every secondary index of the products; their constraints' indexes stay.
    const int secondary =
        scalar("select count(*) from rdb$indices i where i.rdb$relation_name = 'PRODUCTS' and "
               "not exists (select 1 from rdb$relation_constraints c "
               "where c.rdb$index_name = i.rdb$index_name)")
            .toInt();
    // With no secondary index the bulk and the row-by-row cases would both expect 0 and could not
    // be told apart.
    ASSERT_GT(secondary, 0);
    // The package has to hold more products than are stored: 40 onto 20 runs without the indexes,
    // 40 onto 40 keeps them.
    const struct {
        const char* name;
        int before; // products in the catalogue before
        int package;
        bool bulk;
    } cases[] = {
        {"a first import", 0, 40, true},
        {"a package of twice the catalogue", 20, 40, true},
        {"a package as large as the catalogue", 40, 40, false},
        {"a package of a tenth of the catalogue", 400, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from products");
        fillProducts(c.before);
        exec("update main_info set date_price = null");
        restart();
        // Forgets the last case's count, so that a probe that did not run cannot pass with it.
        inactiveDuringImport_ = -1;
        EXPECT_EQ(import(c.package).result, update::PackageResult::Imported);
        EXPECT_EQ(inactiveDuringImport_, c.bulk ? secondary : 0);
        EXPECT_EQ(inactiveNow(), 0);
        // The rebuilt indexes find what the import wrote.
        EXPECT_EQ(scalar("select count(*) from products where name collate pxw_cyrl "
                         "starting with 'C-12'")
                      .toInt(),
                  10); // C-120 .. C-129
        // The analogue is i % 5, so of 40 products the eight with i = 3, 8 .. 38 carry a 3. The
        // OLD- rows have no analogue and do not count.
        EXPECT_EQ(scalar("select count(*) from products where id_analog = 3").toInt(),
                  c.package / 5);
        EXPECT_EQ(scalar("select count(*) from products where upper(name) = 'C-105'").toInt(), 1);
    }
}

// The catalogue is empty, which alone would make this a bulk import. The second connection lives
// to the end of the test, so it is attached throughout the import.
TEST_F(BulkImport, AnotherAttachmentKeepsTheIndexesAndTheImportGoesRowByRow) {
    db::Connection other;
    other.attach(dm_->database().params());
    EXPECT_EQ(import(40).result, update::PackageResult::Imported);
    EXPECT_EQ(inactiveDuringImport_, 0);
    EXPECT_EQ(count("products"), 40);
}

TEST_F(BulkImport, AFailedImportLeavesThePreviousCatalogueWithItsIndexesActive) {
    fillProducts(10);
    const test::Snapshot before = test::CatalogueSnapshot(dm_->database());
    EXPECT_THROW(import(40, true), std::runtime_error);
    // Shows that the indexes were off when the import failed; without it the next check would also
    // pass for an import that never touched them.
    EXPECT_GT(inactiveDuringImport_, 0);
    EXPECT_EQ(inactiveNow(), 0);
    const test::Snapshot after = test::CatalogueSnapshot(dm_->database());
    EXPECT_TRUE(before == after) << test::DifferingTables(before, after).join(", ").toStdString();
    EXPECT_EQ(scalar("select count(*) from products where name starting with 'OLD-'").toInt(), 10);
}

// A catalogue file that will want more than the reading cache once the package is in is
// imported with the larger cache; the memory goes back when the import ends, whatever its end.
TEST_F(BulkImport, AnImportHasTheCacheOfTheGrownFileOnlyWhileItRuns) {
    db::CatalogueDb& database = dm_->database();
    const db::ConnectParams params = database.params();
    // The parameters are copied first, because both the file's path and the new attachment need
    // them. The file is resized while this connection does not hold it.
    database.detach();
    {
        // The pages beyond the database's own are the engine's free space, as after a sweep.
        QFile file(params.database);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(20000LL * 8192));
    }
    database.attach(params);
    restart();
    // The starting point has to be the reading cache, or a large cache during the import would not
    // show that the import asked for it.
    ASSERT_EQ(buffersNow(), db::ReadingPageBuffers);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed import" : "an import");
        exec("delete from products");
        exec("update main_info set date_price = null");
        restart();
        buffersDuringImport_ = -1;
        if (fails)
            EXPECT_THROW(import(40, true), std::runtime_error);
        else
            EXPECT_EQ(import(40).result, update::PackageResult::Imported);
        // The file was stretched to 20000 pages, so the cache must cover at least that many at
        // PagesPerBuffer pages to a buffer.
        EXPECT_GE(buffersDuringImport_, 20000 / db::PagesPerBuffer);
        EXPECT_GT(inactiveDuringImport_, 0);
        // The engine's own figure and the one the connection keeps are both checked, since they
        // could drift apart.
        EXPECT_EQ(buffersNow(), db::ReadingPageBuffers);
        EXPECT_EQ(database.connection().pageCache().buffers, db::ReadingPageBuffers);
        EXPECT_EQ(inactiveNow(), 0);
        // The products were deleted before the import, so a rollback leads back to an empty table,
        // not to the rows of the round before.
        EXPECT_EQ(count("products"), fails ? 0 : 40);
        EXPECT_EQ(scalar("select count(*) from products where upper(name) = 'C-105'").toInt(),
                  fails ? 0 : 1);
    }
}

TEST_F(BulkImport, IndexesLeftInactiveByAnImportThatCouldNotEndAreBuiltAgain) {
    const struct {
        const char* name;
        std::function<void()> next;
    } ways[] = {
        {"at the next import", [this] { update::ReactivateImportIndexes(dm_->database()); }},
        {"at the program's next start",
         [this] {
             // The old data module is destroyed before the new one is built. Assigning directly
             // would construct the new one while the old one was still there.
             dm_.reset();
             dm_ = std::make_unique<app::TDM>(program_, QStringList{});
             dm_->DataBankCreate();
         }},
    };
    fillProducts(10);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // What a process killed between the import's transactions leaves behind.
        exec("alter index ix_products_name inactive");
        exec("alter index ix_products_analog inactive");
        // Both rounds have to start with two inactive indexes, otherwise the second way would have
        // nothing to repair.
        ASSERT_EQ(inactiveNow(), 2);
        way.next();
        EXPECT_EQ(inactiveNow(), 0);
        EXPECT_EQ(scalar("select count(*) from products where name = 'OLD-3'").toInt(), 1);
    }
}

} // namespace

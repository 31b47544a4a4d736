// What a catalogue package changed: packages packed by the supplier's tool, imported by the
// program one after the other, and the list of changes read as the product grid reads it.

#include "SupplierTestSupport.h"
#include "db/Dataset.h"
#include "db/ProductChanges.h"
#include "db/ProductQuery.h"
#include "db/Statement.h"
#include "update/ImportError.h"
#include "update/ImportFixture.h"
#include "update/PackageImport.h"

#include <QDir>

using namespace vendra;
using namespace vendra::test;

namespace {

// The price is text because it goes into the products file exactly as the test writes it.
struct Product {
    int id;
    QString price;
};

struct ListedChange {
    int id;
    db::ProductChange kind;
    QString percent; // as the list shows it; empty: no percentage
    // The comparison of whole vectors in EXPECT_EQ needs this operator.
    bool operator==(const ListedChange&) const = default;
};

// GoogleTest finds this function through the namespace of ListedChange and uses it to print both
// lists when they differ.
void PrintTo(const ListedChange& c, std::ostream* os) {
    *os << "{" << c.id << ", " << static_cast<int>(c.kind) << ", \"" << c.percent.toStdString()
        << "\"}";
}

// Each test builds packages from short product lists, imports them in date order and compares
// three views of the outcome: the importer's counts, the list the grid shows and the history
// columns in the database.
class CatalogueHistoryTest : public ImportFixture {
protected:
    // A folder of member files packed with "vendra-supplier pack-catalogue"; extra lines are
    // appended to the products file as they stand.
    QString cataloguePackage(const QString& name, const QDate& date,
                             const std::vector<Product>& products,
                             const QStringList& extraLines = {}) {
        QStringList lines;
        // The first arg() fills all four places marked %1 with the id, the second fills %2 with
        // the price. The line starts with a separator, so column 0 is empty and the id is column
        // 1.
        for (const Product& p : products)
            lines << QStringLiteral("|%1|1|P%1|S%1|Product %1||1|%2|0|1|||").arg(p.id).arg(p.price);
        lines << extraLines;
        // Only the products and the date vary. The parts and actions lines refer to products 1 and
        // 2, which is why every package in the test lists both.
        return pack(name, QStringLiteral("pack-catalogue"),
                    {{"groups", {"|1|-1|Group"}},
                     {"units", {"|1|pc"}},
                     {"products", lines},
                     {"parts", {"|1|2"}},
                     {"actions", {"|1"}},
                     {"info", {date.toString("dd.MM.yyyy"), "4"}},
                     {"setup", {"NOTE|nothing for this customer"}}});
    }

    QString stockPackage(const QString& name, const QDate& date) {
        // These lines have no empty first column: store, store name, product and quantity. Two
        // products in one store give the two stock rows that the test counts later.
        return pack(name, QStringLiteral("pack-stock"),
                    {{"nalquan", {"1|Main|1|2", "1|Main|2|3"}},
                     {"infon", {date.toString("dd.MM.yyyy"), "3"}},
                     {"setup", {"NOTE|nothing for this customer"}}});
    }

    update::PackageResult import(const QString& package) {
        // A new importer for each package keeps the counts of one import out of the next.
        update::PackageImporter importer(update::catalogueDataOf(*dm_), progress_, tempFolder_);
        const update::PackageResult result = importer.ImportCataloguePackage(package);
        // An exception from the import skips this line and the restart, so after a failed package
        // the fixture's counts are still those of the package before it.
        changes = importer.changes();
        restart();
        return result;
    }

    // The list of changes as the product grid gets it: DM.qryProducts with the products that
    // the last package changed, each with its mark and its price change.
    std::vector<ListedChange> listedChanges() {
        db::ProductQuery query;
        // The date of the current price list selects the changes, so a product that changed with
        // an older package is left out.
        query.changesOf = dm_->PriceDate();
        query.changedOnly = true;
        // The expected lists are compared element by element, so the order has to be fixed.
        query.orderBy = QStringLiteral("ID_PRODUCT");
        dm_->OpenProducts(query);
        const db::Dataset& list = dm_->qryProducts;
        const int id = list.fieldIndex(QStringLiteral("ID_PRODUCT"));
        const int kind = list.fieldIndex(QStringLiteral("CHANGE_KIND"));
        const int percent = list.fieldIndex(QStringLiteral("CHANGE_PERCENT"));
        std::vector<ListedChange> listed;
        // The percentage is taken as display text, which checks its formatting too and gives an
        // empty string where there is none.
        for (int row = 0; row < list.recordCount(); ++row)
            listed.push_back({list.value(row, id).toInt(),
                              static_cast<db::ProductChange>(list.value(row, kind).toInt()),
                              list.displayText(row, percent)});
        return listed;
    }

    // Every product with its price and history, one line each.
    QStringList history() {
        // In SQL, joining a null to a string makes the whole string null, so each column that may
        // be null is replaced by "-". The order is id, price, previous price, then the dates of
        // price change, appearance and withdrawal.
        db::Statement statement(
            dm_->database().readTransaction(),
            QStringLiteral("select id_product || ' ' || price_retail || ' ' || "
                           "coalesce(cast(price_prev as varchar(20)), '-') || ' ' || "
                           "coalesce(cast(date_price_changed as varchar(10)), '-') || ' ' || "
                           "coalesce(cast(date_appeared as varchar(10)), '-') || ' ' || "
                           "coalesce(cast(date_withdrawn as varchar(10)), '-') "
                           "from products order by id_product"));
        statement.execute();
        QStringList rows;
        while (statement.fetch())
            rows << statement.value(0).toString();
        statement.close();
        return rows;
    }

    update::CatalogueChanges changes;

private:
    // Writes each list of lines as a member file and has the supplier's tool pack the folder. A
    // name should be used once per test, since files left in the folder by an earlier call would
    // be packed as well. A failed run is reported but does not stop the caller, which still gets
    // the path.
    QString pack(const QString& name, const QString& command,
                 const std::map<QString, QStringList>& files) {
        const QString folder = dir_.filePath(QStringLiteral("members/") + name);
        QDir().mkpath(folder);
        for (const auto& [file, lines] : files)
            WriteBytes(QDir(folder).filePath(file), packageText(lines));
        const QString package = archivePath(name + QStringLiteral(".zip"));
        const ProcessResult r = RunSupplier({command, folder, package});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return package;
    }
};

const QDate March1(2025, 3, 1);
const QDate March8(2025, 3, 8);
const QDate March15(2025, 3, 15);

TEST_F(CatalogueHistoryTest, TheSecondPackageListsNewDearerCheaperAndWithdrawnProducts) {
    ASSERT_EQ(
        import(cataloguePackage("first", March1,
                                {{1, "10.0000"}, {2, "20.0000"}, {3, "30.0000"}, {4, "40.0000"}})),
        update::PackageResult::Imported);
    // The first of the four counts is for new products: in an empty catalogue all four are new.
    EXPECT_EQ(changes, (update::CatalogueChanges{4, 0, 0, 0}));

    // 1 unchanged, 2 dearer, 3 cheaper, 4 left out, 5 new.
    ASSERT_EQ(
        import(cataloguePackage("second", March8,
                                {{1, "10.0000"}, {2, "25.0000"}, {3, "27.0000"}, {5, "50.0000"}})),
        update::PackageResult::Imported);
    EXPECT_EQ(changes, (update::CatalogueChanges{1, 1, 1, 1}));
    // The percentage is relative to the old price: (25 - 20) / 20 is 25.00 and (27 - 30) / 30 is
    // -10.00. New and withdrawn products have no second price to compare, and unchanged product 1
    // is not listed.
    const std::vector<ListedChange> expected{
        {2, db::ProductChange::PriceUp, "25.00"},
        {3, db::ProductChange::PriceDown, "-10.00"},
        {4, db::ProductChange::Withdrawn, ""},
        {5, db::ProductChange::New, ""},
    };
    EXPECT_EQ(listedChanges(), expected);
    // Product 4 keeps its row and its last price and only gets a withdrawal date. Products 2 and 3
    // keep the date they first appeared when their price changes.
    const QStringList afterSecond{
        "1 10.0000 - - 2025-03-01 -",
        "2 25.0000 20.0000 2025-03-08 2025-03-01 -",
        "3 27.0000 30.0000 2025-03-08 2025-03-01 -",
        "4 40.0000 - - 2025-03-01 2025-03-08",
        "5 50.0000 - - 2025-03-08 -",
    };
    EXPECT_EQ(history(), afterSecond);

    // A package that fails in its products file leaves the history as it was.
    const QString failing =
        cataloguePackage("failing", March15, {{1, "11.0000"}, {2, "20.0000"}, {6, "60.0000"}},
                         {"|7|1||S7|no code||1|1.0000|0|1|||"});
    // Product 7 has an empty code. It stands after three acceptable lines with new prices and a
    // new product, so the unchanged history shows that none of them was kept either.
    EXPECT_THROW(import(failing), update::ImportError);
    EXPECT_EQ(history(), afterSecond);
    EXPECT_EQ(dm_->PriceDate(), March8);
    EXPECT_EQ(listedChanges(), expected);

    // A stock package changes none of it.
    update::PackageImporter stock(update::catalogueDataOf(*dm_), progress_, tempFolder_);
    EXPECT_EQ(stock.ImportStockPackage(stockPackage("stock", March15)),
              update::PackageResult::Imported);
    EXPECT_EQ(count("product_cards"), 2);
    // The stock package carries a later date than the catalogue. The list stays the same, so that
    // date does not become the one by which changes are selected.
    EXPECT_EQ(history(), afterSecond);
    EXPECT_EQ(listedChanges(), expected);

    // A withdrawn product listed again is back; nothing else changed with that package.
    ASSERT_EQ(
        import(cataloguePackage(
            "third", March15,
            {{1, "10.0000"}, {2, "25.0000"}, {3, "27.0000"}, {4, "40.0000"}, {5, "50.0000"}})),
        update::PackageResult::Imported);
    // A return counts as no change at all: the product is not new, since it keeps its first date,
    // and its price is the same as before.
    EXPECT_EQ(changes, update::CatalogueChanges{});
    EXPECT_EQ(listedChanges(), std::vector<ListedChange>{});
    // Rows are ordered by id, so index 3 is product 4; its last field, the withdrawal date, is
    // empty again.
    EXPECT_EQ(history()[3], "4 40.0000 - - 2025-03-01 -");
    EXPECT_EQ(messages().size(), 0u) << messageTexts().join(u'\n').toStdString();
}

} // namespace

// The demo packages go through the program's own imports into a real catalogue database.

#include "SupplierTestSupport.h"
#include "db/Fixed4.h"
#include "update/DiscountInstall.h"
#include "update/ImportFixture.h"
#include "update/PackageImport.h"
#include "update/TextFileParser.h"

#include <map>

using namespace vendra;
using namespace vendra::test;

namespace {

// The records of a demo text file, as the program's reader splits them.
std::vector<std::vector<QByteArray>> readRecords(const QString& path) {
    // The files separate values with bars and start with data at once, so the separator is set and
    // header handling is off before loading.
    update::TTextFileParser parser;
    parser.Delineator = '|';
    parser.HasHeader = false;
    parser.LoadFromFile(path);
    std::vector<std::vector<QByteArray>> records;
    for (int i = 0; i < parser.RecordCount(); ++i) {
        parser.SelectRecord(i);
        std::vector<QByteArray> values;
        // The parser hands out views, so each value is copied; the records then outlive the
        // parser, which ends with this function.
        for (QByteArrayView v : parser.RecordValues())
            values.emplace_back(v.toByteArray());
        records.push_back(std::move(values));
    }
    return records;
}

class DemoImportTest : public ImportFixture {
protected:
    QString demo(const QString& file) const {
        return dir_.filePath(QStringLiteral("demo/") + file);
    }
};

TEST_F(DemoImportTest, TheProgramImportsEveryDemoPackage) {
    // The arguments return as expected values below: 600 products, customer 10001, and 03.04.2025
    // read day first as 3 April 2025.
    const ProcessResult made =
        RunSupplier({"demo", dir_.filePath("demo"), "--products", "600", "--seed", "3", "--date",
                     "03.04.2025", "--customer", "10001"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    update::PackageImporter importer(update::catalogueDataOf(*dm_), progress_, tempFolder_);
    EXPECT_EQ(importer.ImportCataloguePackage(demo("update.zip")), update::PackageResult::Imported);
    EXPECT_EQ(importer.ImportStockPackage(demo("nalquan.zip")), update::PackageResult::Imported);
    update::ImportContext context{update::catalogueDataOf(*dm_), progress_, tempFolder_};
    EXPECT_TRUE(update::InstallDiscountPackage(context, demo("discount.zip")).discountSwitchOn);
    // Stops the test on any other count, because the next line reads the first message.
    ASSERT_EQ(messages().size(), 1u) << messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(messages()[0].first, vendra::MessageKind::Information); // the final message only
    EXPECT_EQ(leftInTempFolder(), QStringList());

    const auto products = readRecords(demo("catalogue/products"));
    const auto discount = readRecords(demo("discount/discount"));
    EXPECT_EQ(count("groups"), qint64(readRecords(demo("catalogue/groups")).size()));
    EXPECT_EQ(count("units"), 6);
    EXPECT_EQ(count("products"), 600);
    EXPECT_EQ(count("product_analogs"), qint64(readRecords(demo("catalogue/parts")).size()));
    EXPECT_EQ(count("product_cards"), qint64(readRecords(demo("stock/nalquan")).size()));
    EXPECT_GE(count("stores"), 4);
    EXPECT_EQ(scalar("select date_price from main_info").toDate(), QDate(2025, 4, 3));
    EXPECT_EQ(scalar("select date_card from main_info").toDate(), QDate(2025, 4, 3));
    EXPECT_EQ(scalar("select trim(code) from customer").toString(), "10001");
    EXPECT_EQ(scalar("select flag_show_all_qty from main_info").toInt64(), 1);
    // An exact count: a discount file of 20 records would have to leave 16 groups with a discount
    // above zero.
    EXPECT_EQ(count("groups where discount > 0"), qint64(discount.size()) - 4);

    // Every stored price arrives as written, and every analog set and kit is whole.
    db::Fixed4 sum;
    // Value 12 of a product, counted from 0, is its analog set and is empty for a product in no
    // set; value 1 of a part is its kit.
    std::map<qint64, int> setSize, kitSize;
    for (const auto& p : products) {
        // Adds the fixed-point units themselves instead of going through floating point, so the
        // comparison with the database's sum is exact.
        sum.units += db::Fixed4::parse(QString::fromLatin1(p[8]))->units;
        if (!p[12].isEmpty())
            ++setSize[p[12].toLongLong()];
    }
    for (const auto& k : readRecords(demo("catalogue/parts")))
        ++kitSize[k[1].toLongLong()];
    EXPECT_EQ(scalar("select sum(price_retail) from products").toFixed(), sum);
    // Both procedures take an id and a second argument, left null here; the helper counts the rows
    // they return.
    const auto rows = [&](const char* procedure, qint64 id) {
        return scalar(QStringLiteral("select count(*) from %1(%2, null)").arg(procedure).arg(id))
            .toInt64();
    };
    // The procedure leaves one product of the set out: a set of three must give two rows and a set
    // of one none. A kit, below, gives all its parts.
    for (const auto& [analog, size] : setSize)
        EXPECT_EQ(rows("sp_get_analogs", analog), size - 1) << "analog set " << analog;
    for (const auto& [kit, size] : kitSize)
        EXPECT_EQ(rows("sp_get_product_parts", kit), size) << "kit " << kit;
}

} // namespace

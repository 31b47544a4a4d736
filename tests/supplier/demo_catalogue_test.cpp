/*
 * Checks the conversion of list prices into stored prices, and the demo catalogue that the
 * supplier program writes as files. The price tests call PriceInStoredForm directly and compare
 * whole units of 0.0001, so no rounding hides an error. For the file tests the suite runs the
 * program once, reads its files back with the update parser and keeps the decoded records in
 * static maps, which the tests then only read. Columns are counted from 0. One test also builds
 * the same catalogue in memory from the same options, to have the euro prices at hand.
 */
#include "DemoCatalogue.h"
#include "StoredPrice.h"
#include "SupplierTestSupport.h"
#include "app/BuildSettings.h"
#include "app/PriceFactors.h"
#include "db/Prices.h"
#include "db/Win1251.h"
#include "update/TextFileParser.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

using namespace vendra::test;
using namespace vendra::supplier;
using vendra::db::Fixed4;

namespace {

// The step, in units of 0.0001, between euro prices that have an exact stored form. With a
// multiplying factor euro = stored * tenths / 10, so euro moves in steps of tenths / gcd(tenths,
// 10): 12 gives 6, 14 gives 7. When id % 3 is 1 the stored price is euro * tenths / 10, which is
// whole for a price in full cents, so 1 stands for no rounding (half of it is 0).
std::int64_t euroStep(int tenths, std::int64_t id) {
    return id % 3 == 1 ? 1 : tenths / std::gcd(tenths, 10);
}

// --- Stored prices ---

TEST(StoredPrice, KnownPrices) {
    // Indexed by id % 3, so ids 3, 4 and 5 below take 12, 13 and 14 in turn.
    const std::array<int, 3> factors{12, 13, 14}; // 1.2 and 1.4 multiply, 1.3 divides
    struct Case {
        std::int64_t cents, id;
        const char *euro, *stored;
    };
    // For id 3, 12.35 is 123500 units; the nearest multiple of 6 is 123498, and 123498 * 10 / 12
    // gives 102915, stored as 10.2915.
    const Case cases[] = {
        {1235, 3, "12.3498", "10.2915"}, // 10.2915 * 1.2
        {1235, 4, "12.35", "16.055"},    // 16.055 / 1.3
        {1235, 5, "12.3501", "8.8215"},  // 8.8215 * 1.4
        {1, 3, "0.0102", "0.0085"},      // the smallest multiple near one cent
        {1, 5, "0.0098", "0.007"},       {99999999, 4, "999999.99", "1299999.987"},
    };
    for (const Case& c : cases) {
        const ProductPrice p = PriceInStoredForm(c.cents, c.id, factors);
        EXPECT_EQ(p.euro.toString(), c.euro) << c.cents << " cents, id " << c.id;
        EXPECT_EQ(p.stored.toString(), c.stored) << c.cents << " cents, id " << c.id;
    }
    EXPECT_THROW(PriceInStoredForm(0, 3, factors), std::invalid_argument);
}

// For every factor from 0.1 to 99.9: the stored form gives the euro price back exactly, and
// the euro price is the list price within half a step (half a cent below a factor of 10).
TEST(StoredPrice, EveryFactorGivesTheEuroPriceBackExactly) {
    const std::int64_t listPrices[] = {1, 7, 99, 1235, 4999, 123457, 99999999};
    for (int tenths = 1; tenths <= 999; ++tenths) {
        // One factor in all three places leaves the id to choose only between multiplying and
        // dividing.
        const std::array<int, 3> factors{tenths, tenths, tenths};
        for (std::int64_t id = 1; id <= 3; ++id) {
            for (std::int64_t cents : listPrices) {
                const ProductPrice p = PriceInStoredForm(cents, id, factors);
                // Both sides are multiplied out by 10 or by tenths, so equality is tested in
                // integers without a division.
                const std::int64_t back =
                    id % 3 == 1 ? p.stored.units * 10 : p.stored.units * tenths;
                const std::int64_t scaled = id % 3 == 1 ? p.euro.units * tenths : p.euro.units * 10;
                ASSERT_EQ(back, scaled) << "factor " << tenths << "/10, id " << id << ", " << cents;
                const std::int64_t off = std::llabs(p.euro.units - cents * 100);
                // The second bound serves prices below one step: with factor 99.9 the step is 999
                // units, so one cent (100 units) can only become 999, which is 899 off and more
                // than half a step.
                ASSERT_LE(off, std::max<std::int64_t>(euroStep(tenths, id) / 2,
                                                      euroStep(tenths, id) - cents * 100));
                // Below a factor of 10 the step is at most 99 units, so the euro price still
                // rounds to the list price in whole cents.
                if (tenths < 100) {
                    ASSERT_LT(off, 50) << "factor " << tenths << "/10, id " << id << ", " << cents;
                }
            }
        }
    }
}

// --- The demo catalogue as files ---

struct Layout {
    const char* file;
    int columns;
};
const Layout catalogueFiles[] = {
    {"catalogue/groups", 4}, {"catalogue/units", 3},   {"catalogue/products", 13},
    {"catalogue/parts", 3},  {"catalogue/actions", 2}, {"catalogue/setup", 2},
    {"stock/nalquan", 4},    {"stock/setup", 2},       {"discount/discount", 2}};
const char* const infoFiles[] = {"catalogue/info", "stock/infon"};

using Records = std::vector<QStringList>;

// Used both for the program's command line and for the model built in memory; the price test needs
// the two to agree. The factors are the build's own and do not appear among the arguments.
const DemoOptions demoOptions = [] {
    DemoOptions o;
    o.products = 3000;
    o.seed = 11;
    o.customerCode = QStringLiteral("Клиент-77");
    o.priceFactorTenths = vendra::build::PriceFactorTenths;
    return o;
}();

QStringList demoArguments(const QString& dir, std::uint64_t seed) {
    return {"demo",       dir,
            "--products", QString::number(demoOptions.products),
            "--seed",     QString::number(seed),
            "--date",     "03.04.2025",
            "--customer", demoOptions.customerCode};
}

class DemoFilesTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one run of the program and
    // its 3000 products.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        const ProcessResult r = RunSupplier(demoArguments(dir(), demoOptions.seed));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The real reader of the program: "|", no header line.
        for (const Layout& l : catalogueFiles) {
            vendra::update::TTextFileParser parser;
            parser.Delineator = '|';
            parser.HasHeader = false;
            parser.LoadFromFile(path(l.file));
            Records& records = files[l.file];
            for (int i = 0; i < parser.RecordCount(); ++i) {
                parser.SelectRecord(i);
                QStringList values;
                // The views do not own their bytes, so the values are decoded into strings of
                // their own before the parser goes on to the next record and is destroyed.
                for (QByteArrayView v : parser.RecordValues())
                    values << vendra::db::fromWin1251(v.data(), v.size());
                records.push_back(values);
            }
            lineCounts[l.file] = parser.LineCount();
        }
    }
    static void TearDownTestSuite() { delete folder; }

    static QString dir() { return folder->filePath(QStringLiteral("demo")); }
    static QString path(const QString& file) { return QDir(dir()).filePath(file); }

    static inline QTemporaryDir* folder = nullptr;
    static inline std::map<QString, Records> files;
    static inline std::map<QString, int> lineCounts;

    // at() throws for a name that was not loaded, so a misspelt file fails the test instead of
    // passing over an empty list.
    static const Records& records(const char* file) { return files.at(file); }
    static std::set<int> ids(const char* file, int column) {
        std::set<int> found;
        for (const QStringList& r : records(file))
            found.insert(r[column].toInt());
        return found;
    }
};

TEST_F(DemoFilesTest, EveryFileParsesWithItsColumnCountAndNoBlankLine) {
    for (const Layout& l : catalogueFiles) {
        const Records& r = records(l.file);
        EXPECT_FALSE(r.empty()) << l.file;
        // A blank line would count as a line but give no record, so equal counts rule one out.
        EXPECT_EQ(lineCounts.at(l.file), static_cast<int>(r.size())) << l.file;
        for (std::size_t i = 0; i < r.size(); ++i)
            ASSERT_EQ(r[i].size(), l.columns) << l.file << " record " << i;
        const QByteArray bytes = ReadBytes(path(l.file));
        EXPECT_EQ(bytes.count("\r\n"), static_cast<qsizetype>(r.size())) << l.file;
    }
    EXPECT_EQ(records("catalogue/products").size(), std::size_t(demoOptions.products));
}

TEST_F(DemoFilesTest, InfoFilesCarryTheDateAndTheFormatVersion) {
    const std::pair<const char*, QByteArray> expected[] = {
        {"catalogue/info", "03.04.2025\r\n4\r\n"}, {"stock/infon", "03.04.2025\r\n3\r\n"}};
    for (const auto& [file, content] : expected)
        EXPECT_EQ(ReadBytes(path(file)), content) << file;
}

TEST_F(DemoFilesTest, SetupFilesBlockNobody) {
    for (const char* file : {"catalogue/setup", "stock/setup"})
        for (const QStringList& r : records(file)) {
            EXPECT_NE(r[0].trimmed(), "BLACKLIST") << file;
            EXPECT_NE(r[0].trimmed(), "WARNINGBEFOREUPDATE") << file;
        }
}

TEST_F(DemoFilesTest, TheSameSeedWritesTheSameFilesAndAnotherSeedOthers) {
    QTemporaryDir again;
    const QString same = again.filePath("same"), other = again.filePath("other");
    ASSERT_EQ(RunSupplier(demoArguments(same, demoOptions.seed)).exitCode, 0);
    ASSERT_EQ(RunSupplier(demoArguments(other, demoOptions.seed + 1)).exitCode, 0);
    for (const Layout& l : catalogueFiles)
        EXPECT_EQ(ReadBytes(QDir(same).filePath(l.file)), ReadBytes(path(l.file))) << l.file;
    for (const char* file : infoFiles)
        EXPECT_EQ(ReadBytes(QDir(same).filePath(file)), ReadBytes(path(file))) << file;
    // Only the products are expected to differ: other files may be alike for both seeds, as the
    // unit names are, which another test fixes.
    EXPECT_NE(ReadBytes(QDir(other).filePath("catalogue/products")),
              ReadBytes(path("catalogue/products")));
}

TEST_F(DemoFilesTest, NoTextExceedsItsColumn) {
    struct Width {
        const char* file;
        int column;
        int width;
    };
    const Width widths[] = {
        {"catalogue/groups", 3, width::GroupName},
        {"catalogue/units", 2, width::UnitName},
        {"catalogue/products", 3, width::ProductCode},
        {"catalogue/products", 4, width::ShortCode},
        {"catalogue/products", 5, width::FullName},
        {"catalogue/products", 6, width::Description},
        {"catalogue/products", 11, width::Size},
        {"stock/nalquan", 1, width::StoreName},
    };
    for (const Width& w : widths)
        for (const QStringList& r : records(w.file)) {
            // The text was decoded from Windows-1251, one byte a character, so its length here is
            // also its length in the file.
            ASSERT_LE(r[w.column].size(), w.width) << w.file << ": " << r[w.column].toStdString();
            ASSERT_EQ(r[w.column], r[w.column].trimmed()) << w.file;
        }
    for (const QStringList& r : records("catalogue/products"))
        ASSERT_FALSE(r[3].isEmpty() || r[5].isEmpty()) << r.join(u'|').toStdString();
}

TEST_F(DemoFilesTest, EveryReferencePointsAtAnExistingRow) {
    const std::set<int> groups = ids("catalogue/groups", 1);
    const std::set<int> units = ids("catalogue/units", 1);
    const std::set<int> products = ids("catalogue/products", 1);
    EXPECT_EQ(products.size(), records("catalogue/products").size()); // no id twice
    for (const QStringList& g : records("catalogue/groups"))
        EXPECT_TRUE(g[2] == "-1" || groups.count(g[2].toInt())) << g.join(u'|').toStdString();
    for (const QStringList& p : records("catalogue/products")) {
        EXPECT_TRUE(groups.count(p[2].toInt())) << p[1].toStdString();
        EXPECT_TRUE(units.count(p[7].toInt())) << p[1].toStdString();
        // An empty field means that the product belongs to no analog set; otherwise the set goes
        // by the id of a product.
        if (!p[12].isEmpty()) {
            EXPECT_TRUE(products.count(p[12].toInt())) << p[1].toStdString();
        }
    }
    for (const QStringList& k : records("catalogue/parts")) {
        EXPECT_TRUE(products.count(k[1].toInt()) && products.count(k[2].toInt()));
        EXPECT_NE(k[1], k[2]);
    }
    for (const QStringList& a : records("catalogue/actions"))
        EXPECT_TRUE(products.count(a[1].toInt()));
    for (const QStringList& s : records("stock/nalquan"))
        EXPECT_TRUE(products.count(s[2].toInt()));
    // Lines whose first field starts with a digit are group discounts; the others, such as CODE
    // and MAIN, are settings and name no group.
    for (const QStringList& d : records("discount/discount"))
        if (d[0].front().isDigit()) {
            EXPECT_TRUE(groups.count(d[0].toInt())) << d[0].toStdString();
        }
}

TEST_F(DemoFilesTest, GroupTreeHasGroup0AtTheTopSixThemesAndThreeToFourLevelsBelow) {
    // Filled in file order, so looking a parent up while reading also shows that it stood on an
    // earlier line.
    std::map<int, int> parent;
    for (const QStringList& g : records("catalogue/groups")) {
        EXPECT_FALSE(parent.count(g[1].toInt())) << "group listed twice: " << g[1].toStdString();
        EXPECT_TRUE(g[2] == "-1" || parent.count(g[2].toInt())) << "child before its parent";
        parent[g[1].toInt()] = g[2].toInt();
    }
    std::map<int, int> groupsAtDepth;
    std::set<int> parents, productGroups = ids("catalogue/products", 2);
    for (const auto& [id, up] : parent) {
        int depth = 1;
        // Climbs to the top, where the parent is -1: group 0 gets depth 1 and a theme below it
        // depth 2. Parents that come before their children, as checked above, rule out a cycle.
        for (int p = up; p != -1; p = parent.at(p))
            ++depth;
        ++groupsAtDepth[depth];
        parents.insert(up);
    }
    EXPECT_EQ(groupsAtDepth[1], 1);
    EXPECT_EQ(parent.at(0), -1); // the whole catalogue
    EXPECT_EQ(groupsAtDepth[2], 6);
    // operator[] adds a missing key with 0, so this check has to show that depth 5 is really in
    // use; the next one then shows that nothing lies deeper.
    EXPECT_GT(groupsAtDepth[5], 0);
    EXPECT_EQ(groupsAtDepth.rbegin()->first, 5);
    EXPECT_GE(parent.size(), 250u);
    EXPECT_LE(parent.size(), 350u);
    for (int g : productGroups)
        EXPECT_FALSE(parents.count(g)) << "products only in groups without subgroups: " << g;
}

TEST_F(DemoFilesTest, UnitsStoresAndStockLookReal) {
    QStringList unitNames;
    for (const QStringList& u : records("catalogue/units"))
        unitNames << u[2];
    EXPECT_EQ(unitNames, QStringList({"шт", "компл", "л", "кг", "м", "упак"}));

    std::map<int, QString> stores;
    std::set<int> stocked;
    int zero = 0, fractional = 0;
    for (const QStringList& s : records("stock/nalquan")) {
        // emplace leaves an existing entry alone, so known is the first name read for this store
        // and each later line is held against it.
        const auto known = stores.emplace(s[0].toInt(), s[1]).first;
        EXPECT_EQ(known->second, s[1]) << "one name per store";
        const std::optional<Fixed4> q = Fixed4::parse(s[3]);
        ASSERT_TRUE(q && q->units >= 0) << s[3].toStdString();
        zero += q->units == 0;
        fractional += q->units % Fixed4::Scale != 0;
        stocked.insert(s[2].toInt());
    }
    EXPECT_GE(stores.size(), 4u);
    EXPECT_LE(stores.size(), 5u);
    EXPECT_GT(zero, 0);
    EXPECT_GT(fractional, 0);
    EXPECT_GT(stocked.size(), records("catalogue/products").size() * 3 / 4);
}

TEST_F(DemoFilesTest, AnalogSetsKitsAndPromotions) {
    std::map<int, int> setSizes; // ID_ANALOG -> members
    int promoted = 0;
    for (const QStringList& p : records("catalogue/products")) {
        if (!p[12].isEmpty())
            ++setSizes[p[12].toInt()];
        promoted += p[9] == "1";
        EXPECT_TRUE(p[9] == "0" || p[9] == "1");
    }
    EXPECT_GT(setSizes.size(), 50u);
    for (const auto& [id, size] : setSizes) {
        EXPECT_GE(size, 2) << id;
        EXPECT_LE(size, 4) << id;
    }
    EXPECT_GT(promoted, 0);
    EXPECT_EQ(records("catalogue/actions").size(), std::size_t(promoted));

    std::map<int, std::set<int>> kits;
    for (const QStringList& k : records("catalogue/parts"))
        EXPECT_TRUE(kits[k[1].toInt()].insert(k[2].toInt()).second) << "part listed twice";
    EXPECT_GT(kits.size(), 50u);
    for (const auto& [kit, parts] : kits) {
        EXPECT_GE(parts.size(), 2u) << kit;
        EXPECT_LE(parts.size(), 5u) << kit;
        // No part may be a kit itself, which keeps kits one level deep.
        for (int part : parts)
            EXPECT_FALSE(kits.count(part)) << "a kit inside kit " << kit;
    }
}

// The stored form goes back to the demo's euro price exactly, by the factors of the build and
// by the program's own price calculation (rate 1, no discount).
TEST_F(DemoFilesTest, PricesGoBackToTheEuroPriceExactly) {
    const DemoCatalogue model = MakeDemoCatalogue(demoOptions);
    const auto& tenths = vendra::build::PriceFactorTenths;
    // Rate 1 and no discount leave only the price factor at work, so the local price must equal
    // the euro price.
    vendra::db::PriceSettings settings{vendra::app::PriceFactors(), Fixed4::fromInt(1), {}, false};
    const QRegularExpression fourDecimals(QStringLiteral("^[0-9]+\\.[0-9]{4}$"));
    for (const QStringList& p : records("catalogue/products")) {
        const std::int64_t id = p[1].toLongLong();
        ASSERT_TRUE(fourDecimals.match(p[8]).hasMatch()) << p[8].toStdString();
        const Fixed4 stored = *Fixed4::parse(p[8]);
        // Product ids run from 1 in the order of the model, hence id - 1.
        const Fixed4 euro = model.products.at(static_cast<std::size_t>(id - 1)).price.euro;
        const int t = tenths[static_cast<std::size_t>(id % 3)];
        // Multiplied out as in the factor test: with factor 1.2, stored 102915 * 12 and euro
        // 123498 * 10 are both 1234980.
        if (id % 3 == 1)
            ASSERT_EQ(euro.units * t, stored.units * 10) << id;
        else
            ASSERT_EQ(stored.units * t, euro.units * 10) << id;
        const vendra::db::ProductPrices shown =
            vendra::db::computeProductPrices(id, stored, {}, {}, settings);
        ASSERT_EQ(shown.local, euro) << id;
        // Rounds to the nearest full cent, which is the list price when the step is small: 123498
        // + 50 is 123548, cut to 123500, 2 units away and within half a step of 6.
        const std::int64_t cents = (euro.units + 50) / 100 * 100;
        ASSERT_LE(std::llabs(euro.units - cents), euroStep(t, id) / 2) << id;
        ASSERT_GT(euro.units, 0) << id;
    }
}

TEST_F(DemoFilesTest, DiscountFileSetsCodeFlagsGeneralAndGroupDiscounts) {
    const Records& lines = records("discount/discount");
    // Four setting lines and at least three group discounts.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], QStringList({"CODE", demoOptions.customerCode}));
    EXPECT_EQ(lines[1], QStringList({"EXPORT_EXCEL", "1"})); // the demo shows the export
    EXPECT_EQ(lines[2], QStringList({"SHOW_ALL_QTY", "1"}));
    EXPECT_EQ(lines[3][0], "MAIN");
    EXPECT_TRUE(Fixed4::parse(lines[3][1]).has_value());
    const std::set<int> productGroups = ids("catalogue/products", 2);
    for (std::size_t i = 4; i < lines.size(); ++i) {
        EXPECT_TRUE(productGroups.count(lines[i][0].toInt())) << "a group that holds products";
        const std::optional<Fixed4> percent = Fixed4::parse(lines[i][1]);
        ASSERT_TRUE(percent.has_value());
        EXPECT_GT(percent->units, 0);
    }
}

} // namespace

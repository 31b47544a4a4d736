/*
 * Exports small tables to an xlsx file in a temporary folder and reads the file back, so the
 * checks see what a reader of the workbook sees. Titles take row 0 of the book, which puts table
 * row r in book row r + 1. Nulls become empty cells, and each column's format follows its field
 * kind. The failure tests export over an existing book and require it to survive byte for byte.
 */
#include "output/GridExport.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vendra;
using db::DbValue;
using db::FieldKind;
using output::ExportColumn;

// A table held in memory.
class Table : public output::ExportTable {
public:
    std::vector<ExportColumn> cols;
    // Each row needs a value for every column: at() throws std::out_of_range on a shorter one.
    std::vector<std::vector<DbValue>> data;

    std::vector<ExportColumn> columns() const override { return cols; }
    int rowCount() const override { return static_cast<int>(data.size()); }
    DbValue value(int row, int column) const override { return data.at(row).at(column); }
};

class GridExport : public testing::Test {
protected:
    // Each call writes to the same name, so a second export in one test replaces the first book.
    test::Workbook exportAndRead(const Table& table) {
        const QString path = dir.filePath("book.xlsx");
        output::ExportGridToExcel(table, path);
        return test::readWorkbook(path);
    }

    // Removed with its contents when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir dir;
};

// Formats are written in the workbook's own notation, which every reader shows in its user's
// locale: a grouping format, never a literal blank that pads small numbers and splits signs.
TEST(GridExportFormats, EachFieldKindHasItsWorkbookFormat) {
    struct Case {
        FieldKind kind;
        const char* format;
    };
    // An empty format leaves the cell on the workbook's default, which reads back as "General" in
    // the typed-cell test below. Decimal is among these, though its values are Fixed4 like those
    // of Currency: 2.5 is shown plainly, without grouping. Time and DateTime share the date
    // format, so the time of day stays in the value but is not displayed.
    const Case cases[] = {
        {FieldKind::Text, "@"},
        {FieldKind::Integer, "0"},
        {FieldKind::Float, "#,##0.00"},
        {FieldKind::Currency, "#,##0.00"},
        {FieldKind::Date, "DD.MM.YYYY"},
        {FieldKind::Time, "DD.MM.YYYY"},
        {FieldKind::DateTime, "DD.MM.YYYY"},
        {FieldKind::Decimal, ""},
        {FieldKind::Boolean, ""},
        {FieldKind::Blob, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(output::ExcelNumberFormat(c.kind), QString::fromUtf8(c.format));
    }
}

TEST_F(GridExport, TitlesAreBoldWidthsFollowTheFieldsAndCellsKeepTheirTypes) {
    Table table;
    table.cols = {{"Код", FieldKind::Text, 25},      {"Номер", FieldKind::Integer, 11},
                  {"Цена", FieldKind::Currency, 10}, {"Курс", FieldKind::Float, 10},
                  {"Дата", FieldKind::Date, 10},     {"Скидка", FieldKind::Decimal, 10},
                  {"Флаг", FieldKind::Boolean, 5},   {"Время", FieldKind::DateTime, 18}};
    // Three rows: ordinary values, nulls in every column, then zeros, a negative number and text
    // with characters that XML reserves.
    table.data = {
        {"007", 42, db::Fixed4::parse("1234.5").value(), 41.25, QDate(2024, 3, 15),
         db::Fixed4::parse("2.5").value(), std::int64_t{1},
         QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue()},
        {QStringLiteral("Ёлка \"ёж\" <&>"), 0, db::Fixed4{}, -1.5, QDate(1999, 12, 31),
         db::Fixed4{}, std::int64_t{0}, QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
    };
    const test::Workbook book = exportAndRead(table);

    // One title row and three data rows; the row of nulls counts as well.
    ASSERT_EQ(book.rowCount(), 4);
    // Widths are looked up by column letter, cells by index. One letter is enough for eight
    // columns.
    const char* letters = "ABCDEFGH";
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(book.cell(0, c)["value"].toString(), table.cols[c].title);
        EXPECT_TRUE(book.cell(0, c)["bold"].toBool());
        EXPECT_FALSE(book.cell(1, c)["bold"].toBool());
        // Width in characters + 1; the file adds the padding of a character cell.
        EXPECT_EQ(int(book.width(QString(QLatin1Char(letters[c])))),
                  table.cols[c].displayWidth + 1);
    }
    struct Expected {
        int column;
        const char* type;
        QJsonValue value;
        const char* format;
    };
    // "007" must stay text, or its leading zeros would be lost. The Boolean field is supplied as
    // the integer 1 and comes back as true. A date without a time reads back as midnight.
    const Expected first[] = {
        {0, "s", "007", "@"},
        {1, "n", 42, "0"},
        {2, "n", 1234.5, "#,##0.00"},
        {3, "n", 41.25, "#,##0.00"},
        {4, "d", "2024-03-15 00:00:00", "DD.MM.YYYY"},
        {5, "n", 2.5, "General"},
        {6, "b", true, "General"},
        {7, "d", "2024-03-15 10:30:00", "DD.MM.YYYY"},
    };
    for (const Expected& e : first) {
        SCOPED_TRACE(e.column);
        const QJsonObject cell = book.cell(1, e.column);
        EXPECT_EQ(cell["type"].toString(), e.type);
        // QJsonValue compares type as well as value, so the text "42" would not pass for the
        // number 42.
        EXPECT_EQ(cell["value"], e.value);
        EXPECT_EQ(cell["format"].toString(), e.format);
    }
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(book.cell(2, c)["value"].isNull()) << c; // nulls stay empty
    // Quotes and markup characters must come back as typed, not as XML entities.
    EXPECT_EQ(book.cell(3, 0)["value"].toString(), QStringLiteral("Ёлка \"ёж\" <&>"));
    EXPECT_EQ(book.cell(3, 1)["value"].toInt(), 0);
    EXPECT_EQ(book.cell(3, 4)["value"].toString(), "1999-12-31 00:00:00");
}

// Money is a number with a grouping format: small, large and negative amounts alike, no
// padding in the value or the format.
TEST_F(GridExport, MoneyIsANumberWithAGroupingFormat) {
    Table table;
    table.cols = {{"Цена", FieldKind::Currency, 10}};
    const char* amounts[] = {"238.51", "1743000", "-5.5", "0.01", "1234.56"};
    for (const char* amount : amounts)
        table.data.push_back({db::Fixed4::parse(amount).value()});
    const test::Workbook book = exportAndRead(table);
    for (int r = 0; r < int(std::size(amounts)); ++r) {
        SCOPED_TRACE(amounts[r]);
        const QJsonObject cell = book.cell(r + 1, 0);
        EXPECT_EQ(cell["type"].toString(), "n");
        EXPECT_EQ(cell["format"].toString(), "#,##0.00");
        // The amount passes through the file as a decimal number, so the comparison allows the few
        // last-place units that EXPECT_DOUBLE_EQ tolerates.
        EXPECT_DOUBLE_EQ(cell["value"].toDouble(), QByteArray(amounts[r]).toDouble());
    }
}

TEST_F(GridExport, EmptyTableGivesTitlesAndWidthsOnly) {
    Table table;
    table.cols = {{"Полный код", FieldKind::Text, 30}, {"Цена", FieldKind::Currency, 10}};
    const test::Workbook book = exportAndRead(table);
    // No data rows still give the title row, so an empty result remains a readable book.
    ASSERT_EQ(book.rowCount(), 1);
    EXPECT_EQ(book.cell(0, 0)["value"].toString(), QStringLiteral("Полный код"));
    EXPECT_TRUE(book.cell(0, 1)["bold"].toBool());
    // 30 characters + 1 = 31. The padding added in the file is less than one character, and int()
    // drops it.
    EXPECT_EQ(int(book.width("A")), 31);
    EXPECT_EQ(int(book.width("B")), 11);
}

TEST_F(GridExport, MoreThanTwentySixColumns) {
    Table table;
    std::vector<DbValue> row;
    // Thirty columns pass the end of the single letters: index 25 is Z, 26 is AA and 29 is AD.
    // Every column has its own width and value, so a letter off by one shows up as a wrong number.
    for (int c = 0; c < 30; ++c) {
        table.cols.push_back({QStringLiteral("C%1").arg(c), FieldKind::Integer, 3 + c});
        row.emplace_back(c * 10);
    }
    table.data = {row};
    const test::Workbook book = exportAndRead(table);
    ASSERT_EQ(book.rows.at(0).toArray().size(), 30);
    EXPECT_EQ(book.cell(0, 29)["value"].toString(), "C29");
    EXPECT_EQ(book.cell(1, 29)["value"].toInt(), 290);
    EXPECT_EQ(int(book.width("AA")), 3 + 26 + 1);
    EXPECT_EQ(int(book.width("AD")), 3 + 29 + 1);
}

TEST_F(GridExport, UnwritableFileIsReportedAndNothingIsLeft) {
    Table table;
    table.cols = {{"A", FieldKind::Text, 5}};
    // The parent folder does not exist, so the file cannot be created.
    const QString path = dir.filePath("missing-folder/book.xlsx");
    EXPECT_THROW(output::ExportGridToExcel(table, path), output::ExportError);
    EXPECT_FALSE(QFile::exists(path));
}

// A table of many rows, all empty but the last.
class TallTable : public output::ExportTable {
public:
    explicit TallTable(int rows) : rows_(rows) {}
    std::vector<ExportColumn> columns() const override { return {{"N", FieldKind::Integer, 5}}; }
    int rowCount() const override { return rows_; }
    // Values are computed on request, so a table of a million rows takes no memory. Null cells
    // stay empty in the book, so the value 7 makes sure there is something to write in the very
    // last row.
    DbValue value(int row, int) const override {
        return row == rows_ - 1 ? DbValue(std::int64_t{7}) : DbValue();
    }

private:
    int rows_;
};

// Holds a factory instead of a table: test parameters must be copyable, which a unique_ptr is not,
// and the table is then built only when its test runs.
struct FailedExport {
    const char* what;
    std::function<std::unique_ptr<output::ExportTable>()> table;
};

// Found by googletest through the parameter's namespace; failures then show the description
// instead of raw bytes.
void PrintTo(const FailedExport& c, std::ostream* os) {
    *os << c.what;
}

class FailedGridExport : public GridExport, public testing::WithParamInterface<FailedExport> {};

TEST_P(FailedGridExport, LeavesTheEarlierFileIntactAndNoPartFile) {
    Table earlier;
    earlier.cols = {{"A", FieldKind::Text, 5}};
    earlier.data = {{DbValue(QString("earlier"))}};
    const QString path = dir.filePath("book.xlsx");
    output::ExportGridToExcel(earlier, path);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Taken before the failing export, as the reference for the comparison below.
    const QByteArray bytes = before.readAll();

    // The temporary unique_ptr lives until the end of the full expression, so the table outlasts
    // the export that reads it.
    EXPECT_THROW(output::ExportGridToExcel(*GetParam().table(), path), output::ExportError);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(test::readWorkbook(path).cell(1, 0).value("value").toString(), "earlier");
    // A partly written file left beside the book would add a second name to this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"book.xlsx"});
}

// Both tables fail on their contents, not on the path, which the earlier export has just shown to
// be writable. With the titles, 1048576 data rows need 1048577 sheet rows, one more than the
// format allows.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedGridExport,
    testing::Values(
        FailedExport{
            "a text longer than a cell holds",
            [] {
                auto table = std::make_unique<Table>();
                table->cols = {{"A", FieldKind::Text, 5}};
                // A cell holds at most 32767 characters, so this text is one too long. The valid
                // row before it means that the failure does not come on the first data row.
                table->data = {{DbValue(QString("short"))}, {DbValue(QString(32768, u'x'))}};
                return std::unique_ptr<output::ExportTable>(std::move(table));
            }},
        FailedExport{"more rows than a sheet holds", [] {
                         // Row 1 holds the titles: the last row falls outside.
                         return std::unique_ptr<output::ExportTable>(
                             std::make_unique<TallTable>(1048576));
                     }}));

} // namespace

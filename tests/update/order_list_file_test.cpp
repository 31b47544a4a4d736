// A buyer's list read from files that real writers made: openpyxl's workbook, the program's
// own export, an OpenDocument sheet, texts in both encodings; and files that cannot be read.
#include "db/Win1251.h"
#include "output/RequestExport.h"
#include "update/OrderListFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra::update;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

class OrderListFileTest : public testing::Test {
protected:
    // Writes the bytes into the test's own folder and returns the full path. NewOnly makes the
    // open fail if the name is already there, so each file of a test needs a name of its own. The
    // QFile is closed when the function returns, so the reader that gets the path finds the bytes
    // on disk.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(u(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write(bytes);
        return path;
    }
    // Runs a Python script with the file's path as its argument.
    void python(const char* script, const QString& path) {
        QProcess p;
        p.start(QStringLiteral(VENDRA_PYTHON), {QStringLiteral("-c"), u(script), path});
        // An ASSERT in a helper leaves just the helper: the test goes on and then fails a second
        // time when it reads a file that was not written. The script's error output is attached to
        // the exit code check below, which is where a missing Python module shows.
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Drops the line numbers, so that a whole sheet can be compared with a plain table in one
    // step.
    static std::vector<QStringList> cells(const std::vector<ListRow>& rows) {
        std::vector<QStringList> result;
        for (const ListRow& row : rows)
            result.push_back(row.cells);
        return result;
    }

    // Made anew for each test and removed with the fixture, so names used in one test cannot clash
    // with those of another.
    QTemporaryDir dir;
};

TEST_F(OrderListFileTest, ReadsWorkbooksOfRealWriters) {
    const QString xlsx = dir.filePath(QStringLiteral("заказ.xlsx"));
    // The sheet mixes text and number cells, an empty row, an empty cell between two filled ones
    // and a second sheet whose text must not turn up in the result.
    python("import sys, openpyxl\n"
           "wb = openpyxl.Workbook(); ws = wb.active\n"
           "ws.append(['Код', 'Наименование', 'Кол-во'])\n"
           "ws.append(['SU-000001', 'Масло', 4])\n"
           "ws.append([141102991, 'Фильтр', 2.5])\n"
           "ws.append([])\n"
           "ws.append(['OC-000003', None, 1])\n"
           "wb.create_sheet('Другой')['A1'] = 'не тот лист'\n"
           "wb.save(sys.argv[1])\n",
           xlsx);
    const std::vector<ListRow> rows = readListFile(xlsx);
    // Numbers come back as plain text without a needless fraction: 4 stays "4", and the code
    // 141102991 typed as a number has neither exponent nor ".0". The empty row is kept as one
    // empty cell instead of being dropped, which keeps the later rows at their places in the
    // sheet.
    const std::vector<QStringList> expected = {
        {u("Код"), u("Наименование"), u("Кол-во")}, {u("SU-000001"), u("Масло"), u("4")},
        {u("141102991"), u("Фильтр"), u("2.5")},    {QString()},
        {u("OC-000003"), QString(), u("1")},
    };
    EXPECT_EQ(cells(rows), expected);
    // Fatal, because rows[4] is indexed next.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].lineNo, 5);
    // Code in column 0, quantity in column 2, and the first row is a title.
    EXPECT_EQ(guessColumns(rows), (ListColumns{0, 2, true}));

    // The request window's own workbook export read back.
    std::vector<vendra::db::RequestLine> lines(2);
    lines[0].code = u("SU-000001");
    lines[0].name = u("Масло");
    lines[0].quantity = vendra::db::Fixed4::fromInt(4);
    lines[1].code = u("OC-000002");
    lines[1].name = u("Фильтр");
    lines[1].quantity = *vendra::db::Fixed4::parse(QStringLiteral("1.5"));
    const QString exported = dir.filePath(QStringLiteral("export.xlsx"));
    vendra::output::ExportGridToExcel(vendra::output::RequestLinesExport(lines), exported);
    const std::vector<ListRow> back = readListFile(exported);
    ASSERT_EQ(back.size(), 3u);
    // The export has its own column layout, so the cells below are looked up through the guessed
    // columns and not by fixed numbers. value() yields an empty string for a column that was not
    // found, which fails the comparison instead of reading out of range.
    const ListColumns columns = guessColumns(back);
    EXPECT_TRUE(columns.titleRow);
    EXPECT_EQ(back[1].cells.value(columns.code), u("SU-000001"));
    EXPECT_EQ(back[1].cells.value(columns.quantity), u("4"));
    EXPECT_EQ(back[2].cells.value(columns.code), u("OC-000002"));
    EXPECT_EQ(back[2].cells.value(columns.quantity), u("1.5"));

    // An Excel 97 workbook by xlwt.
    const QString xls = dir.filePath(QStringLiteral("заказ.xls"));
    // Numbers of this older format must give the same text as those of the xlsx file: 4 as "4",
    // and the numeric code with all nine digits.
    python("import sys, xlwt\n"
           "wb = xlwt.Workbook(); ws = wb.add_sheet('Лист1')\n"
           "for r, row in enumerate([['Артикул', 'Кол-во'], ['SU-000001', 4], [141102991, 2.5]]):\n"
           "    for c, v in enumerate(row): ws.write(r, c, v)\n"
           "wb.save(sys.argv[1])\n",
           xls);
    EXPECT_EQ(cells(readListFile(xls)), (std::vector<QStringList>{{u("Артикул"), u("Кол-во")},
                                                                  {u("SU-000001"), u("4")},
                                                                  {u("141102991"), u("2.5")}}));

    // An OpenDocument sheet as a zip of its content.
    const QString ods = dir.filePath(QStringLiteral("заказ.ods"));
    // Built by hand from a mimetype and a content.xml alone, so the reader has to manage without
    // the other parts an office program adds. The first cell is a string, the second a float that
    // carries its value both as an attribute and as text.
    python(
        "import sys, zipfile\n"
        "t = 'urn:oasis:names:tc:opendocument:xmlns:'\n"
        "c = ('<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content '\n"
        " 'xmlns:office=\"'+t+'office:1.0\" xmlns:table=\"'+t+'table:1.0\" '\n"
        " 'xmlns:text=\"'+t+'text:1.0\" office:version=\"1.2\"><office:body><office:spreadsheet>'\n"
        " '<table:table table:name=\"Лист1\"><table:table-row>'\n"
        " '<table:table-cell "
        "office:value-type=\"string\"><text:p>BR-000013</text:p></table:table-cell>'\n"
        " '<table:table-cell office:value-type=\"float\" "
        "office:value=\"6\"><text:p>6</text:p></table:table-cell>'\n"
        " '</table:table-row></table:table></office:spreadsheet></office:body></"
        "office:document-content>')\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet')\n"
        "z.writestr('content.xml', c)\n"
        "z.close()\n",
        ods);
    EXPECT_EQ(cells(readListFile(ods)), (std::vector<QStringList>{{u("BR-000013"), u("6")}}));
}

TEST_F(OrderListFileTest, ReadsTextsInEitherEncodingAndSeparator) {
    // The same table three times: Windows-1251 with semicolons, UTF-8 with commas, and UTF-8 with
    // a byte order mark and tabs. A cell that contains its file's separator is quoted, such as
    // "4,5" between commas or "OC;2" between semicolons.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"a.csv", vendra::db::toWin1251(u("Код;Количество\r\nSU-000001;4,5\r\n\"OC;2\";3\r\n"))},
        {"b.csv", u("Код,Количество\nSU-000001,\"4,5\"\n\"OC;2\",3\n").toUtf8()},
        {"c.txt",
         QByteArray("\xEF\xBB\xBF") + u("Код\tКоличество\nSU-000001\t4,5\nOC;2\t3\n").toUtf8()},
    };
    // The quantity stays "4,5" as written, since reading a file does not convert numbers. The byte
    // order mark must not stick to the first title.
    const std::vector<QStringList> expected = {
        {u("Код"), u("Количество")}, {u("SU-000001"), u("4,5")}, {u("OC;2"), u("3")}};
    for (const auto& f : files)
        EXPECT_EQ(cells(readListFile(write(f.name, f.bytes))), expected) << f.name;
}

TEST_F(OrderListFileTest, FilesThatCannotBeReadSayWhy) {
    using Reason = ListFileError::Reason;
    // The reason depends on the extension as well as on the content: the same eight leading bytes
    // are expected to mean Protected under .xlsx and Damaged under .xls. Literals with zero bytes
    // inside are given their length, as QByteArray would otherwise stop at the first zero.
    const struct {
        const char* name;
        QByteArray bytes; // empty: no such file
        Reason reason;
    } files[] = {
        {"missing.xlsx", {}, Reason::CannotOpen},
        {"cut.xlsx", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(40, 'x'),
         Reason::Damaged},
        {"locked.xlsx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'),
         Reason::Protected},
        {"text.ods", QByteArray("SU-000001;4\n"), Reason::Damaged},
        {"cut.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(100, '\x01'),
         Reason::Damaged},
        {"list.docx", QByteArray("PK"), Reason::Unsupported},
        {"binary.csv", QByteArray("SU\0\0\x01", 5), Reason::Damaged},
    };
    for (const auto& f : files) {
        // A case without bytes is not written, so its path names a file that does not exist.
        const QString path = f.bytes.isEmpty() ? dir.filePath(u(f.name)) : write(f.name, f.bytes);
        try {
            readListFile(path);
            // Not fatal, so the remaining files are still tried.
            ADD_FAILURE() << f.name << " was read";
        } catch (const ListFileError& e) {
            EXPECT_EQ(e.reason(), f.reason) << f.name;
            EXPECT_EQ(e.path(), path);
        }
    }
}

} // namespace

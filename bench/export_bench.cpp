// The export of the product list to a workbook against libxlsxwriter writing the same values
// from plain arrays, both in its constant-memory mode, on a catalogue of 100,000 products.
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbClient.h"
#include "output/DatasetExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <variant>
#include <xlsxwriter.h>

using namespace vendra;

namespace {

// Opens the product list of a generated catalogue and exports it in three ways: streamed while
// only the first rows are loaded, after fetching the whole list, and in timed pairs against a bare
// libxlsxwriter loop over plain arrays. One DatasetExport describes the columns for all of them
// and also fills the arrays, so both writers get the same titles, formats, widths and values. The
// order of the steps is part of the measurement: a peak never falls by itself, so the streamed
// export runs before anything loads the full list, and the list is reopened before the pairs.
int Products = 100000; // the first argument changes it

// The rows as a program with no dataset would hold them: UTF-8 texts, numbers, dates.
using PlainValue = std::variant<std::monostate, std::string, double, lxw_datetime>;
// titles, formats and widths run in parallel, one entry per column, and each row holds one value
// per title, so a single column index serves them all.
struct PlainTable {
    std::vector<std::string> titles;
    std::vector<std::string> formats;
    std::vector<double> widths;
    std::vector<std::vector<PlainValue>> rows;
};

PlainTable plainCopy(const output::ExportTable& table) {
    PlainTable plain;
    for (const output::ExportColumn& c : table.columns()) {
        plain.titles.push_back(c.title.toStdString());
        plain.formats.push_back(output::ExcelNumberFormat(c.kind).toStdString());
        plain.widths.push_back(c.displayWidth + 1);
    }
    table.readRows([&](const std::vector<db::DbValue>& values) {
        std::vector<PlainValue> row;
        // The type of each value decides, not that of its column: texts and dates keep their kind,
        // null becomes monostate, and whatever is left is stored as a double, integers included.
        // Dates get a time of 0:00:00.
        for (size_t c = 0; c < plain.titles.size(); ++c) {
            const db::DbValue& v = values[c];
            if (v.holds<QString>())
                row.emplace_back(v.toString().toStdString());
            else if (v.holds<QDate>())
                row.emplace_back(
                    lxw_datetime{v.toDate().year(), v.toDate().month(), v.toDate().day(), 0, 0, 0});
            else if (v.isNull())
                row.emplace_back(std::monostate{});
            else
                row.emplace_back(v.toDouble());
        }
        plain.rows.push_back(std::move(row));
    });
    return plain;
}

void writePlain(const PlainTable& plain, const std::string& path) {
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and writes it out when a
    // later one begins. Cells must therefore come row by row from the top; a loop over columns
    // first would lose data.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    std::vector<lxw_format*> formats;
    for (size_t c = 0; c < plain.titles.size(); ++c) {
        // A column without a number format keeps the null pointer, which libxlsxwriter takes as
        // the default format.
        lxw_format* f = nullptr;
        if (!plain.formats[c].empty()) {
            f = workbook_add_format(book);
            format_set_num_format(f, plain.formats[c].c_str());
        }
        formats.push_back(f);
        worksheet_set_column(sheet, c, c, plain.widths[c], nullptr);
        worksheet_write_string(sheet, 0, c, plain.titles[c].c_str(), bold);
    }
    // Row 0 holds the titles, so plain.rows[0] lands in sheet row 1, which a spreadsheet shows as
    // row 2.
    for (size_t r = 0; r < plain.rows.size(); ++r) {
        for (size_t c = 0; c < plain.titles.size(); ++c) {
            const PlainValue& v = plain.rows[r][c];
            // A monostate matches none of the three branches, so a null value leaves its cell
            // unwritten.
            if (const auto* s = std::get_if<std::string>(&v))
                worksheet_write_string(sheet, r + 1, c, s->c_str(), formats[c]);
            else if (const auto* d = std::get_if<double>(&v))
                worksheet_write_number(sheet, r + 1, c, *d, formats[c]);
            else if (const auto* t = std::get_if<lxw_datetime>(&v))
                worksheet_write_datetime(sheet, r + 1, c, const_cast<lxw_datetime*>(t), formats[c]);
        }
    }
    // The workbook file is assembled here, so errors such as an unwritable path show up only now.
    // The call also frees the book with its sheet and formats; none of them may be used
    // afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("plain workbook not written");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1)
        Products = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    // Declared before the data module so that it is destroyed after it, when the database is no
    // longer in use.
    db::FbClientScope client;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("DB");
    const app::ProgramFiles program = app::ProgramFiles::fromExecutable(dir.filePath("vendra"));
    // The catalogue of this size, made once and kept in the bench cache.
    bench::copyBenchCatalogue(program.defaultDatabase(), Products, 50);
    app::TDM dm(program, {});
    dm.DataBankCreate();
    dm.qryProducts.open(); // its first rows, as the grid opens it

    // Every field of the product list, under its own name.
    std::vector<output::GridField> fields;
    // The field's name serves both as the key and as the column title.
    for (int f = 0; f < dm.qryProducts.fieldCount(); ++f)
        fields.push_back({dm.qryProducts.field(f).name, dm.qryProducts.field(f).name});
    const output::DatasetExport table(dm.qryProducts, fields);
    const QString exported = dir.filePath("export.xlsx");

    // The export as the program runs it: the list's select read anew and streamed to the file.
    // The process's peak is its high-water mark, so this one goes first.
    const long residentOpen = bench::residentKiB();
    // Both starting figures are read before the reset and before the clock starts, so neither the
    // reset nor reading them is timed as part of the export.
    const long peakOpen = bench::peakMemoryKiB();
    bench::resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    output::ExportGridToExcel(table, exported);
    const double streamed = clock.nsecsElapsed() / 1e9;
    const long peakStreamed = bench::peakMemoryKiB();
    const long peakAboveOpen = bench::peakResidentKiB() - residentOpen;
    // Shows whether the export left the list as it was: a count far below Products means that the
    // rows were not loaded into the dataset.
    const int loadedAfter = dm.qryProducts.recordCount();
    std::printf("\nStreamed export of %d products x %zu columns: %.0f ms; resident with the "
                "list open %ld MiB, its peak above that %.1f MiB; the process's peak before "
                "%ld MiB, after %ld MiB (growth %ld KiB); the list still holds %d rows\n",
                Products, fields.size(), streamed * 1000, residentOpen / 1024,
                peakAboveOpen / 1024.0, peakOpen / 1024, peakStreamed / 1024,
                peakStreamed - peakOpen, loadedAfter);

    // The former way for comparison: the whole list read into the dataset, then written.
    clock.restart();
    // The fetch lies inside the restarted clock, so this time covers reading the list and writing
    // the file.
    dm.qryProducts.fetchAll();
    if (dm.qryProducts.recordCount() != Products)
        throw std::runtime_error("wrong row count");
    output::ExportGridToExcel(table, exported);
    const double whole = clock.nsecsElapsed() / 1e9;
    // The peak still includes what the streamed export reached, so the growth printed is that of
    // both exports over the open list.
    const long peakWhole = bench::peakMemoryKiB();
    std::printf("List read whole, then exported: %.0f ms; peak %ld MiB (growth over the open "
                "list %ld KiB)\n",
                whole * 1000, peakWhole / 1024, peakWhole - peakOpen);
    // Drops the fully fetched list, so that the pairs below again export from a newly opened one.
    dm.qryProducts.reopen();
    if (Products > 200000)
        return 0; // the plain arrays of a bigger list would not fit beside it

    // Copied before the resident figure is read and outside the timed pairs: the arrays count as
    // memory already held, and the plain writer is not charged for building them.
    const PlainTable plain = plainCopy(table);
    const std::string plainPath = dir.filePath("plain.xlsx").toStdString();
    const long residentBefore = bench::residentKiB();
    const long peakBefore = bench::peakMemoryKiB();
    // times[0] is the plain writer and times[1] the export. Each overwrites its own file in every
    // round, so the sizes printed below are those of the last round.
    const auto times = bench::medianSeconds({[&] { writePlain(plain, plainPath); },
                                             [&] { output::ExportGridToExcel(table, exported); }},
                                            5);
    const long peakAfter = bench::peakMemoryKiB();

    std::printf("\nExport of %d products x %zu columns (median of 5 interleaved pairs)\n", Products,
                fields.size());
    // Both lines are set against the plain writer's time: if that takes 2.0 s, the export meets
    // its target of 1.50 with up to 3.0 s.
    bench::report("libxlsxwriter from plain arrays (constant memory)", times[0], times[0], "");
    bench::report("ExportGridToExcel from the product list (streamed)", times[1], times[0],
                  "<= 1.50");
    std::printf("file sizes: plain %lld KiB, export %lld KiB\n",
                QFile(QString::fromStdString(plainPath)).size() / 1024,
                QFile(exported).size() / 1024);
    // The growth covers both writers together, since they alternate within one process.
    std::printf("resident before the exports %ld MiB; peak before %ld MiB, after %ld MiB "
                "(growth %ld KiB)\n",
                residentBefore / 1024, peakBefore / 1024, peakAfter / 1024, peakAfter - peakBefore);
    return 0;
}

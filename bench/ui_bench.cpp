// The catalogue lists of the main window (top level, one group, type-ahead, whole-catalogue
// search), each against a plain fetch of the same rows (those the list reads on opening,
// with the same statement and parameters) through the access layer, on a catalogue of
// 100,000 products (or as many as the first argument says); and the memory the program holds
// as the user browses: above its idle start, after the largest group opens (with the status
// bar's count), after End in it, after a search hitting every product and End, after select
// all and a copy, after an export of that list to a workbook; the same for a search hitting
// seven products in ten; each with its own peak and the engine's part as its monitoring
// tables tell it.

#include "BenchSupport.h"
#include "BenchWindow.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "output/DatasetExport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>

using namespace vendra;

namespace {

constexpr int Groups = 50;

// Fetches every value of every row of the product list's statement with its parameters.
using bench::fetchEveryValue;

// The engine's memory for the database and its page cache, from the monitoring tables in a
// transaction of its own (they are a snapshot taken once per transaction).
struct EngineMemory {
    double usedMB = 0;
    int pageBuffers = 0;
};

EngineMemory engineMemory(db::CatalogueDb& database) {
    db::Transaction look(database.connection(),
                         db::tpbFromNames({"isc_tpb_read", "isc_tpb_concurrency"}));
    db::Statement s(look, "select u.mon$memory_used, d.mon$page_buffers from mon$database d "
                          "join mon$memory_usage u on u.mon$stat_id = d.mon$stat_id");
    s.execute();
    EngineMemory memory;
    if (s.fetch()) {
        memory.usedMB = s.value(0).toInt64() / 1048576.0;
        memory.pageBuffers = s.value(1).toInt();
    }
    s.close();
    return memory;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::BenchProgram bench(argc, argv, Groups);
    app::TDM& dm = *bench.dm;
    bench::BenchWindow& w = bench.window;
    ui::Catalogue& catalogue = *bench.catalogue;
    auto& list = catalogue.list;
    db::Dataset& products = dm.qryProducts;
    // --hold-all: the list holds every row it reads, as it did before it held a window.
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return !qstrcmp(a, "--hold-all"); }))
        products.setHeldRowsLimit(0);
    const QModelIndex top = list.groups().indexOfGroup(0);
    const QModelIndex group = list.groups().indexOfGroup(7);
    w.DBTree1.setCurrentIndex(group);
    const int rounds = 5;
    // What the program holds once started, its tree filled, before any list was read.
    const long started = bench::residentKiB();
    std::printf("started: %.1f MB resident\n", started / 1024.0);

    auto show = [&](const QModelIndex& node) { list.DBTree1Change(&w.window, node); };
    // The rows a list reads on opening: the plain fetch reads as many.
    int rows = 0;
    auto compare = [&](const char* what, const std::function<void()>& listed,
                       const std::function<void()>& raw) {
        listed();
        rows = products.recordCount();
        const auto t = bench::medianSeconds({raw, listed}, rounds);
        bench::report(what, t[1], t[0], "1.30");
        std::printf("  rows read %d%s\n", products.recordCount(),
                    products.canFetchMore() ? " (more as the grid scrolls)" : "");
    };

    list.presenter().setTypeAhead(std::nullopt);
    w.DBTree1.setCurrentIndex(top);
    compare(
        "top level, first 40 rows", [&] { show(top); },
        [&] {
            fetchEveryValue(dm.database().readTransaction(), products.selectSql(), {}, {}, rows);
        });

    // The plain fetch binds the group as the list does.
    db::ProductQuery groupQuery;
    groupQuery.groupId = 7;
    groupQuery.orderBy = list.presenter().orderBy();
    const QString groupSql = db::productQuerySql(groupQuery);
    w.DBTree1.setCurrentIndex(group);
    compare(
        "one group, 2,000 rows with prices", [&] { show(group); },
        [&] { fetchEveryValue(dm.database().readTransaction(), groupSql, "ID_GROUP", "7", rows); });

    w.DBTree1.setCurrentIndex(top);
    db::ProductQuery prefixQuery;
    prefixQuery.typeAhead = db::ProductQuery::Prefix{"NAME", "KD"};
    prefixQuery.orderBy = list.presenter().orderBy();
    const QString prefixSql = db::productQuerySql(prefixQuery);
    show(top);
    compare(
        "type-ahead prefix \"KD\" over the whole catalogue",
        [&] { list.presenter().setTypeAhead(prefixQuery.typeAhead); },
        [&] {
            fetchEveryValue(dm.database().readTransaction(), prefixSql, "SEARCH_PREFIX", "KD",
                            rows);
        });
    {
        db::Statement plan(dm.database().readTransaction(), prefixSql);
        std::printf("  plan: %s\n", qPrintable(plan.plan().simplified()));
    }

    w.edSearch.setText("масл");
    catalogue.search.edSearchKeyDown(Qt::Key_Return);
    const db::ProductQuery searchQuery = dm.productsQuery();
    compare(
        "whole-catalogue search \"масл\"",
        [&] { catalogue.search.edSearchKeyDown(Qt::Key_Return); },
        [&] { fetchEveryValue(dm.database().readTransaction(), searchQuery, rows); });

    // Memory as the user browses, from the list closed.
    products.close();
    const long idle = bench::residentKiB();
    bench::resetPeakResident();
    // Each step's figures, its peak being the high-water mark since the step before.
    auto memory = [&](const char* what) {
        const EngineMemory engine = engineMemory(dm.database());
        std::printf("%-52s %7.1f MB above the idle start (peak %7.1f); engine %6.1f MB, %d page "
                    "buffers; rows held %d of %d\n",
                    what, (bench::residentKiB() - idle) / 1024.0,
                    (bench::peakResidentKiB() - idle) / 1024.0, engine.usedMB, engine.pageBuffers,
                    products.heldRows(), products.recordCount());
        bench::resetPeakResident();
    };
    std::printf("idle start: %.1f MB resident (%.1f MB above the start)\n", idle / 1024.0,
                (idle - started) / 1024.0);
    memory("idle start");
    // The status bar's count after the opening, as the main window asks it.
    auto count = [&] {
        if (products.canFetchMore())
            (void)db::countProducts(dm.database().readTransaction(), dm.productsQuery(), 10001);
    };
    const QModelIndex largest = list.groups().indexOfGroup(1);
    w.DBTree1.setCurrentIndex(largest);
    show(largest);
    count();
    memory("the largest group opened and counted");
    list.presenter().moveToLast();
    memory("End in it");
    // Up, row by row, from the end: the rows let go are read again as the walk comes to them.
    auto walkBack = [&](const char* what, int rows) {
        const qint64 read = products.rowsRead();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rows && products.recNo() > 0; ++i) {
            products.prior();
            (void)products.value("NAME");
        }
        std::printf(
            "  %s: %d rows up in %.1f ms, %lld rows read, %d held\n", what, rows,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000,
            static_cast<long long>(products.rowsRead() - read), products.heldRows());
    };
    walkBack("from the group's end", 10000);
    list.presenter().moveToLast();
    w.edSearch.setText("номер");
    catalogue.search.edSearchKeyDown(Qt::Key_Return);
    count();
    memory("a search hitting every product");
    list.presenter().moveToLast();
    memory("End in it");
    walkBack("from the search's end (no order: by key)", 10000);
    {
        db::Statement plan(dm.database().readTransaction(), db::productsByIdSql(50));
        std::printf("  plan by key: %s\n", qPrintable(plan.plan().simplified().left(200)));
    }
    list.presenter().moveToLast();
    auto selectAllAndCopy = [&] {
        const auto start = std::chrono::steady_clock::now();
        w.grProduct.findChild<QAction*>("miSelectAllRows")->trigger();
        w.grProduct.findChild<QAction*>("miCopyRows")->trigger();
        std::printf("  select all and copy: %.1f s, %lld characters copied\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    static_cast<long long>(QApplication::clipboard()->text().size()));
        memory("select all and a copy");
        QApplication::clipboard()->clear();
    };
    selectAllAndCopy();
    // The list's export as the export command writes it, every field of the list a column.
    const QString workbook = bench.dir.filePath("export.xlsx");
    auto exportList = [&](const char* what) {
        std::vector<output::GridField> fields;
        for (int f = 0; f < products.fieldCount(); ++f)
            fields.push_back({products.field(f).name, products.field(f).name});
        const auto start = std::chrono::steady_clock::now();
        output::ExportGridToExcel(output::DatasetExport(products, fields), workbook);
        std::printf("  export (%d rows loaded) x %zu columns: %.1f s, %lld KiB\n",
                    products.recordCount(), fields.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    static_cast<long long>(QFileInfo(workbook).size() / 1024));
        memory(what);
        QFile::remove(workbook);
    };
    exportList("its export (read whole before)");
    // Seven products in ten ("для"): the search, End, select all and a copy, then the export of
    // the list opened anew (streamed by a cursor of its own).
    w.edSearch.setText("для");
    catalogue.search.edSearchKeyDown(Qt::Key_Return);
    count();
    memory("a search hitting 7 products in 10");
    list.presenter().moveToLast();
    memory("End in it");
    selectAllAndCopy();
    catalogue.search.edSearchKeyDown(Qt::Key_Return);
    exportList("its export (opened anew: streamed)");
    std::printf("peak resident memory %.1f MB (%.1f MB above the idle start, %.1f above the "
                "start)\n",
                bench::peakMemoryKiB() / 1024.0, (bench::peakMemoryKiB() - idle) / 1024.0,
                (bench::peakMemoryKiB() - started) / 1024.0);
    return 0;
}

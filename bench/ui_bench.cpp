// The catalogue lists of the main window (top level, one group, type-ahead, whole-catalogue
// search), each against a plain fetch of the same rows (those the list reads on opening,
// with the same statement and parameters) through the access layer, on a catalogue of
// 100,000 products; and the memory that a 100,000-row search result takes.

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QApplication>

using namespace vendra;

namespace {

constexpr int Groups = 50;

// Fetches every value of every row of the product list's statement with its parameters.
using bench::fetchEveryValue;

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
    const QModelIndex top = list.groups().indexOfGroup(0);
    const QModelIndex group = list.groups().indexOfGroup(7);
    w.DBTree1.setCurrentIndex(group);
    const int rounds = 5;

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

    products.close();
    w.edSearch.setText("номер");
    const long before = bench::residentKiB();
    catalogue.search.edSearchKeyDown(Qt::Key_Return);
    const long opened = bench::residentKiB();
    const int openedRows = products.recordCount();
    products.fetchAll(); // as an export or a whole-list copy reads it
    const long after = bench::residentKiB();
    std::printf("memory of a search hitting every product: %.1f MB on opening (%d rows), "
                "%.1f MB with all %d rows read (target under 80 MB)\n",
                (opened - before) / 1024.0, openedRows, (after - before) / 1024.0,
                products.recordCount());
    return 0;
}

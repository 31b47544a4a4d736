// What kept the main window busy on a catalogue of 100,000 products, each against the plain
// work it cannot do without, in one run: the whole catalogue's first 40 rows ordered by
// each column with a title button against ordered by code; the discount switch on a
// 100,000-row list against recomputing its prices; a title click's sort of 100,000 loaded
// rows against std::sort of the same keys with the same comparison.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "db/Prices.h"
#include "db/SortKey.h"
#include "db/Statement.h"
#include "ui/ProductListCatalogue.h"

#include <QApplication>
#include <algorithm>

using namespace vendra;

namespace {

constexpr int Groups = 50;
constexpr int Rounds = 7;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Medians of interleaved pairs; `prepare` runs untimed before each of the two.
std::pair<double, double> pairs(const std::function<void()>& prepare,
                                const std::function<void()>& measured,
                                const std::function<void()>& baseline) {
    std::vector<double> m, b;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        b.push_back(seconds(baseline));
        prepare();
        m.push_back(seconds(measured));
    }
    return {median(m), median(b)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::BenchProgram bench(argc, argv, Groups);
    std::printf("%d rounds, medians\n", Rounds);
    app::TDM& dm = *bench.dm;
    bench::BenchWindow& w = bench.window;
    ui::Catalogue& catalogue = *bench.catalogue;
    ui::ProductList& list = catalogue.list;
    db::Dataset& products = dm.qryProducts;
    const QModelIndex top = list.groups().indexOfGroup(0);
    w.DBTree1.setCurrentIndex(top);
    auto nothing = [] {};

    // 1. The top level in the order of each column with a title button.
    auto showTopOrderedBy = [&](const QString& column) {
        list.ProductsOrderBy = column;
        list.DBTree1Change(&w.window, top);
    };
    for (const char* column : {"SHORTCODE", "FULLNAME", "DESCRIPTION", "RAZMER"}) {
        const auto [ordered, byCode] = pairs(
            nothing, [&] { showTopOrderedBy(column); }, [&] { showTopOrderedBy("NAME"); });
        const QString what = QStringLiteral("top level, first 40 by %1 vs by code").arg(column);
        bench::report(qPrintable(what), ordered, byCode, "2.00");
        showTopOrderedBy(column);
        db::Statement plan(dm.database().readTransaction(), products.selectSql());
        std::printf("  plan: %s\n", qPrintable(plan.plan().simplified()));
    }

    // 2. The discount switch on the whole catalogue.
    db::ProductQuery all;
    all.orderBy = QStringLiteral("NAME");
    dm.OpenProducts(all);
    std::printf("list of %d rows\n", products.recordCount());
    auto flip = [&] { w.miShowDiscount.setChecked(!w.miShowDiscount.isChecked()); };
    {
        const auto [switched, recomputed] = pairs(
            flip, [&] { catalogue.details.discountSwitched(); }, [&] { products.recalculate(); });
        bench::report("discount switch vs recomputing the loaded rows' prices", switched,
                      recomputed, "1.50");
        // The price rule alone, on inputs read beforehand.
        struct Input {
            std::int64_t id;
            db::Fixed4 price;
            db::DbValue discount, action;
        };
        std::vector<Input> inputs;
        for (int r = 0; r < products.recordCount(); ++r)
            inputs.push_back({products.value(r, products.fieldIndex("ID_PRODUCT")).toInt64(),
                              products.value(r, products.fieldIndex("PRICE_RETAIL")).toFixed(),
                              products.value(r, products.fieldIndex("DISCOUNT")),
                              products.value(r, products.fieldIndex("FLAG_ACTION"))});
        std::int64_t sum = 0;
        const auto [again, rule] = pairs(
            flip, [&] { catalogue.details.discountSwitched(); },
            [&] {
                const db::PriceSettings settings = dm.priceSettings();
                for (const Input& in : inputs)
                    sum += db::computeProductPrices(in.id, in.price, in.discount, in.action,
                                                    settings)
                               .local.value_or(db::Fixed4{})
                               .units;
            });
        bench::report("discount switch vs the price rule alone", again, rule, "(for reference)");
        std::printf("  (sum of the local prices' units: %lld)\n", static_cast<long long>(sum));
    }

    // 3. A title click's sort of the loaded rows.
    ui::DatasetTableModel& model = list.products();
    const int nameField = products.fieldIndex("NAME");
    for (const char* column : {"SHORTCODE", "FULLNAME"}) {
        const int field = products.fieldIndex(column);
        std::vector<db::SortKey> keys, work;
        auto backToCodeOrder = [&] {
            products.sortRows({{nameField, true}});
            keys.clear();
            for (int r = 0; r < products.recordCount(); ++r)
                keys.push_back(db::sortKeyOf(products.value(r, field)));
            work = keys;
        };
        const auto [sorted, plain] = pairs(
            backToCodeOrder, [&] { model.markSortColumn(model.columnOfField(column), false); },
            [&] {
                std::sort(work.begin(), work.end(), [](const db::SortKey& a, const db::SortKey& b) {
                    return db::compareSortKeys(a, b) < 0;
                });
            });
        const QString what = QStringLiteral("title click on %1, %2 rows vs std::sort of the keys")
                                 .arg(column)
                                 .arg(products.recordCount());
        bench::report(qPrintable(what), sorted, plain, "2.00");
    }
    return 0;
}

// What kept the main window busy, each against the plain work it cannot do without, in one
// run on a catalogue of 100,000 products (or as many as the first argument says):
// - the whole catalogue's first 40 rows ordered by each column with a title button against
//   ordered by code, and the discount switch on a 100,000-row list against recomputing its
//   prices (up to 100,000 products only);
// - in the real main window at 1024x768, from the key press (or the title click) to the
//   first rows painted for a type-ahead at the top level, a whole-catalogue search with
//   seven hits in ten and title clicks (ascending, and the second click descending), against
//   a plain fetch of the same first rows with the same statement over the same connection;
//   and the resident memory that such a search adds;
// - Ctrl+End in the largest group, from the key press to its last row painted current,
//   against a plain fetch of all of the group's rows.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "db/Prices.h"
#include "db/SearchIndex.h"
#include "db/Statement.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/shell/MainWindowParts.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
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
    return {bench::median(m), bench::median(b)};
}

// Waits in the event loop until the window has shown rows of a list opened since arm(), and
// notes when: at the end of the window's paint (every widget that changed is painted before
// the frame goes to the screen) that painted the grid's viewport with rows. What the event
// loop does after that frame (the status bar's count) comes after the rows are on screen.
class RowsPainted : public QObject {
public:
    RowsPainted(QWidget& window, QTableView& grid, db::Dataset& list)
        : window_(window), grid_(grid) {
        window.installEventFilter(this);
        grid.viewport()->installEventFilter(this);
        connect(&list, &db::Dataset::afterOpen, this, [this] { opened_ = true; });
    }
    // `ready`: what the painted grid must show; without it, rows of a list opened since.
    // `empty`: the list opened has no rows, and its empty grid painted counts.
    void arm(std::function<bool()> ready = {}, bool empty = false) {
        opened_ = rowsPainted_ = shown_ = false;
        ready_ = std::move(ready);
        empty_ = empty;
    }
    // Seconds from `start` to the end of the frame.
    double wait(std::chrono::steady_clock::time_point start) {
        while (!shown_)
            QCoreApplication::processEvents();
        return std::chrono::duration<double>(shownAt_ - start).count();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (shown_)
            return false;
        if (watched == grid_.viewport() && event->type() == QEvent::Paint &&
            (ready_ ? ready_() : opened_) && (empty_ || grid_.model()->rowCount() > 0)) {
            rowsPainted_ = true;
            if (!inFrame_)
                finishAfter(watched, event); // painted outside the window's paint (repaint())
            return inFrame_ ? false : true;
        }
        if (watched == &window_ && event->type() == QEvent::UpdateRequest) {
            inFrame_ = true;
            finishAfter(watched, event);
            inFrame_ = false;
            return true;
        }
        return false;
    }

private:
    // Lets the event do its work now, then stops the clock if the grid painted rows.
    void finishAfter(QObject* watched, QEvent* event) {
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        if (rowsPainted_ && !shown_) {
            shownAt_ = std::chrono::steady_clock::now();
            shown_ = true;
        }
    }

    QWidget& window_;
    QTableView& grid_;
    std::function<bool()> ready_;
    bool opened_ = false;
    bool empty_ = false;
    bool rowsPainted_ = false;
    bool inFrame_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point shownAt_;
};

void typeCyrillic(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Lets the window finish what the last action left (the count, the detail panes).
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

void slowPaths(int argc, char** argv) {
    bench::BenchProgram bench(argc, argv, Groups);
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
        list.presenter().setOrderBy(column);
        list.DBTree1Change(&w.window, top);
    };
    for (const char* column :
         {"SHORTCODE", "FULLNAME", "DESCRIPTION", "RAZMER", "PRICE_RETAIL_GRN", "IN_PACK"}) {
        const auto [ordered, byCode] = pairs(
            nothing, [&] { showTopOrderedBy(column); }, [&] { showTopOrderedBy("NAME"); });
        const QString what = QStringLiteral("top level, first 40 by %1 vs by code").arg(column);
        bench::report(qPrintable(what), ordered, byCode, "2.00");
        showTopOrderedBy(column);
        db::Statement plan(dm.database().readTransaction(), products.selectSql());
        std::printf("  plan: %s\n", qPrintable(plan.plan().simplified()));
    }

    // 2. The discount switch on the whole catalogue, every row read.
    db::ProductQuery all;
    all.orderBy = QStringLiteral("NAME");
    dm.OpenProducts(all);
    products.fetchAll();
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
                    sum +=
                        db::computeProductPrices(in.id, in.price, in.discount, in.action, settings)
                            .local.value_or(db::Fixed4{})
                            .units;
            });
        bench::report("discount switch vs the price rule alone", again, rule, "(for reference)");
        std::printf("  (sum of the local prices' units: %lld)\n", static_cast<long long>(sum));
    }
}

// The real main window on its own program folder and catalogue.
struct WindowProgram {
    WindowProgram(int products)
        : program(app::ProgramFiles::fromExecutable(dir.filePath("vendra"))) {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        QDir(dir.path()).mkpath("DB");
        bench::copyBenchCatalogue(program.defaultDatabase(), products, Groups);
        dm = std::make_unique<app::TDM>(program, QStringList{});
        dm->DataBankCreate();
        window = std::make_unique<ui::TMain>(*dm, ui::attachProductCatalogue);
        window->resize(1024, 768);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the main window was not shown");
        settle();
    }
    ~WindowProgram() {
        window.reset();
        dm.reset();
    }

    QTemporaryDir dir;
    app::ProgramFiles program;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
    std::unique_ptr<app::TDM> dm;
    std::unique_ptr<ui::TMain> window;
};

void firstRowsPainted(int products) {
    WindowProgram p(products);
    ui::TMain& w = *p.window;
    // Found once: the timed steps reach them directly.
    QTreeView* const groupTree = ui::parts::groupTree(w);
    QTableView* const productGrid = ui::parts::productGrid(w);
    QLineEdit* const searchBox = ui::parts::searchBox(w);
    app::TDM& dm = *p.dm;
    db::Dataset& list = dm.qryProducts;
    auto* groups = qobject_cast<ui::GroupTreeModel*>(groupTree->model());
    const QModelIndex top = groups->indexOfGroup(0);
    RowsPainted painted(w, *productGrid, list);
    // The type-ahead's pause after each key is the user's typing time, not work: none here.
    ui::parts::typeAheadTimer(w)->setInterval(0);
    const double target = products > 100000 ? 150 : 100;
    std::printf("\nkey press to the first rows painted, 1024x768, %d rounds, medians "
                "(target %.0f ms and ratio 1.30)\n",
                Rounds, target);

    // The plain fetch of the rows the grid got first, with the list's own statement and
    // parameters.
    int firstRows = 0;
    auto plainFetch = [&] {
        const db::ProductQuery query = dm.productsQuery();
        return [&dm, query, &firstRows] {
            bench::fetchEveryValue(dm.database().readTransaction(), query, firstRows);
        };
    };
    // A search's plain work: the word index's look-up and the first rows of its hits read.
    auto searchFetch = [&](const QString& searched) {
        const db::ProductQuery query = dm.productsQuery();
        return [&dm, query, searched, &firstRows] {
            (void)db::searchProducts(dm.database().readTransaction(), searched);
            bench::fetchEveryValue(dm.database().readTransaction(), query, firstRows);
        };
    };
    // `searched`: the list is a search's hits, compared with searchFetch.
    auto measure = [&](const char* what, const std::function<void()>& prepare,
                       const std::function<void()>& act, const QString& searched = {},
                       const std::function<bool()>& ready = {}) {
        const bool empty = !searched.isEmpty() &&
                           db::searchProducts(dm.database().readTransaction(), searched).count == 0;
        auto shownIn = [&] {
            painted.arm(ready, empty);
            const auto start = std::chrono::steady_clock::now();
            act();
            return painted.wait(start);
        };
        prepare();
        shownIn();
        firstRows = list.recordCount();
        settle();
        const std::function<void()> plain = searched.isEmpty()
                                                ? std::function<void()>(plainFetch())
                                                : std::function<void()>(searchFetch(searched));
        std::vector<double> shownTimes, fetchedTimes;
        for (int round = 0; round < Rounds; ++round) {
            prepare();
            settle();
            fetchedTimes.push_back(seconds(plain));
            prepare();
            settle();
            shownTimes.push_back(shownIn());
        }
        const double shown = bench::median(shownTimes), fetched = bench::median(fetchedTimes);
        bench::report(what, shown, fetched, products > 100000 ? "150 ms, 1.30" : "100 ms, 1.30");
        const double counting = seconds(
            [&] { db::countProducts(dm.database().readTransaction(), dm.productsQuery(), 10001); });
        std::printf("  first rows read %d; count shown \"%s\", counted after the paint in %.1f "
                    "ms\n",
                    firstRows, qPrintable(ui::parts::productCount(w)->text()), counting * 1000);
        std::vector<double> repaints;
        for (int round = 0; round < Rounds; ++round)
            repaints.push_back(seconds([&] { productGrid->viewport()->repaint(); }));
        std::printf("  a repaint of the grid alone: %.1f ms\n", bench::median(repaints) * 1000);
        db::Statement plan(dm.database().readTransaction(), list.selectSql());
        std::printf("  plan: %s\n", qPrintable(plan.plan().simplified()));
    };
    auto showTop = [&] {
        groupTree->setCurrentIndex(top);
        auto& catalogue = *w.findChild<ui::Catalogue*>();
        catalogue.list.presenter().setOrderBy(QStringLiteral("name"));
        catalogue.list.DBTree1Change(groupTree, top);
    };

    // 1. Type-ahead at the top level: "E" typed beforehand, timed from the "N".
    measure(
        "type-ahead \"EN\" at the top level",
        [&] {
            showTop();
            productGrid->setFocus();
            QApplication::setActiveWindow(&w);
            QTest::keyClick(productGrid, Qt::Key_Escape);
            QTest::keyClick(productGrid, 'E');
            settle();
        },
        [&] { QTest::keyClick(productGrid, 'N'); });

    // 2. The whole-catalogue search, typed beforehand, timed from the Enter: a word of most
    // products, then each kind of query the word index reads (product 50000 is "CZ-50000",
    // original code "OR50000"; every second product an oil filter, the others spark plugs).
    auto search = [&](const char* what, const char* typed) {
        const QString text = QString::fromUtf8(typed);
        measure(
            what,
            [&, text] {
                showTop();
                searchBox->clear();
                searchBox->setFocus();
                typeCyrillic(searchBox, text);
            },
            [&] { QTest::keyClick(searchBox, Qt::Key_Return); }, text);
    };
    const long before = bench::residentKiB();
    search("whole-catalogue search \"для\" (7 in 10 hit)", "для");
    const long after = bench::residentKiB();
    search("search: a code, \"cz-50000\"", "cz-50000");
    search("search: a code in Cyrillic look-alikes, \"СZ-50000\"", "СZ-50000");
    search("search: two words in another order, \"50001 свеча\"", "50001 свеча");
    search("search: a word form, \"свечи 50001\"", "свечи 50001");
    search("search: the other layout, \"cdtxf 50001\"", "cdtxf 50001");
    search("search: one letter wrong, \"свича 50001\"", "свича 50001");
    search("search: nothing found, \"шатун\"", "шатун");
    search("search: nothing, a correction tried, \"карбюратор\"", "карбюратор");
    search("search: the first letter wrong, \"вильтр 50000\"", "вильтр 50000");
    search("search: a word of half the catalogue, \"фильтр\"", "фильтр");

    // 3. Title clicks: the top level of the whole catalogue, and the search's hits.
    auto clickTitle = [&](const char* field) {
        QHeaderView* header = productGrid->horizontalHeader();
        auto* model = qobject_cast<ui::DatasetTableModel*>(productGrid->model());
        const int column = model->columnOfField(field);
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Each title both ways: the code's neighbours ordered by text, the price by the full
    // price and the pack size by number.
    const std::pair<const char*, const char*> titles[] = {
        {"FULLNAME", "Наименование"}, {"PRICE_RETAIL_GRN", "Цена"}, {"IN_PACK", "В упаковке"}};
    for (const auto& [field, title] : titles) {
        const QString name = QString::fromUtf8(title);
        measure(
            qPrintable(QStringLiteral("title click \"%1\", top level").arg(name)),
            [&] { showTop(); }, [&] { clickTitle(field); });
        measure(
            qPrintable(
                QStringLiteral("second title click \"%1\" (descending), top level").arg(name)),
            [&] {
                showTop();
                clickTitle(field);
            },
            [&] { clickTitle(field); });
    }
    measure(
        "title click \"Наименование\", search \"для\"",
        [&] {
            showTop();
            searchBox->setText(QString::fromUtf8("для"));
            QTest::keyClick(searchBox, Qt::Key_Return);
        },
        // The hits are sorted among themselves, in memory: the list is not opened anew.
        [&] { clickTitle("FULLNAME"); }, QString::fromUtf8("для"), [] { return true; });
    std::printf("resident memory after the search: +%.1f MB (VmRSS; target under 20 MB on "
                "1,000,000 products)\n",
                (after - before) / 1024.0);

    // 4. Ctrl+End in the largest group, its first batch read: from the key press to the frame
    // that paints its last row current, against a plain fetch of all of the group's rows.
    const QModelIndex group = groups->indexOfGroup(1);
    auto showGroup = [&] {
        groupTree->setCurrentIndex(group);
        w.findChild<ui::Catalogue*>()->list.DBTree1Change(groupTree, group);
        productGrid->setFocus();
        settle();
    };
    showGroup();
    const int groupRows = static_cast<int>(
        db::countProducts(dm.database().readTransaction(), dm.productsQuery(), products));
    const QString groupSql = list.selectSql();
    auto atLastRow = [&] {
        return !list.canFetchMore() && list.recNo() == list.recordCount() - 1 &&
               productGrid->currentIndex().row() == list.recNo();
    };
    std::vector<double> endTimes, fetchTimes;
    for (int round = 0; round < Rounds; ++round) {
        showGroup();
        fetchTimes.push_back(seconds([&] {
            bench::fetchEveryValue(dm.database().readTransaction(), groupSql, "ID_GROUP", "1",
                                   groupRows);
        }));
        showGroup();
        painted.arm(atLastRow);
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(productGrid, Qt::Key_End, Qt::ControlModifier);
        endTimes.push_back(painted.wait(start));
    }
    const QString what = QStringLiteral("Ctrl+End in a group of %1 products").arg(groupRows);
    bench::report(qPrintable(what), bench::median(endTimes), bench::median(fetchTimes),
                  products > 100000 ? "150 ms, 1.30" : "100 ms, 1.30");
    std::printf("  last row %d current after one press: %s, rows read %d of %d\n", list.recNo() + 1,
                atLastRow() ? "yes" : "no", list.recordCount() - list.unreadRows(),
                list.recordCount());
    // Its parts: the count and the read of the last batch in the opposite order.
    db::ProductQuery reversed = dm.productsQuery();
    reversed.orderDescending = !reversed.orderDescending;
    const QString reversedSql = db::productQuerySql(reversed);
    std::vector<double> counts, lastBatch;
    for (int round = 0; round < Rounds; ++round) {
        counts.push_back(seconds([&] {
            db::countProducts(dm.database().readTransaction(), dm.productsQuery(), products);
        }));
        lastBatch.push_back(seconds([&] {
            bench::fetchEveryValue(dm.database().readTransaction(), reversedSql, "ID_GROUP", "1",
                                   list.batchSize());
        }));
    }
    std::printf("  of it: the count %.1f ms, the last %d rows read backwards %.1f ms\n",
                bench::median(counts) * 1000, list.batchSize(), bench::median(lastBatch) * 1000);
    db::Statement plan(dm.database().readTransaction(), reversedSql);
    std::printf("  plan backwards: %s\n", qPrintable(plan.plan().simplified()));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    QApplication application(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::printf("%d rounds, medians\n", Rounds);
    if (products <= 100000)
        slowPaths(argc, argv);
    firstRowsPainted(products);
    return 0;
}

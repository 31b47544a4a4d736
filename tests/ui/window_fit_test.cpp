#include "app/ProgramFiles.h"
#include "ui/catalogue/ShowActionsWindow.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/grid/GridHabits.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/MainWindowParts.h"
#include "ui/shell/RussianDialogs.h"
#include "ui/shell/StatusPanel.h"
#include "ui/shell/WindowSettings.h"
#include "windows_fixture.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>

using namespace vendra;
using test::u;
using ui::TMain;

namespace {

class WindowFit : public test::WindowsFixture {
protected:
    std::unique_ptr<TMain> shown(QSize size) {
        auto window = mainWindow();
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The detail panes open 300 ms after the list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui::parts::detailsTimer(*window)->isActive(); }));
        QTest::qWait(20);
        return window;
    }
    static int column(const QTableView* grid, const char* field) {
        return qobject_cast<const ui::DatasetTableModel*>(grid->model())->columnOfField(field);
    }
    // Whether the whole column lies inside the grid's visible rows.
    static bool inView(const QTableView* grid, const char* field) {
        const QHeaderView* header = grid->horizontalHeader();
        const int c = column(grid, field);
        const int left = header->sectionViewportPosition(c);
        return c >= 0 && !header->isSectionHidden(c) && left >= 0 &&
               left + header->sectionSize(c) <= grid->viewport()->width();
    }
    // The column's title as drawn shows whole in its section: on two lines at most, within
    // the header's height, no word wider than the section.
    static void expectTitleWhole(const QTableView* grid, int c) {
        const QHeaderView* header = grid->horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QString title =
            grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QVariant font = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : header->font());
        const int room = header->sectionSize(c) - 2 * margin;
        const QRect needed = metrics.boundingRect(QRect(0, 0, room, 1000),
                                                  Qt::AlignCenter | Qt::TextWordWrap, title);
        EXPECT_LE(needed.width(), room) << title.toStdString();
        EXPECT_LE(needed.height(), 2 * metrics.lineSpacing()) << title.toStdString();
        EXPECT_LE(needed.height(), header->height()) << title.toStdString();
    }
    // Runs `body` on a small screen and with a font twice the size (a screen at 200 %).
    static void forSmallScreens(const std::function<void(QSize)>& body) {
        const QFont normal = QApplication::font();
        QFont doubled = normal;
        doubled.setPointSizeF(normal.pointSizeF() * 2);
        for (const auto& [size, font] :
             {std::pair{QSize(1024, 768), normal}, std::pair{QSize(2048, 1536), doubled}}) {
            SCOPED_TRACE(size.width());
            QApplication::setFont(font);
            const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
            body(size);
        }
    }
    // Opens the first group on its product MOTOR1 and waits for the analog grid to show its
    // analogs.
    bool showAnalogsOfMotor(TMain& window) {
        ui::parts::groupTree(window)->setCurrentIndex(
            qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(window)->model())
                ->indexOfGroup(1));
        return dm->qryProducts.locate("NAME", "MOTOR1") && QTest::qWaitFor([&] {
                   return ui::parts::analogGrid(window)->model()->rowCount() > 0;
               });
    }
    // Runs `act` on the menu that pops up next.
    void whenMenu(std::function<void(QMenu&)> act) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            act(*menu);
            menu->close();
        });
        poll->start();
        pendingPolls.push_back(poll);
    }
};

const QSize Small(1024, 768);
const QSize Large(1600, 1000);
// The first placement on a 1024 x 768 screen: the window with its frame fits the screen.
const QSize FirstPlacement(982, 737);

// A fresh profile shows the code, the name and both prices of every product grid without
// scrolling, on a small screen and on a large one, also after the window was resized; money
// and quantities line up right.
TEST_F(WindowFit, PricesAreInViewAtStart) {
    exec("update products set id_analog = 7 where id_product = 202");
    // Opened at a size, then resized to another.
    const std::pair<QSize, QSize> sizes[] = {{Small, Small},
                                             {Large, Large},
                                             {Small, Large},
                                             {Large, Small},
                                             {FirstPlacement, FirstPlacement}};
    for (const auto& [opened, size] : sizes) {
        SCOPED_TRACE(std::to_string(opened.width()) + " then " + std::to_string(size.width()));
        auto window = shown(opened);
        window->resize(size);
        QTest::qWait(50);
        ASSERT_TRUE(showAnalogsOfMotor(*window));
        const struct {
            QTableView* grid;
            std::vector<const char*> fields;
        } grids[] = {
            {ui::parts::productGrid(*window),
             {"NAME", "FULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"}},
            {ui::parts::analogGrid(*window),
             {"PRODUCTNAME", "PRODUCTFULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"}},
            {ui::parts::kitPartGrid(*window),
             {"PRODUCTNAME", "PRODUCTFULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"}},
            {ui::parts::stockGrid(*window), {"REST"}},
        };
        for (const auto& g : grids)
            for (const char* field : g.fields)
                EXPECT_TRUE(inView(g.grid, field))
                    << g.grid->objectName().toStdString() << " " << field;
        QAbstractItemModel* products = ui::parts::productGrid(*window)->model();
        const struct {
            const char* field;
            bool right;
        } alignments[] = {{"PRICE_RETAIL_GRN", true}, {"IN_PACK", true}, {"NAME", false}};
        for (const auto& a : alignments) {
            const QVariant alignment =
                products->index(0, column(ui::parts::productGrid(*window), a.field))
                    .data(Qt::TextAlignmentRole);
            EXPECT_EQ(Qt::Alignment(alignment.toInt()).testFlag(Qt::AlignRight), a.right)
                << a.field;
        }
        window->close();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
    }
}

// The analog and kit-part grids show the titles of their code, name and prices whole (on two
// lines at most, no word cut) with both prices in view, on a small screen and with a font twice
// the size (a screen at 200 %).
TEST_F(WindowFit, TheLowerGridsShowTheirTitlesWholeBesideThePrices) {
    exec("update products set id_analog = 7 where id_product = 202");
    forSmallScreens([&](QSize size) {
        auto window = shown(size);
        ASSERT_TRUE(showAnalogsOfMotor(*window));
        for (QTableView* grid : {ui::parts::analogGrid(*window), ui::parts::kitPartGrid(*window)}) {
            for (const char* field :
                 {"PRODUCTNAME", "PRODUCTFULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"}) {
                SCOPED_TRACE(grid->objectName().toStdString() + " " + field);
                EXPECT_TRUE(inView(grid, field));
                expectTitleWhole(grid, column(grid, field));
            }
            // Sorted by a column, its title with the sort marker still shows whole: the
            // column widens when the marker needs the room.
            for (const char* field : {"PRODUCTNAME", "PRODUCTFULLNAME", "PRICE_RETAIL_GRN"}) {
                SCOPED_TRACE(grid->objectName().toStdString() + " sorted by " + field);
                const int c = column(grid, field);
                qobject_cast<ui::DatasetTableModel*>(grid->model())->markSortColumn(c, false);
                const QString title =
                    grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                ASSERT_TRUE(title.endsWith(u("\u25BC")) || title.endsWith(u("\u25B2")))
                    << title.toStdString();
                expectTitleWhole(grid, c);
            }
        }
        window->close();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
    });
}

// A layout stored in a window larger than this screen allows (saved before an upgrade on a
// larger screen) comes back fitted to the screen, its lower panes shared as a fresh window of
// that size shares them, not at the widths of the larger window.
TEST_F(WindowFit, ALayoutFromALargerScreenSharesTheLowerPanesAnew) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize larger = available.size() + QSize(600, 300);
    {
        auto window = shown(larger);
        window->close(); // stores its layout
    }
    auto restored = mainWindow();
    restored->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restored.get()));
    QTest::qWait(50);
    const QSize fitted = restored->size();
    ASSERT_LT(fitted.width(), larger.width());
    const QList<int> restoredPanes = ui::parts::analogsSplitter(*restored)->sizes();
    restored->close();
    restored.reset();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
    auto fresh = shown(fitted);
    QTest::qWait(50);
    EXPECT_EQ(ui::parts::analogsSplitter(*fresh)->sizes(), restoredPanes);
    fresh->close();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
}

// A group name longer than the tree is wide shows whole: the tree scrolls sideways instead of
// cutting it, on a small screen and with a font twice the size (a screen at 200 %).
TEST_F(WindowFit, TheTreeShowsLongGroupNamesWhole) {
    const QString name = u("Электрооборудование и свет грузовиков и тягачей");
    exec(u("update groups set name = '%1' where id_group = 2").arg(name));
    reopenShared();
    forSmallScreens([&](QSize size) {
        auto window = shown(size);
        QTreeView* tree = ui::parts::groupTree(*window);
        const QModelIndex group = qobject_cast<ui::GroupTreeModel*>(tree->model())->indexOfGroup(2);
        ASSERT_EQ(group.data().toString(), name);
        tree->setCurrentIndex(group);
        tree->scrollTo(group);
        QTest::qWait(20);
        const QRect shown = tree->visualRect(group);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_GE(shown.width(), tree->fontMetrics().horizontalAdvance(name)) << shown.width();
        EXPECT_LT(tree->width(), tree->fontMetrics().horizontalAdvance(name)); // it is long
        window->close();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
    });
}

TEST_F(WindowFit, OffersShowTheirPricesWhole) {
    ui::TfShowActions offers(*dm, nullptr);
    offers.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&offers));
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers.size() == ui::TfShowActions::FullSize; }));
    for (const char* field : {"NAME", "FULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"})
        EXPECT_TRUE(inView(offers.grShowActions, field)) << field;
    // With its prices in view the name has no need to give way: it keeps its designed width.
    EXPECT_GE(offers.grShowActions->columnWidth(column(offers.grShowActions, "FULLNAME")),
              ui::scaled(137, offers.grShowActions->font()));
    // A price up to 999 999.99 shows whole, in the bold the price columns are drawn in.
    QFont bold = offers.grShowActions->font();
    bold.setBold(true);
    for (const char* field : {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"})
        EXPECT_GT(offers.grShowActions->columnWidth(column(offers.grShowActions, field)),
                  QFontMetrics(bold).horizontalAdvance(ui::widestPrice()))
            << field;
    // The words of the header line keep their blanks between them.
    EXPECT_GT(offers.lbColor->x(), offers.RxLabel2->geometry().right() + 1);
    EXPECT_GT(offers.RxLabel4->x(), offers.lbColor->geometry().right() + 1);
}

// The name column takes the free width as the window grows; the others keep theirs.
TEST_F(WindowFit, TheNameColumnTakesTheFreeWidth) {
    auto window = shown(Small);
    QTableView* grid = ui::parts::productGrid(*window);
    QHeaderView* header = grid->horizontalHeader();
    const int name = column(grid, "FULLNAME");
    const int code = column(grid, "NAME");
    const int narrow = header->sectionSize(name);
    const int codeWidth = header->sectionSize(code);
    window->resize(Large);
    QTest::qWait(50);
    EXPECT_GT(header->sectionSize(name), narrow);
    EXPECT_EQ(header->sectionSize(code), codeWidth);
    EXPECT_EQ(header->length(), grid->viewport()->width()); // no width left unused
    // Widths follow the content: the name is the widest column, the mostly empty picture
    // and request columns take no more than their titles need.
    for (int c = 0; c < header->count(); ++c)
        if (c != name && !header->isSectionHidden(c))
            EXPECT_GT(header->sectionSize(name), header->sectionSize(c)) << c;
    for (const char* field : {"FLAG_PICTURE", "REQUESTED"})
        EXPECT_LE(2 * header->sectionSize(column(grid, field)), header->sectionSize(name)) << field;
    window->resize(Small);
    QTest::qWait(50);
    EXPECT_EQ(header->sectionSize(name), narrow);
}

// The header's menu hides a column; the choice is kept with the column layout.
TEST_F(WindowFit, HeaderMenuHidesAColumnAndTheChoiceSurvivesARestart) {
    {
        auto window = shown(Small);
        QHeaderView* header = ui::parts::productGrid(*window)->horizontalHeader();
        const int razmer = column(ui::parts::productGrid(*window), "RAZMER");
        QStringList items;
        whenMenu([&](QMenu& menu) {
            for (QAction* item : menu.actions()) {
                items << item->text();
                if (item->text() == u("Размер"))
                    item->trigger();
            }
        });
        emit header->customContextMenuRequested(QPoint(5, 5));
        EXPECT_EQ(items.size(), header->count());
        const int euro = column(ui::parts::productGrid(*window), "PRICE_RETAIL_EURO");
        EXPECT_TRUE(items.contains(ui::parts::productGrid(*window)
                                       ->model()
                                       ->headerData(euro, Qt::Horizontal, ui::PlainTitleRole)
                                       .toString()));
        EXPECT_TRUE(header->isSectionHidden(razmer));
        window->close();
    }
    auto window = shown(Small);
    EXPECT_TRUE(ui::parts::productGrid(*window)->horizontalHeader()->isSectionHidden(
        column(ui::parts::productGrid(*window), "RAZMER")));
}

// Closing the offers window leaves its product current; a click on the selected top of the
// tree then brings the whole catalogue back.
TEST_F(WindowFit, ClosingOffersThenTheWholeCatalogueShowsItAgain) {
    auto window = shown(Small);
    const int rows = dm->qryProducts.recordCount();
    ASSERT_GT(rows, 1);
    whenModal<ui::TfShowActions>([](ui::TfShowActions& d) { d.BitBtn1->click(); });
    ui::parts::offersCommand(*window)->trigger();
    ASSERT_TRUE(seenModal);
    EXPECT_EQ(mainNames(), QStringList{"MOTOR1"});
    QTreeView* tree = ui::parts::groupTree(*window);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->currentIndex()).center());
    EXPECT_EQ(dm->qryProducts.recordCount(), rows);
    EXPECT_EQ(ui::parts::productCount(*window)->text(), QString());
}

// Ctrl+C puts the selected rows on the clipboard, one line each under a line of titles, the
// cells parted by tabs in the columns' order.
TEST_F(WindowFit, CtrlCCopiesTheSelectedRowsWithTheTitles) {
    auto window = shown(Small);
    QTableView* grid = ui::parts::productGrid(*window);
    grid->setFocus();
    QApplication::setActiveWindow(window.get());
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionHidden(column(grid, "FLAG_PICTURE"), true);
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(1, 0), grid->model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList titles = lines[0].split('\t');
    EXPECT_EQ(titles.size(), header->count() - header->hiddenSectionCount());
    QStringList leading;
    for (const char* field : {"NAME", "FULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"})
        leading << grid->model()
                       ->headerData(column(grid, field), Qt::Horizontal, ui::PlainTitleRole)
                       .toString();
    EXPECT_EQ(titles.mid(0, 4), leading);
    EXPECT_EQ(leading[0], u("Код"));
    for (int row : {1, 2}) {
        const QStringList cells = lines[row].split('\t');
        ASSERT_EQ(cells.size(), titles.size());
        EXPECT_EQ(cells[0], grid->model()->index(row, column(grid, "NAME")).data().toString());
        EXPECT_EQ(cells[2],
                  grid->model()->index(row, column(grid, "PRICE_RETAIL_GRN")).data().toString());
    }
}

// The window's keys reach their menu items while the product grid has the focus: none of
// them is taken by a key of the grid's own.
TEST_F(WindowFit, TheMenuKeysWorkFromTheProductGrid) {
    auto window = shown(Small);
    const struct {
        QKeySequence key;
        QAction* item;
    } cases[] = {{QKeySequence("Ctrl+A"), ui::parts::offersCommand(*window)},
                 {QKeySequence("Ctrl+S"), ui::parts::discountSwitch(*window)},
                 {QKeySequence(Qt::Key_F2), ui::parts::treeToggle(*window)}};
    // The offers open as a modal window; it is closed at once.
    whenModal<ui::TfShowActions>([](ui::TfShowActions& d) { d.BitBtn1->click(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        ui::parts::productGrid(*window)->setFocus();
        QApplication::setActiveWindow(window.get());
        QSignalSpy triggered(c.item, &QAction::triggered);
        QTest::keyClick(ui::parts::productGrid(*window), c.key[0].key(),
                        c.key[0].keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1);
    }
    EXPECT_TRUE(seenModal);
}

// The keys go to the product list from the start. Tab walks the panes in reading order (the
// tree, the products, the stock by store, the analogs and their go-to button, the kit parts
// and theirs), not the grid's cells: Tab, Shift+Tab and Ctrl+Tab leave the current product
// where it is.
TEST_F(WindowFit, TabWalksThePanesAndLeavesTheCurrentProductAlone) {
    exec("update products set id_analog = 7 where id_product = 202");
    auto window = shown(Small);
    QApplication::setActiveWindow(window.get());
    QTableView* grid = ui::parts::productGrid(*window);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    ASSERT_GT(dm->qryProducts.recordCount(), 2);
    const int product = dm->qryProducts.value("ID_PRODUCT").toInt();
    const int row = grid->currentIndex().row();

    const std::vector<QWidget*> panes = {
        ui::parts::groupTree(*window),        grid,
        ui::parts::stockGrid(*window),        ui::parts::analogGrid(*window),
        ui::parts::goToAnalogButton(*window), ui::parts::kitPartGrid(*window),
        ui::parts::goToPartButton(*window)};
    panes.front()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited;
    for (int press = 0; press < 40 && visited.size() < panes.size(); ++press) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (std::find(panes.begin(), panes.end(), focus) != panes.end() &&
            (visited.empty() || visited.back() != focus))
            visited.push_back(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, panes);

    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool leaves;
    } keys[] = {{"Tab", Qt::NoModifier, true},
                {"Shift+Tab", Qt::ShiftModifier, true},
                {"Ctrl+Tab", Qt::ControlModifier, false}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Tab, k.modifiers);
        EXPECT_EQ(QApplication::focusWidget() != grid, k.leaves);
        EXPECT_EQ(dm->qryProducts.value("ID_PRODUCT").toInt(), product);
        EXPECT_EQ(grid->currentIndex().row(), row);
    }
    // The boxes only to read take the focus from a click alone.
    for (QLineEdit* box : {ui::parts::productNameBox(*window),
                           ui::parts::productDescriptionBox(*window), ui::parts::rateBox(*window)})
        EXPECT_EQ(box->focusPolicy(), Qt::ClickFocus) << box->objectName().toStdString();
}

TEST_F(WindowFit, CtrlFGoesToTheSearchBoxAndTheStatusBarCountsTheHits) {
    auto window = shown(Small);
    ui::parts::productGrid(*window)->setFocus();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(ui::parts::productGrid(*window), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(ui::parts::searchBox(*window)->hasFocus());
    const struct {
        const char* typed;
        const char* count;
    } cases[] = {{"MOTOR", "Найдено: 2"}, {"K0", "Найдено: 9"}, {"nothing-like-it", "Найдено: 0"}};
    for (const auto& c : cases) {
        ui::parts::searchBox(*window)->setText(c.typed);
        QTest::keyClick(ui::parts::searchBox(*window), Qt::Key_Return);
        EXPECT_EQ(ui::parts::productCount(*window)->text(), u(c.count)) << c.typed;
    }
}

TEST_F(WindowFit, TheLastGroupAndProductComeBackAfterARestart) {
    int product = 0;
    {
        auto window = shown(Small);
        ui::parts::groupTree(*window)->setCurrentIndex(
            qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*window)->model())
                ->indexOfGroup(3));
        dm->qryProducts.moveTo(7);
        product = dm->qryProducts.value("ID_PRODUCT").toInt();
        window->close();
    }
    dm->qryGroups.first();
    auto window = shown(Small);
    const QModelIndex current = ui::parts::groupTree(*window)->currentIndex();
    EXPECT_EQ(
        qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*window)->model())->groupId(current),
        3);
    EXPECT_EQ(dm->qryProducts.value("ID_PRODUCT").toInt(), product);
    EXPECT_EQ(ui::parts::productGrid(*window)->currentIndex().row(), 7);
}

// The status bar's panels show their texts whole: the customer number, the dates, the site;
// where the bar is short of room the version panel gives way down to the version alone, the
// whole line in its tooltip. So on a small screen, on a large one, and on a small one with a
// font twice the size (a screen at 200 %) in a window twice as large.
TEST_F(WindowFit, StatusPanelsShowTheirTexts) {
    exec("update main_info set date_price = '2027-01-04'");
    exec("update customer set code = '4711'");
    reopenShared();
    const QFont normal = QApplication::font();
    QFont doubled = normal;
    doubled.setPointSizeF(normal.pointSizeF() * 2);
    const struct {
        QSize size;
        QFont font;
        bool wide;
    } cases[] = {{Small, normal, false},
                 {QSize(982, 737), normal, false}, // a 1024 × 768 screen with a frame
                 {Large, normal, true},
                 {Small * 2, doubled, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " at " + std::to_string(c.font.pointSizeF()));
        QApplication::setFont(c.font);
        const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
        auto window = shown(c.size);
        EXPECT_LE(window->minimumSizeHint().width(), c.size.width());
        // The panels fit in the bar at their least widths.
        QStatusBar* bar = window->statusBar();
        EXPECT_LE(bar->layout()->minimumSize().width(), bar->width());
        const QString prices = ui::parts::statusPanel(*window, 1)->text();
        EXPECT_TRUE(prices.startsWith(u("Цены и акции от: "))) << prices.toStdString();
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(ui::parts::statusPanel(*window, i)->shownText(),
                      ui::parts::statusPanel(*window, i)->text())
                << i;
        // The customer number stays whole, its words given up first where room is short.
        const ui::StatusPanel* customer = ui::parts::statusPanel(*window, 0);
        EXPECT_EQ(customer->text(), u("Ваш № клиента: 4711"));
        EXPECT_TRUE(customer->shownText() == customer->text() ||
                    customer->shownText() == u("№ 4711"))
            << customer->shownText().toStdString();
        const ui::StatusPanel* version = ui::parts::statusPanel(*window, 4);
        const QString whole = version->text();
        const QString number = u("Версия ") + QString::fromUtf8(app::ProgramVersion);
        ASSERT_TRUE(whole.startsWith(number + u(", база "))) << whole.toStdString();
        EXPECT_EQ(version->toolTip(), whole);
        if (c.wide)
            EXPECT_EQ(version->shownText(), whole);
        else
            EXPECT_TRUE(version->shownText() == whole || version->shownText() == number)
                << version->shownText().toStdString();
        EXPECT_GE(version->contentsRect().width(),
                  version->fontMetrics().horizontalAdvance(version->shownText()));
        window->close();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
    }
}

// A cell whose text is wider than its column shows the whole text as its tooltip; a cell
// that shows its text whole keeps the grid's own (none).
TEST_F(WindowFit, ACutCellShowsItsWholeTextAsItsTooltip) {
    const QString longName = u("Трубка топливная высокого давления 45 мм");
    exec(u("update products set fullname = '%1' where id_product = 201").arg(longName));
    reopenShared();
    auto window = shown(Small);
    ui::parts::groupTree(*window)->setCurrentIndex(
        qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*window)->model())->indexOfGroup(1));
    ASSERT_TRUE(dm->qryProducts.locate("NAME", "MOTOR1"));
    QTableView* grid = ui::parts::productGrid(*window);
    const int row = grid->currentIndex().row();
    const struct {
        const char* field;
        QString tooltip;
    } cases[] = {{"FULLNAME", longName}, {"NAME", QString()}, {"PRICE_RETAIL_GRN", QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QModelIndex cell = grid->model()->index(row, column(grid, c.field));
        const QRect rect = grid->visualRect(cell);
        ASSERT_TRUE(grid->viewport()->rect().contains(rect));
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help(QEvent::ToolTip, rect.center(),
                        grid->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tooltip);
    }
    QToolTip::hideText();
}

// A window opens inside the screen with its frame: the designed size grown to most of a large
// screen, never taller or wider than the screen leaves after the frame; centred.
TEST(WindowPlacement, TheFirstPlacementFitsTheScreenWithItsFrame) {
    const QSize designed(982, 782);
    const QSize frame(8, 31);
    const struct {
        QRect available;
        QRect placed;
    } cases[] = {
        {{0, 0, 1024, 768}, {17, 0, 982, 737}},
        {{0, 0, 1600, 1000}, {116, 59, 1360, 850}},
        {{1024, 24, 1600, 976}, {1140, 81, 1360, 830}},
    };
    for (const auto& c : cases) {
        const QRect placed = ui::firstPlacement(designed, c.available, frame);
        EXPECT_EQ(placed, c.placed) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(c.available.contains(QRect(placed.topLeft(), placed.size() + frame)));
    }
}

// A placement stored on a larger screen, or pushed off by a frame, is brought back inside.
TEST(WindowPlacement, ARestoredWindowIsKeptOnTheScreen) {
    QWidget probe;
    const QRect available = probe.screen()->availableGeometry();
    const struct {
        const char* name;
        QPoint at;
        QSize size;
    } cases[] = {
        {"below the right corner", available.bottomRight() - QPoint(100, 20), {300, 200}},
        {"above the left corner", available.topLeft() - QPoint(150, 80), {300, 200}},
        {"taller than the screen", available.topLeft(), available.size() + QSize(10, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.move(c.at);
        window.resize(c.size);
        ui::keepOnScreen(&window);
        EXPECT_TRUE(available.contains(QRect(window.pos(), window.size())))
            << window.pos().x() << "," << window.pos().y() << " " << window.width() << "x"
            << window.height();
    }
}

// A placement restored before the window is shown (the start after an upgrade) keeps the
// title bar on the screen: one saved on a taller screen, or with the window's top at the
// screen's top edge, comes back below the edge by the title bar's height and no taller than
// the screen leaves.
TEST(WindowPlacement, ARestoredPlacementKeepsTheTitleBarOnTheScreen) {
    QTemporaryDir folder;
    QSettings settings(folder.filePath("placement.ini"), QSettings::IniFormat);
    QWidget probe;
    const QRect available = probe.screen()->availableGeometry();
    const struct {
        const char* name;
        QRect saved;
    } cases[] = {
        {"saved on a taller screen",
         {available.left() + 10, available.top(), 400, available.height() + 300}},
        {"its top at the edge", {available.left() + 10, available.top(), 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget saved;
        saved.setGeometry(c.saved);
        ui::saveWindowPlacement(settings, "W", &saved);
        QWidget window;
        ASSERT_TRUE(ui::restoreWindowPlacement(settings, "W", &window));
        const int titleBar = ui::frameAllowance(&window).height();
        ASSERT_GT(titleBar, 0);
        EXPECT_GE(window.geometry().top() - titleBar, available.top())
            << window.geometry().top() << " " << titleBar;
        EXPECT_LE(window.geometry().bottom(), available.bottom());
    }
}

// Qt's own dialogs and buttons speak Russian, and file dialogs name types in Russian and
// write dates day first.
TEST(RussianDialogs, StandardButtonsAndFileDatesAreRussian) {
    ASSERT_TRUE(ui::installRussianQtTexts(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), u("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), u("Нет"));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), u("Отмена"));

    QTemporaryDir folder;
    QFile file(folder.filePath("a.zip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFileDialog dialog(nullptr, "t", folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ui::useRussianFileColumns(dialog);
    QAbstractProxyModel* dates = dialog.proxyModel();
    ASSERT_NE(dates, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(dates->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex zip = files->index(folder.filePath("a.zip"));
    ASSERT_TRUE(zip.isValid());
    const QString shown = dates->mapFromSource(zip.siblingAtColumn(3)).data().toString();
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(shown).hasMatch())
        << shown.toStdString();
    ASSERT_TRUE(QDir(folder.path()).mkdir("prices"));
    const struct {
        QString name;
        const char* type;
    } types[] = {{"a.zip", "Файл ZIP"}, {"prices", "Папка"}};
    for (const auto& t : types) {
        const QModelIndex item = files->index(folder.filePath(t.name));
        ASSERT_TRUE(item.isValid()) << t.type;
        EXPECT_EQ(dates->mapFromSource(item.siblingAtColumn(2)).data().toString(), u(t.type));
    }
}

} // namespace

/*
 * Drives the main window as a user would and compares its widgets, the data module's state, the
 * stored settings and the recorded messages with what is expected. The tests prepare rows in a
 * fresh database, build a TMain over the started data module, and reach its controls through the
 * ui::parts accessors or by object name. Rows written with exec bypass the module's open datasets,
 * so a test reopens the dataset concerned before it builds a window that should show them. Restart
 * tests close and destroy one window and build another over the same module and settings. Two
 * fixtures derived from Shell add a small catalogue, one for the list's timing and one for prices
 * and column widths.
 */
#include "FakeOpener.h"
#include "PaintCounter.h"
#include "UrlRecorder.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "app/PriceFactors.h"
#include "common/UserMessages.h"
#include "datamodule_fixture.h"
#include "db/CatalogueSchema.h"
#include "db/DisplayFormat.h"
#include "ui/catalogue/ChangesFilter.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/dialogs/UpdateWizard.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/shell/CatalogueView.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/FontDatabaseWarmUp.h"
#include "ui/shell/MainWindowParts.h"
#include "ui/shell/StatusPanel.h"
#include "ui/shell/WindowSettings.h"
#include "ui/support/SqlValue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vendra;
using test::UrlRecorder;
using ui::TMain;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A program folder with a fresh catalogue database, the data module started on it, the
// per-user settings in a private folder and message boxes recorded.
class Shell : public testing::Test, protected test::DataModuleFixture {
protected:
    // The module starts on the folder and database that makeProgram lays down, so the order is
    // fixed. Derived fixtures call this first and add their rows afterwards, which is why they
    // reopen datasets before use.
    void SetUp() override {
        makeProgram();
        startDataModule();
    }

    // Builds the window without a catalogue behaviour, so no tree or product list is attached. The
    // exposure check is an EXPECT because googletest's ASSERT macros need a function that returns
    // void.
    std::unique_ptr<TMain> shownWindow() {
        auto window = std::make_unique<TMain>(*dm);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    QString panel(const TMain& window, int index) const {
        return ui::parts::statusPanel(window, index)->text();
    }
};

TEST_F(Shell, ControlsCarryTheNamesOfTheDesign) {
    TMain window(*dm);
    EXPECT_EQ(window.objectName(), "Main");
    EXPECT_EQ(window.windowTitle(), u("Вендра-прайс"));
    // The frame stays on the screen too.
    EXPECT_EQ(window.size(),
              ui::scaled(QSize(918, 731), window.font())
                  .boundedTo(window.screen()->availableSize() - ui::frameAllowance(&window)));
    // The lookup is for plain QObject because the list mixes widgets, a menu and timers. Some of
    // these names also form the keys of the stored settings, such as pnlTree_Width and
    // Panel5_Height, so renaming an object can cut a user off from the values already stored.
    for (const char* name : {"MainMenu1",
                             "Toolbar974",
                             "RxDBComboEdit1",
                             "Toolbar975",
                             "RxDBComboEdit2",
                             "Toolbar972",
                             "ToolbarButton973",
                             "ToolWindow971",
                             "RxLabel5",
                             "edSearch",
                             "Toolbar971",
                             "RxLabel1",
                             "DBEdit1",
                             "pnlTree",
                             "DBTree1",
                             "Splitter1",
                             "Panel3",
                             "Panel1",
                             "Panel6",
                             "Panel2",
                             "grProduct",
                             "edSearchgrProduct",
                             "Splitter3",
                             "Panel4",
                             "grProduct_Cards",
                             "Splitter4",
                             "Panel5",
                             "Panel8",
                             "Page2",
                             "tsAnalog",
                             "Panel7",
                             "Panel12",
                             "DBGridEh1",
                             "Panel13",
                             "btGotoAnalog",
                             "Splitter2",
                             "Panel9",
                             "Panel10",
                             "grAnalogs",
                             "Panel11",
                             "btGotoPart",
                             "StatusBar1",
                             "Timer1",
                             "Timer2"})
        EXPECT_NE(window.findChild<QObject*>(name), nullptr) << name;
    // A second pass by type: the lookup above would accept any object of the right name, while
    // this one also demands a splitter or a table.
    for (const char* name : {"Splitter1", "Splitter2", "Splitter3", "Splitter4"})
        EXPECT_NE(window.findChild<QSplitter*>(name), nullptr) << name;
    for (const char* name : {"grProduct", "grProduct_Cards", "DBGridEh1", "grAnalogs"})
        EXPECT_NE(window.findChild<QTableView*>(name), nullptr) << name;

    EXPECT_EQ(ui::parts::detailPages(window)->count(), 1);
    EXPECT_EQ(ui::parts::detailPages(window)->tabText(0), u("Аналоги и комплектация"));
    // The window is not shown in this test, so isVisible would be false for every control.
    // isHidden tells the box's own state instead.
    EXPECT_TRUE(ui::parts::typeAheadBox(window)->isHidden());
    EXPECT_EQ(ui::parts::typeAheadBox(window)->parentWidget(), ui::parts::productGrid(window));
    EXPECT_EQ(ui::parts::typeAheadBox(window)->height(),
              ui::parts::typeAheadBox(window)->sizeHint().height());
    ui::parts::typeAheadBox(window)->resize(150, ui::parts::typeAheadBox(window)->height());
    EXPECT_EQ(ui::parts::typeAheadBox(window)->width(), 150); // follows the first column
    EXPECT_EQ(ui::parts::productNameBox(window)->width(), 300);
    EXPECT_EQ(ui::parts::productDescriptionBox(window)->width(), 860);
    EXPECT_EQ(ui::parts::searchBox(window)->width(), 181);
    EXPECT_EQ(ui::parts::rateBox(window)->width(), 62);
    EXPECT_TRUE(ui::parts::productNameBox(window)->isReadOnly() &&
                ui::parts::rateBox(window)->isReadOnly());
    EXPECT_EQ(ui::parts::searchLabel(window)->text(), u("Поиск по всей базе"));
    EXPECT_EQ(ui::parts::rateLabel(window)->text(), u("Курс:"));
    EXPECT_EQ(ui::parts::referenceButton(window)->toolTip(), u("Справочники"));
    // Splitter sizes are compared with the design size scaled by the window's font, so the check
    // holds on a machine with another default font. value(0) and value(1) give 0 when the splitter
    // has too few panes, which fails the comparison without reading past the list.
    EXPECT_EQ(ui::parts::treeSplitter(window)->sizes().value(0),
              ui::scaled(ui::TreeDesignWidth, window.font()));
    EXPECT_EQ(ui::parts::stockSplitter(window)->sizes().value(1), ui::scaled(185, window.font()));
    EXPECT_EQ(ui::parts::lowerPanesSplitter(window)->sizes().value(1),
              ui::scaled(228, window.font()));
    EXPECT_EQ(ui::parts::analogsSplitter(window)->sizes().value(1), ui::scaled(349, window.font()));
    EXPECT_EQ(ui::parts::detailsTimer(window)->interval(), 300);
    EXPECT_EQ(ui::parts::typeAheadTimer(window)->interval(), 700);
    EXPECT_TRUE(ui::parts::detailsTimer(window)->isSingleShot() &&
                ui::parts::typeAheadTimer(window)->isSingleShot());
}

TEST_F(Shell, PartsAreFoundByRoleAndOneTheWindowLacksIsTold) {
    TMain window(*dm);
    // The update wizard over the window names its pages as the window names two panels.
    ui::TfUpdate wizard(*dm, nullptr, ui::ProgramControl::ofThisProgram(), &window);
    ASSERT_NE(wizard.findChild<QWidget*>("Panel1"), nullptr);
    // window() gives the top-level widget that a control belongs to. For a panel of the wizard it
    // would be the wizard, although both hang in the same object tree.
    EXPECT_EQ(ui::parts::upperPanes(window)->window(), &window);
    EXPECT_TRUE(ui::parts::upperPanes(window)->isAncestorOf(ui::parts::productGrid(window)));
    // Never handed out as none: by a name the window lacks, or of another kind.
    EXPECT_THROW(ui::parts::find<QWidget>(window, "Panel1_"), std::logic_error);
    // Panel1 does exist, but not as a table: a match in name alone must throw just as a missing
    // name does.
    EXPECT_THROW(ui::parts::find<QTableView>(window, "Panel1"), std::logic_error);
}

TEST_F(Shell, MenusHoldEveryItemWithCaptionShortcutAndCheckMark) {
    // With a customer discount the discount switch is shown and checked, which the table below
    // expects of it. Without any discount it would be unchecked. The dataset is reopened before
    // the window is built, so that the window finds the 5.
    exec("update customer set discount = 5");
    dm->qryCustomer.reopen();
    TMain window(*dm);
    // The menu column is a plain QWidget because the last entries sit directly in the menu bar and
    // the others in menus; both list their items through QWidget::actions().
    const struct {
        QAction* item;
        QWidget* menu;
        const char* caption;
        QKeySequence shortcut;
        bool checked;
    } items[] = {
        {ui::parts::referenceCommand(window),
         ui::parts::settingsMenu(window),
         "Справочники",
         {},
         false},
        {ui::parts::viewMenu(window)->menuAction(),
         ui::parts::settingsMenu(window),
         "&Интерфейс",
         {},
         false},
        {ui::parts::treeToggle(window), ui::parts::viewMenu(window), "&Дерево",
         QKeySequence(Qt::Key_F2), true},
        {ui::parts::lowerPanesToggle(window), ui::parts::viewMenu(window), "&Панель", {}, true},
        {ui::parts::nameBarToggle(window), ui::parts::viewMenu(window), "&Наименование", {}, true},
        {ui::parts::descriptionBarToggle(window),
         ui::parts::viewMenu(window),
         "&Описание",
         {},
         true},
        {ui::parts::discountSwitch(window), ui::parts::settingsMenu(window), "Учитывать &скидки",
         QKeySequence("Ctrl+S"), true},
        {ui::parts::offersCommand(window), ui::parts::settingsMenu(window),
         "Показать окно спец&предложений", QKeySequence("Ctrl+A"), false},
        {ui::parts::discountPackageCommand(window),
         ui::parts::settingsMenu(window),
         "Подключить спец.предложение...",
         {},
         false},
        {ui::parts::updateCommand(window),
         ui::parts::settingsMenu(window),
         "Проверить наличие обновлений...",
         {},
         false},
        {ui::parts::settingsMenu(window)->menuAction(), window.menuBar(), "&Настройки", {}, false},
        {ui::parts::helpCommand(window), window.menuBar(), "Помощь", {}, false},
        {ui::parts::aboutCommand(window), window.menuBar(), "&О программе", {}, false},
    };
    for (const auto& c : items) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.item->text(), u(c.caption));
        EXPECT_EQ(c.item->shortcut(), c.shortcut);
        EXPECT_EQ(c.item->isChecked(), c.checked);
        EXPECT_TRUE(c.menu->actions().contains(c.item));
    }
    // Order inside "Настройки": the reference data, the view submenu, the discount switch,
    // a separator, the offers, a separator, the discount package, the update.
    const QList<QAction*> settings = ui::parts::settingsMenu(window)->actions();
    // The loop above shows that each item is in its menu; comparing the whole list also fixes the
    // order and catches an item too many.
    const QList<QAction*> expected{
        ui::parts::referenceCommand(window),       ui::parts::viewMenu(window)->menuAction(),
        ui::parts::discountSwitch(window),         ui::parts::offersSeparator(window),
        ui::parts::offersCommand(window),          ui::parts::packagesSeparator(window),
        ui::parts::discountPackageCommand(window), ui::parts::updateCommand(window)};
    EXPECT_EQ(settings, expected);
    EXPECT_TRUE(ui::parts::offersSeparator(window)->isSeparator() &&
                ui::parts::packagesSeparator(window)->isSeparator());
    EXPECT_EQ(ui::parts::treeToggle(window)->objectName(), "N47");
    EXPECT_EQ(ui::parts::updateCommand(window)->objectName(), "miUpdate");
}

TEST_F(Shell, UpdateIsOfferedOnlyToAKnownCustomer) {
    TMain window(*dm);
    ASSERT_TRUE(dm->CustomerCode().isEmpty());
    // Stands for opening the menu: the caption of the update item is brought up to date on this
    // signal, so it is emitted by hand before each look at the caption.
    emit ui::parts::settingsMenu(window)->aboutToShow();
    // Without a customer number the item says what is missing and asks for it first; left
    // without one, no wizard opens.
    EXPECT_EQ(ui::parts::updateCommand(window)->text(),
              u("Указать № клиента и проверить обновления..."));
    QStringList modals;
    // Queued before the trigger because a modal dialog runs its own event loop and trigger() does
    // not return until it closes. The timer fires inside that loop, notes which dialog is open and
    // rejects it. Queued afterwards, it would come too late and the test would hang.
    QTimer::singleShot(0, [&modals] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modals << dialog->objectName();
            dialog->reject();
        }
    });
    ui::parts::updateCommand(window)->trigger();
    EXPECT_EQ(modals, QStringList{"fFirstDay"});

    // The reference data dialog stored a code: panel 0 and the item follow.
    exec("update customer set code = '  C-17 '");
    dm->qryCustomer.reopen();
    // The dialog is closed as soon as it shows.
    auto closeDialog = [] {
        // The same arrangement as above: it must be called before N8Click, which returns once its
        // dialog is closed.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    };
    closeDialog();
    window.N8Click();
    // The blanks around the stored code are gone here and in panel 0. A window built over a stored
    // code shows it untrimmed instead, as the status panel test expects of ' 42 '.
    EXPECT_EQ(dm->CustomerCode(), "C-17");
    EXPECT_EQ(panel(window, 0), u("Ваш № клиента: C-17"));
    emit ui::parts::settingsMenu(window)->aboutToShow();
    EXPECT_TRUE(ui::parts::updateCommand(window)->isEnabled());
    EXPECT_EQ(ui::parts::updateCommand(window)->text(), u("Проверить наличие обновлений..."));

    // An emptied code empties the panel and keeps the known number.
    // The dialog re-reads the row in place, which keeps the known number.
    dm->qryCustomer.edit();
    // The code is changed through the dataset, not with exec and a reopen, so that the row changes
    // in place. After the dialog, the panel and CustomerCode() differ on purpose: the panel is
    // empty and the module still answers C-17.
    dm->qryCustomer.setValue("CODE", QString());
    dm->qryCustomer.post();
    closeDialog();
    window.N8Click();
    EXPECT_EQ(panel(window, 0), QString());
    EXPECT_EQ(dm->CustomerCode(), "C-17");
}

TEST_F(Shell, StatusPanelsShowNumberDatesSiteAndVersion) {
    const struct {
        const char* name;
        const char* assignments;
        // Whether the product list is open when the window is built. The last case has a price
        // date but a closed list, and both date panels stay empty. A date of 1899-12-30 counts as
        // no date, just as null does.
        bool listOpen;
        QString customer, prices, stock;
    } cases[] = {
        {"never imported", "date_price = null, date_card = null", true, "", "", ""},
        {"dates of 0", "date_price = '1899-12-30', date_card = '1899-12-30'", true, "", "", ""},
        // The date mask, whatever the locale (the tests run under the C locale, whose short
        // format is "1 Dec 2026").
        {"both dates", "date_price = '2026-12-01', date_card = '2026-12-03'", true, "",
         u("Цены и акции от: 01.12.2026"), u("Наличие от: 03.12.2026")},
        {"prices without an open list", "date_price = '2026-12-01', date_card = null", false, "",
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update main_info set %1").arg(c.assignments));
        dm->qryMainInfo.reopen();
        if (c.listOpen)
            dm->qryProducts.open();
        else
            dm->qryProducts.close();
        // A new window for each case, because the panels are checked as they are filled at
        // construction. The row and the state of the list are therefore settled before this line.
        TMain window(*dm);
        EXPECT_EQ(panel(window, 0), c.customer);
        EXPECT_EQ(panel(window, 1), c.prices);
        EXPECT_EQ(panel(window, 2), c.stock);
        // Only the host part of the site address is shown, without scheme or path.
        EXPECT_EQ(panel(window, 3), QUrl(QString::fromUtf8(build::SupplierSiteAddress)).host());
        EXPECT_EQ(panel(window, 4), u("Версия %1, база 3.0.7 (по заказу Вендра)")
                                        .arg(QString::fromUtf8(build::ProgramVersion)));
    }
    exec("update customer set code = ' 42 '");
    dm->qryCustomer.reopen();
    TMain window(*dm);
    EXPECT_EQ(panel(window, 0), u("Ваш № клиента:  42 ")); // as stored, at start
    const struct {
        int index;
        const char* hint;
    } hints[] = {{1, "Открыть страницу обновлений"},
                 {2, "Открыть страницу обновлений"},
                 {3, "Перейти на сайт"}};
    for (const auto& h : hints)
        EXPECT_EQ(ui::parts::statusPanel(window, h.index)->toolTip(), u(h.hint));
    // A panel may ask for more room than its design width when its text needs it, so the size hint
    // is checked as a lower bound while designWidth() must match exactly.
    const int widths[] = {200, 180, 180, 130, 50};
    // The design widths, which each panel asks for at least on the window's font.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ui::parts::statusPanel(window, i)->designWidth(), widths[i]);
        EXPECT_GE(ui::parts::statusPanel(window, i)->sizeHint().width(),
                  ui::scaled(widths[i], ui::parts::statusPanel(window, i)->font()));
    }
    EXPECT_EQ(window.statusBar()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(Shell, PanelClicksOpenTheSupplierPagesAndTheHelpGuide) {
    // URL handlers belong to the whole process and are looked up by scheme, so both schemes are
    // sent to the recorder and released again below, while the recorder is still alive. Without
    // them a click would open a real browser.
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    const test::FakeOpener opener;
    auto window = shownWindow();
    const QString site = QString::fromUtf8(build::SupplierSiteAddress);
    // Four clicks but three addresses: panel 0, clicked last, opens nothing. The order of the
    // clicks gives the order in the recorder, the prices page twice and then the site itself. The
    // guide goes through the other opener, so it does not add to this count.
    for (int index : {1, 2, 3, 0})
        QTest::mouseClick(ui::parts::statusPanel(*window, index), Qt::LeftButton);
    ui::parts::helpCommand(*window)->trigger();
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(recorder.opened.size(), 3);
    EXPECT_EQ(recorder.opened[0], QUrl(site + "/prices.html"));
    EXPECT_EQ(recorder.opened[1], QUrl(site + "/prices.html"));
    EXPECT_EQ(recorder.opened[2], QUrl(site));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QFileInfo(opener.opened()[0]).fileName(), "vendra.html");
}

TEST_F(Shell, PricesWithoutARateComeWithAHintInTheStatusBar) {
    TMain window(*dm);
    ASSERT_EQ(dm->CurrentRate(), db::Fixed4{});
    ASSERT_NE(ui::parts::rateMissingNote(window), nullptr);
    // isVisibleTo asks whether the note would show if the window did. The window is never shown
    // here, so isVisible would be false whether or not the rate is missing.
    EXPECT_TRUE(ui::parts::rateMissingNote(window)->isVisibleTo(&window));
    EXPECT_TRUE(ui::parts::rateMissingNote(window)->text().contains(u("Курс не задан")));

    // A posted rate takes the hint away; a rate of 0 brings it back. The toolbar shows the
    // rate with two decimals, as the request window and its printout do.
    const struct {
        // At least two decimals are shown and further ones are kept: 45.5 becomes 45.50, while
        // 41.2575 keeps all four. From a thousand on, the groups are parted by a no-break space,
        // as in 1234.5. A rate of 0 is a value that shows as 0.00, and it also counts as not set.
        const char* rate;
        bool hinted;
        const char* shown;
    } cases[] = {{"41.25", false, "41.25"},
                 {"45.5", false, "45.50"},
                 {"1234.5", false, "1\u00A0234.50"},
                 {"41.2575", false, "41.2575"},
                 {"0", true, "0.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Posting through the dataset is enough for the window to follow; nothing is reopened and
        // no event loop runs between the post and the checks.
        dm->qryMainInfo.edit();
        dm->qryMainInfo.setValue("RATE", *db::Fixed4::parse(c.rate));
        dm->qryMainInfo.post();
        EXPECT_EQ(ui::parts::rateMissingNote(window)->isVisibleTo(&window), c.hinted);
        EXPECT_EQ(ui::parts::rateBox(window)->text(), QString::fromUtf8(c.shown));
    }
}

// F1 opens the guide through xdg-open; when nothing opens it (no xdg-open, or xdg-open that
// finds no browser and ends with 3) the program says where the guide is and offers to copy
// its path.
TEST_F(Shell, F1OpensTheGuideAndWithoutAViewerTheProgramSaysWhereItIs) {
    auto window = shownWindow();
    // Qt delivers shortcuts to the active window, so being exposed is not enough for F1 to work.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString guide = program.shareFolder + "vendra.html";
    const struct {
        const char* name;
        test::FakeOpener::Kind opener;
        bool copy; // the answer to the offer
        bool told;
    } cases[] = {
        {"Opened", test::FakeOpener::Opens, false, false},
        {"NoBrowserPathCopied", test::FakeOpener::NoBrowser, true, true},
        {"NoBrowserNotCopied", test::FakeOpener::NoBrowser, false, true},
        {"NoXdgOpen", test::FakeOpener::Missing, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder belongs to the fixture and is shared by the cases, so it is emptied for
        // each one. The answer is set before the key press, because the question is asked and
        // answered while the key is being handled.
        messages.shown.clear();
        messages.asked.clear();
        messages.answer = c.copy;
        // A known text, so that a clipboard left alone can be told from one that received the
        // path.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const test::FakeOpener opener(c.opener);
        QTest::keyClick(window.get(), Qt::Key_F1);
        if (c.opener != test::FakeOpener::Missing)
            EXPECT_EQ(opener.opened(), QStringList{guide});
        EXPECT_TRUE(messages.shown.empty());
        // The offer is the only message: nothing is shown besides it, and it is not made at all
        // when the guide opened.
        ASSERT_EQ(messages.asked.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(messages.asked[0],
                      u("Не удалось открыть руководство: на компьютере не найдена программа для "
                        "просмотра страниц (браузер).\nРуководство находится в файле:\n") +
                          guide + u("\n\nСкопировать путь к файлу в буфер обмена?"));
        }
        // The path is expected only when the offer was made and accepted. With the browser missing
        // and the answer no, the clipboard still holds the text put there before the key press.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  c.told && c.copy ? guide : QStringLiteral("before"));
    }
}

TEST_F(Shell, VersionPanelOpensTheAboutBox) {
    auto window = shownWindow();
    QString version;
    // The about box is modal and the click below returns once it closes, so the look at the box is
    // queued first. If the label is missing, version stays empty and the comparison fails, but the
    // box is still closed and the test cannot hang on it.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        if (auto* label = box->findChild<QLabel*>("ProgramVersion"))
            version = label->text();
        box->close();
    });
    QTest::mouseClick(ui::parts::statusPanel(*window, 4), Qt::LeftButton);
    EXPECT_EQ(version, u("Версия ") + QString::fromUtf8(build::ProgramVersion));
}

TEST_F(Shell, DiscountSwitchHiddenWhenNothingHasADiscount) {
    // The limit for a group discount is strict: 0.01 leaves the switch hidden and 0.02 shows it. A
    // customer discount shows it by itself, with the groups at 0.
    const struct {
        const char* name;
        const char* groupDiscount;
        const char* customerDiscount;
        bool shown;
    } cases[] = {
        {"no discount anywhere", "0", "0", false},
        {"a group discount of exactly 0.01 counts as none", "0.01", "0", false},
        {"a group discount above 0.01", "0.02", "0", true},
        {"a customer discount", "0", "5", true},
    };
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update groups set discount = %1").arg(c.groupDiscount));
        exec(QStringLiteral("update customer set discount = %1").arg(c.customerDiscount));
        dm->qryCustomer.reopen();
        {
            // A switch left on in an earlier run does not come back while it is hidden.
            QSettings stored(QSettings::NativeFormat, QSettings::UserScope,
                             program.programBaseName);
            // The settings object lives in its own block, so its destructor writes the value out
            // before the window is built and reads it.
            stored.setValue("TMain/miShowDiscount_Checked", true);
        }
        auto window = shownWindow();
        EXPECT_EQ(ui::parts::discountSwitch(*window)->isVisible(), c.shown);
        // The stored mark is true in each case, so an unchecked switch here means that hiding
        // overrides the stored mark. The window's view flag and the module's price settings must
        // agree with it, otherwise prices would be discounted with no visible way to turn that
        // off.
        EXPECT_EQ(ui::parts::discountSwitch(*window)->isChecked(), c.shown);
        EXPECT_EQ(window->discountViewOn(), c.shown);
        EXPECT_EQ(dm->priceSettings().discountView, c.shown);
    }
    EXPECT_FALSE(dm->priceSettings().discountView); // no window, no discount view
}

// A catalogue behaviour that only tells of the discount switch.
class DiscountSwitchRecorder : public ui::CatalogueView {
public:
    // Passes the switch on to a callable and ignores the window's other calls, so the window can
    // be tested without a tree or a list behind it.
    explicit DiscountSwitchRecorder(std::function<void()> switched)
        : switched_(std::move(switched)) {}
    void fillTree() override {}
    void expandCurrentGroup() override {}
    void rebuildPictureIndex() override {}
    void updatePriceCaptions() override {}
    void discountSwitched() override { switched_(); }
    void pricesChanged() override {}
    void reopenStockCards() override {}
    void refreshDetails() override {}
    void gridLayoutsRestored() override {}

private:
    std::function<void()> switched_;
};

TEST_F(Shell, DiscountSwitchInvertsTheMarkAndCallsTheCatalogue) {
    exec("update customer set discount = 5");
    dm->qryCustomer.reopen();
    int switched = 0;
    // Starts as true, the opposite of what is expected, so a callback that never ran cannot pass
    // the check below.
    bool viewDuringSwitch = true;
    TMain window(*dm, [&](TMain&) {
        return new DiscountSwitchRecorder([&] {
            ++switched;
            // Read inside the callback to fix an order: the data module's setting has already
            // changed when the catalogue is told. A catalogue that recalculates prices at this
            // call would otherwise use the old setting. The discount of 5 starts the switch
            // checked, so the first trigger gives false and the second true again.
            viewDuringSwitch = dm->priceSettings().discountView;
        });
    });
    ui::parts::discountSwitch(window)->trigger();
    EXPECT_FALSE(ui::parts::discountSwitch(window)->isChecked());
    EXPECT_EQ(switched, 1);
    EXPECT_FALSE(viewDuringSwitch);
    ui::parts::discountSwitch(window)->trigger();
    EXPECT_TRUE(ui::parts::discountSwitch(window)->isChecked());
    EXPECT_EQ(switched, 2);
}

TEST_F(Shell, ViewTogglesKeepItemAndControlInStepAndSurviveARestart) {
    auto window = shownWindow();
    // Takes the window as an argument because the pairs are needed again for the second window,
    // whose actions and widgets are other objects.
    const auto controls = [](TMain& w) {
        return std::vector<std::pair<QAction*, QWidget*>>{
            {ui::parts::treeToggle(w), ui::parts::treePanel(w)},
            {ui::parts::lowerPanesToggle(w), ui::parts::lowerPanes(w)},
            {ui::parts::nameBarToggle(w), ui::parts::nameBar(w)},
            {ui::parts::descriptionBarToggle(w), ui::parts::descriptionBar(w)}};
    };
    QTest::keyClick(window.get(), Qt::Key_F2);
    for (auto [item, control] : controls(*window)) {
        SCOPED_TRACE(item->objectName().toStdString());
        // F2 has already hidden the tree; triggering its item as well would bring it back.
        if (item != ui::parts::treeToggle(*window))
            item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(control->isHidden());
    }
    // Closed and destroyed before the next window is built, so the second one can know the hidden
    // state only from what was stored.
    window->close();
    window.reset();

    window = shownWindow();
    for (auto [item, control] : controls(*window)) {
        SCOPED_TRACE(item->objectName().toStdString());
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(control->isHidden());
        // All four are turned on again, so this run closes with everything shown and the last
        // check finds N47_Checked true. That also proves that a later close replaces the values of
        // an earlier one.
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(control->isHidden());
    }
    window->close();
    window.reset();

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, program.programBaseName);
    settings.beginGroup("TMain");
    const QStringList stored = settings.childKeys();
    // These keys are what users' settings already hold. A changed key would not break a restart
    // within the test, since the new name would be both written and read, so the names are checked
    // literally.
    for (const char* key :
         {"pnlTree_Width", "N47_Checked", "N48_Checked", "pnlTree_Visible", "Panel5_Visible",
          "N61_Checked", "N62_Checked", "Toolbar974_Visible", "Toolbar975_Visible",
          "miShowDiscount_Checked", "Panel4_Width", "Panel5_Height", "Panel9_Width"})
        EXPECT_TRUE(stored.contains(key)) << key;
    EXPECT_TRUE(settings.value("N47_Checked").toBool());
}

TEST_F(Shell, PanelSizesAndGridColumnsSurviveARestart) {
    // Without a catalogue the grids have no model, and a header without a model has no sections to
    // resize, move or restore. A plain model of four columns serves, set before the window is
    // shown in both runs.
    const auto withColumns = [](QTableView* grid) {
        auto* model = new QStandardItemModel(3, 4, grid);
        grid->setModel(model);
    };
    auto window = std::make_unique<TMain>(*dm);
    withColumns(ui::parts::productGrid(*window));
    withColumns(ui::parts::stockGrid(*window));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui::parts::treeSplitter(*window)->setSizes({230, 600});
    ui::parts::lowerPanesSplitter(*window)->setSizes({400, 150});
    ui::parts::productGrid(*window)->horizontalHeader()->resizeSection(0, 123);
    // moveSection takes visual positions, while resizeSection and sectionSize take logical ones.
    // Column 2 goes to the front, and the width of 123 still belongs to logical column 0, which
    // now stands second.
    ui::parts::productGrid(*window)->horizontalHeader()->moveSection(2, 0);
    ui::parts::stockGrid(*window)->horizontalHeader()->resizeSection(1, 77);
    window->close();
    window.reset();

    window = std::make_unique<TMain>(*dm);
    withColumns(ui::parts::productGrid(*window));
    withColumns(ui::parts::stockGrid(*window));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(ui::parts::treePanel(*window)->width(), 230);
    EXPECT_EQ(ui::parts::lowerPanes(*window)->height(), 150);
    EXPECT_EQ(ui::parts::productGrid(*window)->horizontalHeader()->sectionSize(0), 123);
    EXPECT_EQ(ui::parts::productGrid(*window)->horizontalHeader()->visualIndex(2), 0);
    EXPECT_EQ(ui::parts::stockGrid(*window)->horizontalHeader()->sectionSize(1), 77);
}

TEST_F(Shell, TreeAndStockPanesKeepTheirSmallestWidths) {
    auto window = shownWindow();
    // The splitter is asked for less than the pane allows: 10 gives 50 for the tree and 5 gives 20
    // for the stock pane. Neither pane collapses to nothing.
    ui::parts::treeSplitter(*window)->setSizes({10, 900});
    EXPECT_EQ(ui::parts::treePanel(*window)->width(), 50);
    ui::parts::stockSplitter(*window)->setSizes({900, 5});
    EXPECT_EQ(ui::parts::stockPanel(*window)->width(), 20);
}

TEST_F(Shell, CurrentProductAndRateShowInTheUpperBoxes) {
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    exec("insert into products (id_product, name, fullname, description, id_group, "
         "price_retail) values (1, 'K-1', 'Full one', 'Described', 1, 10)");
    exec("update main_info set rate = 41.5");
    dm->qryMainInfo.reopen();
    TMain window(*dm);
    EXPECT_EQ(ui::parts::rateBox(window)->text(), "41.50");
    EXPECT_EQ(ui::parts::productNameBox(window)->text(), QString());
    // Without the catalogue attached, the boxes are filled as soon as the list opens on its first
    // row and emptied as soon as it closes; no event loop runs in between. With the catalogue they
    // follow later, as the test of a burst of moves shows.
    dm->qryProducts.open();
    EXPECT_EQ(ui::parts::productNameBox(window)->text(), "Full one");
    EXPECT_EQ(ui::parts::productDescriptionBox(window)->text(), "Described");
    dm->qryProducts.close();
    EXPECT_EQ(ui::parts::productNameBox(window)->text(), QString());
}

// A shown window with the catalogue, listing three products of one group; the list reads
// two rows at a time, so that it is still being read after its opening.
class ShownList : public Shell {
protected:
    // The list is closed before the batch size is changed and the window is built, so its next
    // opening reads by twos: two of the three rows at once, the third later. The group query is
    // then opened explicitly, ordered by name, which makes 'K-1' the current row at the start of
    // each test.
    void SetUp() override {
        Shell::SetUp();
        exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
        for (const char* row : {"1, 'K-1', 'Full one', 'First'", "2, 'K-2', 'Full two', 'Second'",
                                "3, 'K-3', 'Full three', 'Third'"})
            exec(QStringLiteral("insert into products (id_product, name, fullname, description, "
                                "id_group, price_retail) values (%1, 1, 10)")
                     .arg(QString::fromUtf8(row)));
        dm->qryGroups.reopen();
        dm->qryProducts.close();
        dm->qryProducts.setBatchSize(2);
        window = std::make_unique<TMain>(*dm, ui::attachProductCatalogue);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        db::ProductQuery group;
        group.groupId = 1;
        group.orderBy = QStringLiteral("name");
        dm->OpenProducts(group);
        settle();
    }

    // Several short waits give work that is queued by other queued work its turn too.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QTest::qWait(10);
    }

    // A member of the derived fixture, so it is destroyed before the members of the base classes,
    // among them the data module it was built on.
    std::unique_ptr<TMain> window;
};

TEST_F(ShownList, UpperBoxesFollowABurstOfMovesOnceTheEventLoopHasRun) {
    ASSERT_EQ(ui::parts::productNameBox(*window)->text(), "Full one");
    QSignalSpy filled(ui::parts::productNameBox(*window), &QLineEdit::textChanged);
    // Two moves without returning to the event loop. The boxes must not change yet, and afterwards
    // they change once, from 'Full one' straight to 'Full three'. Filling them at each move would
    // show 'Full two' as well and count two changes.
    dm->qryProducts.moveTo(1);
    dm->qryProducts.moveTo(2);
    EXPECT_EQ(filled.count(), 0); // the grid paints the move first
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ui::parts::productNameBox(*window)->text() == "Full three"; }));
    EXPECT_EQ(ui::parts::productDescriptionBox(*window)->text(), "Third");
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(dm->qryProducts.recNo(), 2); // the current row stays where the moves left it
    dm->qryProducts.close();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ui::parts::productNameBox(*window)->text().isEmpty(); }));
    EXPECT_TRUE(ui::parts::productDescriptionBox(*window)->text().isEmpty());
}

TEST_F(ShownList, CountFollowsANewListWithoutMovingTheOtherPanels) {
    const QLabel* count = ui::parts::productCount(*window);
    ASSERT_EQ(count->text(), u("Товаров: 3"));
    QLabel* version = ui::parts::statusPanel(*window, 4);
    // Place, width and paint count are taken before the list is opened anew, so the checks below
    // compare the same window before, during and after the count.
    const QRect placed = version->geometry();
    const int width = count->width();
    test::PaintCounter painted(*version);
    db::ProductQuery group = dm->productsQuery();
    dm->OpenProducts(group);
    ASSERT_EQ(count->text(), u("Товаров: ..."));
    // Layout changes are normally carried out later by the event loop. Forcing them now shows what
    // the shorter waiting text would do to the other panels; without this call the geometry would
    // still be the old one and the check would prove nothing.
    window->statusBar()->layout()->activate(); // laid out while the count is still to come
    EXPECT_EQ(version->geometry(), placed);
    EXPECT_EQ(count->width(), width);
    settle();
    EXPECT_EQ(count->text(), u("Товаров: 3"));
    EXPECT_EQ(painted.count, 0); // the count's panel alone was painted again
    // Whole in view, also at its longest.
    EXPECT_GE(count->width(), count->sizeHint().width());
    // The room is reserved for the longest text the count can have, which is why changing from the
    // number to the dots and back moves nothing.
    EXPECT_GE(count->minimumWidth(),
              count->fontMetrics().horizontalAdvance(u("Найдено: более 10 000")));
    // A query with neither group nor search text. The label is then empty and narrower than
    // before, so the reserved width must not outlive the count.
    db::ProductQuery top; // the top of the catalogue has no count: its room is given back
    top.orderBy = QStringLiteral("name");
    dm->OpenProducts(top);
    settle();
    EXPECT_TRUE(count->text().isEmpty());
    EXPECT_LT(count->width(), width);
}

TEST_F(Shell, GetSQLValueGivesOneValueOrTellsOfTheFailure) {
    // V goes in as the statement and comes out as its result. rdb$database has one row, so
    // count(*) + 2 gives 3.
    db::DbValue V(QStringLiteral("select count(*) + 2 from rdb$database"));
    ASSERT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V.toInt64(), 3);
    // A null result arrives as 0, so a caller cannot tell the two apart by the value.
    V = QStringLiteral("select null from rdb$database");
    ASSERT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V, db::DbValue(0));
    EXPECT_TRUE(messages.shown.empty());

    const QString broken = QStringLiteral("select nothing from nowhere");
    // On failure V keeps the statement it was given, the user gets one message and the dataset is
    // left closed, ready for the next call. The two version queries below use the same dataset
    // right after the failure.
    V = broken;
    EXPECT_FALSE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V, db::DbValue(broken));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, u("Ошибка!"));
    EXPECT_FALSE(dm->qryTempDataSet.isOpen());

    EXPECT_EQ(ui::GetDatabaseVersion(dm->qryTempDataSet), "3.0.7");
    // The last part of the version follows vbuild, so 3.0.7 becomes 3.0.12.
    exec("update updater$program_version set vbuild = 12");
    EXPECT_EQ(ui::GetDatabaseVersion(dm->qryTempDataSet), "3.0.12");
}

TEST_F(Shell, WithTheCatalogueTheStartUpFillsTheTreeAndOpensTheList) {
    exec("update main_info set date_price = '2026-12-01'");
    dm->qryMainInfo.reopen();
    {
        // An empty group table: one top-level node.
        TMain window(*dm, ui::attachProductCatalogue);
        // The block ends the first window's life before rows are added, so the second window
        // starts by itself on the filled tables.
        QAbstractItemModel* tree = ui::parts::groupTree(window)->model();
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->rowCount(), 1);
        EXPECT_EQ(tree->index(0, 0).data().toString(), u("Группы товара"));
        EXPECT_TRUE(dm->qryProducts.isOpen());
        EXPECT_TRUE(panel(window, 1).startsWith(u("Цены и акции от: ")));
    }
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    exec("insert into groups (id_group, id_parent, name) values (2, 1, 'B')");
    exec("insert into products (id_product, name, fullname, id_group, price_retail) "
         "values (1, 'K-1', 'Full one', 2, 10)");
    dm->qryGroups.reopen();
    // Closed so that finding it open below proves that the window's start opened it.
    dm->qryProducts.close();
    auto window = std::make_unique<TMain>(*dm, ui::attachProductCatalogue);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(dm->qryProducts.isOpen());
    EXPECT_GE(ui::parts::groupTree(*window)->model()->rowCount(), 1);
    EXPECT_TRUE(ui::parts::groupTree(*window)->currentIndex().isValid());
    EXPECT_TRUE(messages.shown.empty());
}

// The program's start: the controls are built while the data module is still starting, and
// bound to it once it has started; the window then shows what the one-step construction shows.
TEST_F(Shell, ControlsBuiltBeforeTheStartUpEndsShowTheCatalogueOnceBound) {
    exec("update main_info set date_price = '2026-12-01'");
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    exec("insert into products (id_product, name, fullname, id_group, price_retail) "
         "values (1, 'K-1', 'Full one', 1, 10)");
    // The fixture's own module is ended first, since the test starts another on the same program
    // folder and database.
    dm.reset();
    auto starting = std::make_unique<app::TDM>(program, QStringList{});
    starting->beginDataBankCreate();
    // Must stand between the beginning and the end of the module's start: the point is that
    // building the controls touches none of the module's data. Until attachData the tree has no
    // model at all, which differs from the single placeholder node of an empty catalogue.
    auto window = std::make_unique<TMain>(*starting, TMain::ControlsOnly{});
    // Nothing of the module read or watched yet: the tree is empty, no list is open.
    EXPECT_EQ(ui::parts::groupTree(*window)->model(), nullptr);
    EXPECT_FALSE(starting->qryProducts.isOpen());
    EXPECT_TRUE(panel(*window, 1).isEmpty());
    starting->finishDataBankCreate();
    ASSERT_TRUE(starting->mayShowMainWindow());
    // Finishing the start opens no list; attachData does that, and it is called only after
    // mayShowMainWindow() has agreed.
    EXPECT_FALSE(starting->qryProducts.isOpen());
    window->attachData(ui::attachProductCatalogue);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QAbstractItemModel* tree = ui::parts::groupTree(*window)->model();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->index(0, 0).data().toString(), "A");
    EXPECT_TRUE(starting->qryProducts.isOpen());
    EXPECT_TRUE(panel(*window, 1).startsWith(u("Цены и акции от: ")));
    EXPECT_TRUE(panel(*window, 4).contains(u(", база 3.0.7")));
    EXPECT_TRUE(messages.shown.empty());
    // The window goes before its module changes hands. Moving the pointer keeps the module itself
    // in place, and the fixture ends with a live module as it does in the other tests.
    window.reset();
    dm = std::move(starting);
}

// The changes of the last update at a start, after a run that closed with the filter off or
// on: the stored column layout of that run does not decide whether the changes' mark and
// percent columns show.
TEST_F(Shell, ChangesAreShownAtAStartAfterAnUpdateAskedForThemWhateverTheLayoutStored) {
    exec("update main_info set date_price = '2026-12-01'");
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    // The product's date_appeared decides: NEW-2 carries the date of the current prices and counts
    // as a change, OLD-1 has none and does not. With the filter on, the list therefore holds one
    // row.
    for (const char* row : {"1, 'OLD-1', null", "2, 'NEW-2', '2026-12-01'"})
        exec(QStringLiteral("insert into products (id_product, name, date_appeared, id_group, "
                            "price_retail) values (%1, 1, 10)")
                 .arg(QString::fromUtf8(row)));
    dm->qryMainInfo.reopen();
    dm->qryGroups.reopen();
    const auto start = [this] {
        // Each start finds the list closed, so the new window has to open it with its own query
        // and not take over the filter of the previous one.
        dm->qryProducts.close();
        auto window = std::make_unique<TMain>(*dm, ui::attachProductCatalogue);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(10);
        return window;
    };
    // Asks the header by the column's logical index, found by field name, so the answer holds
    // whatever order of columns was restored.
    const auto markShown = [](const TMain& window) {
        const auto* model =
            qobject_cast<const ui::DatasetTableModel*>(ui::parts::productGrid(window)->model());
        return !ui::parts::productGrid(window)->horizontalHeader()->isSectionHidden(
            model->columnOfField("CHANGE_KIND"));
    };
    const auto changesButton = [](const TMain& window) {
        return window.findChild<QToolButton*>("btChanges");
    };
    for (const bool filterOnAtClose : {false, true}) {
        SCOPED_TRACE(filterOnAtClose ? "closed with the filter on" : "closed with it off");
        {
            auto closing = start();
            // The mark column follows the button, so the layout stored at this close has it shown
            // in one round and hidden in the other. Both starts below must ignore that.
            changesButton(*closing)->setChecked(filterOnAtClose);
            ASSERT_EQ(markShown(*closing), filterOnAtClose);
            closing->close();
        }
        {
            // A start without a request opens with the filter off, also after a run that closed
            // with it on. In the second round this also shows that the request made in the first
            // has not stayed in force.
            auto window = start();
            EXPECT_FALSE(changesButton(*window)->isChecked());
            EXPECT_FALSE(markShown(*window));
            EXPECT_FALSE(dm->productsQuery().changedOnly);
            window->close();
        }
        // Made before the window is built, because the window looks for the request while it
        // starts.
        ui::AskToShowChangesAtStart(*dm);
        auto window = start();
        EXPECT_TRUE(changesButton(*window)->isChecked());
        EXPECT_TRUE(markShown(*window));
        EXPECT_TRUE(dm->productsQuery().changedOnly);
        ASSERT_EQ(dm->qryProducts.recordCount(), 1);
        EXPECT_EQ(dm->qryProducts.value("NAME").toString(), "NEW-2");
        EXPECT_EQ(ui::parts::productCount(*window)->text(), u("Изменений: 1"));
        // Right after the prices, whatever the order stored.
        const auto* model =
            qobject_cast<const ui::DatasetTableModel*>(ui::parts::productGrid(*window)->model());
        const QHeaderView* header = ui::parts::productGrid(*window)->horizontalHeader();
        // Compared by visual position: with the euro price at position n, the mark must stand at n
        // + 1 and the percent at n + 2.
        const int euro = header->visualIndex(model->columnOfField("PRICE_RETAIL_EURO"));
        EXPECT_EQ(header->visualIndex(model->columnOfField("CHANGE_KIND")), euro + 1);
        EXPECT_EQ(header->visualIndex(model->columnOfField("CHANGE_PERCENT")), euro + 2);
        window->close();
    }
}

// A catalogue of one top group and one product whose prices are worked out by hand below.
class PricedShell : public Shell {
protected:
    // The rows come first and reopenShared() last, so the module's datasets see the finished
    // catalogue. Both store names begin with the same word, so a stock column that is too narrow
    // would make them look alike; the column width test relies on that.
    void SetUp() override {
        Shell::SetUp();
        exec("insert into groups (id_group, id_parent, name) values (0, -1, 'Каталог')");
        exec("insert into units (id_unit, name) values (1, 'шт')");
        exec("insert into stores (id_store, name) values (1, 'Склад Центральный')");
        exec("insert into stores (id_store, name) values (2, 'Склад Северный')");
        exec("insert into products (id_product, name, shortcode, fullname, id_group, id_unit, "
             "price_retail) values (3, 'K-3', 'S-3', 'Фильтр масляный', 0, 1, 25.5)");
        exec("insert into product_cards (id_store, id_product, rest) values (1, 3, 1)");
        exec("insert into product_cards (id_store, id_product, rest) values (2, 3, 2)");
        exec("update main_info set rate = 40");
        exec("update customer set discount = 5");
        reopenShared();
    }

    std::unique_ptr<TMain> catalogueWindow() {
        auto window = std::make_unique<TMain>(*dm, ui::attachProductCatalogue);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Finds a column by its field, so the tests do not depend on the order of the product columns.
    // It needs a grid with a DatasetTableModel, which the grids have once the catalogue is
    // attached.
    static int column(QTableView* grid, const char* field) {
        return qobject_cast<ui::DatasetTableModel*>(grid->model())->columnOfField(field);
    }
    // The grid's text of the first product's field.
    static QString cell(TMain& window, const char* field) {
        return ui::parts::productGrid(window)
            ->model()
            ->index(0, column(ui::parts::productGrid(window), field))
            .data()
            .toString();
    }
};

TEST_F(PricedShell, RestartWithTheSwitchOffShowsUndiscountedPrices) {
    // Worked out for the default price factors: id 3 takes the factor of remainder 0.
    ASSERT_EQ(app::PriceFactors()[0], db::Fixed4::fromUnits(12000));
    // 25.5 × 40 × 1.2 = 1224.00 (30.60 euro); 5 % off: 1224.00 − 61.20 = 1162.80 (29.07).
    const QString nbsp(QChar(db::ThousandsSeparator));
    const QString full = "1" + nbsp + "224.00", fullEuro = "30.60";
    const QString discounted = "1" + nbsp + "162.80", discountedEuro = "29.07";
    {
        auto window = catalogueWindow();
        EXPECT_EQ(cell(*window, "PRICE_RETAIL_GRN"), discounted);
        EXPECT_EQ(cell(*window, "PRICE_RETAIL_EURO"), discountedEuro);
        // The cells are read right after the trigger, so the switch has to recalculate the open
        // list and not wait for it to be opened again. The window then closes with the switch off,
        // which the second window must restore.
        ui::parts::discountSwitch(*window)->trigger();
        EXPECT_EQ(cell(*window, "PRICE_RETAIL_GRN"), full);
        EXPECT_EQ(cell(*window, "PRICE_RETAIL_EURO"), fullEuro);
        window->close();
    }
    dm->qryProducts.close();
    auto window = catalogueWindow();
    EXPECT_FALSE(ui::parts::discountSwitch(*window)->isChecked());
    // The value in the record, not just its text: 1224.00 is 12240000 ten-thousandths. The list
    // was closed before, so this price was worked out anew with the restored switch.
    EXPECT_EQ(dm->qryProducts.value("PRICE_RETAIL_GRN").toFixed(), db::Fixed4::fromUnits(12240000));
    EXPECT_EQ(cell(*window, "PRICE_RETAIL_GRN"), full);
    EXPECT_EQ(cell(*window, "PRICE_RETAIL_EURO"), fullEuro);
    ui::parts::discountSwitch(*window)->trigger();
    EXPECT_EQ(cell(*window, "PRICE_RETAIL_GRN"), discounted);
    EXPECT_EQ(cell(*window, "PRICE_RETAIL_EURO"), discountedEuro);
}

TEST_F(PricedShell, WindowFitsA1024ScreenAndShrinksToItsPaneLimits) {
    auto window = catalogueWindow();
    EXPECT_LT(window->minimumSizeHint().width(), 1024);
    window->resize(1024, 700);
    QTest::qWait(50);
    EXPECT_EQ(window->width(), 1024);
    // The pane's right edge in the window's coordinates. A pane that does not fit runs past the
    // window's width, and the checks below compare the two.
    auto rightEdge = [&](QWidget* w) { return w->mapTo(window.get(), QPoint(w->width(), 0)).x(); };
    EXPECT_LE(rightEdge(ui::parts::stockPanel(*window)), window->width());
    EXPECT_LE(rightEdge(ui::parts::kitPartGrid(*window)), window->width());
    EXPECT_LE(rightEdge(ui::parts::productDescriptionBox(*window)), window->width());

    // As narrow as the layout allows, which must be below the design width of 918. The panes still
    // keep the smallest widths of 50 and 20, and the stock pane must not be pushed out of view.
    window->resize(window->minimumSizeHint().width(), 700);
    QTest::qWait(50);
    EXPECT_LT(window->width(), 918);
    EXPECT_GE(ui::parts::treePanel(*window)->width(), 50);
    EXPECT_GE(ui::parts::stockPanel(*window)->width(), 20);
    EXPECT_LE(rightEdge(ui::parts::stockPanel(*window)), window->width());
}

// Every title reads whole at the default font (on two lines where the header breaks them),
// and prices of a thousand and more are not cut. On a small screen only the names of the
// narrow lower grids give way, for the prices.
TEST_F(PricedShell, ColumnTitlesAndPricesFitTheirColumns) {
    auto window = catalogueWindow();
    // The detail panes open 300 ms after the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui::parts::detailsTimer(*window)->isActive(); }));
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        window->resize(size);
        QTest::qWait(50);
        for (QTableView* grid : {ui::parts::productGrid(*window), ui::parts::stockGrid(*window),
                                 ui::parts::analogGrid(*window), ui::parts::kitPartGrid(*window)}) {
            QHeaderView* header = grid->horizontalHeader();
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            QAbstractItemModel* model = grid->model();
            const bool lower =
                grid == ui::parts::analogGrid(*window) || grid == ui::parts::kitPartGrid(*window);
            // Hidden columns have no width to check. The full name in the two lower grids is let
            // off below a width of 1600, where it gives up its room so that the prices stay whole.
            for (int c = 0; c < model->columnCount(); ++c) {
                if (header->isSectionHidden(c) ||
                    (lower && size.width() < 1600 && c == column(grid, "PRODUCTFULLNAME")))
                    continue;
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                SCOPED_TRACE(grid->objectName().toStdString() + ": " + title.toStdString() +
                             " at " + std::to_string(size.width()));
                QFont font = header->font();
                const QVariant titleFont = model->headerData(c, Qt::Horizontal, Qt::FontRole);
                // The model decides whether a title is bold, and a bold title is wider, so it has
                // to be measured in that weight.
                if (titleFont.isValid())
                    font.setBold(titleFont.value<QFont>().bold());
                // A title's own alignment, or the header's.
                const QVariant own = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
                const Qt::Alignment alignment =
                    own.isValid() ? Qt::Alignment(own.toInt()) : header->defaultAlignment();
                // A wrapping title is laid out in the section's inner width. boundingRect returns
                // a larger rectangle when the text does not fit, for example because of one long
                // word or a line too many, so both width and height are compared. A title on one
                // line needs its full width plus the margin on both sides.
                if (alignment & Qt::TextWordWrap) {
                    const QRect room(0, 0, header->sectionSize(c) - 2 * margin, header->height());
                    const QRect needed =
                        QFontMetrics(font).boundingRect(room, Qt::TextWordWrap, title);
                    EXPECT_LE(needed.width(), room.width());
                    EXPECT_LE(needed.height(), room.height());
                } else {
                    EXPECT_LE(QFontMetrics(font).horizontalAdvance(title) + 2 * margin,
                              header->sectionSize(c));
                }
            }
        }
    }
    QTableView* grid = ui::parts::productGrid(*window);
    // Prices are measured in bold, normally the wider weight, so a column that holds them so also
    // holds them in the regular one. The widest price is tried as well as the 1162.80 in the list,
    // and the comparison is strict, so a text that just fills its column fails.
    QFont bold = grid->font();
    bold.setBold(true);
    const QString price = cell(*window, "PRICE_RETAIL_GRN");
    ASSERT_FALSE(price.isEmpty());
    for (QTableView* priced :
         {grid, ui::parts::analogGrid(*window), ui::parts::kitPartGrid(*window)})
        for (const char* field : {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"})
            for (const QString& text : {price, ui::widestPrice()})
                EXPECT_LT(QFontMetrics(bold).horizontalAdvance(text),
                          priced->columnWidth(column(priced, field)))
                    << priced->objectName().toStdString() << " " << field;
    // The stock pane tells its stores apart.
    QTableView* cards = ui::parts::stockGrid(*window);
    ASSERT_EQ(cards->model()->rowCount(), 2);
    const QFontMetrics metrics(cards->font());
    // Cuts the name as a cell would, leaving 6 pixels for the cell's margins. Cut within the
    // common first word, the two stores would give the same text.
    auto shown = [&](int row) {
        return metrics.elidedText(cards->model()->index(row, 0).data().toString(), Qt::ElideRight,
                                  cards->columnWidth(0) - 6);
    };
    EXPECT_NE(shown(0), shown(1));
}

TEST_F(Shell, PanelsHiddenAtCloseComeBackAtTheirLastSize) {
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, program.programBaseName);
        // A height of 0 is not taken as a size: the pane opens at its design height of 228, scaled
        // to the font.
        stored.setValue("TMain/Panel5_Height", 0); // what an earlier version stored
    }
    auto window = shownWindow();
    EXPECT_EQ(ui::parts::lowerPanes(*window)->height(), ui::scaled(228, window->font()));
    // The sizes are set before the panes are hidden. At the close they have no height or width of
    // their own to store, so the last ones they had on screen, 230 and 150, must have been
    // remembered.
    ui::parts::treeSplitter(*window)->setSizes({230, 600});
    ui::parts::lowerPanesSplitter(*window)->setSizes({400, 150});
    ui::parts::treeToggle(*window)->trigger();
    ui::parts::lowerPanesToggle(*window)->trigger();
    ASSERT_TRUE(ui::parts::treePanel(*window)->isHidden() &&
                ui::parts::lowerPanes(*window)->isHidden());
    window->close();
    window.reset();
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, program.programBaseName);
        EXPECT_EQ(stored.value("TMain/pnlTree_Width").toInt(), 230);
        EXPECT_EQ(stored.value("TMain/Panel5_Height").toInt(), 150);
    }

    window = shownWindow();
    ASSERT_TRUE(ui::parts::treePanel(*window)->isHidden() &&
                ui::parts::lowerPanes(*window)->isHidden());
    // In this run the panes are never laid out, so the window has nothing but the stored sizes to
    // write back. Replacing them with 0 or the design size here would show in the third window.
    window->close(); // hidden through a whole run: the sizes stay
    window.reset();
    window = shownWindow();
    ui::parts::treeToggle(*window)->trigger();
    ui::parts::lowerPanesToggle(*window)->trigger();
    // Lets the splitters lay out the panes that have just come back before they are measured.
    QTest::qWait(20);
    EXPECT_EQ(ui::parts::treePanel(*window)->width(), 230);
    EXPECT_EQ(ui::parts::lowerPanes(*window)->height(), 150);
}

} // namespace

// Each test runs in a process of its own: here the font database is still empty when the
// warm-up starts, and the window thread measures text while the other thread fills it.
TEST(FontDatabaseWarmUp, FillsTheFontDatabaseWhileTheWindowThreadMeasuresText) {
    {
        // The block keeps the warm-up object alive while text is measured, and ends it before the
        // families are asked for. That is the overlap under test: measuring must give a real width
        // at a time when the font database may be only partly filled.
        const ui::FontDatabaseWarmUp warmUp;
        const QFontMetrics metrics(QApplication::font());
        EXPECT_GT(metrics.horizontalAdvance(QString::fromUtf8("Склад")), 0);
    }
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// Another seat's import, as the catalogue shows it: its groups, its date and the count of the
// imports moved on. F5 (and the window's return to the focus) reads them; before the count
// moved, nothing is read anew.
TEST_F(Shell, F5ShowsTheCatalogueOfAnotherSeatsImport) {
    TMain window(*dm, ui::attachProductCatalogue);
    auto* refresh = window.findChild<QAction*>("miRefresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    // Both changes are written behind the module's back and the counter is left alone. The first
    // refresh must therefore still show the placeholder node and an empty date panel.
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    exec("update main_info set date_price = '2026-12-01'");
    refresh->trigger();
    EXPECT_EQ(ui::parts::groupTree(window)->model()->index(0, 0).data().toString(),
              u("Группы товара"));
    EXPECT_EQ(panel(window, 1), "");

    // Moves the generator on by one, as an import would. The rows are the same as at the first
    // refresh, so the counter alone makes the second one read the groups and the date.
    exec("execute block as declare n bigint; begin n = gen_id(import_generation, 1); end");
    refresh->trigger();
    EXPECT_EQ(ui::parts::groupTree(window)->model()->index(0, 0).data().toString(), "A");
    EXPECT_EQ(panel(window, 1), u("Цены и акции от: 01.12.2026"));
    EXPECT_TRUE(messages.shown.empty());
}

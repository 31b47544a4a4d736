#include "UrlRecorder.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "db/CatalogueSchema.h"
#include "db/UserMessages.h"
#include "support/ProgramFolder.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"
#include "ui/SqlValue.h"
#include "ui/StatusPanel.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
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
class Shell : public testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        program = test::makeProgramFolder(dir);
        startDataModule();
    }

    void startDataModule() {
        dm.reset();
        dm = std::make_unique<app::TDM>(program, QStringList{});
        dm->DataBankCreate();
        ASSERT_TRUE(dm->sharedDatasetsOpen());
    }

    void exec(const QString& sql) {
        ASSERT_TRUE(dm->database().executeDirect(sql)) << sql.toStdString();
    }

    std::unique_ptr<TMain> shownWindow() {
        auto window = std::make_unique<TMain>(*dm);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    QString panel(const TMain& window, int index) const {
        return window.StatusBar1Panels[index]->text();
    }

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    app::ProgramFiles program;
    db::RecordedMessages messages;
    db::ScopedUserMessages scope{messages};
    std::unique_ptr<app::TDM> dm;
};

TEST_F(Shell, ControlsCarryTheNamesOfTheDesign) {
    TMain window(*dm);
    EXPECT_EQ(window.objectName(), "Main");
    EXPECT_EQ(window.windowTitle(), u("Вендра-прайс"));
    EXPECT_EQ(window.size(), QSize(918, 731));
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
    for (const char* name : {"Splitter1", "Splitter2", "Splitter3", "Splitter4"})
        EXPECT_NE(window.findChild<QSplitter*>(name), nullptr) << name;
    for (const char* name : {"grProduct", "grProduct_Cards", "DBGridEh1", "grAnalogs"})
        EXPECT_NE(window.findChild<QTableView*>(name), nullptr) << name;

    EXPECT_EQ(window.Page2->count(), 1);
    EXPECT_EQ(window.Page2->tabText(0), u("Аналоги и комплектация"));
    EXPECT_TRUE(window.edSearchgrProduct->isHidden());
    EXPECT_EQ(window.edSearchgrProduct->parentWidget(), window.grProduct);
    EXPECT_EQ(window.edSearchgrProduct->height(), window.edSearchgrProduct->sizeHint().height());
    window.edSearchgrProduct->resize(150, window.edSearchgrProduct->height());
    EXPECT_EQ(window.edSearchgrProduct->width(), 150); // follows the first column
    EXPECT_EQ(window.RxDBComboEdit1->width(), 300);
    EXPECT_EQ(window.RxDBComboEdit2->width(), 860);
    EXPECT_EQ(window.edSearch->width(), 181);
    EXPECT_EQ(window.DBEdit1->width(), 62);
    EXPECT_TRUE(window.RxDBComboEdit1->isReadOnly() && window.DBEdit1->isReadOnly());
    EXPECT_EQ(window.RxLabel5->text(), u("Поиск по всей базе"));
    EXPECT_EQ(window.RxLabel1->text(), u("Курс:"));
    EXPECT_EQ(window.ToolbarButton973->toolTip(), u("Справочники"));
    EXPECT_EQ(window.Splitter1->sizes().value(0), 170);
    EXPECT_EQ(window.Splitter3->sizes().value(1), 185);
    EXPECT_EQ(window.Splitter4->sizes().value(1), 228);
    EXPECT_EQ(window.Splitter2->sizes().value(1), 349);
    EXPECT_EQ(window.Timer1->interval(), 300);
    EXPECT_EQ(window.Timer2->interval(), 700);
    EXPECT_TRUE(window.Timer1->isSingleShot() && window.Timer2->isSingleShot());
}

TEST_F(Shell, MenusHoldEveryItemWithCaptionShortcutAndCheckMark) {
    exec("update customer set discount = 5");
    dm->qryCustomer.reopen();
    TMain window(*dm);
    const struct {
        QAction* item;
        QWidget* menu;
        const char* caption;
        QKeySequence shortcut;
        bool checked;
    } items[] = {
        {window.N20, window.N44, "Справочники", {}, false},
        {window.N46->menuAction(), window.N44, "&Интерфейс", {}, false},
        {window.N47, window.N46, "&Дерево", QKeySequence(Qt::Key_F2), true},
        {window.N48, window.N46, "&Панель", {}, true},
        {window.N61, window.N46, "&Наименование", {}, true},
        {window.N62, window.N46, "&Описание", {}, true},
        {window.miShowDiscount, window.N44, "Учитывать &скидки", QKeySequence("Ctrl+S"), true},
        {window.miShowActions, window.N44, "Показать окно спец&предложений", QKeySequence("Ctrl+A"),
         false},
        {window.miInstallDiscount, window.N44, "Подключить спец.предложение...", {}, false},
        {window.miUpdate, window.N44, "Проверить наличие обновлений...", {}, false},
        {window.N44->menuAction(), window.menuBar(), "&Настройки", {}, false},
        {window.miHelp, window.menuBar(), "Помощь", {}, false},
        {window.N3, window.menuBar(), "&О программе", {}, false},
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
    const QList<QAction*> settings = window.N44->actions();
    const QList<QAction*> expected{window.N20,
                                   window.N46->menuAction(),
                                   window.miShowDiscount,
                                   window.N17,
                                   window.miShowActions,
                                   window.N24,
                                   window.miInstallDiscount,
                                   window.miUpdate};
    EXPECT_EQ(settings, expected);
    EXPECT_TRUE(window.N17->isSeparator() && window.N24->isSeparator());
    EXPECT_EQ(window.N47->objectName(), "N47");
    EXPECT_EQ(window.miUpdate->objectName(), "miUpdate");
}

TEST_F(Shell, UpdateIsOfferedOnlyToAKnownCustomer) {
    TMain window(*dm);
    ASSERT_TRUE(dm->CustomerCode.isEmpty());
    emit window.N44->aboutToShow();
    EXPECT_FALSE(window.miUpdate->isEnabled());

    // The reference data dialog stored a code: panel 0 and the item follow.
    exec("update customer set code = '  C-17 '");
    dm->qryCustomer.reopen();
    // The dialog is closed as soon as it shows.
    auto closeDialog = [] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    };
    closeDialog();
    window.N8Click();
    EXPECT_EQ(dm->CustomerCode, "C-17");
    EXPECT_EQ(panel(window, 0), u("Ваш № клиента: C-17"));
    emit window.N44->aboutToShow();
    EXPECT_TRUE(window.miUpdate->isEnabled());

    // An emptied code empties the panel and keeps the known number.
    exec("update customer set code = null");
    dm->qryCustomer.reopen();
    dm->CustomerCode = "C-17"; // the dialog edits the open row; nothing re-reads it
    closeDialog();
    window.N8Click();
    EXPECT_EQ(panel(window, 0), QString());
    EXPECT_EQ(dm->CustomerCode, "C-17");
}

TEST_F(Shell, StatusPanelsShowNumberDatesSiteAndVersion) {
    const struct {
        const char* name;
        const char* assignments;
        bool listOpen;
        QString customer, prices, stock;
    } cases[] = {
        {"never imported", "date_price = null, date_card = null", true, "", "", ""},
        {"dates of 0", "date_price = '1899-12-30', date_card = '1899-12-30'", true, "", "", ""},
        {"both dates", "date_price = '2026-12-01', date_card = '2026-12-03'", true, "",
         u("Цены и акции от: ") +
             QLocale::system().toString(QDate(2026, 12, 1), QLocale::ShortFormat),
         u("Наличие от: ") + QLocale::system().toString(QDate(2026, 12, 3), QLocale::ShortFormat)},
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
        TMain window(*dm);
        EXPECT_EQ(panel(window, 0), c.customer);
        EXPECT_EQ(panel(window, 1), c.prices);
        EXPECT_EQ(panel(window, 2), c.stock);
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
        EXPECT_EQ(window.StatusBar1Panels[h.index]->toolTip(), u(h.hint));
    const int widths[] = {200, 180, 180, 130, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window.StatusBar1Panels[i]->minimumWidth(), widths[i]);
    EXPECT_EQ(window.statusBar()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(Shell, PanelClicksOpenTheSupplierPagesAndTheHelpGuide) {
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    auto window = shownWindow();
    const QString site = QString::fromUtf8(build::SupplierSiteAddress);
    for (int index : {1, 2, 3, 0})
        QTest::mouseClick(window->StatusBar1Panels[index], Qt::LeftButton);
    window->miHelp->trigger();
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(recorder.opened.size(), 4);
    EXPECT_EQ(recorder.opened[0], QUrl(site + "/prices.html"));
    EXPECT_EQ(recorder.opened[1], QUrl(site + "/prices.html"));
    EXPECT_EQ(recorder.opened[2], QUrl(site));
    EXPECT_TRUE(recorder.opened[3].isLocalFile());
    EXPECT_EQ(recorder.opened[3].fileName(), "vendra.html");
}

TEST_F(Shell, VersionPanelOpensTheAboutBox) {
    auto window = shownWindow();
    QString version;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        if (auto* label = box->findChild<QLabel*>("ProgramVersion"))
            version = label->text();
        box->close();
    });
    QTest::mouseClick(window->StatusBar1Panels[4], Qt::LeftButton);
    EXPECT_EQ(version, u("Версия ") + QString::fromUtf8(build::ProgramVersion));
}

TEST_F(Shell, DiscountSwitchHiddenWhenNothingHasADiscount) {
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
            stored.setValue("TMain/miShowDiscount_Checked", true);
        }
        auto window = shownWindow();
        EXPECT_EQ(window->miShowDiscount->isVisible(), c.shown);
        EXPECT_EQ(window->miShowDiscount->isChecked(), c.shown);
        EXPECT_EQ(window->discountViewOn(), c.shown);
        EXPECT_EQ(dm->priceSettings().discountView, c.shown);
    }
    EXPECT_FALSE(dm->priceSettings().discountView); // no window, no discount view
}

TEST_F(Shell, DiscountSwitchInvertsTheMarkAndCallsTheCatalogue) {
    exec("update customer set discount = 5");
    dm->qryCustomer.reopen();
    TMain window(*dm);
    int switched = 0;
    bool viewDuringSwitch = true;
    window.hooks.discountSwitched = [&] {
        ++switched;
        viewDuringSwitch = dm->priceSettings().discountView;
    };
    window.miShowDiscount->trigger();
    EXPECT_FALSE(window.miShowDiscount->isChecked());
    EXPECT_EQ(switched, 1);
    EXPECT_FALSE(viewDuringSwitch);
    window.miShowDiscount->trigger();
    EXPECT_TRUE(window.miShowDiscount->isChecked());
    EXPECT_EQ(switched, 2);
}

TEST_F(Shell, ViewTogglesKeepItemAndControlInStepAndSurviveARestart) {
    auto window = shownWindow();
    const auto controls = [](TMain& w) {
        return std::vector<std::pair<QAction*, QWidget*>>{
            {w.N47, w.pnlTree}, {w.N48, w.Panel5}, {w.N61, w.Toolbar974}, {w.N62, w.Toolbar975}};
    };
    QTest::keyClick(window.get(), Qt::Key_F2);
    for (auto [item, control] : controls(*window)) {
        SCOPED_TRACE(item->objectName().toStdString());
        if (item != window->N47)
            item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(control->isHidden());
    }
    window->close();
    window.reset();

    window = shownWindow();
    for (auto [item, control] : controls(*window)) {
        SCOPED_TRACE(item->objectName().toStdString());
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(control->isHidden());
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(control->isHidden());
    }
    window->close();
    window.reset();

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, program.programBaseName);
    settings.beginGroup("TMain");
    const QStringList stored = settings.childKeys();
    for (const char* key :
         {"pnlTree_Width", "N47_Checked", "N48_Checked", "pnlTree_Visible", "Panel5_Visible",
          "N61_Checked", "N62_Checked", "Toolbar974_Visible", "Toolbar975_Visible",
          "miShowDiscount_Checked", "Panel4_Width", "Panel5_Height", "Panel9_Width"})
        EXPECT_TRUE(stored.contains(key)) << key;
    EXPECT_TRUE(settings.value("N47_Checked").toBool());
}

TEST_F(Shell, PanelSizesAndGridColumnsSurviveARestart) {
    const auto withColumns = [](QTableView* grid) {
        auto* model = new QStandardItemModel(3, 4, grid);
        grid->setModel(model);
    };
    auto window = std::make_unique<TMain>(*dm);
    withColumns(window->grProduct);
    withColumns(window->grProduct_Cards);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Splitter1->setSizes({230, 600});
    window->Splitter4->setSizes({400, 150});
    window->grProduct->horizontalHeader()->resizeSection(0, 123);
    window->grProduct->horizontalHeader()->moveSection(2, 0);
    window->grProduct_Cards->horizontalHeader()->resizeSection(1, 77);
    window->close();
    window.reset();

    window = std::make_unique<TMain>(*dm);
    withColumns(window->grProduct);
    withColumns(window->grProduct_Cards);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->pnlTree->width(), 230);
    EXPECT_EQ(window->Panel5->height(), 150);
    EXPECT_EQ(window->grProduct->horizontalHeader()->sectionSize(0), 123);
    EXPECT_EQ(window->grProduct->horizontalHeader()->visualIndex(2), 0);
    EXPECT_EQ(window->grProduct_Cards->horizontalHeader()->sectionSize(1), 77);
}

TEST_F(Shell, TreeAndStockPanesKeepTheirSmallestWidths) {
    auto window = shownWindow();
    window->Splitter1->setSizes({10, 900});
    EXPECT_EQ(window->pnlTree->width(), 50);
    window->Splitter3->setSizes({900, 5});
    EXPECT_EQ(window->Panel4->width(), 20);
}

TEST_F(Shell, CurrentProductAndRateShowInTheUpperBoxes) {
    exec("insert into groups (id_group, id_parent, name) values (1, -1, 'A')");
    exec("insert into products (id_product, name, fullname, description, id_group, "
         "price_retail) values (1, 'K-1', 'Full one', 'Described', 1, 10)");
    exec("update main_info set rate = 41.5");
    dm->qryMainInfo.reopen();
    TMain window(*dm);
    EXPECT_EQ(window.DBEdit1->text(), "41.5");
    EXPECT_EQ(window.RxDBComboEdit1->text(), QString());
    dm->qryProducts.open();
    EXPECT_EQ(window.RxDBComboEdit1->text(), "Full one");
    EXPECT_EQ(window.RxDBComboEdit2->text(), "Described");
    dm->qryProducts.close();
    EXPECT_EQ(window.RxDBComboEdit1->text(), QString());
}

TEST_F(Shell, GetSQLValueGivesOneValueOrTellsOfTheFailure) {
    db::DbValue V(QStringLiteral("select count(*) + 2 from rdb$database"));
    ASSERT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V.toInt64(), 3);
    V = QStringLiteral("select null from rdb$database");
    ASSERT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V, db::DbValue(0));
    EXPECT_TRUE(messages.shown.empty());

    const QString broken = QStringLiteral("select nothing from nowhere");
    V = broken;
    EXPECT_FALSE(ui::GetSQLValue(dm->qryTempDataSet, V));
    EXPECT_EQ(V, db::DbValue(broken));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, u("Ошибка!"));
    EXPECT_FALSE(dm->qryTempDataSet.isOpen());

    EXPECT_EQ(ui::GetDatabaseVersion(dm->qryTempDataSet), "3.0.7");
    exec("update updater$program_version set vbuild = 12");
    EXPECT_EQ(ui::GetDatabaseVersion(dm->qryTempDataSet), "3.0.12");
}

TEST_F(Shell, WithTheCatalogueTheStartUpFillsTheTreeAndOpensTheList) {
    exec("update main_info set date_price = '2026-12-01'");
    dm->qryMainInfo.reopen();
    {
        // An empty group table: one top-level node.
        TMain window(*dm, ui::attachProductCatalogue);
        QAbstractItemModel* tree = window.DBTree1->model();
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
    dm->qryProducts.close();
    auto window = std::make_unique<TMain>(*dm, ui::attachProductCatalogue);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(dm->qryProducts.isOpen());
    EXPECT_GE(window->DBTree1->model()->rowCount(), 1);
    EXPECT_TRUE(window->DBTree1->currentIndex().isValid());
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace

#include "ui/shell/MainWindow.h"

#include "app/ProgramFiles.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "db/DisplayFormat.h"
#include "db/FbError.h"
#include "db/ProductQuery.h"
#include "ui/catalogue/CatalogueRefresh.h"
#include "ui/catalogue/ShowActionsWindow.h"
#include "ui/dialogs/FirstDayDialog.h"
#include "ui/dialogs/PackageCommands.h"
#include "ui/dialogs/ReferenceDialog.h"
#include "ui/dialogs/UpdateWizard.h"
#include "ui/grid/GridExportCommand.h"
#include "ui/shell/AboutBox.h"
#include "ui/shell/CatalogueView.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/StatusPanel.h"
#include "ui/shell/WindowSettings.h"
#include "ui/support/FileOpener.h"
#include "ui/support/SqlValue.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <tuple>

namespace vendra::ui {

namespace {

// Dates of 0 (the day before 1900 began) or none: never imported.
bool dateSet(const QDate& date) {
    return date.isValid() && date > QDate(1899, 12, 30);
}

// Dates show as the program's date mask says, whatever the system's locale.
QString shortDate(const QDate& date) {
    return db::formatValue(date, QStringLiteral("dd.mm.yyyy"));
}

// Opens a web page in the user's browser; a failure is not the user's concern here.
void openPage(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

// The view toggles: the control's visibility becomes the opposite of the item's check mark,
// then the check mark follows the control.
void toggle(QAction* item, QWidget* control) {
    control->setVisible(!item->isChecked());
    item->setChecked(!control->isHidden());
}

// A checkable item has already inverted its check mark when it reports a click; the toggle
// starts from the mark that the user saw.
void onClick(QAction* item, TMain* window, void (TMain::*handler)()) {
    QObject::connect(item, &QAction::triggered, window, [item, window, handler](bool checked) {
        item->setChecked(!checked);
        (window->*handler)();
    });
}

// A single-shot timer that calls the window's step once the event loop has run.
QTimer* onceEventsRan(TMain* window, void (TMain::*step)()) {
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, window, step);
    return timer;
}

} // namespace

TMain::TMain(app::TDM& dm, const CatalogueFactory& attachCatalogue, QWidget* parent)
    : TMain(dm, ControlsOnly{}, parent) {
    attachData(attachCatalogue);
}

TMain::TMain(app::TDM& dm, ControlsOnly, QWidget* parent) : QMainWindow(parent), dm_(dm) {
    setObjectName("Main");
    setWindowTitle(text("Вендра-прайс"));
    // At the first start: the designed size on the window's font, grown to most of a large
    // screen, but never more than the screen offers, frame included; centred.
    const QRect placed = firstPlacement(scaled(QSize(918, 731), font()),
                                        screen()->availableGeometry(), frameAllowance(this));
    resize(placed.size());
    move(placed.topLeft());
    buildMenus();
    buildToolbars();
    buildCentre();
    buildStatusBar();

    StatusBar1Panels[3]->setText(QUrl(QString::fromUtf8(build::SupplierSiteAddress)).host());

    connect(N20, &QAction::triggered, this, &TMain::N8Click);
    connect(ToolbarButton973, &QToolButton::clicked, this, &TMain::N8Click);
    onClick(N47, this, &TMain::N47Click);
    onClick(N48, this, &TMain::N48Click);
    onClick(N61, this, &TMain::N61Click);
    onClick(N62, this, &TMain::N62Click);
    onClick(miShowDiscount, this, &TMain::miShowDiscountClick);
    connect(miShowActions, &QAction::triggered, this, &TMain::miShowActionsClick);
    connect(miInstallDiscount, &QAction::triggered, this, &TMain::miInstallDiscountClick);
    connect(miUpdate, &QAction::triggered, this, &TMain::miUpdateClick);
    connect(miHelp, &QAction::triggered, this, &TMain::miHelpClick);
    new QShortcut(QKeySequence::HelpContents, this, this, &TMain::miHelpClick);
    connect(N3, &QAction::triggered, this, &TMain::N3Click);
    connect(N44, &QMenu::aboutToShow, this, &TMain::MainMenu1Change);
    connect(miFind, &QAction::triggered, this, [this] {
        edSearch->setFocus(Qt::ShortcutFocusReason);
        edSearch->selectAll();
    });
    connect(StatusBar1Panels[1], &StatusPanel::clicked, this, &TMain::StatusBar1Panels1Click);
    connect(StatusBar1Panels[2], &StatusPanel::clicked, this, &TMain::StatusBar1Panels1Click);
    connect(StatusBar1Panels[3], &StatusPanel::clicked, this, &TMain::StatusBar1Panels3Click);
    connect(StatusBar1Panels[4], &StatusPanel::clicked, this, &TMain::N3Click);
}

void TMain::attachData(const CatalogueFactory& attachCatalogue) {
    dm_.setDiscountView(this);
    currentProduct_ = onceEventsRan(this, &TMain::showCurrentProduct);
    for (auto moved :
         {&db::Dataset::afterScroll, &db::Dataset::afterOpen, &db::Dataset::afterClose})
        connect(&dm_.qryProducts, moved, this, &TMain::currentProductMoved);
    countRoom_ = onceEventsRan(this, &TMain::giveBackCountRoom);
    productCount_ = onceEventsRan(this, &TMain::countProducts);
    grProduct->viewport()->installEventFilter(this);
    connect(&dm_.qryProducts, &db::Dataset::afterOpen, this, &TMain::showProductCount);
    connect(&dm_.qryProducts, &db::Dataset::afterClose, this, &TMain::showProductCount);
    connect(&dm_.qryMainInfo, &db::Dataset::afterOpen, this, &TMain::showRate);
    connect(&dm_.qryMainInfo, &db::Dataset::afterPost, this, &TMain::ratePosted);
    addExportCommand(grProduct, "miExportProducts", dm_);
    if (attachCatalogue)
        catalogue_.reset(attachCatalogue(*this));
    FormCreate();
    auto* refresh = new CatalogueRefresh(*this, dm_);
    connect(refresh, &CatalogueRefresh::readAnew, this, &TMain::showCatalogueAnew);
}

TMain::~TMain() {
    dm_.setDiscountView(nullptr);
    catalogue_.reset();
}

bool TMain::discountViewOn() const {
    return miShowDiscount->isChecked();
}

void TMain::FormCreate() {
    const QString version = text("Версия ") + QString::fromUtf8(app::ProgramVersion);
    // A narrow window shows the version alone; its tooltip gives the line whole.
    StatusBar1Panels[4]->setText(version + text(", база ") +
                                     GetDatabaseVersion(dm_.qryTempDataSet) +
                                     text(" (по заказу Вендра)"),
                                 version);
    StatusBar1Panels[4]->setToolTip(StatusBar1Panels[4]->text());
    restoreLastPosition(false);
    if (catalogue_)
        catalogue_->fillTree();
    restoreLastPosition(true);
    showPackageDates();
    const QString code = dm_.qryCustomer.isOpen() ? dm_.qryCustomer.value("CODE").toString() : "";
    if (!code.isEmpty())
        showCustomerNumber(code);
    db::DbValue count(QStringLiteral("select count(id_group) from groups where discount>0.01"));
    if (GetSQLValue(dm_.qryTempDataSet, count) && count.toInt64() == 0 &&
        dm_.qryCustomer.isOpen() && dm_.qryCustomer.value("DISCOUNT").toFixed() == db::Fixed4{}) {
        miShowDiscount->setChecked(false);
        miShowDiscount->setVisible(false);
    }
    showRate();
    showCurrentProduct();
}

void TMain::showPackageDates() {
    if (dm_.qryProducts.isOpen() && dateSet(dm_.PriceDate()))
        StatusBar1Panels[1]->setText(text("Цены и акции от: ") + shortDate(dm_.PriceDate()));
    if (!Panel4->isHidden() && dateSet(dm_.StockDate()))
        StatusBar1Panels[2]->setText(text("Наличие от: ") + shortDate(dm_.StockDate()));
}

void TMain::showCatalogueAnew() {
    if (catalogue_)
        catalogue_->fillTree();
    showPackageDates();
    ShowCustomerCode();
}

void TMain::FormShow() {
    if (catalogue_)
        catalogue_->expandCurrentGroup();
    const bool showActions = TfShowActions::ShowAtStartup(dm_);
    if (catalogue_) {
        // Its wait window stands over the main window: it runs once the window is on screen
        // (the show event comes before that), and before the offers window opens.
        QTimer::singleShot(0, this, [this, showActions] {
            catalogue_->rebuildPictureIndex();
            if (showActions)
                miShowActionsClick();
        });
    } else if (showActions) {
        miShowActionsClick();
    }
    if (catalogue_)
        catalogue_->updatePriceCaptions();
}

void TMain::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        const bool pricedWithDiscounts = miShowDiscount->isChecked();
        restoreLayout();
        FormStorRestorePlacement();
        if (catalogue_)
            catalogue_->gridLayoutsRestored();
        // The list was opened and priced in FormCreate, before the stored switch came back.
        if (miShowDiscount->isChecked() != pricedWithDiscounts && catalogue_)
            catalogue_->discountSwitched();
        // The keys go to the product list from the start: typing searches, Insert orders.
        grProduct->setFocus(Qt::OtherFocusReason);
        FormShow();
        // The lower panes are shared anew unless a stored layout fits this screen as it was.
        if (!placementRestored_ || placementFitted_)
            keepLowerPanesShared();
        // A restored placement is checked again once the window's frame is known.
        if (placementRestored_)
            QTimer::singleShot(0, this, [this] { keepOnScreen(this); });
    }
    QMainWindow::showEvent(event);
}

void TMain::closeEvent(QCloseEvent* event) {
    saveLastPosition();
    saveLayout();
    FormStorSavePlacement();
    QMainWindow::closeEvent(event);
}

QMenu* TMain::createPopupMenu() {
    // The toolbars are shown and hidden through the "Интерфейс" menu only.
    return nullptr;
}

void TMain::currentProductMoved() {
    if (isVisible())
        currentProduct_->start();
    else
        showCurrentProduct();
}

void TMain::showCurrentProduct() {
    currentProduct_->stop();
    const bool current = dm_.qryProducts.isOpen() && dm_.qryProducts.recNo() >= 0;
    RxDBComboEdit1->setText(current ? dm_.qryProducts.value("FULLNAME").toString() : QString());
    RxDBComboEdit2->setText(current ? dm_.qryProducts.value("DESCRIPTION").toString() : QString());
    RxDBComboEdit1->setCursorPosition(0);
    RxDBComboEdit2->setCursorPosition(0);
}

void TMain::showRate() {
    db::Dataset& info = dm_.qryMainInfo;
    const int field = info.isOpen() ? info.fieldIndex("RATE") : -1;
    DBEdit1->setText(field >= 0 && info.recNo() >= 0 ? info.displayText(info.recNo(), field)
                                                     : QString());
    // Without a rate every price is 0.00: the status bar says why.
    if (!lbRateMissing) {
        lbRateMissing = new QLabel(text("Курс не задан: цены 0.00"));
        lbRateMissing->setObjectName("lbRateMissing");
        lbRateMissing->setToolTip(text("Укажите курс: Настройки → Справочники → Курс"));
        QPalette red = lbRateMissing->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        lbRateMissing->setPalette(red);
        statusBar()->addPermanentWidget(lbRateMissing);
    }
    lbRateMissing->setVisible(info.isOpen() && dm_.CurrentRate().units <= 0);
}

namespace {

// The status bar's words before the count of the list shown; none for the top of the
// catalogue and for one product.
QString countCaption(const db::ProductQuery& shown) {
    if (shown.changedOnly)
        return QString::fromUtf8("Изменений: ");
    if (shown.typeAhead || shown.searchHits || !shown.namePrefix.isEmpty())
        return QString::fromUtf8("Найдено: ");
    if (shown.groupId)
        return QString::fromUtf8("Товаров: ");
    return {};
}

// Past this many hits the count says "more than": the database stops reading there.
constexpr int CountedHits = 10000;

QString countText(std::int64_t count) {
    return QLocale(QLocale::Russian).toString(static_cast<qlonglong>(count));
}

// The count past CountedHits hits.
QString moreThanCounted() {
    return QString::fromUtf8("более ") + countText(CountedHits);
}

// The count of a search's hits, which the word index counted, and what was searched when
// the words were read on the other layout or corrected.
QString hitsCountText(const db::SearchHits& found) {
    QString text = QString::fromUtf8("Найдено: ") + countText(found.count);
    if (!found.searchedFor.isEmpty())
        text += QString::fromUtf8(". Показаны результаты для «%1»").arg(found.searchedFor);
    return text;
}

} // namespace

void TMain::showProductCount() {
    const db::Dataset& list = dm_.qryProducts;
    const QString caption = list.isOpen() ? countCaption(dm_.productsQuery()) : QString();
    productCount_->stop();
    countAfterPaint_ = false;
    if (list.isOpen() && dm_.productsQuery().searchHits) {
        showCount(hitsCountText(*dm_.productsQuery().searchHits->found));
        return;
    }
    if (caption.isEmpty() || !list.canFetchMore()) {
        showCount(caption.isEmpty() ? caption : caption + countText(list.recordCount()));
        return;
    }
    // Counting has the database read the hits: it waits until the first rows are painted.
    showCount(caption + QStringLiteral("..."));
    if (grProduct->isVisible())
        countAfterPaint_ = true;
    else
        productCount_->start();
}

void TMain::countProducts() {
    const db::Dataset& list = dm_.qryProducts;
    const QString caption = list.isOpen() ? countCaption(dm_.productsQuery()) : QString();
    if (caption.isEmpty())
        return;
    try {
        const std::int64_t count = list.canFetchMore()
                                       ? db::countProducts(dm_.database().readTransaction(),
                                                           dm_.productsQuery(), CountedHits + 1)
                                       : list.recordCount();
        showCount(caption + (count > CountedHits ? moreThanCounted() : countText(count)));
    } catch (const db::FbError&) {
        showCount(caption + countText(list.recordCount()) + QStringLiteral("+"));
    }
}

void TMain::showCount(const QString& text) {
    // While it shows a count, the panel keeps one size, that of the longest usual count (or
    // of a longer text): a new count then repaints the panel alone, instead of laying out the
    // status bar anew and painting all its panels again. An emptied panel gives its room back
    // once the event loop has run, unless a count comes first: a list read anew is closed
    // and opened at once.
    QLabel& panel = *StatusBar1Count;
    if (text.isEmpty()) {
        countRoom_->start();
    } else {
        countRoom_->stop();
        const QMargins margins = panel.contentsMargins();
        const QFontMetrics metrics = panel.fontMetrics();
        const int longest =
            std::max(metrics.horizontalAdvance(QString::fromUtf8("Найдено: ") + moreThanCounted()),
                     metrics.horizontalAdvance(text));
        panel.setFixedSize(longest + margins.left() + margins.right(),
                           metrics.height() + margins.top() + margins.bottom());
    }
    panel.setText(text);
}

void TMain::giveBackCountRoom() {
    if (!StatusBar1Count->text().isEmpty())
        return;
    StatusBar1Count->setMinimumSize(0, 0);
    StatusBar1Count->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (countAfterPaint_ && watched == grProduct->viewport() && event->type() == QEvent::Paint) {
        countAfterPaint_ = false;
        productCount_->start(); // its turn comes after this paint
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {
const char* const LastGroup = "TMain/LastGroup";
const char* const LastProduct = "TMain/LastProduct";
} // namespace

void TMain::restoreLastPosition(bool product) {
    const auto settings = programSettings(dm_);
    db::Dataset& rows = product ? dm_.qryProducts : dm_.qryGroups;
    const QVariant id = settings->value(product ? LastProduct : LastGroup);
    if (id.isValid() && rows.isOpen() && !rows.isEmpty())
        rows.locate(product ? QStringLiteral("ID_PRODUCT") : QStringLiteral("ID_GROUP"),
                    id.toInt());
}

void TMain::saveLastPosition() {
    const auto settings = programSettings(dm_);
    for (auto [dataset, key, field] : {std::tuple{&dm_.qryGroups, LastGroup, "ID_GROUP"},
                                       std::tuple{&dm_.qryProducts, LastProduct, "ID_PRODUCT"}}) {
        if (dataset->isOpen() && dataset->recNo() >= 0)
            settings->setValue(key, dataset->value(QString::fromLatin1(field)).toInt());
    }
}

void TMain::ShowCustomerCode() {
    if (!dm_.rereadCustomerCode()) {
        StatusBar1Panels[0]->clear();
        return;
    }
    showCustomerNumber(dm_.CustomerCode());
}

void TMain::showCustomerNumber(const QString& code) {
    StatusBar1Panels[0]->setText(text("Ваш № клиента: ") + code, text("№ ") + code);
    StatusBar1Panels[0]->setToolTip(StatusBar1Panels[0]->text());
}

void TMain::ratePosted() {
    showRate();
    if (catalogue_)
        catalogue_->pricesChanged();
}

void TMain::N8Click() {
    {
        TSpravochka Spravochka(dm_, this);
        Spravochka.exec();
    }
    ShowCustomerCode();
    MainMenu1Change();
}

void TMain::N47Click() {
    toggle(N47, pnlTree);
}

void TMain::N48Click() {
    toggle(N48, Panel5);
}

void TMain::N61Click() {
    toggle(N61, Toolbar974);
}

void TMain::N62Click() {
    toggle(N62, Toolbar975);
}

void TMain::miShowDiscountClick() {
    miShowDiscount->setChecked(!miShowDiscount->isChecked());
    if (catalogue_)
        catalogue_->discountSwitched();
}

void TMain::miShowActionsClick() {
    TfShowActions fShowActions(dm_, grProduct, this);
    fShowActions.exec();
}

void TMain::miInstallDiscountClick() {
    InstallDiscountFromMenu(*this);
    // The file chooser, the wait window and the message are gone: the keys go back to the list.
    grProduct->setFocus(Qt::OtherFocusReason);
}

void TMain::miUpdateClick() {
    // The supplier's site answers only a known customer: the number is asked for first.
    if (dm_.CustomerCode().isEmpty() && !AskFirstDay(*this))
        return;
    RunUpdateWizard(dm_, *this, programControl, this);
}

void TMain::customerCodeStored() {
    ShowCustomerCode();
    MainMenu1Change();
}

QString TMain::chooseFile(const QString& title, const QString& filter) {
    return openFileChooser(this, title, filter);
}

void TMain::discountApplies() {
    miShowDiscount->setChecked(true);
    miShowDiscount->setVisible(true);
    if (catalogue_)
        catalogue_->updatePriceCaptions();
}

QLabel* TMain::importStatusPanel() {
    return StatusBar1Panels[0];
}

void TMain::reopenStockCards() {
    if (catalogue_)
        catalogue_->reopenStockCards();
}

void TMain::showStockDate(const QString& text) {
    StatusBar1Panels[2]->setText(text);
}

void TMain::refreshCurrentProduct() {
    if (catalogue_)
        catalogue_->refreshDetails();
}

CatalogueWidgets TMain::catalogueWidgets() {
    CatalogueWidgets w;
    w.window = this;
    w.DBTree1 = DBTree1;
    w.grProduct = grProduct;
    w.edSearchgrProduct = edSearchgrProduct;
    w.edSearch = edSearch;
    w.grProduct_Cards = grProduct_Cards;
    w.Page2 = Page2;
    w.tsAnalog = tsAnalog;
    w.DBGridEh1 = DBGridEh1;
    w.grAnalogs = grAnalogs;
    w.btGotoAnalog = btGotoAnalog;
    w.btGotoPart = btGotoPart;
    w.miShowDiscount = miShowDiscount;
    w.Timer1 = Timer1;
    w.Timer2 = Timer2;
    return w;
}

RequestCommandPlaces TMain::requestCommandPlaces() {
    return {this, menuBar(), miHelp, Toolbar972, {grProduct, DBGridEh1, grAnalogs}, miUpdate};
}

void TMain::MainMenu1Change() {
    miUpdate->setText(dm_.CustomerCode().isEmpty()
                          ? text("Указать № клиента и проверить обновления...")
                          : text("Проверить наличие обновлений..."));
}

void TMain::miHelpClick() {
    const QString& folder = dm_.program().shareFolder;
    const QString guide =
        folder + QFileInfo(folder + app::HelpFileName).completeBaseName() + ".html";
    OpenOrTellWhere(guide, text("Не удалось открыть руководство: на компьютере не найдена "
                                "программа для просмотра страниц (браузер).\nРуководство "
                                "находится в файле:\n") +
                               QDir::toNativeSeparators(guide));
}

void TMain::N3Click() {
    ShowAboutBox(this);
}

void TMain::StatusBar1Panels1Click() {
    openPage(QString::fromUtf8(build::SupplierSiteAddress) + "/prices.html");
}

void TMain::StatusBar1Panels3Click() {
    openPage(QString::fromUtf8(build::SupplierSiteAddress));
}

} // namespace vendra::ui

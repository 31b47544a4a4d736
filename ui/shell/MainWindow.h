#pragma once

#include "app/DataModule.h"
#include "ui/catalogue/ProductListWidgets.h"
#include "ui/dialogs/FirstDayDialog.h"
#include "ui/dialogs/PackageCommands.h"
#include "ui/request/RequestCommands.h"
#include "ui/support/ProgramControl.h"
#include "ui/support/WindowImportProgress.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;

namespace vendra::ui {

class CatalogueView;
class StatusPanel;
class TMain;

// Attaches the catalogue behaviour to a freshly built window (before FormCreate runs) and
// returns it; the window owns it.
using CatalogueFactory = std::function<CatalogueView*(TMain&)>;

// The main window. It shows the catalogue behaviour's controls and answers the dialogs it
// opens through the narrow interface each of them needs; its controls are its own. They
// carry the names of the window's design, and each control's objectName is the same name:
// layouts and tests find them by it (MainWindowParts.h gives them by role).
class TMain : public QMainWindow,
              public app::DiscountView,
              public FirstDayWindow,
              public DiscountPackageWindow,
              public ImportWindow,
              private update::StockView {
    Q_OBJECT
public:
    // Built only from a started data module, which outlives the window.
    explicit TMain(app::TDM& dm, const CatalogueFactory& attachCatalogue = {},
                   QWidget* parent = nullptr);
    // The program's start builds the window's controls while the data module is still
    // starting (its engine attaching on a thread of its own); nothing of the module is read or
    // watched until attachData() binds the controls to it, once the module has started and
    // before the window is shown. The constructor above does both at once.
    struct ControlsOnly {};
    TMain(app::TDM& dm, ControlsOnly, QWidget* parent = nullptr);
    void attachData(const CatalogueFactory& attachCatalogue = {});
    ~TMain() override;

    // app::DiscountView
    bool discountViewOn() const override;

    // How the update wizard restarts or ends the program.
    ProgramControl programControl = ProgramControl::ofThisProgram();
    // How the package commands ask for a file.
    OpenFileChooser openFileChooser = ChooseWithDialog;
    app::TDM& dataModule() const override { return dm_; }

    // The controls the catalogue behaviour works on, and the places of the request commands:
    // what the catalogue factory attaches to.
    CatalogueWidgets catalogueWidgets();
    RequestCommandPlaces requestCommandPlaces();

public slots:
    void N8Click();
    void N47Click();
    void N48Click();
    void N61Click();
    void N62Click();
    void miShowDiscountClick();
    void miShowActionsClick();
    void miInstallDiscountClick();
    void miUpdateClick();
    void miHelpClick();
    void N3Click();
    void MainMenu1Change();
    void StatusBar1Panels1Click();
    void StatusBar1Panels3Click();

    // The client number in panel 0 from the customer's CODE; an empty code empties it.
    void ShowCustomerCode();
    // "Ваш № клиента: <code>" in panel 0, "№ <code>" where the bar has no room for the words.
    void showCustomerNumber(const QString& code);
    // The dates of the last packages in the status bar panels.
    void showPackageDates();
    // After the data module read the catalogue anew: the tree (which reopens the list), the
    // dates and the client number (the rate follows the supplier's row by itself).
    void showCatalogueAnew();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    // The dialogs reach the window only through their interfaces.
    // FirstDayWindow, DiscountPackageWindow
    QWidget* dialogParent() override { return this; }
    void customerCodeStored() override;
    void checkForUpdates() override { miUpdateClick(); }
    QString chooseFile(const QString& title, const QString& filter) override;
    void discountApplies() override;
    // ImportWindow
    QLabel* importStatusPanel() override;
    update::StockView& stockView() override { return *this; }
    // update::StockView
    void reopenStockCards() override;
    void showStockDate(const QString& text) override;
    void refreshCurrentProduct() override;

    // Menu MainMenu1 (the menu bar).
    QMenu* N44 = nullptr; // "&Настройки"
    QAction* N20 = nullptr;
    QMenu* N46 = nullptr; // "&Интерфейс"
    QAction* N47 = nullptr;
    QAction* N48 = nullptr;
    QAction* N61 = nullptr;
    QAction* N62 = nullptr;
    QAction* miShowDiscount = nullptr;
    QAction* N17 = nullptr;
    QAction* miShowActions = nullptr;
    QAction* N24 = nullptr;
    QAction* miInstallDiscount = nullptr;
    QAction* miUpdate = nullptr;
    QAction* miHelp = nullptr;
    QAction* N3 = nullptr;

    // Upper tool row (Dock972).
    QToolBar* Toolbar974 = nullptr;
    QLineEdit* RxDBComboEdit1 = nullptr; // current product's FULLNAME
    QToolBar* Toolbar975 = nullptr;
    QLineEdit* RxDBComboEdit2 = nullptr; // current product's DESCRIPTION
    // Lower tool row (Dock971).
    QToolBar* Toolbar972 = nullptr;
    QToolButton* ToolbarButton973 = nullptr;
    QToolBar* ToolWindow971 = nullptr;
    QLabel* RxLabel5 = nullptr;
    QLineEdit* edSearch = nullptr;
    QToolBar* Toolbar971 = nullptr;
    QLabel* RxLabel1 = nullptr;
    QLineEdit* DBEdit1 = nullptr; // the exchange rate

    // Centre.
    QSplitter* Splitter1 = nullptr; // pnlTree | Panel3
    QWidget* pnlTree = nullptr;
    QTreeView* DBTree1 = nullptr;
    QWidget* Panel3 = nullptr;
    QSplitter* Splitter4 = nullptr; // Panel1 over Panel5
    QWidget* Panel1 = nullptr;
    QSplitter* Splitter3 = nullptr; // Panel6 | Panel4
    QWidget* Panel6 = nullptr;
    QWidget* Panel2 = nullptr;
    QTableView* grProduct = nullptr;
    QLineEdit* edSearchgrProduct = nullptr; // hidden type-ahead edit over grProduct's corner
    QWidget* Panel4 = nullptr;
    QTableView* grProduct_Cards = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* Panel8 = nullptr;
    QTabWidget* Page2 = nullptr;
    QWidget* tsAnalog = nullptr;
    QSplitter* Splitter2 = nullptr; // Panel7 | Panel9
    QWidget* Panel7 = nullptr;
    QWidget* Panel12 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QWidget* Panel13 = nullptr;
    QToolButton* btGotoAnalog = nullptr;
    QWidget* Panel9 = nullptr;
    QWidget* Panel10 = nullptr;
    QTableView* grAnalogs = nullptr;
    QWidget* Panel11 = nullptr;
    QToolButton* btGotoPart = nullptr;

    // Status bar StatusBar1 (statusBar()) and its five panels, numbered from 0.
    std::array<StatusPanel*, 5> StatusBar1Panels{};
    // At the right of the status bar: how many products the list shows, or a search found.
    QLabel* StatusBar1Count = nullptr;
    // Ctrl+F: to the whole-catalogue search box.
    QAction* miFind = nullptr;
    // Shown while the exchange rate is 0, so that prices of 0.00 come with their reason.
    QLabel* lbRateMissing = nullptr;

    // One-shot timers of the window: Timer1 (300 ms) reopens the detail panes, Timer2
    // (700 ms) runs the type-ahead search. Their handlers belong to the catalogue behaviour.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    void buildMenus();
    void buildToolbars();
    void buildCentre();
    void buildStatusBar();
    void FormCreate();
    void FormShow();
    void restoreLayout();
    // Shares the lower panes out so that both grids show their code, name and prices, now
    // and as the window is resized, until the user moves their divider.
    void keepLowerPanesShared();
    void shareLowerPanes();
    void saveLayout();
    void FormStorRestorePlacement();
    void FormStorSavePlacement();
    // The stored properties of the layout, in the order in which they are restored.
    struct StoredProperty;
    static std::vector<StoredProperty> storedProperties();
    // The grids whose column layouts are stored, each with its subkey.
    std::vector<std::pair<QString, QTableView*>> storedGrids() const;
    // The upper boxes show the current product: at once while the window is hidden; on a
    // shown window in one step once the event loop has run, so that the grid paints a new
    // list first and a burst of moves (fast typing, a held arrow key) fills them once.
    void currentProductMoved();
    void showCurrentProduct();
    void showRate();
    void ratePosted();
    void showProductCount();
    void showCount(const QString& text);
    void giveBackCountRoom();
    // The whole result's count of a list still being read, asked of the database once the
    // first rows are painted.
    void countProducts();
    // The group and the product current when the window last closed.
    void restoreLastPosition(bool product);
    void saveLastPosition();

    app::TDM& dm_;
    // Goes before the window's controls: its event filters watch them.
    std::unique_ptr<CatalogueView> catalogue_;
    bool shown_ = false;
    QTimer* productCount_ = nullptr;   // counts a long list once its first rows are painted
    QTimer* currentProduct_ = nullptr; // fills the upper boxes after a move
    QTimer* countRoom_ = nullptr;      // gives an emptied count's room back
    bool countAfterPaint_ = false;
    bool placementRestored_ = false;
    // The restored placement was made smaller for this screen: the panes' stored widths
    // belonged to the larger window.
    bool placementFitted_ = false;
    bool sharingLowerPanes_ = false;
};

} // namespace vendra::ui

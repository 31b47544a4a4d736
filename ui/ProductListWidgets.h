#pragma once

class QAbstractButton;
class QAction;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeView;
class QWidget;

namespace vendra::ui {

// The wait window as the catalogue commands use it.
class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;
    virtual void show() = 0;
    virtual void startProgress(int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void close() = 0;
};

// The controls of the main window that the catalogue behaviour works on (names as in the
// window's design). None is owned.
struct CatalogueWidgets {
    QWidget* window = nullptr;
    QTreeView* DBTree1 = nullptr;
    QTableView* grProduct = nullptr;
    QLineEdit* edSearchgrProduct = nullptr;
    QLineEdit* edSearch = nullptr;
    QTableView* grProduct_Cards = nullptr;
    QTabWidget* Page2 = nullptr;
    QWidget* tsAnalog = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QTableView* grAnalogs = nullptr;
    QAbstractButton* btGotoAnalog = nullptr;
    QAbstractButton* btGotoPart = nullptr;
    QAction* miShowDiscount = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    WaitIndicator* wait = nullptr;
};

} // namespace vendra::ui

#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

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

// Shows the wait window for the lifetime of the scope; it is closed also when the scope is
// left by an exception.
class WaitScope {
public:
    explicit WaitScope(WaitIndicator& wait) : wait_(wait) { wait_.show(); }
    ~WaitScope() { wait_.close(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    WaitIndicator& wait_;
};

inline bool isEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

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

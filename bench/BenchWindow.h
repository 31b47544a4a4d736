#pragma once

// The main window's controls that the catalogue behaviour works on, bare, for the
// benchmarks that drive the product list without the whole window.

#include "app/DataModule.h"
#include "ui/ProductListWidgets.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace vendra::bench {

struct NoWait : ui::WaitIndicator {
    void show() override {}
    void startProgress(int) override {}
    void setProgress(int) override {}
    void close() override {}
};

// The prices follow the discount switch miShowDiscount, which starts checked.
struct BenchWindow : app::DiscountView {
    bool discountViewOn() const override { return miShowDiscount.isChecked(); }
    QWidget window;
    QTreeView DBTree1;
    QTableView grProduct, grProduct_Cards, DBGridEh1, grAnalogs;
    QLineEdit edSearchgrProduct, edSearch;
    QTabWidget Page2;
    QWidget* tsAnalog = new QWidget;
    QToolButton btGotoAnalog, btGotoPart;
    QAction miShowDiscount;
    QTimer Timer1, Timer2;
    NoWait wait;

    ui::CatalogueWidgets widgets() {
        Page2.addTab(tsAnalog, "Аналоги");
        miShowDiscount.setCheckable(true);
        miShowDiscount.setChecked(true);
        return {&window,         &DBTree1,         &grProduct,    &edSearchgrProduct,
                &edSearch,       &grProduct_Cards, &Page2,        tsAnalog,
                &DBGridEh1,      &grAnalogs,       &btGotoAnalog, &btGotoPart,
                &miShowDiscount, &Timer1,          &Timer2,       &wait};
    }
};

} // namespace vendra::bench

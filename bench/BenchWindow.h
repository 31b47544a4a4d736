#pragma once

// The main window's controls that the catalogue behaviour works on, bare, for the
// benchmarks that drive the product list without the whole window.

#include "BenchCatalogue.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "ui/catalogue/ProductListCatalogue.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

// A program folder holding a bench catalogue of 100,000 products (or as many as the
// program's first argument says), the data module started on it and the catalogue behaviour
// on bare widgets, its tree filled.
struct BenchProgram {
    BenchProgram(int argc, char** argv, int groups)
        : program(app::ProgramFiles::fromExecutable(dir.filePath("vendra"))) {
        const int products = argc > 1 ? std::atoi(argv[1]) : 100000;
        QDir(dir.path()).mkpath("DB");
        copyBenchCatalogue(program.defaultDatabase(), products, groups);
        std::printf("catalogue: %d products in %d groups\n", products, groups);
        dm = std::make_unique<app::TDM>(program, QStringList{});
        dm->DataBankCreate();
        dm->setDiscountView(&window);
        catalogue = std::make_unique<ui::Catalogue>(window.widgets(), *dm);
        catalogue->list.fillTree();
    }
    ~BenchProgram() {
        catalogue.reset();
        dm->setDiscountView(nullptr);
    }

    QTemporaryDir dir;
    app::ProgramFiles program;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
    BenchWindow window;
    std::unique_ptr<app::TDM> dm;
    std::unique_ptr<ui::Catalogue> catalogue;
};

} // namespace vendra::bench

/*
 * Gives the catalogue tests a filled database, a started data module and the catalogue behaviour
 * attached to plain widgets. SetUp runs start, which loads the rows, builds the widgets, hands
 * their addresses to ui::Catalogue and fills the group tree. Tests then act through the widgets,
 * mostly by selecting a tree node, and read the result from the product dataset, the models or the
 * recorded use of the wait window. A derived fixture can call start with rows of its own.
 */
#pragma once

#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "datamodule_fixture.h"
#include "db/CatalogueSchema.h"
#include "support/ProgramFolder.h"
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
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace vendra::test {

// Records how the wait window was used.
struct RecordedWait : ui::WaitIndicator {
    void show() override {
        ++shown;
        visible = true;
    }
    // Keeps the maximum of the first call apart from the latest: after calls with 5 and then 8,
    // firstProgressMax is 5 and progressMax is 8.
    void startProgress(int maximum) override {
        if (progressMax < 0)
            firstProgressMax = maximum;
        progressMax = maximum;
    }
    void setProgress(int position) override { progress = position; }
    // Only the visible flag is reset; the counts and positions stay readable after the work is
    // done.
    void close() override { visible = false; }
    int shown = 0;
    bool visible = false;
    int firstProgressMax = -1; // 0 would make the bar a busy indicator
    // A negative value means that no progress was started, and startProgress relies on it to
    // recognise its first call.
    int progressMax = -1;
    int progress = -1;
};

// A small catalogue: the top group 0 "Каталог" with "Двигатель" (1) and its subgroup
// "Фильтры" (2), "Кузов" (3) with 45 products, and the empty "Пустая" (4).
inline QStringList smallCatalogue() {
    QStringList sql{
        "insert into groups (id_group, id_parent, name) values (0, -1, 'Каталог')",
        "insert into groups (id_group, id_parent, name) values (1, 0, 'Двигатель')",
        "insert into groups (id_group, id_parent, name, discount) values (2, 1, 'Фильтры', 7)",
        "insert into groups (id_group, id_parent, name) values (3, 0, 'Кузов')",
        "insert into groups (id_group, id_parent, name) values (4, 0, 'Пустая')",
        "insert into units (id_unit, name) values (1, 'шт')",
        "insert into stores (id_store, name) values (1, 'Склад А')",
        "insert into stores (id_store, name) values (2, 'Склад Б')",
        "update main_info set rate = 40",
        "update customer set discount = 3",
    };
    // Adds one product. The extra columns and their values come as two strings, each beginning
    // with a comma, and must match in number and order, as in ", warning, id_analog" with ", 1,
    // 7".
    auto product = [&](int id, const QString& name, const QString& shortcode, int group,
                       const QString& extra = {}, const QString& values = {}) {
        // Each arg call fills the lowest markers still left, so the calls must keep this order.
        // Name and shortcode go in together, which keeps a percent sign in a name from being taken
        // for a marker.
        sql << QStringLiteral("insert into products (id_product, name, shortcode, fullname, "
                              "description, id_group, id_unit, price_retail%1) values "
                              "(%2, '%3', '%4', 'Полное %3', 'Описание %3', %5, 1, 10.5%6)")
                   .arg(extra)
                   .arg(id)
                   .arg(name, shortcode)
                   .arg(group)
                   .arg(values);
    };
    // Names run from K01 to K45 while shortcodes run down from S99 to S55, so sorting by shortcode
    // turns the list round: K37 has S63. The zero padding keeps K02 before K10 in text order.
    for (int i = 1; i <= 45; ++i)
        product(i, QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("S%1").arg(100 - i), 3);
    product(101, "AB/12-3", "Z9", 2, ", warning, id_analog", ", 1, 7");
    product(102, "ABCDEF1", "A1", 2);
    product(103, "abcxyz", "M5", 2);
    product(104, "Фильтр-77", "F7", 2);
    // Shares id_analog 7 with product 101 of group 2, so the two are linked across groups.
    product(201, "MOTOR1", "B2", 1, ", flag_action, id_analog", ", 1, 7");
    product(202, "MOTOR2", "B3", 1);
    // Runs after the inserts, since it replaces the description the lambda gave product 104.
    // Product 201 then gets stock in both stores, 2 and 4, and a row in product_analogs that names
    // 202.
    sql << "update products set description = 'Тел. (044) 123-45.67' where id_product = 104"
        << "insert into product_cards (id_store, id_product, rest) values (1, 201, 2)"
        << "insert into product_cards (id_store, id_product, rest) values (2, 201, 4)"
        << "insert into product_analogs (id_product, id_product2) values (201, 202)";
    return sql;
}

// A started data module on a fresh catalogue database and the catalogue behaviour on bare
// widgets named as in the main window.
class CatalogueFixture : public testing::Test,
                         public app::DiscountView,
                         protected DataModuleFixture {
protected:
    void SetUp() override { start(smallCatalogue()); }

    void start(const QStringList& data) {
        program = test::makeProgramFolder(dir);
        startDataModule();
        for (const QString& statement : data)
            exec(statement);
        // The rows were added after the data module had started, so the search index and the
        // shared queries are brought up to date before anything reads them.
        indexSearch();
        reopenShared();
        dm->setDiscountView(this);
        // Must come before the catalogue is made, because it fills w with the widget addresses the
        // catalogue receives.
        buildWidgets();
        catalogue = std::make_unique<ui::Catalogue>(w, *dm);
        catalogue->installProductsBeforeScroll();
        catalogue->list.fillTree();
        catalogue->details.UpdatePriceCaptions();
        window.show();
    }

    void TearDown() override {
        // The catalogue goes first, while the data module and the widgets it was given still
        // exist.
        catalogue.reset();
        // The data module belongs to a base class and outlives the members declared here, so it
        // must not keep this object as its discount view. It is null when start failed early.
        if (dm)
            dm->setDiscountView(nullptr);
    }

    bool discountViewOn() const override { return miShowDiscount.isChecked(); }

    void buildWidgets() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* c : std::initializer_list<QWidget*>{&DBTree1, &grProduct, &edSearch,
                                                          &grProduct_Cards, &Page2})
            layout->addWidget(c);
        // The search box is a child of the grid and stays out of the layout, so it can lie over
        // the grid; it starts hidden.
        edSearchgrProduct.setParent(&grProduct);
        edSearchgrProduct.hide();
        // Made without a parent; addTab below hands it to Page2, which deletes it.
        tsAnalog = new QWidget;
        auto* page = new QVBoxLayout(tsAnalog);
        page->addWidget(&DBGridEh1);
        page->addWidget(&grAnalogs);
        page->addWidget(&btGotoAnalog);
        page->addWidget(&btGotoPart);
        Page2.addTab(tsAnalog, "Аналоги и комплектация");
        miShowDiscount.setCheckable(true);
        miShowDiscount.setChecked(true);
        window.resize(900, 900);
        w.window = &window;
        w.DBTree1 = &DBTree1;
        w.grProduct = &grProduct;
        w.edSearchgrProduct = &edSearchgrProduct;
        w.edSearch = &edSearch;
        w.grProduct_Cards = &grProduct_Cards;
        w.Page2 = &Page2;
        w.tsAnalog = tsAnalog;
        w.DBGridEh1 = &DBGridEh1;
        w.grAnalogs = &grAnalogs;
        w.btGotoAnalog = &btGotoAnalog;
        w.btGotoPart = &btGotoPart;
        w.miShowDiscount = &miShowDiscount;
        w.Timer1 = &Timer1;
        w.Timer2 = &Timer2;
        w.wait = &wait;
    }

    // Selects the tree node of a group, as a click on it does.
    void selectGroup(int id) { DBTree1.setCurrentIndex(catalogue->list.groups().indexOfGroup(id)); }
    // Covers the rows read so far, so a long list that is still being read in batches gives only
    // its first names.
    QStringList names() const {
        QStringList list;
        const int f = dm->qryProducts.fieldIndex("NAME");
        for (int r = 0; r < dm->qryProducts.recordCount(); ++r)
            list << dm->qryProducts.value(r, f).toString();
        return list;
    }
    QString currentName() const { return dm->qryProducts.value("NAME").toString(); }
    // Moves through the grid and lets the dataset follow. Only rows already read are searched, and
    // the last of several equal names wins. An unknown name fails the closing check, which ends
    // this helper but not the calling test.
    void moveToProduct(const QString& name) {
        const int f = dm->qryProducts.fieldIndex("NAME");
        for (int r = 0; r < dm->qryProducts.recordCount(); ++r)
            if (dm->qryProducts.value(r, f).toString() == name)
                grProduct.setCurrentIndex(catalogue->list.products().index(r, 0));
        ASSERT_EQ(currentName(), name);
    }

    // Declared before the widgets placed in it, so it is destroyed after them. Each child then
    // leaves its parent in time; in the reverse order the parent would delete members that were
    // never allocated on their own. The same holds for grProduct and its search box, and for Page2
    // and the widgets on its page.
    QWidget window;
    QTreeView DBTree1;
    QTableView grProduct;
    QLineEdit edSearchgrProduct;
    QLineEdit edSearch;
    QTableView grProduct_Cards;
    QTabWidget Page2;
    QWidget* tsAnalog = nullptr;
    QTableView DBGridEh1;
    QTableView grAnalogs;
    QToolButton btGotoAnalog;
    QToolButton btGotoPart;
    QAction miShowDiscount;
    QTimer Timer1;
    QTimer Timer2;
    RecordedWait wait;
    ui::CatalogueWidgets w;
    std::unique_ptr<ui::Catalogue> catalogue;
};

} // namespace vendra::test

/*
 * Tests the tree of product groups and the table model of the product list against a real dataset.
 * Both suite names are aliases of CatalogueFixture, so each test starts from the same small
 * catalogue. The tree tests read the group model directly. The list tests call selectGroup first,
 * which fills the product dataset, and then compare the model, the grid and its headers with that
 * dataset.
 */
#include "PaintCounter.h"
#include "productlist_fixture.h"

#include "db/ProductColumns.h"

#include <QHeaderView>
#include <QTest>

using namespace vendra;
using test::CatalogueFixture;

using GroupTree = CatalogueFixture;

TEST_F(GroupTree, NestsGroupsByParentInNameOrder) {
    auto& groups = catalogue->list.groups();
    ASSERT_EQ(groups.rowCount(), 1);
    // Group 0 is the single root; groups 1, 3 and 4 hang below it, and group 2 appears only under
    // its parent 1.
    const QModelIndex top = groups.index(0, 0);
    EXPECT_EQ(groups.groupId(top), 0);
    QStringList children;
    for (int r = 0; r < groups.rowCount(top); ++r)
        children << groups.index(r, 0, top).data().toString();
    EXPECT_EQ(children, QStringList({"Двигатель", "Кузов", "Пустая"}));
    const QModelIndex filters = groups.indexOfGroup(2);
    // Levels count from 0 at the top: group 0 is at 0, group 1 at 1, group 2 at 2.
    EXPECT_EQ(ui::GroupTreeModel::level(filters), 2);
    EXPECT_EQ(filters.parent(), groups.indexOfGroup(1));
    EXPECT_EQ(filters.data(ui::GroupTreeModel::GroupIdRole).toInt(), 2);
    EXPECT_FALSE(filters.data(Qt::DecorationRole).isNull());
}

TEST_F(GroupTree, GroupsWithoutAReachableParentStayVisibleAtTheTop) {
    // Parent 99 does not exist, while 8 and 9 name each other as parent, so none of the three
    // leads up to group 0.
    ASSERT_TRUE(dm->database().executeDirect("insert into groups (id_group, id_parent, name) "
                                             "values (7, 99, 'Сирота')"));
    ASSERT_TRUE(dm->database().executeDirect("insert into groups (id_group, id_parent, name) "
                                             "values (8, 9, 'Круг А')"));
    ASSERT_TRUE(dm->database().executeDirect("insert into groups (id_group, id_parent, name) "
                                             "values (9, 8, 'Круг Б')"));
    // The rows went straight into the database, so the query has to read them before the tree is
    // built from it again.
    dm->qryGroups.reopen();
    catalogue->list.fillTree();
    auto& groups = catalogue->list.groups();
    EXPECT_EQ(ui::GroupTreeModel::level(groups.indexOfGroup(7)), 0);
    // A cycle of parents is cut once: one of its groups becomes a top-level node.
    const int levels = ui::GroupTreeModel::level(groups.indexOfGroup(8)) +
                       ui::GroupTreeModel::level(groups.indexOfGroup(9));
    // The sum is 0 + 1 whichever of the two is cut loose; two top-level nodes would give 0.
    EXPECT_EQ(levels, 1);
}

using DatasetModel = CatalogueFixture;

TEST_F(DatasetModel, ShowsDisplayTextsTitlesAndSortMarkers) {
    selectGroup(1);
    auto& model = catalogue->list.products();
    // MOTOR1 and MOTOR2 only: the four products of subgroup 2 are not listed with those of its
    // parent.
    ASSERT_EQ(model.rowCount(), 2);
    // One column for each entry of the product column table.
    ASSERT_EQ(model.columnCount(), static_cast<int>(db::productColumns().size()));
    const int price = model.columnOfField("price_retail_grn");
    EXPECT_EQ(model.headerData(price, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Цена со скидкой");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Код \u25BC");
    // The price field's own display mask: 10.5 * 40 / factor, two decimals, "." separator.
    EXPECT_TRUE(model.index(0, price).data().toString().contains('.'));
    EXPECT_TRUE(model.index(0, price).data(Qt::FontRole).value<QFont>().bold());
    // With true the column joins the existing order instead of replacing it. Numbers appear once
    // two columns are marked, so the plain arrow on column 0 turns into 1 and the new column gets
    // 2.
    model.markSortColumn(model.columnOfField("SHORTCODE"), true);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Код \u25BC1");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Оригинальный код \u25BC2");
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "\u25B6");
}

TEST_F(DatasetModel, RowTitlesAreAsWideAsTheMarkWhateverTheRows) {
    selectGroup(1);
    auto& model = catalogue->list.products();
    const QHeaderView* rows = grProduct.verticalHeader();
    EXPECT_TRUE(rows->isVisible());
    // What the grid's header would measure with the mark in view.
    QHeaderView measured(Qt::Vertical, &grProduct);
    measured.setModel(&model);
    // The width measured next counts only if the mark is really in the model's row titles at this
    // moment.
    ASSERT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "\u25B6");
    const int marked = measured.sizeHint().width();
    EXPECT_GT(marked, 0);
    EXPECT_EQ(rows->sizeHint().width(), marked);
    dm->qryProducts.moveTo(1);
    EXPECT_EQ(rows->sizeHint().width(), marked);
    dm->qryProducts.close(); // no rows, no mark: the titles keep their width
    EXPECT_EQ(rows->sizeHint().width(), marked);
}

TEST_F(DatasetModel, AListReadAnewPaintsItsTitlesAgainOnlyWhenItsOrderChanged) {
    selectGroup(1);
    auto& model = catalogue->list.products();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the first paints pass before the counters exist; a late one would otherwise be counted
    // as an effect of the reopen.
    QTest::qWait(20);
    test::PaintCounter titles(*grProduct.horizontalHeader()->viewport());
    test::PaintCounter rows(*grProduct.viewport());
    dm->qryProducts.reopen(); // the same order
    QTest::qWait(20);
    EXPECT_GT(rows.count, 0);
    EXPECT_EQ(titles.count, 0);
    // With false SHORTCODE becomes the only marked column, so its arrow carries no number. The
    // title count was still 0 here, so a repaint seen afterwards comes from this call.
    model.markSortColumn(model.columnOfField("SHORTCODE"), false);
    QTest::qWait(20);
    EXPECT_GT(titles.count, 0);
    const QHeaderView* header = grProduct.horizontalHeader();
    EXPECT_EQ(header->model()->headerData(model.columnOfField("SHORTCODE"), Qt::Horizontal),
              "Оригинальный код \u25BC");
    EXPECT_EQ(header->count(), model.columnCount());
}

TEST_F(DatasetModel, KeepsTheViewAndTheCurrentRecordInStep) {
    selectGroup(1);
    auto& model = catalogue->list.products();
    // Tries both directions: the grid moves the dataset first, then the dataset moves the grid
    // back.
    grProduct.setCurrentIndex(model.index(1, 2));
    EXPECT_EQ(dm->qryProducts.recNo(), 1);
    dm->qryProducts.moveTo(0);
    EXPECT_EQ(grProduct.currentIndex().row(), 0);
}

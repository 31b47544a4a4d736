#include "ui/catalogue/GroupTreeModel.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace vendra;
using test::u;

namespace {

// The main window over lists read five rows at a time.
class LongList : public test::WindowsFixture {
protected:
    void SetUp() override {
        test::WindowsFixture::SetUp();
        dm->qryProducts.setBatchSize(5);
    }
};

} // namespace

// The status bar counts the whole list, not the rows read, once its first rows are shown.
TEST_F(LongList, TheStatusBarCountsTheWholeListNotTheRowsRead) {
    const auto main = mainWindow();
    main->resize(1024, 768);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* groups = qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*main)->model());
    const struct {
        const char* what;
        std::function<void()> show;
        const char* count;
        bool readInPart;
    } cases[] = {
        {"a group", [&] { ui::parts::groupTree(*main)->setCurrentIndex(groups->indexOfGroup(3)); },
         "Товаров: 45", true},
        {"a search",
         [&] {
             ui::parts::searchBox(*main)->setText("K");
             QTest::keyClick(ui::parts::searchBox(*main), Qt::Key_Return);
         },
         "Найдено: 45", true},
        {"a search with fewer hits than a batch",
         [&] {
             ui::parts::searchBox(*main)->setText("MOTOR");
             QTest::keyClick(ui::parts::searchBox(*main), Qt::Key_Return);
         },
         "Найдено: 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        for (int i = 0; i < 100 && ui::parts::productCount(*main)->text() != u(c.count); ++i)
            QTest::qWait(10);
        EXPECT_EQ(ui::parts::productCount(*main)->text(), u(c.count));
        EXPECT_EQ(dm->qryProducts.canFetchMore(), c.readInPart) << "counted, not read";
    }
}

// Past 10,000 hits the count says "more than" and the database reads no further.
TEST_F(LongList, AHugeListIsCountedUpTo10000) {
    exec("insert into products (id_product, name, id_group) with recursive n (i) as (select 0 "
         "from rdb$database union all select i + 1 from n where i < 100) select 1000 + a.i * "
         "101 + b.i, 'H' || (a.i * 101 + b.i), 4 from n a cross join n b");
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ui::parts::groupTree(*main)->setCurrentIndex(
        qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*main)->model())->indexOfGroup(4));
    const QString expected = u("Товаров: более ") + QLocale(QLocale::Russian).toString(10000);
    for (int i = 0; i < 100 && ui::parts::productCount(*main)->text() != expected; ++i)
        QTest::qWait(10);
    EXPECT_EQ(ui::parts::productCount(*main)->text(), expected);
}

// A list longer than the rows it holds, in the window: End, Home and the grid's paint show
// the right products while the list holds no more rows than its limit; in a group (read from
// its end) and in a search (read in one read to its end).
TEST_F(LongList, AListLongerThanItsHeldRowsShowsEachEndWithinThem) {
    exec("insert into products (id_product, name, id_group) with recursive n (i) as (select 0 "
         "from rdb$database union all select i + 1 from n where i < 29) select 1000 + a.i * "
         "30 + b.i, 'H' || lpad(a.i * 30 + b.i, 3, '0'), 4 from n a cross join n b");
    indexSearch(); // the search finds what the word index holds
    const auto main = mainWindow();
    main->resize(1024, 768);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    constexpr int Limit = 60;
    dm->qryProducts.setHeldRowsLimit(Limit);
    QTableView* grid = ui::parts::productGrid(*main);
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"a group",
         [&] {
             ui::parts::groupTree(*main)->setCurrentIndex(
                 qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*main)->model())
                     ->indexOfGroup(4));
         }},
        {"a search",
         [&] {
             ui::parts::searchBox(*main)->setText("H");
             QTest::keyClick(ui::parts::searchBox(*main), Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(20);
        EXPECT_EQ(dm->qryProducts.recordCount(), 900);
        EXPECT_EQ(dm->qryProducts.recNo(), 899);
        EXPECT_LE(dm->qryProducts.heldRows(), Limit);
        EXPECT_EQ(dm->qryProducts.value("NAME").toString(), "H899");
        EXPECT_EQ(grid->currentIndex().row(), 899);
        EXPECT_EQ(grid->model()->index(899, 0).data().toString(), "H899");
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "H000") << "read again";
        EXPECT_LE(dm->qryProducts.heldRows(), Limit);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(dm->qryProducts.recNo(), 0);
        EXPECT_EQ(dm->qryProducts.value("ID_PRODUCT").toInt(), 1000);
        EXPECT_LE(dm->qryProducts.heldRows(), Limit);
    }
}

#include "db/Statement.h"
#include "productlist_fixture.h"
#include "ui/grid/GridHabits.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// The small catalogue with "Ёмкости" (5): names whose order turns on Ё and Е, and on
// capitals beside small letters.
class ProductListFetch : public CatalogueFixture {
protected:
    void SetUp() override {
        QStringList data = test::smallCatalogue();
        data << "insert into groups (id_group, id_parent, name) values (5, 0, 'Ёмкости')";
        int id = 500;
        for (const char* fullname : {"ёрш", "Жгут", "Ёмкость", "Абразив", "емкость малая", "Ель",
                                     "яма", "Ящик", "ЕМКОСТЬ Б", "Ёж", "ежевика", "Зажим"})
            data << QStringLiteral("insert into products (id_product, name, fullname, shortcode, "
                                   "id_group) values (%1, 'E%1', '%2', '%2', 5)")
                        .arg(id++)
                        .arg(QString::fromUtf8(fullname));
        start(data);
        dm->qryProducts.setBatchSize(10);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    int shownRows() const { return catalogue->list.products().rowCount(); }

    // Scrolls to the end of the grid as a user drags the bar down, until no more rows come.
    void scrollToTheEnd() {
        for (int previous = -1; previous != shownRows();) {
            previous = shownRows();
            grProduct.verticalScrollBar()->setValue(grProduct.verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
    }

    // The product list's column in the order the database gives.
    QStringList engineOrder(const QString& sql) {
        db::Statement select(dm->database().readTransaction(), sql);
        select.execute();
        QStringList rows;
        while (select.fetch())
            rows << select.value(0).toString();
        return rows;
    }

    QStringList column(const char* field) const {
        QStringList rows;
        const int f = dm->qryProducts.fieldIndex(field);
        for (int r = 0; r < dm->qryProducts.recordCount(); ++r)
            rows << dm->qryProducts.value(r, f).toString();
        return rows;
    }
};

} // namespace

// A list longer than the first batch shows its first rows and reads the others as the grid
// scrolls down, also after the read transaction was replaced under its half-read cursor.
TEST_F(ProductListFetch, AListLongerThanTheFirstBatchIsReadAsTheGridScrolls) {
    const QStringList all =
        engineOrder("select name from products where id_group = 3 order by name collate pxw_cyrl");
    ASSERT_EQ(all.size(), 45);
    const struct {
        const char* what;
        bool reconnect;
    } cases[] = {{"scrolled", false}, {"scrolled after a new read transaction", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selectGroup(4);
        selectGroup(3);
        QApplication::processEvents();
        const int first = shownRows();
        EXPECT_GE(first, 10);
        EXPECT_LT(first, 45);
        EXPECT_EQ(first, dm->qryProducts.recordCount());
        EXPECT_EQ(grProduct.model()->index(0, 0).data().toString(), "K01");
        EXPECT_TRUE(grProduct.model()->canFetchMore({}));
        if (c.reconnect)
            dm->database().attach(dm->database().params());
        scrollToTheEnd();
        EXPECT_EQ(shownRows(), 45);
        EXPECT_EQ(column("NAME"), all);
        EXPECT_FALSE(grProduct.model()->canFetchMore({}));
    }
}

// The current product is found beyond the rows read so far; a title click keeps it when it
// lies among as many rows as the list had read.
TEST_F(ProductListFetch, TheCurrentProductIsKeptBeyondTheFirstBatch) {
    selectGroup(3);
    ASSERT_TRUE(dm->qryProducts.locate("NAME", "K37"));
    EXPECT_EQ(grProduct.currentIndex().row(), 36);
    EXPECT_EQ(shownRows(), 40);
    const int shortcode = catalogue->list.products().columnOfField("SHORTCODE");
    const struct {
        const char* what;
        int row;
        const char* current;
    } cases[] = {
        {"ascending: S63 is ninth, within the 40 rows read", 8, "K37"},
        {"descending: S63 is 37th, beyond the 10 rows read", 0, "K01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grProduct.horizontalHeader()->sectionClicked(shortcode);
        EXPECT_EQ(currentName(), c.current);
        EXPECT_EQ(dm->qryProducts.recNo(), c.row);
        EXPECT_EQ(grProduct.currentIndex().row(), c.row);
        EXPECT_EQ(shownRows(), dm->qryProducts.recordCount());
    }
}

// A title click reads the list anew in the database's order, both ways: capitals beside
// small letters, the words with Ё after those with Е and before Ж.
TEST_F(ProductListFetch, ATitleClickOrdersTheListAsTheDatabaseDoes) {
    selectGroup(5);
    const int fullname = catalogue->list.products().columnOfField("FULLNAME");
    const QStringList ascending{"Абразив", "ежевика", "Ель",  "ЕМКОСТЬ Б", "емкость малая", "Ёж",
                                "Ёмкость", "ёрш",     "Жгут", "Зажим",     "яма",           "Ящик"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    const struct {
        const char* direction;
        QStringList expected;
    } cases[] = {{"", ascending}, {" desc", descending}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        grProduct.horizontalHeader()->sectionClicked(fullname);
        EXPECT_TRUE(dm->qryProducts.selectSql().endsWith(
            QStringLiteral("order by p.FULLNAME collate pxw_cyrl") + c.direction));
        EXPECT_EQ(shownRows(), 10) << "the first batch";
        dm->qryProducts.fetchAll();
        const QStringList shown = column("FULLNAME");
        EXPECT_EQ(shown, engineOrder(QStringLiteral("select fullname from products where "
                                                    "id_group = 5 order by fullname collate "
                                                    "pxw_cyrl") +
                                     c.direction));
        EXPECT_EQ(shown, c.expected);
    }
}

// Select all takes the rows not read yet too, and the copy has every one.
TEST_F(ProductListFetch, SelectAllAndCopyTakeTheWholeList) {
    selectGroup(3);
    ASSERT_LT(dm->qryProducts.recordCount(), 45);
    grProduct.findChild<QAction*>("miSelectAllRows")->trigger();
    grProduct.findChild<QAction*>("miCopyRows")->trigger();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 46); // the titles and 45 rows
    EXPECT_TRUE(lines.last().startsWith("K45\t"));
}

// A copy of more rows than the clipboard takes copies the first ones and says how many of
// how many; the list's rows read for it stay within the rows the list holds.
TEST_F(ProductListFetch, ACopyOfMoreRowsThanItTakesCopiesTheFirstAndSaysSo) {
    selectGroup(3);
    dm->qryProducts.setHeldRowsLimit(12);
    grProduct.findChild<QAction*>("miSelectAllRows")->trigger();
    EXPECT_LE(dm->qryProducts.heldRows(), 12);
    EXPECT_EQ(ui::selectedRowCount(grProduct), 45);
    const QStringList lines = ui::selectedRowsText(grProduct, 20).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21); // the titles and 20 rows
    EXPECT_TRUE(lines[1].startsWith("K01\t"));
    EXPECT_TRUE(lines.last().startsWith("K20\t"));
    EXPECT_LE(dm->qryProducts.heldRows(), 12);
    // Thousands apart by a space that does not break the line.
    EXPECT_EQ(ui::copyCutNotice(50000, 1000000),
              QString::fromUtf8(
                  "Скопированы первые 50\u00A0000 строк из 1\u00A0000\u00A0000: больше строк "
                  "буфер обмена не вместит.\nВесь список можно сохранить "
                  "командой «Экспорт данных в Excel»."));
}

// A move tells the row header of the two rows the row marker leaves and comes to, not of
// every row: in a long list each move would lay out the whole header again.
TEST_F(ProductListFetch, AMoveRepaintsTheMarkerOfTwoRowsOnly) {
    selectGroup(3);
    dm->qryProducts.fetchAll();
    dm->qryProducts.moveTo(5);
    std::vector<std::pair<int, int>> told;
    QObject::connect(grProduct.model(), &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation o, int first, int last) {
                         if (o == Qt::Vertical)
                             told.emplace_back(first, last);
                     });
    dm->qryProducts.moveTo(30);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{5, 5}, {30, 30}}));
}

#include "productlist_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// The group "Кузов" (45 products, K01 .. K45 by code) read ten rows at a time: a list longer
// than one batch, in the grid with the focus.
class CurrentProduct : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        dm->qryProducts.setBatchSize(10);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        selectGroup(3);
        grProduct.setFocus();
        QApplication::setActiveWindow(&window);
    }

    // The group's list read anew in the order of codes, as a click on its selected node does.
    void showBody() {
        selectGroup(3);
        presenter().setOrderBy("name");
        catalogue->list.DBTree1Change(&DBTree1, DBTree1.currentIndex());
        grProduct.setFocus();
    }

    ui::ProductListPresenter& presenter() { return catalogue->list.presenter(); }

    QList<int> highlightedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : grProduct.selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The one current product: the dataset's record, the presenter's product, the grid's
    // current row and its only highlighted row.
    void expectOneCurrentProduct(const QString& name) {
        const int row = dm->qryProducts.recNo();
        EXPECT_EQ(currentName(), name);
        EXPECT_EQ(presenter().currentRow(), row);
        EXPECT_EQ(presenter().currentProductId(), dm->qryProducts.value("ID_PRODUCT").toInt());
        EXPECT_EQ(grProduct.currentIndex().row(), row);
        EXPECT_EQ(highlightedRows(), QList<int>{row});
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&grProduct, key, modifiers);
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex cell = catalogue->list.products().index(row, 0);
        grProduct.scrollTo(cell);
        QTest::mouseClick(grProduct.viewport(), Qt::LeftButton, modifiers,
                          grProduct.visualRect(cell).center());
    }
    // The last column the grid shows, in its visual order.
    int lastShownColumn() const {
        const QHeaderView* header = grProduct.horizontalHeader();
        for (int visual = header->count() - 1; visual >= 0; --visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                return header->logicalIndex(visual);
        return 0;
    }
};

// Every kind of move leaves one current product, and the grid highlights that row and no
// other: keys with and without Ctrl, clicks, the searches, a jump to an analog and the list
// read anew.
TEST_F(CurrentProduct, EveryMoveHighlightsTheCurrentProduct) {
    struct Move {
        const char* what;
        std::function<void()> move;
        const char* current;
    };
    const std::vector<Move> moves{
        {"Down", [this] { key(Qt::Key_Down); }, "K02"},
        {"Ctrl+Down", [this] { key(Qt::Key_Down, Qt::ControlModifier); }, "K02"},
        {"PageDown then Ctrl+Home",
         [this] {
             key(Qt::Key_PageDown);
             key(Qt::Key_Home, Qt::ControlModifier);
         },
         "K01"},
        {"Ctrl+End", [this] { key(Qt::Key_End, Qt::ControlModifier); }, "K45"},
        {"End", [this] { key(Qt::Key_End); }, "K45"},
        {"Ctrl+End then Ctrl+Home",
         [this] {
             key(Qt::Key_End, Qt::ControlModifier);
             key(Qt::Key_Home, Qt::ControlModifier);
         },
         "K01"},
        {"Ctrl+Tab from the last column",
         [this] {
             grProduct.setCurrentIndex(catalogue->list.products().index(2, lastShownColumn()));
             key(Qt::Key_Tab, Qt::ControlModifier);
         },
         "K04"},
        {"a click", [this] { click(4); }, "K05"},
        {"a click after Ctrl+Down",
         [this] {
             key(Qt::Key_Down, Qt::ControlModifier);
             click(6);
         },
         "K07"},
        {"Ctrl+Home after a press whose release went to a menu",
         [this] {
             const QModelIndex cell = catalogue->list.products().index(3, 0);
             QTest::mousePress(grProduct.viewport(), Qt::RightButton, {},
                               grProduct.visualRect(cell).center());
             key(Qt::Key_Home, Qt::ControlModifier);
         },
         "K01"},
        {"the whole-catalogue search",
         [this] {
             key(Qt::Key_Down, Qt::ControlModifier);
             edSearch.setText("K07");
             edSearch.setFocus();
             QTest::keyClick(&edSearch, Qt::Key_Return);
         },
         "K07"},
        {"the type-ahead",
         [this] {
             key(Qt::Key_Down, Qt::ControlModifier);
             QTest::keyClicks(&grProduct, "k4");
             catalogue->search.Timer2Timer();
         },
         "K40"},
        {"a jump to the analog",
         [this] {
             selectGroup(1);
             moveToProduct("MOTOR1");
             Page2.setCurrentWidget(tsAnalog);
             catalogue->details.Timer1Timer();
             btGotoAnalog.click();
         },
         "AB/12-3"},
        {"a title click keeping the product",
         [this] {
             ASSERT_TRUE(presenter().moveToProduct(40));
             catalogue->list.grProductTitleBtnClick(
                 catalogue->list.products().columnOfField("SHORTCODE"), false);
         },
         "K40"},
        // The product stays current when the new order has it among as many rows as the
        // list had read: at the end, one batch.
        {"a title click after End",
         [this] {
             key(Qt::Key_End);
             catalogue->list.grProductTitleBtnClick(
                 catalogue->list.products().columnOfField("FULLNAME"), false);
         },
         "K01"},
        {"the list read anew",
         [this] {
             key(Qt::Key_Down, Qt::ControlModifier);
             key(Qt::Key_Down, Qt::ControlModifier);
             presenter().reopenKeepingCurrent();
         },
         "K03"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        showBody();
        ASSERT_EQ(currentName(), "K01");
        m.move();
        expectOneCurrentProduct(QString::fromLatin1(m.current));
    }
}

// End and Ctrl+End reach the last product of a list longer than a batch in one press: the
// list is counted and its last batch read from the end; the rows before it are read back as
// a move needs them, and Ctrl+Home reads the start anew. Every row comes in its place.
TEST_F(CurrentProduct, EndReachesTheLastRowInOnePress) {
    auto expectWholeList = [this] {
        const QStringList shown = names();
        ASSERT_EQ(shown.size(), 45);
        for (int i = 0; i < 45; ++i)
            EXPECT_EQ(shown[i], QStringLiteral("K%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    };
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(modifiers == Qt::ControlModifier ? "Ctrl+End" : "End");
        showBody();
        ASSERT_TRUE(dm->qryProducts.canFetchMore());
        ASSERT_EQ(dm->qryProducts.recordCount(), 10);
        key(Qt::Key_End, modifiers);
        EXPECT_EQ(catalogue->list.products().rowCount(), 45);
        EXPECT_EQ(dm->qryProducts.recNo(), 44);
        EXPECT_EQ(dm->qryProducts.unreadRows(), 35); // only the last batch was read
        expectOneCurrentProduct("K45");
        key(Qt::Key_End, modifiers); // there already: nothing more is read
        EXPECT_EQ(dm->qryProducts.unreadRows(), 35);
        expectOneCurrentProduct("K45");
        // Painted, the grid shows the end of the list with the current row, and the rows
        // above what it shows stay unread.
        grProduct.viewport()->repaint();
        EXPECT_TRUE(grProduct.viewport()->rect().contains(
            grProduct.visualRect(grProduct.currentIndex()).center()));
        EXPECT_GT(dm->qryProducts.unreadRows(), 0);
        for (int i = 0; i < 11; ++i)
            key(Qt::Key_Up);
        expectOneCurrentProduct("K34");
        EXPECT_EQ(dm->qryProducts.unreadRows(), 25);
        key(Qt::Key_Home, Qt::ControlModifier);
        expectOneCurrentProduct("K01");
        EXPECT_EQ(dm->qryProducts.unreadRows(), 0);
        EXPECT_EQ(dm->qryProducts.recordCount(), 10);
        key(Qt::Key_End, modifiers);
        expectOneCurrentProduct("K45");
        expectWholeList();
        EXPECT_EQ(dm->qryProducts.unreadRows(), 0);
        expectOneCurrentProduct("K45");
    }
}

// A list in no order ends where its rows end: End reads the rest at once.
TEST_F(CurrentProduct, EndReadsTheRestOfAListInNoOrder) {
    showBody();
    presenter().setOrderBy({});
    catalogue->list.DBTree1Change(&DBTree1, DBTree1.currentIndex());
    ASSERT_TRUE(dm->qryProducts.canFetchMore());
    key(Qt::Key_End);
    EXPECT_FALSE(dm->qryProducts.canFetchMore());
    EXPECT_EQ(dm->qryProducts.recordCount(), 45);
    EXPECT_EQ(dm->qryProducts.recNo(), 44);
    EXPECT_EQ(grProduct.currentIndex().row(), 44);
    EXPECT_EQ(highlightedRows(), QList<int>{44});
}

// Ctrl+click adds rows to the selection for a copy; the current product stays highlighted
// among them, also after a Ctrl+click on its own row.
TEST_F(CurrentProduct, CtrlClickKeepsTheCurrentProductAmongTheSelectedRows) {
    click(1);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(currentName(), "K04");
    EXPECT_EQ(grProduct.currentIndex().row(), 3);
    EXPECT_EQ(highlightedRows(), QList<int>({1, 3}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(currentName(), "K04");
    EXPECT_EQ(highlightedRows(), QList<int>({1, 3}));
    key(Qt::Key_Down);
    expectOneCurrentProduct("K05");
}

} // namespace

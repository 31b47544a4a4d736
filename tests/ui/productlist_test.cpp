#include "productlist_fixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// The product statement with neither a group condition nor an order, so that a test spells out
// just the tail it is about.
QString base() {
    return db::productQuerySql({});
}

QColor gridBackground(const QTableView& grid) {
    return grid.palette().color(QPalette::Base);
}

} // namespace

using ProductListComposition = CatalogueFixture;

// The catalogue holds 51 products, so the limit shows: three names from group 2 come first, then
// K01 to K37 make up the 40. The MOTOR products and the Cyrillic name fall outside.
TEST_F(ProductListComposition, TopLevelShowsTheFirst40InOrderOnLightBlue) {
    EXPECT_EQ(DBTree1.currentIndex().data().toString(), "Каталог");
    EXPECT_EQ(dm->qryProducts.selectSql(),
              "select first 40  p.*,u.name as unitname, g.discount from products p left join "
              "units u on p.id_unit=u.id_unit left join groups g on p.id_group=g.id_group where "
              "1=1  order by p.name collate pxw_cyrl");
    const QStringList shown = names();
    ASSERT_EQ(shown.size(), 40);
    EXPECT_EQ(shown.first(), "AB/12-3");
    EXPECT_EQ(shown[1], "ABCDEF1");
    EXPECT_EQ(shown[2], "abcxyz"); // small letters beside capitals
    EXPECT_EQ(shown.last(), "K37");
    EXPECT_EQ(gridBackground(grProduct), QColor(240, 251, 255));
    EXPECT_TRUE(Timer1.isActive());
}

TEST_F(ProductListComposition, SubgroupShowsOnlyItsOwnProductsOnTheTooltipColour) {
    selectGroup(1);
    // The group id stays a parameter, so the text of the statement is the same for whichever group
    // is selected.
    EXPECT_EQ(dm->qryProducts.selectSql(),
              base() + " and  (p.id_group = :ID_GROUP)  order by p.name collate pxw_cyrl");
    EXPECT_EQ(names(), QStringList({"MOTOR1", "MOTOR2"})); // not those of its subgroup 2
    EXPECT_EQ(gridBackground(grProduct), QToolTip::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(dm->qryGroups.value("ID_GROUP").toInt(), 1);
    selectGroup(3);
    EXPECT_EQ(names().size(), 45); // no row limit below the top level
}

TEST_F(ProductListComposition, TitleClickReadsTheListInItsOrderAndOrdersTheNextRebuild) {
    selectGroup(2);
    auto& list = catalogue->list;
    const int shortcode = list.products().columnOfField("SHORTCODE");
    grProduct.horizontalHeader()->sectionClicked(shortcode);
    EXPECT_EQ(list.presenter().orderBy(), "SHORTCODE");
    EXPECT_EQ(names(), QStringList({"ABCDEF1", "Фильтр-77", "abcxyz", "AB/12-3"}));
    EXPECT_EQ(dm->qryProducts.selectSql(), base() + " and  (p.id_group = :ID_GROUP)  order by "
                                                    "p.SHORTCODE collate pxw_cyrl");
    grProduct.horizontalHeader()->sectionClicked(shortcode); // now descending
    EXPECT_EQ(names(), QStringList({"AB/12-3", "abcxyz", "Фильтр-77", "ABCDEF1"}));
    EXPECT_TRUE(
        dm->qryProducts.selectSql().endsWith(" order by p.SHORTCODE collate pxw_cyrl desc"));
    EXPECT_TRUE(list.products()
                    .headerData(shortcode, Qt::Horizontal, Qt::DisplayRole)
                    .toString()
                    .endsWith("\u25B2"));
    // A second mark beside the first: rows by the first marked column, then the second.
    list.grProductTitleBtnClick(list.products().columnOfField("NAME"), true);
    EXPECT_EQ(list.products().sortMarks().size(), 2u);
    EXPECT_TRUE(dm->qryProducts.selectSql().endsWith(
        " order by p.SHORTCODE collate pxw_cyrl desc, p.NAME collate pxw_cyrl"));
    // The next rebuild asks the server for ascending order, whatever the markers show.
    selectGroup(1);
    EXPECT_TRUE(dm->qryProducts.selectSql().endsWith(" order by p.NAME collate pxw_cyrl"));
    list.grProductTitleBtnClick(list.products().columnOfField("UNITNAME"), false);
    EXPECT_EQ(list.presenter().orderBy(), "NAME"); // no title button there
}

// After a rebuild the markers describe the rows the database delivered: ascending by the
// ordering column, or none when the statement has no order.
TEST_F(ProductListComposition, SortMarkersFollowTheRowsAfterARebuildOrASearch) {
    auto& list = catalogue->list;
    // Gives the markers as text in their order of precedence, for example "FULLNAME asc",
    // "SHORTCODE desc".
    auto marks = [&] {
        QStringList shown;
        for (const ui::SortMark& m : list.products().sortMarks())
            shown << m.field + (m.ascending ? " asc" : " desc");
        return shown;
    };
    selectGroup(2);
    EXPECT_EQ(marks(), QStringList({"NAME asc"}));
    const int shortcode = list.products().columnOfField("SHORTCODE");
    list.grProductTitleBtnClick(list.products().columnOfField("FULLNAME"), false);
    list.grProductTitleBtnClick(shortcode, true);
    // The second click on a marked column turns its direction round and keeps its place after
    // FULLNAME.
    list.grProductTitleBtnClick(shortcode, true);
    EXPECT_EQ(marks(), QStringList({"FULLNAME asc", "SHORTCODE desc"}));
    selectGroup(1); // ordered by the last column clicked, ascending
    EXPECT_EQ(marks(), QStringList({"SHORTCODE asc"}));
    EXPECT_EQ(list.products().headerData(shortcode, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Оригинальный код \u25BC");
    edSearch.setText("мотор");
    catalogue->search.edSearchKeyDown(Qt::Key_Return); // no order clause
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_EQ(list.products().headerData(shortcode, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Оригинальный код");
    list.GotoProductByName("MOTOR2"); // no order clause either
    EXPECT_TRUE(marks().isEmpty());
}

// A list narrowed to one product (as the special offers window leaves it) comes back whole
// with a click on the group that is still selected, with its sort marker.
TEST_F(ProductListComposition, ClickOnTheSelectedGroupShowsItsWholeListAgain) {
    auto& list = catalogue->list;
    // Clicks the node that is already current. Setting the current index again would change
    // nothing in the view, so a real mouse click is needed to reach the handler.
    auto clickCurrentNode = [&] {
        QTest::mouseClick(DBTree1.viewport(), Qt::LeftButton, {},
                          DBTree1.visualRect(DBTree1.currentIndex()).center());
    };
    // The top node gives 40 rows because of its limit, group 3 all of its 45.
    const struct {
        int group;
        int rows;
    } cases[] = {{0, 40}, {3, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        selectGroup(c.group);
        // Replaces the list with the single product 201 while the tree keeps its selected node.
        ASSERT_TRUE(dm->OpenProductById(201));
        ASSERT_EQ(names(), QStringList{"MOTOR1"});
        EXPECT_TRUE(list.products().sortMarks().empty());
        clickCurrentNode();
        EXPECT_EQ(names().size(), c.rows);
        ASSERT_EQ(list.products().sortMarks().size(), 1u);
        EXPECT_EQ(list.products().sortMarks()[0].field, "NAME");
        // Row 5 serves as a trace: the click on a complete list must leave the current row where
        // it was.
        dm->qryProducts.moveTo(5);
        clickCurrentNode(); // a whole list stays as it is
        EXPECT_EQ(dm->qryProducts.recNo(), 5);
    }
}

// A title click and the database order put Ё beside Е and small letters beside capitals.
TEST_F(ProductListComposition, YoSortsWithYeInTitleClicksAndInTheDatabase) {
    // Е and Ё count as one letter here, and so do small and capital. The next letters decide
    // first: л in "ель", м in "Емкость", р in "ёрш". Words that are still equal come small before
    // capital and Е before Ё.
    const QStringList ordered{"Абразив", "ель", "Ель", "Емкость", "Ёмкость", "ёрш", "Жук"};
    QStringList shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    // After the reversal, swapping the second and fifth words makes sure that neither the order of
    // insertion nor its reverse is the expected one. The names N400 to N406 follow the insertion,
    // so an order by NAME would not match either.
    std::swap(shuffled[1], shuffled[4]);
    for (int i = 0; i < shuffled.size(); ++i)
        exec(QStringLiteral("insert into products (id_product, name, fullname, id_group) values "
                            "(%1, 'N%1', '%2', 4)")
                 .arg(400 + i)
                 .arg(shuffled[i]));
    auto fullnames = [&] {
        QStringList shown;
        const int f = dm->qryProducts.fieldIndex("FULLNAME");
        for (int r = 0; r < dm->qryProducts.recordCount(); ++r)
            shown << dm->qryProducts.value(r, f).toString();
        return shown;
    };
    auto& list = catalogue->list;
    selectGroup(4);
    const int fullname = list.products().columnOfField("FULLNAME");
    grProduct.horizontalHeader()->sectionClicked(fullname);
    EXPECT_EQ(fullnames(), ordered);
    // Leaving the group and coming back forces a rebuild, since selecting the node that is already
    // current changes nothing.
    selectGroup(3);
    selectGroup(4); // rebuilt in the database's order by the clicked column
    EXPECT_TRUE(dm->qryProducts.selectSql().endsWith(" order by p.FULLNAME collate pxw_cyrl"));
    EXPECT_EQ(fullnames(), ordered);
}

// An empty grid tells why it is empty.
TEST_F(ProductListComposition, EmptyGroupShowsAHint) {
    // The label is a child of the viewport and is found by its object name. The ASSERT ends the
    // test before a null pointer could be used.
    auto* hint = grProduct.viewport()->findChild<QLabel*>("lbEmptyHint");
    ASSERT_NE(hint, nullptr);
    selectGroup(4);
    EXPECT_TRUE(names().isEmpty());
    // isVisible is true only if the parents are visible too, which is why the fixture shows its
    // window.
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QString::fromUtf8("нет товаров")))
        << hint->text().toStdString();
    selectGroup(3);
    EXPECT_FALSE(hint->isVisible());
}

// Clicks the first row of group 2 and expects its chain of parents 0, 1, 2, each name preceded by
// " - ".
TEST_F(ProductListComposition, MouseUpShowsTheGroupPathFromTheTop) {
    selectGroup(2);
    QTest::mouseClick(grProduct.viewport(), Qt::LeftButton, {},
                      grProduct.visualRect(catalogue->list.products().index(0, 0)).center());
    EXPECT_EQ(grProduct.toolTip(), " - Каталог - Двигатель - Фильтры");
    selectGroup(1); // a rebuild clears the hint
    EXPECT_TRUE(grProduct.toolTip().isEmpty());
}

TEST_F(ProductListComposition, DoubleClickReReadsTheCurrentRow) {
    selectGroup(1);
    // The update bypasses the dataset, so the open list still holds the former full name until the
    // row is read again. MOTOR1, product 201, is the current row after the group is selected.
    ASSERT_TRUE(dm->database().executeDirect(
        "update products set fullname = 'Новое' where id_product = 201"));
    QSignalSpy reread(&catalogue->list, &ui::ProductList::currentRowReread);
    catalogue->list.grProductDblClick();
    EXPECT_EQ(dm->qryProducts.value("FULLNAME").toString(), "Новое");
    EXPECT_EQ(reread.count(), 1);
}

TEST_F(ProductListComposition, ExpandAndCollapseAllBranches) {
    auto actions = DBTree1.actions();
    ASSERT_EQ(actions.size(), 2);
    // The first action expands and the second collapses. Group 1 is the one to look at after
    // expanding, since it has the subgroup 2.
    actions[0]->trigger();
    EXPECT_TRUE(DBTree1.isExpanded(catalogue->list.groups().indexOfGroup(1)));
    actions[1]->trigger();
    EXPECT_FALSE(DBTree1.isExpanded(catalogue->list.groups().indexOfGroup(0)));
}

// The name to look for, whether that exact product is found, and the rows left in the list in
// either case.
struct GotoCase {
    const char* name;
    bool found;
    QStringList listed;
};

// GoogleTest finds this function by the type of its argument and uses it to name the case in its
// output instead of dumping bytes.
void PrintTo(const GotoCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class GotoProductByName : public CatalogueFixture, public testing::WithParamInterface<GotoCase> {};

// The first four characters select the rows, and the whole name then decides the result. "MOTOR2"
// lists by "MOTO", so MOTOR1 stays in the list beside it.
TEST_P(GotoProductByName, ReducesTheListToTheFirstFourCharacters) {
    const GotoCase& c = GetParam();
    EXPECT_EQ(catalogue->list.GotoProductByName(c.name), c.found);
    EXPECT_EQ(names(), c.listed);
    if (c.found) {
        EXPECT_EQ(currentName(), c.name);
        EXPECT_TRUE(messages.shown.empty());
    } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].second,
                  QString("Позиция, начинающаяся на '%1' не найдена!").arg(c.name));
    }
    EXPECT_FALSE(dm->qryProducts.selectSql().contains(c.name)); // the prefix is a parameter
}

// "AB/1" shuts out ABCDEF1. "MOT" is shorter than four characters and lists both motors, but no
// product has exactly that name, so it counts as not found.
INSTANTIATE_TEST_SUITE_P(Cases, GotoProductByName,
                         testing::Values(GotoCase{"MOTOR2", true, {"MOTOR1", "MOTOR2"}},
                                         GotoCase{"AB/12-3", true, {"AB/12-3"}},
                                         GotoCase{"motor2", false, {}}, // letter case counts
                                         GotoCase{"MOT", false, {"MOTOR1", "MOTOR2"}}));

class EmptyGroupTable : public CatalogueFixture {
protected:
    // Calls start directly, because the inherited SetUp would insert the groups. Only the inserts
    // into groups are dropped: the products keep group ids that match no row, and the left join
    // still lists them.
    void SetUp() override {
        QStringList data = test::smallCatalogue();
        data.erase(std::remove_if(data.begin(), data.end(),
                                  [](const QString& s) { return s.contains("into groups"); }),
                   data.end());
        start(data);
    }
};

TEST_F(EmptyGroupTable, ShowsOneTopNodeAndTheWholeCatalogue) {
    auto& groups = catalogue->list.groups();
    ASSERT_EQ(groups.rowCount(), 1);
    // With no groups to show, the tree holds a single node with this caption, and it behaves as
    // the top level with the limit of 40 rows.
    EXPECT_EQ(groups.index(0, 0).data().toString(), "Группы товара");
    EXPECT_EQ(DBTree1.currentIndex(), groups.index(0, 0));
    EXPECT_TRUE(dm->qryProducts.selectSql().startsWith("select first 40 "));
    EXPECT_EQ(names().size(), 40);
}

// The prices and the pack size sort as a buyer expects: a title click reads the rows in the
// order of the values shown (the prices by their full price: every product of group 3 has the
// same stored price, which its factor makes one of three shown prices), both ways; a title
// that does not sort says so.
class SortedByShownValues : public CatalogueFixture {
protected:
    void SetUp() override {
        start(test::smallCatalogue() +
              QStringList{"update products set in_pack = mod(id_product * 7, 10) "
                          "where id_group = 3"});
    }
};

TEST_F(SortedByShownValues, PriceAndPackTitlesOrderTheRowsByWhatTheyShow) {
    selectGroup(3);
    auto& list = catalogue->list;
    db::Dataset& rows = dm->qryProducts;
    for (const char* field : {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO", "IN_PACK"}) {
        SCOPED_TRACE(field);
        const int column = list.products().columnOfField(field);
        ASSERT_GE(column, 0);
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(ascending ? "ascending" : "descending");
            grProduct.horizontalHeader()->sectionClicked(column);
            EXPECT_EQ(list.presenter().orderBy(), field); // the server orders the list
            ASSERT_EQ(list.products().sortMarks(), (std::vector<ui::SortMark>{{field, ascending}}));
            rows.fetchAll();
            ASSERT_EQ(rows.recordCount(), 45);
            const int f = rows.fieldIndex(field);
            int steps = 0;
            for (int r = 1; r < rows.recordCount(); ++r) {
                const db::Fixed4 before = rows.value(r - 1, f).toFixed();
                const db::Fixed4 after = rows.value(r, f).toFixed();
                EXPECT_TRUE(ascending ? before <= after : before >= after)
                    << r << ": " << before.toString().toStdString() << " then "
                    << after.toString().toStdString();
                steps += before != after ? 1 : 0;
            }
            EXPECT_GE(steps, 2); // the values do differ
        }
    }
    // A title without a sort says so; the prices say what they order by.
    auto hint = [&](const char* field) {
        return list.products()
            .headerData(list.products().columnOfField(field), Qt::Horizontal, Qt::ToolTipRole)
            .toString();
    };
    for (const char* field : {"UNITNAME", "FLAG_PICTURE", "REQUESTED"})
        EXPECT_EQ(hint(field), "По этому столбцу список не сортируется") << field;
    EXPECT_TRUE(hint("PRICE_RETAIL_GRN").contains("без скидки"));
    EXPECT_TRUE(hint("NAME").isEmpty());
}

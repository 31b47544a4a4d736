// The filter "Изменения" beside the group tree: what the last catalogue package changed, with
// the marks and the price change of each product, in the product grid.

#include "productlist_fixture.h"
#include "ui/catalogue/ChangesFilter.h"
#include "ui/catalogue/ShowActionsWindow.h"
#include "update/CatalogueChanges.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace vendra;
using namespace vendra::test;

namespace {

// The history that the import keeps, written as it would have left it after a package of
// 08.03.2025: MOTOR1 new, MOTOR2 dearer (8.40 to 10.50), AB/12-3 cheaper (14.00 to 10.50),
// ABCDEF1 withdrawn, abcxyz changed with an older package.
QStringList catalogueWithHistory() {
    return smallCatalogue() +
           QStringList{
               "update main_info set date_price = '2025-03-08'",
               "update products set date_appeared = '2025-03-08' where id_product = 201",
               "update products set price_prev = 8.4, date_price_changed = '2025-03-08' "
               "where id_product = 202",
               "update products set price_prev = 14, date_price_changed = '2025-03-08' "
               "where id_product = 101",
               "update products set date_withdrawn = '2025-03-08' where id_product = 102",
               "update products set price_prev = 9, date_price_changed = '2025-03-01' "
               "where id_product = 103",
           };
}

class ChangesFilterTest : public CatalogueFixture {
protected:
    void SetUp() override {
        start(catalogueWithHistory());
        filter = std::make_unique<ui::ChangesFilter>(w, *dm, catalogue->list);
    }
    void TearDown() override {
        filter.reset();
        CatalogueFixture::TearDown();
    }

    // Code, mark and price change of each row as the grid shows them.
    QStringList shownRows() const {
        const auto& model = catalogue->list.products();
        const int mark = model.columnOfField("CHANGE_KIND");
        const int percent = model.columnOfField("CHANGE_PERCENT");
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(model.index(r, 0).data().toString(),
                             model.index(r, mark).data().toString(),
                             model.index(r, percent).data().toString());
        return rows;
    }

    std::unique_ptr<ui::ChangesFilter> filter;
};

TEST_F(ChangesFilterTest, ListsWhatTheLastPackageChangedWithMarksAndPercent) {
    ASSERT_TRUE(filter->button()->isCheckable());
    EXPECT_EQ(filter->button()->text(), "Изменения");
    filter->button()->click();
    EXPECT_EQ(shownRows(), QStringList({"AB/12-3|▼ дешевле|-25.00", "ABCDEF1|снят|",
                                        "MOTOR1|новинка|", "MOTOR2|▲ дороже|25.00"}));

    // A title click sorts the list by the price change, here and in the next rebuild alike
    // (the server is not asked to order by a column it does not have).
    auto& list = catalogue->list;
    list.grProductTitleBtnClick(list.products().columnOfField("CHANGE_PERCENT"), false);
    EXPECT_EQ(names(), QStringList({"ABCDEF1", "MOTOR1", "AB/12-3", "MOTOR2"}));
    EXPECT_EQ(list.presenter().orderBy(), "name");

    // Picking a group ends the filter; the group's own list keeps the marks.
    selectGroup(2);
    EXPECT_FALSE(filter->button()->isChecked());
    EXPECT_EQ(shownRows(), QStringList({"AB/12-3|▼ дешевле|-25.00", "ABCDEF1|снят|", "abcxyz||",
                                        "Фильтр-77||"}));
    filter->button()->click();
    filter->button()->click(); // off: the selected group again
    EXPECT_EQ(names().size(), 4);
    EXPECT_EQ(names()[2], "abcxyz");
}

// The offers window opens at start over the list of changes. Closed as it came, it leaves that
// list alone; an offer the user chose (a double click) replaces it, and "Изменения" is
// released with it.
TEST_F(ChangesFilterTest, TheOffersWindowReplacesTheChangesOnlyByAChosenOffer) {
    filter->button()->click();
    const QStringList changes = names();
    ASSERT_EQ(changes.size(), 4);
    const struct {
        const char* name;
        bool chosen;
        QStringList shown;
        bool pressed;
    } cases[] = {{"closed as it came", false, changes, true},
                 {"an offer double-clicked", true, {"MOTOR1"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TfShowActions offers(*dm, &grProduct);
        offers.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&offers));
        ASSERT_TRUE(QTest::qWaitFor([&] { return offers.size() == ui::TfShowActions::FullSize; }));
        ASSERT_GT(offers.grShowActions->model()->rowCount(), 0);
        if (c.chosen) {
            const QRect cell =
                offers.grShowActions->visualRect(offers.grShowActions->model()->index(0, 0));
            QTest::mouseClick(offers.grShowActions->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(offers.grShowActions->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            offers.BitBtn1->click();
        }
        EXPECT_FALSE(offers.isVisible());
        EXPECT_EQ(names(), c.shown);
        EXPECT_EQ(filter->button()->isChecked(), c.pressed);
    }
}

TEST(ChangesSummary, CountsEachKindOfChangeOrNothing) {
    EXPECT_EQ(ui::ChangesSummary({}), "");
    EXPECT_EQ(ui::ChangesSummary({3, 2, 1, 4}),
              "Изменения каталога: новых позиций 3, подорожало 2, подешевело 1, снято 4.");
}

} // namespace

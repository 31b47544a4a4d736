/*
 * Checks what the catalogue window shows about the current product: stock per store, analogs, kit
 * parts, price captions, cell colours and picture marks. The tests select a group and move to a
 * product through the shared fixture, then compare the detail datasets, the table models or drawn
 * pixels with the expected result. Stock is read with the move itself, while analogs and parts
 * wait for a timer, so tests that need them call Timer1Timer by hand after moving. The picture
 * tests put files under the program folder, run the re-index and look at both the database flags
 * and the list on screen.
 */
#include "productlist_fixture.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTest>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// Reads by row number from a const dataset, so the current record stays where it is. Only rows
// that have already been read are covered, because recordCount does not include those still to be
// fetched.
QStringList column(const db::Dataset& d, const char* field) {
    QStringList values;
    for (int r = 0; r < d.recordCount(); ++r)
        values << d.value(r, d.fieldIndex(field)).toString();
    return values;
}

} // namespace

// One stored stock value and the text expected for it. With showAllQty off the value is a code for
// a range, so 2 reads "3...10"; with it on, text is not compared.
struct RestCase {
    db::DbValue rest;
    bool showAllQty;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RestCase. Null is tested before the conversion so that it gets a word of its own in the failure
// message.
void PrintTo(const RestCase& c, std::ostream* os) {
    *os << "rest " << (c.rest.isNull() ? "null" : c.rest.toString().toStdString())
        << (c.showAllQty ? " plain" : " ranges");
}

class StockText : public CatalogueFixture, public testing::WithParamInterface<RestCase> {};

TEST_P(StockText, ShowsRangesOrThePlainQuantity) {
    const RestCase& c = GetParam();
    showAllQty(c.showAllQty);
    auto text = catalogue->details.qryProduct_CardsRESTGetText(c.rest);
    if (c.showAllQty)
        EXPECT_FALSE(text.has_value());
    else
        EXPECT_EQ(text.value_or("<none>"), QString::fromUtf8(c.text));
}

// Codes 1 to 3 have a range; zero, the unknown code 4 and null must all give a blank. The last
// case repeats code 2 with the plain display on, where no replacement text may come.
INSTANTIATE_TEST_SUITE_P(Cases, StockText,
                         testing::Values(RestCase{1, false, "1...2"}, RestCase{2, false, "3...10"},
                                         RestCase{3, false, "11..."}, RestCase{0, false, ""},
                                         RestCase{4, false, ""}, RestCase{{}, false, ""},
                                         RestCase{2, true, ""}));

using DetailLists = CatalogueFixture;

TEST_F(DetailLists, StockFollowsEveryMoveAnalogsAndPartsTheTimer) {
    selectGroup(1);
    auto& details = catalogue->details;
    // Stands in for the timer running out: analogs and parts are read now, without the test having
    // to wait.
    details.Timer1Timer();
    EXPECT_EQ(column(details.qryProduct_Cards, "STORENAME"), QStringList({"Склад А", "Склад Б"}));
    EXPECT_EQ(details.cards().index(0, 1).data().toString(), "3...10");
    EXPECT_EQ(details.cards().index(1, 1).data().toString(), "");
    EXPECT_EQ(column(details.qryAnalogs, "PRODUCTNAME"), QStringList({"AB/12-3"}));
    EXPECT_EQ(column(details.qryProductParts, "PRODUCTNAME"), QStringList({"MOTOR2"}));
    EXPECT_FALSE(details.qryAnalogs.value("PRICE_RETAIL_GRN").isNull()); // priced like the list
    // The move alone empties the stock list, but the analogs still hold the one row of MOTOR1
    // until Page2Change reads them for MOTOR2.
    moveToProduct("MOTOR2");
    EXPECT_TRUE(details.qryProduct_Cards.isEmpty()); // at once
    EXPECT_EQ(details.qryAnalogs.recordCount(), 1);  // not yet
    details.Page2Change();
    EXPECT_TRUE(details.qryAnalogs.isEmpty());
    // The setting takes effect with the next move: the stored 2 that read "3...10" above is now
    // shown as "2".
    showAllQty(true);
    moveToProduct("MOTOR1");
    EXPECT_EQ(details.cards().index(0, 1).data().toString(), "2");
}

TEST_F(DetailLists, PriceCaptionsFollowTheDiscountSwitchInEveryGridThatShowsThePrice) {
    // Looks the columns up by field name, so the same check works for grids that order their
    // columns differently.
    auto titles = [](ui::DatasetTableModel& m) {
        return QStringList{
            m.headerData(m.columnOfField("PRICE_RETAIL_GRN"), Qt::Horizontal, Qt::DisplayRole)
                .toString(),
            m.headerData(m.columnOfField("PRICE_RETAIL_EURO"), Qt::Horizontal, Qt::DisplayRole)
                .toString()};
    };
    auto& d = catalogue->details;
    const QStringList discounted{"Цена со скидкой", "Цена со скидкой, евро"};
    const QStringList plain{"Цена", "Цена, евро"};
    EXPECT_EQ(titles(catalogue->list.products()), discounted);
    EXPECT_EQ(titles(d.parts()), discounted);
    EXPECT_EQ(titles(d.analogs()), discounted);
    selectGroup(2);
    moveToProduct("ABCDEF1");
    // Kept to prove that switching off and on again returns exactly the same price, not merely a
    // lower one.
    const db::DbValue withDiscount = dm->qryProducts.value("PRICE_RETAIL_GRN");
    miShowDiscount.setChecked(false);
    d.discountSwitched();
    EXPECT_EQ(currentName(), "ABCDEF1");
    EXPECT_EQ(titles(catalogue->list.products()), plain);
    EXPECT_EQ(titles(d.parts()), plain);
    EXPECT_EQ(titles(d.analogs()), plain);
    const db::DbValue without = dm->qryProducts.value("PRICE_RETAIL_GRN");
    // With 7 % off, a price of 100 would be 93, so the discounted value must be the smaller one.
    EXPECT_LT(withDiscount.toFixed(), without.toFixed()); // the group's 7 % is gone
    miShowDiscount.setChecked(true);
    d.discountSwitched();
    EXPECT_EQ(currentName(), "ABCDEF1");
    EXPECT_EQ(dm->qryProducts.value("PRICE_RETAIL_GRN"), withDiscount);
    EXPECT_EQ(titles(catalogue->list.products()), discounted);
    EXPECT_EQ(titles(d.analogs()), discounted);
    // An unknown field is answered with false, so a caller can try a caption on a grid that lacks
    // the column.
    EXPECT_FALSE(ui::DetailPanes::SetColumnCaption(d.cards(), "NO_SUCH", "x"));
}

TEST_F(DetailLists, GoToAnAnalogOfAnotherGroupSelectsTheTopFirst) {
    selectGroup(1);
    moveToProduct("MOTOR1");
    catalogue->details.Timer1Timer();
    btGotoAnalog.click();
    // The analog belongs to group 2, not to the selected group 1. The jump moves the tree to the
    // node of group 0 and leaves a list holding just the target.
    EXPECT_EQ(DBTree1.currentIndex(), catalogue->list.groups().indexOfGroup(0));
    EXPECT_EQ(names(), QStringList({"AB/12-3"}));
    EXPECT_EQ(currentName(), "AB/12-3");
    // The jump reads the details of its target itself; no Timer1Timer call is needed here, unlike
    // after moveToProduct.
    EXPECT_EQ(column(catalogue->details.qryAnalogs, "PRODUCTNAME"), QStringList({"MOTOR1"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DetailLists, GoToAKitPartAndEnterInTheKitGridGoesToTheAnalog) {
    selectGroup(1);
    moveToProduct("MOTOR1");
    catalogue->details.Timer1Timer();
    catalogue->details.btGotoPartClick();
    EXPECT_EQ(currentName(), "MOTOR2");
    EXPECT_EQ(DBTree1.currentIndex(), catalogue->list.groups().indexOfGroup(1)); // same group
    // The part jump left MOTOR2 current, so the move and the timer call are both needed to get the
    // lists of MOTOR1 back before the key is pressed.
    moveToProduct("MOTOR1");
    catalogue->details.Timer1Timer();
    QTest::keyClick(&grAnalogs, Qt::Key_Return);
    EXPECT_EQ(currentName(), "AB/12-3");
}

TEST_F(DetailLists, WithoutAnalogsTheButtonDoesNothing) {
    selectGroup(1);
    moveToProduct("MOTOR2");
    catalogue->details.Timer1Timer();
    // An unchanged query text shows that neither the button nor Return replaced the product list,
    // which the current name alone would not prove.
    const QString before = dm->qryProducts.selectSql();
    btGotoAnalog.click();
    QTest::keyClick(&DBGridEh1, Qt::Key_Return);
    EXPECT_EQ(dm->qryProducts.selectSql(), before);
    EXPECT_EQ(currentName(), "MOTOR2");
}

using CellColours = CatalogueFixture;

TEST_F(CellColours, WarnedCodeIsSilverAndPromotedRowsRedAlsoWhenCurrent) {
    selectGroup(2);
    auto& model = catalogue->list.products();
    const int name = model.columnOfField("NAME");
    const int fullname = model.columnOfField("FULLNAME");
    moveToProduct("AB/12-3");
    // Only the code cell of the warned product is coloured. An invalid colour, as for its full
    // name and for the code in the next row, means that the model sets none.
    EXPECT_EQ(model.cellParams(0, name).background, QColor(192, 192, 192));
    EXPECT_FALSE(model.cellParams(0, fullname).background.isValid());
    EXPECT_EQ(model.cellParams(1, name).background, QColor());
    // Drawn on the current row the code cell keeps its silver.
    grProduct.setFocus();
    const QImage shot = grProduct.viewport()->grab().toImage();
    const QRect cell = grProduct.visualRect(model.index(0, name));
    // The pixel must match exactly, so a selection highlight painted or blended over the cell
    // would fail the check.
    EXPECT_EQ(QColor(shot.pixel(cell.right() - 2, cell.center().y())), QColor(192, 192, 192));

    selectGroup(1);
    moveToProduct("MOTOR1");
    for (int c = 0; c < model.columnCount(); ++c) {
        // The picture column shows an image instead of text, so the red text colour is not
        // required of it.
        if (model.column(c).field == "FLAG_PICTURE")
            continue;
        EXPECT_EQ(model.index(0, c).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0))
            << c;
    }
    EXPECT_FALSE(model.index(1, 0).data(Qt::ForegroundRole).isValid());
    // Drawn on the current row the text stays red.
    const QImage current = grProduct.viewport()->grab().toImage();
    const QRect code = grProduct.visualRect(model.index(0, name));
    bool redText = false;
    for (int x = code.left(); x <= code.right(); ++x)
        for (int y = code.top(); y <= code.bottom(); ++y) {
            const QColor p(current.pixel(x, y));
            // Smoothed letter edges mix with the background, so near-red is accepted: (255, 0, 0)
            // passes, while white fails on green and silver (192, 192, 192) fails on red.
            redText = redText || (p.red() > 200 && p.green() < 90 && p.blue() < 90);
        }
    EXPECT_TRUE(redText);
    catalogue->details.Timer1Timer();
    // The part is MOTOR2, which is not promoted: the colour follows the product in the row, not
    // the current one in the main list.
    EXPECT_FALSE(catalogue->details.parts().index(0, 0).data(Qt::ForegroundRole).isValid());
    moveToProduct("MOTOR2");
    catalogue->details.Timer1Timer();
    selectGroup(2);
    moveToProduct("AB/12-3");
    catalogue->details.Timer1Timer();
    EXPECT_EQ(catalogue->details.analogs().index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
              QColor(255, 0, 0)); // MOTOR1 is promoted
}

using Pictures = CatalogueFixture;

// The slash would otherwise be a folder separator. Hyphens and spaces stay, so "A/B c" is looked
// up as "A_B c.jpg".
TEST_F(Pictures, FileNameReplacesSlashesOnly) {
    EXPECT_EQ(ui::DetailPanes::MakePictureName("AB/12-3"), "AB_12-3");
    EXPECT_EQ(catalogue->details.pictureFile("A/B c"), program.programFolder + "PICTURE/A_B c.jpg");
}

TEST_F(Pictures, ReindexMarksProductsWithAFileAndRemovesTheMarker) {
    QDir(program.programFolder).mkpath("PICTURE");
    // An ASSERT inside a lambda returns from the lambda only, which also has to return void.
    // Opening for writing creates the file, and the destructor closes it.
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(program.programFolder + "PICTURE/AB_12-3.jpg");
    // A mark without a picture file, which the re-index has to clear; the last check of this test
    // looks at it again.
    ASSERT_TRUE(
        dm->database().executeDirect("update products set flag_picture = 1 where id_product = 1"));
    catalogue->details.rebuildPictureIndex(); // no marker: nothing happens
    EXPECT_EQ(wait.shown, 0);
    touch(program.programFolder + "PICTURE/reindex.flg");
    selectGroup(2);
    moveToProduct("ABCDEF1");
    auto& model = catalogue->list.products();
    const int picture = model.columnOfField("FLAG_PICTURE");
    // The list is read before the re-index, so the mark that appears below must come from a
    // refresh of the list on screen.
    ASSERT_TRUE(model.index(0, picture).data(Qt::DecorationRole).isNull()); // AB/12-3
    catalogue->details.rebuildPictureIndex();
    // The list on screen shows the new marks at once and keeps its current product.
    EXPECT_FALSE(model.index(0, picture).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(currentName(), "ABCDEF1");
    // The progress range must already be set when the window first reports it, not just at the
    // end.
    EXPECT_GT(wait.firstProgressMax, 0);
    EXPECT_EQ(wait.shown, 1);
    EXPECT_FALSE(wait.visible);
    EXPECT_EQ(wait.progressMax, 51);
    EXPECT_EQ(wait.progress, 51);
    EXPECT_FALSE(QFile::exists(program.programFolder + "PICTURE/reindex.flg"));
    db::Statement flags(dm->database().readTransaction(),
                        "select name from products where flag_picture = 1");
    flags.execute();
    QStringList marked;
    while (flags.fetch())
        marked << flags.value(0).toString();
    EXPECT_EQ(marked, QStringList({"AB/12-3"}));
    // Leaving the group and coming back reads the list from the database, which shows that the
    // marks were stored and not just drawn.
    selectGroup(0);
    selectGroup(2);
    EXPECT_FALSE(model.index(0, picture).data(Qt::DecorationRole).isNull()); // AB/12-3
    EXPECT_TRUE(model.index(1, picture).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.index(0, picture).data().toString().isEmpty());
    selectGroup(3);
    EXPECT_EQ(dm->qryProducts.value("FLAG_PICTURE").toInt(), 0); // K01's flag was reset
}

namespace {

// Returns the first column of the first row. The "<no row>" text keeps an empty result distinct
// from an empty or null value.
QString oneValue(db::CatalogueDb& database, const QString& sql) {
    db::Statement read(database.readTransaction(), sql);
    read.execute();
    return read.fetch() ? read.value(0).toString() : QStringLiteral("<no row>");
}

} // namespace

TEST_F(Pictures, AWriteDuringTheReindexIsItsOwn) {
    QDir(program.programFolder).mkpath("PICTURE");
    for (const char* name : {"PICTURE/AB_12-3.jpg", "PICTURE/reindex.flg"}) {
        QFile f(program.programFolder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    db::CatalogueDb& database = dm->database();
    // Stays false if the timer callback never runs, so the test cannot pass without the write
    // having happened in the middle of the re-index.
    bool wroteDuringScan = false;
    QString seenAfterWrite;
    QString seenAfterFailure;
    // Both run from the re-index's event processing, as a command of the window would.
    QTimer::singleShot(0, [&] {
        // The re-index must not hold a write open while it processes events, or the commands below
        // would become part of its work.
        wroteDuringScan = !database.writing();
        database.write([](db::WriteWork& work) {
            work.execute("update units set name = 'кг' where id_unit = 1");
        });
        // The read transaction sees committed rows only.
        seenAfterWrite = oneValue(database, "select name from units where id_unit = 1");
        // The exception leaves write() and must undo the rename. It is caught here because it must
        // not travel through Qt's event processing.
        try {
            database.write([](db::WriteWork& work) {
                work.execute("update stores set name = 'Склад Я' where id_store = 1");
                throw std::runtime_error("a failing command");
            });
        } catch (const std::runtime_error&) {
        }
        seenAfterFailure = oneValue(database, "select name from stores where id_store = 1");
    });
    catalogue->details.rebuildPictureIndex();
    EXPECT_TRUE(wroteDuringScan);
    EXPECT_EQ(seenAfterWrite, "кг");
    EXPECT_EQ(seenAfterFailure, "Склад А");
    // The failed write took neither the re-index nor the other write with it.
    EXPECT_EQ(oneValue(database, "select name from stores where id_store = 1"), "Склад А");
    EXPECT_EQ(oneValue(database, "select name from units where id_unit = 1"), "кг");
    // Name and count in one value: "AB/12-3 x1" proves both which product is marked and that no
    // other is.
    EXPECT_EQ(oneValue(database,
                       "select min(name) || ' x' || count(*) from products where flag_picture = 1"),
              "AB/12-3 x1");
    EXPECT_FALSE(QFile::exists(program.programFolder + "PICTURE/reindex.flg"));
    // Committed means on disk: a second attachment to the file sees both.
    db::CatalogueDb other;
    other.attach(database.params());
    EXPECT_EQ(oneValue(other, "select name from units where id_unit = 1"), "кг");
    EXPECT_EQ(oneValue(other,
                       "select min(name) || ' x' || count(*) from products where flag_picture = 1"),
              "AB/12-3 x1");
}

/*
 * Tests the special offers window: what it lists, how it leaves the main window's product list
 * when closed, and when it opens at start-up. The last part turns on one stored setting: closing
 * the window writes the state of its check box, and ShowAtStartup reads it on the next start. The
 * helpers of the fixture class read and write that same setting, so a test can prepare a past
 * state or see what a closing left behind.
 */
#include "db/Prices.h"
#include "ui/catalogue/ShowActionsWindow.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

using namespace vendra;
using test::u;
using ui::TfShowActions;

namespace {

class Offers : public test::WindowsFixture {
protected:
    // Opens the settings anew on each call and returns the raw text; a key that was never written
    // gives an empty string.
    QString storedRestart() {
        const auto settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "vendra");
        return settings->value("TfShowActions/cbShowActionsRestart_Checked").toString();
    }
    // Takes text and not a bool, because the exact spelling matters: "True" opens the window at
    // start-up and "true" does not.
    void storeRestart(const QString& value) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "vendra");
        settings.setValue("TfShowActions/cbShowActionsRestart_Checked", value);
    }
};

TEST_F(Offers, ListsThePromotedPositionsWithTheirPrices) {
    TfShowActions window(*dm, nullptr);
    EXPECT_EQ(window.objectName(), "fShowActions");
    EXPECT_EQ(window.windowTitle(), u("Спецпредложения"));
    EXPECT_EQ(window.lbColor->text(), u("красным"));
    EXPECT_EQ(window.RxLabel1->text(), u(", скидки не действуют!"));
    EXPECT_EQ(window.lbColor->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(window.cbShowActionsRestart->isChecked());
    EXPECT_EQ(window.RadioGroup1Items->checkedId(), 0);

    const QStringList titles{u("Полный код"), u("Ориг.код"), u("Наименование"), u("Описание"),
                             u("Ед. изм."),   u("Цена"),     u("Цена, евро")};
    ASSERT_EQ(window.listActions().columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(window.listActions().column(c).title, titles[c]);

    db::Dataset& list = window.qryListActions;
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.value("NAME").toString(), "MOTOR1");
    EXPECT_EQ(list.value("UNITNAME").toString(), u("шт"));
    // The expected price comes from the same computation, fed with the base price 10.5 and the
    // row's own discount and action flag. The test thus holds whatever the rate or discount
    // settings are, and fails if the list takes other inputs.
    const db::ProductPrices prices =
        db::computeProductPrices(201, db::Fixed4::parse("10.5").value(), list.value("DISCOUNT"),
                                 list.value("FLAG_ACTION"), dm->priceSettings());
    EXPECT_EQ(list.value("PRICE_RETAIL_GRN").toFixed(), prices.local);
    EXPECT_FALSE(list.value("PRICE_RETAIL_GRN").isNull());

    // The radio group reopens the list with the same offers.
    window.RadioGroup1Click();
    EXPECT_EQ(list.recordCount(), 1);
}

TEST_F(Offers, NoOffersLeavesTheMainListAndFocusesIt) {
    // Clears the flag on all products before the window is built, so its query finds nothing.
    exec("update products set flag_action = 0");
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    const QStringList before = mainNames();
    // With an empty list the later comparison of names would pass without proving anything.
    ASSERT_FALSE(before.isEmpty());

    TfShowActions window(*dm, ui::parts::productGrid(*main), main.get());
    EXPECT_EQ(window.qryListActions.recordCount(), 0);
    window.show();
    window.BitBtn1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(mainNames(), before);
    // focusWidget gives the child that last got the focus inside the main window, so this does not
    // depend on that window being the active one.
    EXPECT_EQ(main->focusWidget(), ui::parts::productGrid(*main));
}

TEST_F(Offers, DoubleClickClosesAndMovesTheMainListToTheOffer) {
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TfShowActions window(*dm, ui::parts::productGrid(*main), main.get());
    window.show();
    // The window takes its full size once activated, so the cell's position is measured only after
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTableView* grid = window.grShowActions;
    const QRect cell = grid->visualRect(window.listActions().index(0, 0));
    // An item view accepts a double click only on the cell that was pressed before it, so a plain
    // click goes first, as with a real mouse. Both go to the viewport because visualRect uses its
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(mainNames(), QStringList{"MOTOR1"});
    EXPECT_EQ(main->focusWidget(), ui::parts::productGrid(*main));
}

TEST_F(Offers, StartUpOpensTheWindowOnlyWhenLastClosedChecked) {
    struct Case {
        const char* stored; // nullptr: the window never closed before
        bool opens;
    };
    const Case cases[] = {{nullptr, false}, {"True", true}, {"False", false}, {"true", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no key");
        // Each case starts without settings: closing the window in the "True" case stores a value
        // that the next case would otherwise find.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "vendra").clear();
        if (c.stored)
            storeRestart(c.stored);
        // Set up before the main window exists, so that a modal window opened during start-up is
        // met and closed by its button.
        whenModal<TfShowActions>([](TfShowActions& w) { w.BitBtn1->click(); });
        const auto main = mainWindow();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Gives the window time to open; without the wait the cases that expect none could pass
        // too early.
        QTest::qWait(50);
        EXPECT_EQ(seenModal, c.opens);
        stopWatching();
    }
}

TEST_F(Offers, TheBoxIsCheckedOnShowingAndItsStateIsStoredOnClosing) {
    storeRestart("False");
    {
        TfShowActions window(*dm, nullptr);
        window.show();
        // The stored "False" does not reach the box: it is checked on every showing, and the
        // stored value only decides about start-up.
        EXPECT_TRUE(window.cbShowActionsRestart->isChecked());
        window.cbShowActionsRestart->setChecked(false);
        // A plain close stores the state just as the button does in the second half.
        window.close();
    }
    EXPECT_EQ(storedRestart(), "False");
    EXPECT_FALSE(TfShowActions::ShowAtStartup(*dm));
    {
        TfShowActions window(*dm, nullptr);
        window.show();
        EXPECT_TRUE(window.cbShowActionsRestart->isChecked());
        window.BitBtn1->click();
    }
    EXPECT_EQ(storedRestart(), "True");
    EXPECT_TRUE(TfShowActions::ShowAtStartup(*dm));
}

TEST_F(Offers, UnfoldsOnceToItsFullSizeAndKeepsItWhenActivatedAgain) {
    TfShowActions window(*dm, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.size(), TfShowActions::FullSize);
    const QRect unfolded = window.geometry();

    // Another window takes the activation away, so that activating the first one again would show
    // a second unfolding as a changed geometry.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.geometry(), unfolded);
}

} // namespace

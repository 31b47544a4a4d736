/*
 * Opens the reference dialog over a test database, types into its edits, closes it in several ways
 * and compares what was stored and shown. Each test starts from rows that the fixture rewrites and
 * reads again: a customer called "Old Name" and a rate of 40. Results are checked in two places,
 * the database through direct selects and the shared datasets of dm, because a save or a refusal
 * has to leave both in agreement. The messages object plays the user: its answer is set before the
 * dialog closes, and the questions and warnings it received are compared afterwards.
 */
#include "db/Prices.h"
#include "ui/dialogs/ReferenceDialog.h"
#include "ui/shell/MainWindowParts.h"
#include "ui/shell/StatusPanel.h"
#include "windows_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace vendra;
using test::u;
using ui::TSpravochka;

namespace {

class Reference : public test::WindowsFixture {
protected:
    void SetUp() override {
        test::WindowsFixture::SetUp();
        // The blanks around the code are deliberate: the dialog shows the stored text with them,
        // while the client number used elsewhere comes without.
        exec("update customer set name = 'Old Name', code = '  K-15 '");
        exec("update main_info set name = 'Supplier', flag_export_excel = 0");
        // The updates above go to the database directly, so the shared datasets have to be read
        // again before a test relies on them.
        reopenShared();
    }
    // Selecting everything first makes the first key replace the old text. With an empty text no
    // key is sent at all, so the old text stays, merely selected; a caller who wants an empty edit
    // must press a key that deletes it.
    void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QString storedName() { return stored("select name from customer").toString(); }
    db::Fixed4 storedRate() { return stored("select rate from main_info").toFixed(); }
};

// Rows that another seat changed after this one read them: the dialog shows them as they are
// when it opens, and saving leaves the other seat's values of the fields it did not change.
TEST_F(Reference, OpensWithTheRowsAsTheyAreNow) {
    // These updates come after the fixture's reopen, so the shared rows still hold the old rate
    // and address until the constructor reads them again.
    exec("update main_info set rate = 42.5");
    exec("update customer set address = 'New Street 1'");
    TSpravochka dialog(*dm);
    EXPECT_EQ(dialog.DBEdit9->text(), "42.50");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("DBEdit11")->text(), "New Street 1");
    // Fixed4 counts ten-thousandths, so 42.5 is 425000 units. Opening the dialog is enough to
    // bring the new rate into force; nothing is saved here.
    EXPECT_EQ(dm->CurrentRate(), db::Fixed4::fromUnits(425000));
}

TEST_F(Reference, OpensOnThePersonalDataWithTheValuesOfTheSharedRows) {
    TSpravochka dialog(*dm);
    EXPECT_EQ(dialog.windowTitle(), u("Справочники"));
    QTabWidget* tabs = dialog.PageControl1;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), u("Поставщик"));
    EXPECT_EQ(tabs->tabText(1), u("Персональные данные"));
    EXPECT_EQ(tabs->tabText(2), u("Курс"));
    EXPECT_EQ(tabs->currentWidget(), dialog.TabSheet2);

    EXPECT_EQ(dialog.findChild<QLineEdit*>("DBEdit1")->text(), "Supplier");
    for (const char* name : {"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit6", "DBEdit7"})
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(name)->isReadOnly()) << name;
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("DBMemo1")->isReadOnly());
    EXPECT_EQ(dialog.DBEdit10->text(), "Old Name");
    EXPECT_FALSE(dialog.DBEdit10->isReadOnly());
    EXPECT_EQ(dialog.DBEdit9->text(), "40.00");

    // The client number cannot be typed into.
    EXPECT_TRUE(dialog.DBEdit16->isReadOnly());
    EXPECT_EQ(dialog.DBEdit16->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(dialog.DBEdit16->font().bold());
    dialog.show();
    dialog.DBEdit16->setFocus();
    // Keys sent to a read-only edit must neither change its text nor put the customer row into
    // editing, otherwise the close below would ask about a change that nobody made.
    QTest::keyClicks(dialog.DBEdit16, "99");
    EXPECT_EQ(dialog.DBEdit16->text(), "  K-15 ");
    EXPECT_FALSE(dm->qryCustomer.isEditing());
    dialog.BitBtn1->click();
    EXPECT_TRUE(messages.asked.empty());
}

TEST_F(Reference, SaveStoresTheCustomersName) {
    TSpravochka dialog(*dm);
    dialog.show();
    typeInto(dialog.DBEdit10, "ACME Ltd");
    EXPECT_TRUE(dm->qryCustomer.isEditing());
    // This button saves while the dialog stays open. It ends the editing that the typing began, so
    // the later close finds nothing pending and asks nothing.
    dialog.RxSpeedButton3->click();
    EXPECT_FALSE(dm->qryCustomer.isEditing());
    EXPECT_EQ(storedName(), "ACME Ltd");
    dialog.BitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.asked.empty());
}

TEST_F(Reference, ClosingWithUnsavedDetailsAsksWhetherToSaveThem) {
    struct Case {
        bool yes;
        const char* stored;
    };
    for (const Case c : {Case{true, "New Name"}, Case{false, "Old Name"}}) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        // The message log outlives a round, so it is emptied to let the comparison below prove
        // exactly one question per close.
        messages.asked.clear();
        messages.answer = c.yes;
        TSpravochka dialog(*dm);
        dialog.show();
        typeInto(dialog.DBEdit10, "New Name");
        dialog.BitBtn1->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(messages.asked, std::vector<QString>{u("Сохранить изменения?")});
        EXPECT_FALSE(dm->qryCustomer.isEditing());
        EXPECT_EQ(storedName(), c.stored);
        EXPECT_EQ(dm->qryCustomer.value("NAME").toString(), c.stored);
        // The Yes round leaves "New Name" stored. Without putting the old name back, the No round
        // could not show that its typing was discarded.
        exec("update customer set name = 'Old Name'");
        dm->qryCustomer.reopen();
    }
}

// A typed rate is written only after Yes to the question, by any close; the prices then
// follow it. No leaves the stored rate, the toolbar and the prices as they were.
TEST_F(Reference, ARateIsStoredOnlyAfterYesByAnyCloseAndThePricesFollowIt) {
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    // With an empty product list the price loops below would pass without comparing anything.
    ASSERT_GT(dm->qryProducts.recordCount(), 0);
    const std::vector<std::pair<const char*, std::function<void(TSpravochka&)>>> closes{
        {"OK", [](TSpravochka& d) { d.BitBtn1->click(); }},
        {"Escape", [](TSpravochka& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window close", [](TSpravochka& d) { d.close(); }},
    };
    db::Dataset& products = dm->qryProducts;
    auto prices = [&] {
        std::vector<db::Fixed4> shown;
        for (int r = 0; r < products.recordCount(); ++r)
            shown.push_back(products.value(r, products.fieldIndex("PRICE_RETAIL_GRN")).toFixed());
        return shown;
    };
    // The rate expected to be in force, carried from round to round. The three No rounds each type
    // 41 and stay at 40; the three Yes rounds then store 41, 42 and 43. Typing one more than the
    // current rate makes every round a real change.
    int rate = 40;
    for (const bool yes : {false, true}) {
        for (const auto& [how, close] : closes) {
            SCOPED_TRACE(std::string(how) + (yes ? ", Yes" : ", No"));
            messages.asked.clear();
            messages.answer = yes;
            const std::vector<db::Fixed4> pricesBefore = prices();
            const int typed = rate + 1;
            TSpravochka dialog(*dm, main.get());
            dialog.show();
            dialog.PageControl1->setCurrentWidget(dialog.tsDiscount);
            typeInto(dialog.DBEdit9, QString::number(typed));
            // The main window's box and the stored row must still show the old rate while the new
            // one is only typed.
            EXPECT_EQ(ui::parts::rateBox(*main)->text(),
                      QString::number(rate) + ".00"); // nothing written yet
            EXPECT_EQ(storedRate(), db::Fixed4::fromInt(rate));
            close(dialog);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(messages.asked, std::vector<QString>{u("Сохранить изменения?")});
            EXPECT_FALSE(dm->qryMainInfo.isEditing());
            if (yes)
                rate = typed;
            EXPECT_EQ(storedRate(), db::Fixed4::fromInt(rate));
            EXPECT_EQ(dm->CurrentRate(), db::Fixed4::fromInt(rate));
            EXPECT_EQ(dm->qryMainInfo.value("RATE").toFixed(), db::Fixed4::fromInt(rate));
            EXPECT_EQ(ui::parts::rateBox(*main)->text(), QString::number(rate) + ".00");
            if (!yes) {
                EXPECT_EQ(prices(), pricesBefore);
            }
            // Every row of the open list is priced with the rate in force.
            for (int r = 0; r < products.recordCount(); ++r) {
                // The values below are read by field name from the current row, so the cursor has
                // to move along with r.
                products.moveTo(r);
                const db::ProductPrices expected = db::computeProductPrices(
                    products.value("ID_PRODUCT").toInt64(),
                    products.value("PRICE_RETAIL").toFixed(), products.value("DISCOUNT"),
                    products.value("FLAG_ACTION"), dm->priceSettings());
                // Recomputing from the stored price, discount and action flag catches rows still
                // priced with the previous rate, which comparing lists before and after would not
                // do.
                ASSERT_EQ(products.value("PRICE_RETAIL_GRN").toFixed(), expected.local) << r;
            }
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// One question for all that was typed: No discards the details and the rate together.
TEST_F(Reference, NoDiscardsTheDetailsAndTheRateTogether) {
    // The two edits belong to different datasets, customer and main_info, yet the log must hold a
    // single question, and its No has to undo both.
    messages.answer = false;
    TSpravochka dialog(*dm);
    dialog.show();
    typeInto(dialog.DBEdit10, "New Name");
    dialog.PageControl1->setCurrentWidget(dialog.tsDiscount);
    typeInto(dialog.DBEdit9, "55");
    dialog.BitBtn1->click();
    EXPECT_EQ(messages.asked, std::vector<QString>{u("Сохранить изменения?")});
    EXPECT_EQ(storedName(), "Old Name");
    EXPECT_EQ(storedRate(), db::Fixed4::fromInt(40));
    EXPECT_EQ(dm->qryCustomer.value("NAME").toString(), "Old Name");
    EXPECT_EQ(dm->qryMainInfo.value("RATE").toFixed(), db::Fixed4::fromInt(40));
}

// A Russian user types a decimal comma; a point is taken as well.
TEST_F(Reference, ARateTakesADecimalCommaOrAPoint) {
    messages.answer = true;
    // The last case adds outer blanks and uses all four decimals that Fixed4 can hold, so nothing
    // may be rounded off.
    for (const auto& [typed, stored] : {std::pair{"45,5", "45.5"}, std::pair{"41.25", "41.25"},
                                        std::pair{" 42,1234 ", "42.1234"}}) {
        SCOPED_TRACE(typed);
        TSpravochka dialog(*dm);
        dialog.show();
        dialog.PageControl1->setCurrentWidget(dialog.tsDiscount);
        typeInto(dialog.DBEdit9, typed);
        dialog.BitBtn1->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(storedRate(), *db::Fixed4::parse(stored));
        EXPECT_EQ(dm->CurrentRate(), *db::Fixed4::parse(stored));
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Reference, ARateThatIsNotAPositiveNumberIsRefused) {
    messages.answer = true; // to save it
    // "0.00001" is above zero but smaller than 0.0001, the smallest step of Fixed4, so it counts
    // as no rate, with a point or a comma. "41,5,1" has one separator too many.
    for (const char* typed : {"abc", "0", "-5", "", "0.00001", "41,5,1", "0,00001"}) {
        SCOPED_TRACE(typed);
        messages.shown.clear();
        TSpravochka dialog(*dm);
        dialog.show();
        typeInto(dialog.DBEdit9, typed);
        // typeInto sends no key for an empty text; Backspace deletes the selection it left.
        if (QString(typed).isEmpty())
            QTest::keyClick(dialog.DBEdit9, Qt::Key_Backspace);
        dialog.BitBtn1->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Warning);
        EXPECT_TRUE(messages.shown[0].second.startsWith(u("Курс должен быть положительным")));
        EXPECT_TRUE(dialog.isVisible()); // the rest of the dialog stays as it was
        // The test never switches pages itself and the dialog opens on another one, so the refusal
        // must have brought the rate page forward.
        EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsDiscount);
        EXPECT_EQ(dialog.DBEdit9->text(), "40.00");
        EXPECT_FALSE(dm->qryMainInfo.isEditing());
        EXPECT_EQ(storedRate(), db::Fixed4::fromInt(40));
        EXPECT_EQ(dm->CurrentRate(), db::Fixed4::fromInt(40));
        // The refused text has already given way to 40.00, so the second click closes the dialog.
        dialog.BitBtn1->click();
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(Reference, TheMenuCommandRefreshesTheClientNumberAfterwards) {
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    exec("update customer set code = ' C-77 '");
    dm->qryCustomer.reopen();
    // The handler has to be in place before the trigger, since the command runs the dialog modally
    // and returns only after it is closed.
    whenModal<TSpravochka>([](TSpravochka& d) { d.BitBtn1->click(); });
    ui::parts::referenceCommand(*main)->trigger();
    // Without this check the test could pass with a command that never opened the dialog.
    EXPECT_TRUE(seenModal);
    EXPECT_EQ(dm->CustomerCode(), "C-77");
    EXPECT_EQ(ui::parts::statusPanel(*main, 0)->text(), u("Ваш № клиента: C-77"));
}

} // namespace

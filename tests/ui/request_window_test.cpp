/*
 * Drives the request part of the parts catalogue through its real widgets and checks what the
 * buyer sees as well as what the request book has stored. The Requests fixture opens the main
 * window on the small catalogue, and its cart is the object shared by the product grids, the
 * request window and the history. Tests press keys or click, then compare the window's cells and
 * labels with quantities and totals read back from the cart's book. RequestLists adds a search
 * index and an open request window whose list review is answered by a callback. Printing tests put
 * OwnHome in place before they print, so that files land in a temporary folder and the viewer is a
 * recording one. Questions and messages go to the base fixture's record, so a test sets the answer
 * first and reads the record afterwards.
 */
#include "FakeOpener.h"
#include "app/BuildSettings.h"
#include "db/DisplayFormat.h"
#include "db/SearchIndex.h"
#include "db/Win1251.h"
#include "output/AmountInWords.h"
#include "output/RequestAccounting.h"
#include "output/RequestPrint.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/request/OrderListDialog.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestHistory.h"
#include "ui/request/RequestLinesModel.h"
#include "ui/request/RequestSending.h"
#include "ui/request/RequestWindow.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

using namespace vendra;
using test::u;

namespace {

// The parse result is dereferenced unchecked, so pass literals that are valid numbers, such as "4"
// or "100000000".
db::Fixed4 fx(const char* text) {
    return *db::Fixed4::parse(text);
}

// The small catalogue: group 1 holds MOTOR1 (201, stock 2 + 4, analog of AB/12-3, kit of
// MOTOR2) and MOTOR2 (202, packs of 4 here).
class Requests : public test::WindowsFixture {
protected:
    // The pack size is changed before the main window exists, so nothing the window loads can hold
    // the old value. A fatal failure in here makes the test framework skip the test body, so tests
    // may use window and cart without checking them.
    void SetUp() override {
        WindowsFixture::SetUp();
        exec("update products set in_pack = 4 where id_product = 202");
        window = mainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Choosing group 1 is what fills the product list. Tests that press Insert on row 0 of
        // that list rely on it being MOTOR1.
        auto* groups = qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*window)->model());
        ui::parts::groupTree(*window)->setCurrentIndex(groups->indexOfGroup(1));
        // The detail panes open 300 ms after the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::parts::detailsTimer(*window)->isActive(); }));
        // The cart is looked up among the main window's children, so the pointer is good for as
        // long as the window is.
        cart = window->findChild<ui::RequestCart*>();
        ASSERT_NE(cart, nullptr);
    }

    // The product grid's requested quantity of a product, as shown.
    QString requestedCell(const char* name) {
        // Columns are found by field name, so the lookup does not depend on their order in the
        // grid. The first row whose name matches wins.
        auto* model =
            qobject_cast<ui::DatasetTableModel*>(ui::parts::productGrid(*window)->model());
        const int column = model->columnOfField("REQUESTED");
        const int nameColumn = model->columnOfField("NAME");
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, nameColumn).data().toString() == name)
                return model->index(r, column).data().toString();
        }
        // This failure does not stop the test. The empty string returned next makes the caller's
        // comparison fail as well.
        ADD_FAILURE() << name << " is not in the list";
        return {};
    }

    // Types into a quantity cell of the request window and commits it with Enter.
    static void typeQuantity(ui::RequestWindow& dialog, int row, const char* typed) {
        // An ASSERT in this helper leaves the helper and not the test, so callers look at
        // HasFatalFailure() after each call and return on their own.
        dialog.grLines->setFocus();
        dialog.grLines->setCurrentIndex(dialog.lines().index(row, ui::RequestLinesModel::Quantity));
        QTest::keyClicks(dialog.grLines, typed); // the first key opens the cell's editor
        QLineEdit* editor = nullptr;
        // The viewport can hold line edits that are not showing, so the visible one is picked. If
        // several are visible the last one is taken, and if none is, the null pointer stops the
        // helper.
        for (QLineEdit* child : dialog.grLines->viewport()->findChildren<QLineEdit*>())
            editor = child->isVisible() ? child : editor;
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits in a queued call
    }

    // Works on the first row of the grid given. Focus comes first because the key has to arrive at
    // that grid, and the current index tells it which product to add.
    void pressInsert(QTableView* grid) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Insert);
    }

    // The supplier's and the customer's names as SQL values; the customer is number 4711.
    void nameParties(const char* supplier, const char* customer) {
        // The arguments go into the SQL as they are, so a text needs its own quotes and null can
        // be passed bare. There is no where clause, so every row of the table is changed. The two
        // calls after the updates come last so that they work from the new rows.
        exec(QString("update main_info set name = %1").arg(supplier));
        exec(QString("update customer set name = %1, code = '4711'").arg(customer));
        reopenShared();
        dm->rereadCustomerCode();
    }

    // The fixture owns the window. The cart below is a plain pointer into it and stays null until
    // SetUp has found it.
    std::unique_ptr<ui::TMain> window;
    ui::RequestCart* cart = nullptr;
};

// Starts without a draft, so the first Insert has to create one and the later ones have to add to
// it.
TEST_F(Requests, InsertOnEveryProductGridAddsAndTheProductListFollows) {
    EXPECT_FALSE(cart->currentDraft().has_value());
    // The rows build on each other and must stay in this order. Product 201 goes from 1 to 2.
    // Product 202 comes in packs of 4, so the first Insert gives 4 and the second 8.
    const struct {
        const char* what;
        QTableView* grid;
        int product;
        const char* quantity;
    } cases[] = {
        {"product list", ui::parts::productGrid(*window), 201, "1"},
        {"again raises the quantity", ui::parts::productGrid(*window), 201, "2"},
        {"analogs", ui::parts::analogGrid(*window), 101, "1"},
        {"kit parts: a pack of 4", ui::parts::kitPartGrid(*window), 202, "4"},
        {"kit parts again", ui::parts::kitPartGrid(*window), 202, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pressInsert(c.grid);
        ASSERT_TRUE(cart->currentDraft().has_value());
        // at() throws when the product is not in the draft, and the test framework reports that as
        // a failure too.
        EXPECT_EQ(cart->book().quantities(*cart->currentDraft()).at(c.product), fx(c.quantity));
    }
    // Product 202 was added from the kit parts, yet its row in the product list has to show the 8
    // as well.
    EXPECT_EQ(requestedCell("MOTOR1"), "2");
    EXPECT_EQ(requestedCell("MOTOR2"), "8");
    EXPECT_EQ(window->findChild<QMenu*>("miRequests")->title(), u("&Заявка"));
    EXPECT_TRUE(messages.shown.empty());
}

// F9 on a catalogue without any request opens a new empty draft; deleting it leaves an empty
// window rather than a failure.
TEST_F(Requests, F9WithoutARequestOpensANewEmptyDraft) {
    // Without this check a draft left in the catalogue would be opened instead of a new one, and
    // the test would prove nothing.
    ASSERT_TRUE(cart->book().requests(false).empty());
    std::optional<int> shown;
    int rows = -1;
    // The trigger below opens a modal window and does not return until it closes. This timer is
    // queued beforehand, fires inside the window's own event loop, notes what it shows and accepts
    // it. Without it the test would wait for ever.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<ui::RequestWindow*>(QApplication::activeModalWidget())) {
            shown = dialog->requestId();
            rows = dialog->lines().rowCount();
            dialog->accept();
        }
    });
    window->findChild<QAction*>("miRequest")->trigger();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(rows, 0);
    // The draft the window opened has also become the cart's current one, and the book holds no
    // second request beside it.
    EXPECT_EQ(cart->currentDraft(), shown);
    EXPECT_EQ(cart->book().requests(false).size(), 1u);
    EXPECT_TRUE(messages.shown.empty());

    // This window is built but not run modally, so its buttons can be clicked directly.
    ui::RequestWindow dialog(*cart, window.get());
    EXPECT_EQ(dialog.requestId(), shown); // the same draft, not another one
    // The answer has to be there before the click, because a question asked during the deletion is
    // answered while click() is still running.
    messages.answer = true;
    dialog.btDelete->click();
    EXPECT_FALSE(dialog.requestId().has_value());
    EXPECT_EQ(dialog.lines().rowCount(), 0);
    EXPECT_FALSE(dialog.btPrint->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

// Row 0 is MOTOR1 and row 1 is MOTOR2, in the order they were added. The rest of the test
// addresses the lines by these rows.
TEST_F(Requests, WindowShowsTheDraftEditsInPlaceAndWarnsAboveStock) {
    pressInsert(ui::parts::productGrid(*window)); // MOTOR1
    pressInsert(ui::parts::kitPartGrid(*window)); // MOTOR2, 4
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ui::RequestLinesModel& lines = dialog.lines();
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.index(0, ui::RequestLinesModel::Code).data().toString(), "MOTOR1");
    EXPECT_EQ(lines.index(0, ui::RequestLinesModel::Name).data().toString(), u("Полное MOTOR1"));
    EXPECT_EQ(lines.index(0, ui::RequestLinesModel::Unit).data().toString(), u("шт"));
    EXPECT_EQ(lines.index(1, ui::RequestLinesModel::Pack).data().toString(), "4");

    // The stock of MOTOR1 is 2 + 4 = 6, so 6 passes and 7 gets the warning colour. For MOTOR2, 5
    // is more than one pack of 4, so it becomes two packs, 8, and the hint appears. The last row
    // needs the one before it, because "x" must leave that 8 standing.
    const struct {
        const char* what;
        int row;
        const char* typed;
        const char* shown;
        bool hint;
        bool warning;
    } edits[] = {
        {"within stock", 0, "6", "6", false, false},
        {"above the stock of 6", 0, "7", "7", false, true},
        {"rounded up to the pack", 1, "5", "8", true, false},
        {"not a number keeps the quantity", 1, "x", "8", true, false},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        typeQuantity(dialog, e.row, e.typed);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(lines.index(e.row, ui::RequestLinesModel::Quantity).data().toString(), e.shown);
        // The check is whether there is a hint at all, not what it says. Its text is printed when
        // the check fails.
        EXPECT_EQ(!dialog.lbHint->text().isEmpty(), e.hint) << dialog.lbHint->text().toStdString();
        // The warning is recognised by the background colour of the quantity cell, compared with
        // the colour the model itself names.
        EXPECT_EQ(lines.index(e.row, ui::RequestLinesModel::Quantity)
                          .data(Qt::BackgroundRole)
                          .value<QColor>() == ui::RequestLinesModel::warningColour(),
                  e.warning);
    }
    // The header is read after all the edits, so the labels are compared with the totals as
    // stored. The sums are not written out here, but the rate of 40.00 is, and it has to match the
    // catalogue's.
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    EXPECT_EQ(dialog.lbTotal->text(), u("Итого: %1 грн.    В евро: %2 (курс 40.00)")
                                          .arg(db::formatFixed(h.total, "#,###0.00"),
                                               db::formatFixed(h.totalEuro, "#,###0.00")));
    EXPECT_EQ(dialog.lbWords->text(), output::AmountInWordsRus(h.total.toDouble()));
    // The product list follows the window's changes.
    EXPECT_EQ(requestedCell("MOTOR1"), "7");
    EXPECT_EQ(requestedCell("MOTOR2"), "8");
}

// The words of a total near a billion wrap: they never make the window wider (at 200 % they
// would push it off a 1024-pixel screen).
TEST_F(Requests, WordsOfALargeTotalWrapInTheWindow) {
    // A pack of 1 keeps the quantity at one piece, so the large total comes from the price.
    exec("update products set price_retail = 999999999.99, in_pack = 1 where id_product = 201");
    pressInsert(ui::parts::productGrid(*window));
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    // Guards the test itself: with a small total the words would be short and the width check
    // below would say little.
    ASSERT_GT(h.total, fx("100000000"));
    EXPECT_EQ(dialog.lbWords->text(), output::AmountInWordsRus(h.total.toDouble()));
    // This is the width the words would need on a single line. A minimum window width below it is
    // possible only if the label does not insist on one line.
    const int words = dialog.lbWords->fontMetrics().horizontalAdvance(dialog.lbWords->text());
    EXPECT_LT(dialog.minimumSizeHint().width(), words);
}

// A quantity typed in the window that makes the line's sum longer widens the sum's column: the
// sum shows whole, as every other value.
TEST_F(Requests, AnEditedQuantityWidensTheSumToShowItWhole) {
    pressInsert(ui::parts::productGrid(*window));
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableView* grid = dialog.grLines;
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base type.
    const QAbstractItemView* view = grid;
    const int sum = ui::RequestLinesModel::Total;
    const QString before = dialog.lines().index(0, sum).data().toString();
    typeQuantity(dialog, 0, "99999");
    if (HasFatalFailure())
        return;
    const QString after = dialog.lines().index(0, sum).data().toString();
    // Makes sure the new sum really has more characters than the old one. Otherwise a column that
    // never widens would pass.
    ASSERT_GT(after.size(), before.size()) << after.toStdString();
    // The size hint covers the cell's contents, so a section at least that wide shows the sum
    // uncut.
    EXPECT_GE(grid->horizontalHeader()->sectionSize(sum), view->sizeHintForColumn(sum));
}

// The other columns take the width of their titles and values; the name has the rest and
// shows a long name whole.
TEST_F(Requests, WindowGivesTheNameTheFreeWidth) {
    const QString name = u("Трубка топливная высокого давления 45 мм");
    // The name is put between SQL quotes as it is, so it must not contain an apostrophe.
    exec(u("update products set fullname = '%1' where id_product = 201").arg(name));
    pressInsert(ui::parts::productGrid(*window));
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableView* grid = dialog.grLines;
    const QHeaderView* header = grid->horizontalHeader();
    ASSERT_EQ(dialog.lines().index(0, ui::RequestLinesModel::Name).data().toString(), name);
    // Gathers the widths of all columns but the name. The name must then fill the viewport
    // exactly, with no gap and no horizontal scrolling.
    int others = 0;
    for (int c = 0; c < ui::RequestLinesModel::ColumnCount; ++c) {
        if (c == ui::RequestLinesModel::Name)
            continue;
        const QAbstractItemView* view = grid;
        // Each of these columns has to be exactly as wide as the larger of its contents and its
        // title. A wider one would take room from the name.
        EXPECT_EQ(header->sectionSize(c),
                  std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c)))
            << c;
        others += header->sectionSize(c);
    }
    EXPECT_EQ(header->sectionSize(ui::RequestLinesModel::Name), grid->viewport()->width() - others);
    // The section has to be wider than the bare text, since a cell also needs some room around it.
    EXPECT_GT(header->sectionSize(ui::RequestLinesModel::Name),
              grid->fontMetrics().horizontalAdvance(name));
}

// The user's own folders in a folder of the test's, and a PDF viewer that records what it is
// asked to open.
class OwnHome {
public:
    // The old values are saved before they are replaced. Both variables are needed: Qt takes the
    // documents folder from the user's settings under XDG_CONFIG_HOME when there are any, and
    // otherwise from HOME. Make this object before printing, or the file goes to the real user's
    // folder.
    OwnHome() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qgetenv(name)});
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(".config").toUtf8());
    }
    // The body runs before the members are destroyed, so the variables stop pointing at the
    // temporary folder before that folder is removed.
    ~OwnHome() {
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }
    // Builds the path and does not create the folder.
    QString documents() const { return dir.filePath("Documents"); }
    QTemporaryDir dir;
    test::FakeOpener viewer;

private:
    // The names are string literals, so keeping bare pointers to them is fine for the life of the
    // object.
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// Runs pdftotext, with "-" sending the text to standard output. A failed or slow run gives an
// empty string, which then fails the caller's search for expected text. Thousands separators
// become plain spaces, so an expected sum must get the same replacement before it is looked for.
QString pdfText(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {pdf, "-"});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    text.replace(QChar(db::ThousandsSeparator), u' ');
    return text;
}

TEST_F(Requests, PrintedRequestHoldsTheLinesTheTotalAndTheAmountInWords) {
    nameParties("'ООО Поставщик'", "'ЧП Покупатель'");
    pressInsert(ui::parts::productGrid(*window));
    pressInsert(ui::parts::kitPartGrid(*window));
    // Stands before the print call so that both the documents folder and the viewer are already
    // the test's own.
    OwnHome home;
    ui::RequestWindow dialog(*cart, window.get());
    const QString pdf = dialog.printToPdf();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(home.viewer.opened().size(), 1);
    EXPECT_EQ(home.viewer.opened()[0], pdf);
    // In the user's own documents, and the window says so.
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), home.documents());
    EXPECT_EQ(dialog.lbHint->text(), u("Заявка сохранена в файл %1").arg(pdf));
    EXPECT_TRUE(messages.shown.empty());

    const QString text = pdfText(pdf);
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    QString total = db::formatFixed(h.total, "#,###0.00");
    // The same replacement as in pdfText(). Without it a total of a thousand or more would not be
    // found in the text.
    total.replace(QChar(db::ThousandsSeparator), u' ');
    // The texts are searched for one by one, so their order and layout on the page are free to
    // change.
    for (const QString& expected :
         {output::requestTitle(h), u("Поставщик: ООО Поставщик"),
          u("Заказчик: ЧП Покупатель (клиент № 4711)"), u("Курс евро: 40.00"), u("MOTOR1"),
          u("MOTOR2"), u("Итого: ") + total + u(" грн."),
          output::AmountInWordsRus(h.total.toDouble())})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
}

// When nothing opens the printed file (no xdg-open, or one without a PDF viewer), the window
// still says where it went, and the program offers to copy its path.
TEST_F(Requests, APrintedFileNothingOpensIsToldWithItsPathToCopy) {
    pressInsert(ui::parts::productGrid(*window));
    OwnHome home;
    // Each kind gets its own opener, made before the window prints and gone at the end of the
    // round. It takes the place of home.viewer for that time.
    for (const auto kind : {test::FakeOpener::NoBrowser, test::FakeOpener::Missing}) {
        SCOPED_TRACE(kind);
        messages.shown.clear();
        messages.asked.clear();
        // Yes to the question is what puts the path on the clipboard, which the last check of the
        // round looks at.
        messages.answer = true;
        const test::FakeOpener opener(kind);
        ui::RequestWindow dialog(*cart, window.get());
        const QString pdf = dialog.printToPdf();
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(dialog.lbHint->text(), u("Заявка сохранена в файл %1").arg(pdf));
        // The user gets exactly one question and no separate error message.
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0], u("Заявка сохранена в файл\n%1\nПрограмма, которая "
                                       "открывает файлы PDF, не найдена.\n\nСкопировать путь "
                                       "к файлу в буфер обмена?")
                                         .arg(pdf));
        // Each print makes a new file, so the path left on the clipboard by the first round cannot
        // satisfy the second.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), pdf);
    }
}

// Printing again makes a new file beside the first; a link planted under the next name is left
// alone and not followed; the supplier is named by its site when the reference data do not
// name it, and a customer without a name leaves no double blank.
TEST_F(Requests, PrintingMakesANewFileOfTheUsersOwnEveryTime) {
    // The word null goes into the SQL unquoted, so both names are truly absent rather than empty
    // texts.
    nameParties("null", "null");
    pressInsert(ui::parts::productGrid(*window));
    OwnHome home;
    ui::RequestWindow dialog(*cart, window.get());
    const QString first = dialog.printToPdf();
    ASSERT_FALSE(first.isEmpty());
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    const QString victim = home.dir.filePath("victim.txt");
    {
        // The block closes the file, so its contents are on disk before the link to it is made.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    // The link takes the name the second print would use. The first file has the plain name,
    // number 2 is occupied, and so the second print has to end up with number 3.
    ASSERT_TRUE(QFile::link(victim, QDir(home.documents()).filePath(output::requestPdfName(h, 2))));
    const QString second = dialog.printToPdf();
    EXPECT_EQ(QFileInfo(first).fileName(), output::requestPdfName(h));
    EXPECT_EQ(QFileInfo(second).fileName(), output::requestPdfName(h, 3));
    EXPECT_EQ(dialog.lbHint->text(), u("Заявка сохранена в файл %1").arg(second));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Had the print written through the link, this file would now hold a PDF.
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_TRUE(messages.shown.empty());

    const QString text = pdfText(second);
    // The expected name is the host part of the address in the build settings, so the test follows
    // a change of that address.
    const QString site = QUrl(QString::fromLatin1(build::SupplierSiteAddress)).host();
    ASSERT_FALSE(site.isEmpty());
    EXPECT_TRUE(text.contains(u("Поставщик: ") + site)) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Заказчик: клиент № 4711"))) << text.toStdString();
    // Two blanks after the colon would show that an empty name was still joined to the customer's
    // number.
    EXPECT_FALSE(text.contains(u("Заказчик:  "))) << text.toStdString();
}

// The history names a seat as the customer knows it: the catalogue's owner (whoever its login)
// and SYSDBA are the main seat, any other seat goes by its own name.
TEST(RequestHistorySeat, TheOwnerIsTheMainSeatAndOtherSeatsKeepTheirNames) {
    // The login is compared without regard to case or a trailing blank, as "sysdba" and
    // "office_admin " show. SYSDBA is the main seat even when somebody else owns the catalogue. An
    // unknown owner, given as an empty text, does not turn KASSA2 into the main seat.
    const struct {
        const char* seat;
        const char* owner;
        const char* shown;
    } cases[] = {{"SYSDBA", "SYSDBA", "основное"},
                 {"sysdba", "OFFICE_ADMIN", "основное"},
                 {"OFFICE_ADMIN", "OFFICE_ADMIN", "основное"},
                 {"office_admin ", "OFFICE_ADMIN", "основное"},
                 {"KASSA2", "SYSDBA", "KASSA2"},
                 {"KASSA2", "", "KASSA2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.seat) + " / " + c.owner);
        EXPECT_EQ(
            ui::RequestHistory::seatTitle(QString::fromUtf8(c.seat), QString::fromUtf8(c.owner)),
            QString::fromUtf8(c.shown));
    }
}

TEST_F(Requests, HistoryListsSentRequestsAndRepeatsOneAtTodaysPrices) {
    pressInsert(ui::parts::productGrid(*window)); // MOTOR1
    pressInsert(ui::parts::kitPartGrid(*window)); // MOTOR2
    // The number is kept now, because the cart has no current draft once the request is marked
    // sent.
    const int sent = *cart->currentDraft();
    // The request is marked in the book directly, so no site is involved. The cart learns of it
    // through refresh().
    cart->book().markSent(sent, "77", QDateTime(QDate(2026, 3, 3), QTime(12, 30)));
    cart->refresh();
    EXPECT_FALSE(cart->currentDraft().has_value());
    // The catalogue changes between the sending and the repeat: one product gets another price and
    // the other disappears. The repeat has to report both.
    exec("update products set price_retail = 12 where id_product = 201");
    exec("delete from products where id_product = 202");

    ui::RequestHistory history(*cart, window.get());
    ASSERT_EQ(history.grHistory->rowCount(), 1);
    EXPECT_EQ(history.grHistory->item(0, 4)->text(), "77");
    EXPECT_EQ(history.grHistory->item(0, 5)->text(), "03.03.2026 12:30");
    EXPECT_EQ(history.grHistory->item(0, 6)->text(), "основное")
        << "the seat that made it, the catalogue's owner";
    // Returns the number of the new draft. A result of 0 would mean that nothing was made.
    const int repeated = history.repeatCurrent();
    ASSERT_NE(repeated, 0);
    EXPECT_EQ(cart->currentDraft(), repeated);
    // Only MOTOR1 is left to order. The vanished MOTOR2 is named among the changes instead of
    // being added.
    EXPECT_EQ(cart->book().quantities(repeated).size(), 1u);
    EXPECT_TRUE(history.lbChanges->text().contains("MOTOR1"))
        << history.lbChanges->text().toStdString();
    EXPECT_TRUE(history.lbChanges->text().contains(u("MOTOR2 Полное MOTOR2: нет в каталоге")));
    // The quantity comes from the sent request, which had one piece of MOTOR1, and the product
    // list already shows it for the new draft.
    EXPECT_EQ(requestedCell("MOTOR1"), "1");

    // The sent request opens read-only.
    ui::RequestWindow dialog(*cart, window.get(), sent);
    EXPECT_FALSE(dialog.btSend->isEnabled());
    // Read-only also means that the quantity cell itself refuses an editor, not merely that the
    // send button is off.
    EXPECT_FALSE(dialog.lines().flags(dialog.lines().index(0, ui::RequestLinesModel::Quantity)) &
                 Qt::ItemIsEditable);
    EXPECT_TRUE(dialog.lbState->text().contains("77"));
}

// A draft that could not be sent is offered again after an update; while the site is out of
// reach it stays waiting.
TEST_F(Requests, WaitingDraftIsOfferedAgainAfterAnUpdate) {
    pressInsert(ui::parts::productGrid(*window));
    const int draft = *cart->currentDraft();
    // A draft nobody has tried to send is not a waiting one, so no question may come up.
    ui::offerWaitingRequests(*cart);
    EXPECT_TRUE(messages.asked.empty()); // nothing waits yet
    QTcpServer closed;                   // a free loopback port with nobody listening once closed
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read before the server is closed, because serverPort() gives 0 once it no longer
    // listens.
    const QByteArray site = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    qputenv("VENDRA_SUPPLIER_SITE", site);
    // The order counts. The first round's failed sending puts the draft in the waiting state, and
    // the second round relies on it still being there.
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        messages.asked.clear();
        messages.shown.clear();
        if (answer)
            ui::sendRequest(*cart, draft); // fails: the draft now waits
        // Drops the message of the failed sending, so the count below covers the offer alone.
        messages.shown.clear();
        messages.answer = answer;
        ui::offerWaitingRequests(*cart);
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_TRUE(messages.asked[0].contains(u("неотправленные заявки: 1")));
        // A yes tries again, fails on the closed port and says so once. A no says nothing. In both
        // cases the draft goes on waiting.
        EXPECT_EQ(messages.shown.size(), answer ? 1u : 0u);
        EXPECT_EQ(cart->book().header(draft).state, db::RequestState::ToSend);
    }
    // The variable belongs to the whole process, so it is removed to keep later tests away from
    // the closed port.
    qunsetenv("VENDRA_SUPPLIER_SITE");
}

} // namespace

namespace {

// The request window with the search index of the small catalogue built and its draft begun.
class RequestLists : public Requests {
protected:
    // The base set-up has to run first, since the cart and the main window come from it. The index
    // is built before the request window, so its lookups by code find the products from the start.
    void SetUp() override {
        Requests::SetUp();
        cart->dataModule().database().write(
            [](db::WriteWork& work) { db::updateSearchIndex(work.transaction()); });
        request = std::make_unique<ui::RequestWindow>(*cart, window.get());
        // Answers the review in place of the buyer, so no modal window blocks the test. The lines
        // are copied before any choice is made, so reviewed holds them as they were first read.
        // The return value decides whether the list is added.
        request->confirmList = [this](ui::OrderListDialog& dialog) {
            reviewed = dialog.reviewed();
            for (const auto& [line, choice] : picks)
                dialog.choose(line, choice);
            return accept;
        };
    }

    // Needs an open request, because the number is dereferenced unchecked.
    std::map<int, db::Fixed4> quantities() {
        return cart->book().quantities(*request->requestId());
    }

    // The window is destroyed before the main window it has as its parent, since members of the
    // derived fixture go first. It leaves its parent's list of children then, so it is not deleted
    // twice.
    std::unique_ptr<ui::RequestWindow> request;
    std::vector<update::ListLine> reviewed;
    std::vector<std::pair<int, int>> picks; // line, choice made in the review
    // Read when the review comes up, so a test can change it between two lists.
    bool accept = true;
};

TEST_F(RequestLists, APastedListIsReviewedWholeThenAddedInPacks) {
    ASSERT_TRUE(request->btPasteList->isEnabled());
    accept = false;
    // One line for each outcome: taken as written, raised to a pack, unknown code, and a quantity
    // that is no number. The second also shows that the case of the code does not matter and that
    // an "x" may stand before the quantity. Its 3 becomes 4, one pack.
    EXPECT_FALSE(request->pasteList(u("MOTOR1 2\nmotor2 x 3\nNOPE-77 1\nMOTOR1 много\n")));
    EXPECT_TRUE(quantities().empty()); // cancelled: nothing added
    ASSERT_EQ(reviewed.size(), 4u);
    EXPECT_EQ(reviewed[0].outcome, update::ListOutcome::Added);
    EXPECT_EQ(reviewed[1].outcome, update::ListOutcome::Rounded);
    EXPECT_EQ(reviewed[1].placed, fx("4"));
    EXPECT_EQ(ui::listOutcomeText(reviewed[1]),
              u("добавится: 3 округлено до целых упаковок (по 4)"));
    EXPECT_EQ(reviewed[2].outcome, update::ListOutcome::NotFound);
    EXPECT_EQ(reviewed[3].outcome, update::ListOutcome::BadQuantity);
    EXPECT_EQ(ui::listOutcomeText(reviewed[3]), u("количество \"много\" — не число"));

    accept = true;
    ASSERT_TRUE(request->pasteList(u("MOTOR1 2\nmotor2 x 3\nNOPE-77 1\n")));
    // Nothing from the cancelled paste may be left here: MOTOR1 has 2 and not 4. The unknown code
    // adds no line and does not hold back the others.
    EXPECT_EQ(quantities(), (std::map<int, db::Fixed4>{{201, fx("2")}, {202, fx("4")}}));
    EXPECT_EQ(request->lines().rowCount(), 2);
    EXPECT_EQ(request->lbHint->text(),
              u("Добавлено строк: 2. Количество округлено до целых упаковок в строках: 1."));
    EXPECT_EQ(requestedCell("MOTOR2"), "4");

    // Ctrl+V on the lines pastes the clipboard's list; in the note it pastes into the note.
    request->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(request.get()));
    // Code and quantity are separated by a tab here, where the earlier lists used a blank.
    QApplication::clipboard()->setText(u("MOTOR1\t3\n"));
    request->grLines->setFocus();
    // Emptied so that the size check below can only be met by the review of this paste.
    reviewed.clear();
    QTest::keyClick(request->grLines, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(reviewed.size(), 1u);
    // A pasted quantity is added to the one already in the draft: 2 + 3 = 5.
    EXPECT_EQ(quantities().at(201), fx("5"));
    reviewed.clear();
    request->edNote->setFocus();
    QTest::keyClick(request->edNote, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(reviewed.empty());
    // Only the start is compared, because what a one-line field does with the final line break is
    // of no interest here.
    EXPECT_TRUE(request->edNote->text().startsWith(u("MOTOR1\t3")));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RequestLists, TheReviewOffersTheNearestAndCopiesWhatIsLeftOut) {
    // The dialog is used directly here, without the fixture's callback, so its buttons and choices
    // can be tried step by step.
    ui::OrderListDialog dialog(cart->dataModule().database().readTransaction(), request.get());
    dialog.edList->setPlainText(u("MOTOR9 5\nMOTOR1 1\nnothing-like-it 2\n"));
    dialog.btRead->click();
    ASSERT_EQ(dialog.reviewed().size(), 3u);
    const update::ListLine& near = dialog.reviewed()[0];
    ASSERT_EQ(near.outcome, update::ListOutcome::NotFound);
    ASSERT_FALSE(near.choices.empty());
    EXPECT_TRUE(dialog.btCopy->isEnabled());
    dialog.copyUnplaced();
    // The lines left out are copied as they were written, with their quantities. MOTOR1 was found
    // and is therefore missing.
    EXPECT_EQ(QApplication::clipboard()->text(), u("MOTOR9 5\nnothing-like-it 2\n"));
    // Taking the nearest product places the line with its quantity.
    int motor2 = -1;
    // The product is looked up by its number, so the test does not depend on where in the list of
    // choices it stands.
    for (std::size_t i = 0; i < near.choices.size(); ++i)
        if (near.choices[i].id == 202)
            motor2 = int(i);
    ASSERT_GE(motor2, 0) << near.choices.size() << " " << near.choices[0].code.toStdString();
    dialog.choose(0, motor2);
    // The items keep the order of the list and the quantity as written. The 5 is not yet raised to
    // packs of 4, which is left to the moment the items are added.
    EXPECT_EQ(dialog.items(),
              (std::vector<std::pair<int, db::Fixed4>>{{202, fx("5")}, {201, fx("1")}}));
    // Making a choice does not touch the clipboard. Its contents change with the next copy, which
    // then leaves out the line just placed.
    EXPECT_EQ(QApplication::clipboard()->text(), u("MOTOR9 5\nnothing-like-it 2\n"));
    dialog.copyUnplaced();
    EXPECT_EQ(QApplication::clipboard()->text(), u("nothing-like-it 2\n"));
    // A choice of -1 takes the product away from the line, and MOTOR1 is again the single item.
    dialog.choose(0, -1); // left out again
    EXPECT_EQ(dialog.items().size(), 1u);
}

TEST_F(RequestLists, AListFileIsReadAndAFailedOneLeavesTheDraftAsItWas) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(u("заказ.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written in Windows-1251 with a title row and a name column between code and
        // quantity. The 8 is exactly two packs, so rounding plays no part.
        file.write(db::toWin1251(u("Код;Наименование;Кол-во\r\nMOTOR2;Мотор;8\r\n")));
    }
    ASSERT_TRUE(request->openListFile(csv));
    EXPECT_EQ(quantities(), (std::map<int, db::Fixed4>{{202, fx("8")}}));

    // Files not read: the message says why, in the buyer's words, and the draft is as it was.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } failures[] = {
        {"заказ.xlsx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'),
         "защищён паролем"},
        {"обрезан.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(60, 'x'), "повреждён"},
        {"обрезан.xls", QByteArray("\xD0\xCF\x11\xE0", 4) + QByteArray(60, 'x'), "повреждён"},
    };
    // The first and last files begin with the same four bytes but must get different explanations:
    // the one of 8 + 504 = 512 bytes is called password-protected, the one of 64 bytes damaged.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(u(f.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.bytes);
        }
        // Both records are emptied for each file, so the counts below speak of this file alone.
        reviewed.clear();
        messages.shown.clear();
        EXPECT_FALSE(request->openListFile(path));
        EXPECT_TRUE(reviewed.empty()); // no review of a file not read
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].first, MessageKind::Error);
        const QString& said = messages.shown[0].second;
        EXPECT_TRUE(said.contains(u(f.says))) << said.toStdString();
        EXPECT_TRUE(said.contains(u("Заявка не изменена"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(path))) << said.toStdString();
        // Still the 8 from the file read at the start, which shows that a failed file neither adds
        // to the draft nor clears it.
        EXPECT_EQ(quantities(), (std::map<int, db::Fixed4>{{202, fx("8")}}));
    }
}

TEST_F(RequestLists, TheColumnsGuessedAreShownAndCanBeChanged) {
    ui::OrderListDialog dialog(cart->dataModule().database().readTransaction(), request.get());
    // Each row is a running number, a code, a name and a quantity, so two columns hold numbers and
    // the guess can go wrong in the code column.
    dialog.review(update::rowsOfText(u("2;MOTOR1;Мотор;5\n3;MOTOR2;Мотор;4\n")));
    // The quantity is guessed as the last column of numbers, the code as the first other.
    EXPECT_TRUE(dialog.cbCodeColumn->isVisibleTo(&dialog));
    // The positions in the boxes count from 0 while the titles count from 1, so position 1 reads
    // "2: MOTOR1".
    EXPECT_EQ(dialog.cbCodeColumn->currentIndex(), 0);
    EXPECT_EQ(dialog.cbQuantityColumn->currentIndex(), 3);
    EXPECT_EQ(dialog.cbCodeColumn->itemText(1), u("2: MOTOR1"));
    EXPECT_FALSE(dialog.chTitleRow->isChecked());
    EXPECT_TRUE(dialog.items().empty()); // "2" and "3" are no codes
    // The buyer says the code is in column 2 and the quantity in column 1.
    dialog.cbCodeColumn->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which is for choices made by the user. The test
    // emits it by hand, after the index is set, so that the dialog sees the new column.
    emit dialog.cbCodeColumn->activated(1);
    dialog.cbQuantityColumn->setCurrentIndex(0);
    emit dialog.cbQuantityColumn->activated(0);
    // The running numbers 2 and 3 now serve as the quantities.
    EXPECT_EQ(dialog.items(),
              (std::vector<std::pair<int, db::Fixed4>>{{201, fx("2")}, {202, fx("3")}}));
    EXPECT_EQ(dialog.grReview->rowCount(), 2);
    // The review shows the 4 that will be placed, while items() above still holds the 3 that was
    // read.
    EXPECT_EQ(dialog.grReview->item(1, 3)->text(), u("4")); // rounded to a pack of 4
}

TEST_F(RequestLists, AddByCodeTakesTheProductAndTheQuantityFollows) {
    request->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(request.get()));
    request->edCode->setFocus();
    // The code is typed in small letters, and both MOTOR products must still be offered.
    QTest::keyClicks(request->edCode, "motor");
    EXPECT_GE(request->edCode->completer()->model()->rowCount(), 2);
    // Replaces the typed start with a whole code, so Enter has one definite product to add.
    request->edCode->setText(u("MOTOR2"));
    QTest::keyClick(request->edCode, Qt::Key_Return);
    // No quantity was given, so the line starts with one full pack of 4.
    EXPECT_EQ(quantities(), (std::map<int, db::Fixed4>{{202, fx("4")}}));
    EXPECT_TRUE(request->edCode->text().isEmpty());
    // After Enter the code field is empty for the next product and the cursor stands on the new
    // line's quantity, with the editor already open.
    EXPECT_EQ(request->grLines->currentIndex().column(), int(ui::RequestLinesModel::Quantity));
    EXPECT_EQ(request->grLines->currentIndex().row(), 0);
    bool editing = false; // the quantity cell's editor is open
    for (QLineEdit* child : request->grLines->viewport()->findChildren<QLineEdit*>())
        editing = editing || child->isVisible();
    EXPECT_TRUE(editing);
}

TEST_F(RequestLists, TheRequestGoesToAccountingAsAnOrderDocumentAndATable) {
    // The quotes and the ampersand are there on purpose: an ampersand has to be escaped in XML,
    // and both names must come back from the reader unchanged.
    nameParties("'ООО \"Поставщик\"'", "'Покупатель & Ко'");
    ASSERT_TRUE(request->pasteList(u("MOTOR1 2\nMOTOR2 3\n")));
    request->edNote->setText(u("к пятнице"));
    // The note is stored in the book by hand before the document is taken, so the result does not
    // depend on whether setText() counts as an edit.
    cart->book().setNote(*request->requestId(), request->edNote->text());
    const output::RequestDocument d = request->document();
    ASSERT_EQ(d.lines.size(), 2u);

    QTemporaryDir dir;
    const QString xmlPath = dir.filePath(u("заявка.xml"));
    ASSERT_TRUE(request->saveForAccounting(xmlPath));
    // The second save to the same path has to be refused with a message, and the checks below then
    // read the file of the first.
    EXPECT_FALSE(request->saveForAccounting(xmlPath)); // never over a file
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].second.contains(u("уже есть")))
        << messages.shown[0].second.toStdString();

    QFile file(xmlPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Every element's path and text, in order.
    std::vector<std::pair<QString, QString>> elements;
    QStringList path;
    QString characters;
    QString encoding;
    // Keeps the path of open elements and writes down each element when it ends, so children come
    // before their container. Text is cleared at every start and end tag, which leaves a container
    // with an empty text of its own.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
            encoding = xml.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement:
            path << xml.name().toString();
            characters.clear();
            // A path of one name means the root element, the one that carries the namespace and
            // the schema version.
            if (path.size() == 1) {
                EXPECT_EQ(xml.namespaceUri(), u("urn:1C.ru:commerceml_2"));
                EXPECT_EQ(xml.attributes().value(u("ВерсияСхемы")), u("2.08"));
            }
            break;
        case QXmlStreamReader::Characters:
            // Text is appended because the reader may deliver it in more than one piece.
            characters += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            elements.emplace_back(path.join(u'/'), characters.trimmed());
            characters.clear();
            path.removeLast();
            break;
        default:
            break;
        }
    }
    // The loop also ends at a parse error, so it has to be ruled out before the elements are
    // compared.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(encoding, u("UTF-8"));
    const QString doc = u("КоммерческаяИнформация/Документ/");
    const QString party = doc + u("Контрагенты/Контрагент/");
    const QString item = doc + u("Товары/Товар/");
    // The order is part of the check. The buyer comes first with the customer number as its
    // identifier, the seller follows without one, and each container has an entry after its
    // children.
    std::vector<std::pair<QString, QString>> expected = {
        {doc + u("Ид"), QString::number(d.header.id)},
        {doc + u("Номер"), d.header.number},
        {doc + u("Дата"), d.header.date.toString(Qt::ISODate)},
        {doc + u("ХозОперация"), u("Заказ товара")},
        {doc + u("Роль"), u("Покупатель")},
        {doc + u("Валюта"), u("UAH")},
        {doc + u("Курс"), u("1")},
        {doc + u("Сумма"), output::moneyText(d.header.total)},
        {party + u("Ид"), u("4711")},
        {party + u("Наименование"), u("Покупатель & Ко")},
        {party + u("Роль"), u("Покупатель")},
        {doc + u("Контрагенты/Контрагент"), QString()},
        {party + u("Наименование"), u("ООО \"Поставщик\"")},
        {party + u("Роль"), u("Продавец")},
        {doc + u("Контрагенты/Контрагент"), QString()},
        {doc + u("Контрагенты"), QString()},
        {doc + u("Комментарий"), u("к пятнице")},
    };
    // Every line gives seven fields and then the end of its own element. The values come from the
    // document, so the check is that the file says the same as the request.
    for (const db::RequestLine& line : d.lines) {
        expected.insert(expected.end(),
                        {
                            {item + u("Ид"), QString::number(line.productId)},
                            {item + u("Артикул"), line.code},
                            {item + u("Наименование"), line.name},
                            {item + u("БазоваяЕдиница"), line.unit},
                            {item + u("ЦенаЗаЕдиницу"), output::moneyText(line.price)},
                            {item + u("Количество"), line.quantity.toString()},
                            {item + u("Сумма"), output::moneyText(line.total)},
                            {doc + u("Товары/Товар"), QString()},
                        });
    }
    expected.insert(expected.end(), {{doc + u("Товары"), QString()},
                                     {u("КоммерческаяИнформация/Документ"), QString()},
                                     {u("КоммерческаяИнформация"), QString()}});
    // Containers end after their children: their own text is empty.
    std::vector<std::pair<QString, QString>> read;
    for (auto& e : elements)
        read.push_back(e);
    EXPECT_EQ(read, expected);
    // The pasted 3 has become a pack of 4 before it reaches the document, so accounting gets the
    // quantity really ordered.
    EXPECT_EQ(d.lines[1].quantity, fx("4"));

    const QString csvPath = dir.filePath(u("заявка.csv"));
    ASSERT_TRUE(request->saveForAccounting(csvPath));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The table is Windows-1251 text with CRLF line ends. Skipping empty parts drops the one after
    // the last line end, which leaves titles, two products and the total.
    const QStringList rows = db::fromWin1251(csv.readAll()).split(u("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], u("Код;Наименование;Ед. изм.;Количество;Цена;Сумма"));
    for (int i = 0; i < 2; ++i) {
        const db::RequestLine& line = d.lines[std::size_t(i)];
        // Quantities and sums use a decimal comma in the table, unlike the point in the XML.
        EXPECT_EQ(rows[i + 1], QStringList({line.code, line.name, line.unit,
                                            line.quantity.toString().replace(u'.', u','),
                                            output::moneyText(line.price, u','),
                                            output::moneyText(line.total, u',')})
                                   .join(u';'));
    }
    // Five semicolons put the total in the sixth column, under the line sums.
    EXPECT_EQ(rows[3], u(";Итого;;;;") + output::moneyText(d.header.total, u','));
    // Both sides of the checks above are made with moneyText(), so they would agree even if it
    // ignored the separator. This makes sure that it does not.
    EXPECT_TRUE(output::moneyText(d.header.total, u',').contains(u',')) << "a decimal comma";
}

} // namespace

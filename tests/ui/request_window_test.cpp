#include "FakeOpener.h"
#include "app/BuildSettings.h"
#include "db/DisplayFormat.h"
#include "output/AmountInWords.h"
#include "output/RequestPrint.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestHistory.h"
#include "ui/request/RequestLinesModel.h"
#include "ui/request/RequestSending.h"
#include "ui/request/RequestWindow.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

using namespace vendra;
using test::u;

namespace {

db::Fixed4 fx(const char* text) {
    return *db::Fixed4::parse(text);
}

// The small catalogue: group 1 holds MOTOR1 (201, stock 2 + 4, analog of AB/12-3, kit of
// MOTOR2) and MOTOR2 (202, packs of 4 here).
class Requests : public test::WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        exec("update products set in_pack = 4 where id_product = 202");
        window = mainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* groups = qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*window)->model());
        ui::parts::groupTree(*window)->setCurrentIndex(groups->indexOfGroup(1));
        // The detail panes open 300 ms after the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::parts::detailsTimer(*window)->isActive(); }));
        cart = window->findChild<ui::RequestCart*>();
        ASSERT_NE(cart, nullptr);
    }

    // The product grid's requested quantity of a product, as shown.
    QString requestedCell(const char* name) {
        auto* model =
            qobject_cast<ui::DatasetTableModel*>(ui::parts::productGrid(*window)->model());
        const int column = model->columnOfField("REQUESTED");
        const int nameColumn = model->columnOfField("NAME");
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, nameColumn).data().toString() == name)
                return model->index(r, column).data().toString();
        }
        ADD_FAILURE() << name << " is not in the list";
        return {};
    }

    // Types into a quantity cell of the request window and commits it with Enter.
    static void typeQuantity(ui::RequestWindow& dialog, int row, const char* typed) {
        dialog.grLines->setFocus();
        dialog.grLines->setCurrentIndex(dialog.lines().index(row, ui::RequestLinesModel::Quantity));
        QTest::keyClicks(dialog.grLines, typed); // the first key opens the cell's editor
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : dialog.grLines->viewport()->findChildren<QLineEdit*>())
            editor = child->isVisible() ? child : editor;
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits in a queued call
    }

    void pressInsert(QTableView* grid) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Insert);
    }

    // The supplier's and the customer's names as SQL values; the customer is number 4711.
    void nameParties(const char* supplier, const char* customer) {
        exec(QString("update main_info set name = %1").arg(supplier));
        exec(QString("update customer set name = %1, code = '4711'").arg(customer));
        reopenShared();
        dm->rereadCustomerCode();
    }

    std::unique_ptr<ui::TMain> window;
    ui::RequestCart* cart = nullptr;
};

TEST_F(Requests, InsertOnEveryProductGridAddsAndTheProductListFollows) {
    EXPECT_FALSE(cart->currentDraft().has_value());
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
        EXPECT_EQ(cart->book().quantities(*cart->currentDraft()).at(c.product), fx(c.quantity));
    }
    EXPECT_EQ(requestedCell("MOTOR1"), "2");
    EXPECT_EQ(requestedCell("MOTOR2"), "8");
    EXPECT_EQ(window->findChild<QMenu*>("miRequests")->title(), u("&Заявка"));
    EXPECT_TRUE(messages.shown.empty());
}

// F9 on a catalogue without any request opens a new empty draft; deleting it leaves an empty
// window rather than a failure.
TEST_F(Requests, F9WithoutARequestOpensANewEmptyDraft) {
    ASSERT_TRUE(cart->book().requests(false).empty());
    std::optional<int> shown;
    int rows = -1;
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
    EXPECT_EQ(cart->currentDraft(), shown);
    EXPECT_EQ(cart->book().requests(false).size(), 1u);
    EXPECT_TRUE(messages.shown.empty());

    ui::RequestWindow dialog(*cart, window.get());
    EXPECT_EQ(dialog.requestId(), shown); // the same draft, not another one
    messages.answer = true;
    dialog.btDelete->click();
    EXPECT_FALSE(dialog.requestId().has_value());
    EXPECT_EQ(dialog.lines().rowCount(), 0);
    EXPECT_FALSE(dialog.btPrint->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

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
        EXPECT_EQ(!dialog.lbHint->text().isEmpty(), e.hint) << dialog.lbHint->text().toStdString();
        EXPECT_EQ(lines.index(e.row, ui::RequestLinesModel::Quantity)
                          .data(Qt::BackgroundRole)
                          .value<QColor>() == ui::RequestLinesModel::warningColour(),
                  e.warning);
    }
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
    exec("update products set price_retail = 999999999.99, in_pack = 1 where id_product = 201");
    pressInsert(ui::parts::productGrid(*window));
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    ASSERT_GT(h.total, fx("100000000"));
    EXPECT_EQ(dialog.lbWords->text(), output::AmountInWordsRus(h.total.toDouble()));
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
    const QAbstractItemView* view = grid;
    const int sum = ui::RequestLinesModel::Total;
    const QString before = dialog.lines().index(0, sum).data().toString();
    typeQuantity(dialog, 0, "99999");
    if (HasFatalFailure())
        return;
    const QString after = dialog.lines().index(0, sum).data().toString();
    ASSERT_GT(after.size(), before.size()) << after.toStdString();
    EXPECT_GE(grid->horizontalHeader()->sectionSize(sum), view->sizeHintForColumn(sum));
}

// The other columns take the width of their titles and values; the name has the rest and
// shows a long name whole.
TEST_F(Requests, WindowGivesTheNameTheFreeWidth) {
    const QString name = u("Трубка топливная высокого давления 45 мм");
    exec(u("update products set fullname = '%1' where id_product = 201").arg(name));
    pressInsert(ui::parts::productGrid(*window));
    ui::RequestWindow dialog(*cart, window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableView* grid = dialog.grLines;
    const QHeaderView* header = grid->horizontalHeader();
    ASSERT_EQ(dialog.lines().index(0, ui::RequestLinesModel::Name).data().toString(), name);
    int others = 0;
    for (int c = 0; c < ui::RequestLinesModel::ColumnCount; ++c) {
        if (c == ui::RequestLinesModel::Name)
            continue;
        const QAbstractItemView* view = grid;
        EXPECT_EQ(header->sectionSize(c),
                  std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c)))
            << c;
        others += header->sectionSize(c);
    }
    EXPECT_EQ(header->sectionSize(ui::RequestLinesModel::Name), grid->viewport()->width() - others);
    EXPECT_GT(header->sectionSize(ui::RequestLinesModel::Name),
              grid->fontMetrics().horizontalAdvance(name));
}

// The user's own folders in a folder of the test's, and a PDF viewer that records what it is
// asked to open.
class OwnHome {
public:
    OwnHome() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qgetenv(name)});
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(".config").toUtf8());
    }
    ~OwnHome() {
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }
    QString documents() const { return dir.filePath("Documents"); }
    QTemporaryDir dir;
    test::FakeOpener viewer;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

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
    total.replace(QChar(db::ThousandsSeparator), u' ');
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
    for (const auto kind : {test::FakeOpener::NoBrowser, test::FakeOpener::Missing}) {
        SCOPED_TRACE(kind);
        messages.shown.clear();
        messages.asked.clear();
        messages.answer = true;
        const test::FakeOpener opener(kind);
        ui::RequestWindow dialog(*cart, window.get());
        const QString pdf = dialog.printToPdf();
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(dialog.lbHint->text(), u("Заявка сохранена в файл %1").arg(pdf));
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0], u("Заявка сохранена в файл\n%1\nПрограмма, которая "
                                       "открывает файлы PDF, не найдена.\n\nСкопировать путь "
                                       "к файлу в буфер обмена?")
                                         .arg(pdf));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), pdf);
    }
}

// Printing again makes a new file beside the first; a link planted under the next name is left
// alone and not followed; the supplier is named by its site when the reference data do not
// name it, and a customer without a name leaves no double blank.
TEST_F(Requests, PrintingMakesANewFileOfTheUsersOwnEveryTime) {
    nameParties("null", "null");
    pressInsert(ui::parts::productGrid(*window));
    OwnHome home;
    ui::RequestWindow dialog(*cart, window.get());
    const QString first = dialog.printToPdf();
    ASSERT_FALSE(first.isEmpty());
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    const QString victim = home.dir.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ASSERT_TRUE(QFile::link(victim, QDir(home.documents()).filePath(output::requestPdfName(h, 2))));
    const QString second = dialog.printToPdf();
    EXPECT_EQ(QFileInfo(first).fileName(), output::requestPdfName(h));
    EXPECT_EQ(QFileInfo(second).fileName(), output::requestPdfName(h, 3));
    EXPECT_EQ(dialog.lbHint->text(), u("Заявка сохранена в файл %1").arg(second));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_TRUE(messages.shown.empty());

    const QString text = pdfText(second);
    const QString site = QUrl(QString::fromLatin1(build::SupplierSiteAddress)).host();
    ASSERT_FALSE(site.isEmpty());
    EXPECT_TRUE(text.contains(u("Поставщик: ") + site)) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Заказчик: клиент № 4711"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u("Заказчик:  "))) << text.toStdString();
}

TEST_F(Requests, HistoryListsSentRequestsAndRepeatsOneAtTodaysPrices) {
    pressInsert(ui::parts::productGrid(*window)); // MOTOR1
    pressInsert(ui::parts::kitPartGrid(*window)); // MOTOR2
    const int sent = *cart->currentDraft();
    cart->book().markSent(sent, "77", QDateTime(QDate(2026, 3, 3), QTime(12, 30)));
    cart->refresh();
    EXPECT_FALSE(cart->currentDraft().has_value());
    exec("update products set price_retail = 12 where id_product = 201");
    exec("delete from products where id_product = 202");

    ui::RequestHistory history(*cart, window.get());
    ASSERT_EQ(history.grHistory->rowCount(), 1);
    EXPECT_EQ(history.grHistory->item(0, 4)->text(), "77");
    EXPECT_EQ(history.grHistory->item(0, 5)->text(), "03.03.2026 12:30");
    EXPECT_EQ(history.grHistory->item(0, 6)->text(), "SYSDBA") << "the seat that made it";
    const int repeated = history.repeatCurrent();
    ASSERT_NE(repeated, 0);
    EXPECT_EQ(cart->currentDraft(), repeated);
    EXPECT_EQ(cart->book().quantities(repeated).size(), 1u);
    EXPECT_TRUE(history.lbChanges->text().contains("MOTOR1"))
        << history.lbChanges->text().toStdString();
    EXPECT_TRUE(history.lbChanges->text().contains(u("MOTOR2 Полное MOTOR2: нет в каталоге")));
    EXPECT_EQ(requestedCell("MOTOR1"), "1");

    // The sent request opens read-only.
    ui::RequestWindow dialog(*cart, window.get(), sent);
    EXPECT_FALSE(dialog.btSend->isEnabled());
    EXPECT_FALSE(dialog.lines().flags(dialog.lines().index(0, ui::RequestLinesModel::Quantity)) &
                 Qt::ItemIsEditable);
    EXPECT_TRUE(dialog.lbState->text().contains("77"));
}

// A draft that could not be sent is offered again after an update; while the site is out of
// reach it stays waiting.
TEST_F(Requests, WaitingDraftIsOfferedAgainAfterAnUpdate) {
    pressInsert(ui::parts::productGrid(*window));
    const int draft = *cart->currentDraft();
    ui::offerWaitingRequests(*cart);
    EXPECT_TRUE(messages.asked.empty()); // nothing waits yet
    QTcpServer closed;                   // a free loopback port with nobody listening once closed
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray site = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    qputenv("VENDRA_SUPPLIER_SITE", site);
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        messages.asked.clear();
        messages.shown.clear();
        if (answer)
            ui::sendRequest(*cart, draft); // fails: the draft now waits
        messages.shown.clear();
        messages.answer = answer;
        ui::offerWaitingRequests(*cart);
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_TRUE(messages.asked[0].contains(u("неотправленные заявки: 1")));
        EXPECT_EQ(messages.shown.size(), answer ? 1u : 0u);
        EXPECT_EQ(cart->book().header(draft).state, db::RequestState::ToSend);
    }
    qunsetenv("VENDRA_SUPPLIER_SITE");
}

} // namespace

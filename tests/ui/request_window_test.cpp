#include "UrlRecorder.h"
#include "db/DisplayFormat.h"
#include "output/AmountInWords.h"
#include "output/RequestPrint.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestHistory.h"
#include "ui/request/RequestLinesModel.h"
#include "ui/request/RequestSending.h"
#include "ui/request/RequestWindow.h"
#include "windows_fixture.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>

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
        auto* groups = qobject_cast<ui::GroupTreeModel*>(window->DBTree1->model());
        window->DBTree1->setCurrentIndex(groups->indexOfGroup(1));
        // The detail panes open 300 ms after the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Timer1->isActive(); }));
        cart = window->findChild<ui::RequestCart*>();
        ASSERT_NE(cart, nullptr);
    }

    // The product grid's requested quantity of a product, as shown.
    QString requestedCell(const char* name) {
        auto* model = qobject_cast<ui::DatasetTableModel*>(window->grProduct->model());
        const int column = model->columnOfField("REQUESTED");
        const int nameColumn = model->columnOfField("NAME");
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, nameColumn).data().toString() == name)
                return model->index(r, column).data().toString();
        }
        ADD_FAILURE() << name << " is not in the list";
        return {};
    }

    void pressInsert(QTableView* grid) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Insert);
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
        {"product list", window->grProduct, 201, "1"},
        {"again raises the quantity", window->grProduct, 201, "2"},
        {"analogs", window->DBGridEh1, 101, "1"},
        {"kit parts: a pack of 4", window->grAnalogs, 202, "4"},
        {"kit parts again", window->grAnalogs, 202, "8"},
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

TEST_F(Requests, WindowShowsTheDraftEditsInPlaceAndWarnsAboveStock) {
    pressInsert(window->grProduct); // MOTOR1
    pressInsert(window->grAnalogs); // MOTOR2, 4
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
        const QModelIndex cell = lines.index(e.row, ui::RequestLinesModel::Quantity);
        dialog.grLines->setFocus();
        dialog.grLines->setCurrentIndex(cell);
        QTest::keyClicks(dialog.grLines, e.typed); // the first key opens the cell's editor
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : dialog.grLines->viewport()->findChildren<QLineEdit*>())
            editor = child->isVisible() ? child : editor;
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits in a queued call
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

// The other columns take the width of their titles and values; the name has the rest and
// shows a long name whole.
TEST_F(Requests, WindowGivesTheNameTheFreeWidth) {
    const QString name = u("Трубка топливная высокого давления 45 мм");
    exec(u("update products set fullname = '%1' where id_product = 201").arg(name));
    pressInsert(window->grProduct);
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

TEST_F(Requests, PrintedRequestHoldsTheLinesTheTotalAndTheAmountInWords) {
    exec("update main_info set name = 'ООО Поставщик'");
    exec("update customer set name = 'ЧП Покупатель'");
    reopenShared();
    pressInsert(window->grProduct);
    pressInsert(window->grAnalogs);
    ui::RequestWindow dialog(*cart, window.get());
    test::UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    const QString pdf = dialog.printToPdf();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(pdf));

    QProcess pdftotext;
    pdftotext.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    ASSERT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    text.replace(QChar(db::ThousandsSeparator), u' ');
    const db::RequestHeader h = cart->book().header(*cart->currentDraft());
    QString total = db::formatFixed(h.total, "#,###0.00");
    total.replace(QChar(db::ThousandsSeparator), u' ');
    for (const QString& expected :
         {output::requestTitle(h), u("ООО Поставщик"), u("ЧП Покупатель"), u("MOTOR1"), u("MOTOR2"),
          u("Итого: ") + total + u(" грн."), output::AmountInWordsRus(h.total.toDouble())})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    QFile::remove(pdf);
}

TEST_F(Requests, HistoryListsSentRequestsAndRepeatsOneAtTodaysPrices) {
    pressInsert(window->grProduct); // MOTOR1
    pressInsert(window->grAnalogs); // MOTOR2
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
    pressInsert(window->grProduct);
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

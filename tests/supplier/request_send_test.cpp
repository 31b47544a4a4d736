/*
 * Checks the path of a customer's request from a draft in the request book to a numbered receipt
 * from the supplier's site. The fixture builds a draft of two products in a catalogue database,
 * and its helpers render that draft as the request file and its key. The tests check the text
 * itself, send it to a running supplier process, post mismatched requests straight to the order
 * desk, and submit to sites that fail. The book is read again after submitting, because that step
 * moves the draft to sent or to waiting.
 */
#include "OrderDesk.h"
#include "SupplierTestSupport.h"
#include "db/RequestBook.h"
#include "db/Win1251.h"
#include "support/CatalogueDatabase.h"
#include "support/TestSite.h"
#include "update/RequestFile.h"
#include "update/RequestSend.h"
#include "update/Sha256.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace vendra;
using vendra::test::CatalogueDatabase;
using vendra::test::ReadBytes;
using vendra::test::RunSupplier;
using vendra::test::StartServe;

namespace {

// The text must be a valid number, since the parse result is dereferenced directly.
db::Fixed4 fx(const char* text) {
    return *db::Fixed4::parse(text);
}

const QString Customer = QStringLiteral("K-0042");

class RequestSendTest : public testing::Test {
protected:
    RequestSendTest() {
        // Product 3 comes in packs of 6 and product 4 is given no pack size; added without a
        // quantity, they get 6 and 1.
        db.exec({"insert into products (id_product, fullname, name, price_retail, in_pack) "
                 "values (3, 'Болт | М8', 'B-3', 10, 6)",
                 "insert into products (id_product, fullname, name, price_retail) "
                 "values (4, 'Гайка', 'G-4', 2.5)"});
        draft = book.createDraft(QDate(2026, 3, 2));
        book.addProduct(draft, 3);
        book.addProduct(draft, 4);
        book.setNote(draft, "до пятницы");
    }

    // Rendered from the book's present header and lines at each call, so a test that needs the
    // bytes as first sent keeps its own copy.
    QByteArray file() {
        return update::requestFileText(Customer, book.header(draft), book.lines(draft));
    }
    QString key() { return update::requestKey(Customer, book.header(draft)); }

    CatalogueDatabase db;
    db::PriceSettings settings{{fx("1"), fx("1"), fx("1")}, fx("40"), fx("0"), false};
    // Takes the database and reads the settings through its callback, so it is declared after both
    // and destroyed before them.
    db::RequestBook book{db.database, [this] { return settings; }};
    int draft = 0;
    QTemporaryDir folder;
};

// At the rate of 40 product 3 costs 400 a piece, and the total appears both as 2500 and as 2500 /
// 40 = 62.5. A bar separates fields here, so the one inside the product name is written as a
// space, which leaves three spaces in a row.
TEST_F(RequestSendTest, FileHoldsTheHeaderAndOneLineAProduct) {
    // 3: 6 x 10 x 40 = 2400; 4: 1 x 2.5 x 40 = 100.
    EXPECT_EQ(db::fromWin1251(file()), "K-0042|" + book.header(draft).number +
                                           "|02.03.2026|40|2500|62.5|2|до пятницы\r\n"
                                           "3|B-3|6|400|10|Болт   М8\r\n"
                                           "4|G-4|1|100|2.5|Гайка\r\n");
    const auto header = update::readRequestFileHeader(file());
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->customerCode, Customer);
    EXPECT_EQ(header->total, "2500");
    EXPECT_EQ(header->lineCount, 2);
    // The key drops the hyphen of the customer code, K-0042 to K0042, and writes the date as year,
    // month, day.
    EXPECT_EQ(key(), "K0042-" + book.header(draft).number + "-20260302");
    for (const char* bad : {"", "a/b", "..", "K-1-2026", "K0042-1-2026030x"})
        EXPECT_FALSE(update::isRequestKey(bad)) << bad;
}

// The supplier's tool serves the site; the request arrives once, however often it is sent.
TEST_F(RequestSendTest, SupplierToolReceivesTheRequestOnceAndGivesAReceipt) {
    const QString site = folder.filePath("site");
    QDir().mkpath(site);
    // If an ASSERT leaves the test early, the QProcess destructor kills the child that is still
    // running.
    QProcess server;
    const int port = StartServe(server, site);
    ASSERT_GT(port, 0);

    update::RequestSender sender(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QByteArray sent = file();
    const update::SendOutcome outcome = update::submitRequest(book, draft, Customer, sender);
    EXPECT_TRUE(outcome.delivered) << update::PlainText(outcome.failure).toStdString();
    EXPECT_EQ(outcome.receipt, "1");
    const db::RequestHeader h = book.header(draft);
    EXPECT_EQ(h.state, db::RequestState::Sent);
    EXPECT_EQ(h.receipt, "1");
    EXPECT_TRUE(h.sentAt.isValid());
    const QString orders = site + "/orders";
    EXPECT_EQ(ReadBytes(orders + "/" + key() + ".txt"), sent);

    // The answer was lost: the same request again gets the same receipt and is kept once.
    const update::SendOutcome again = sender.send(key(), sent);
    EXPECT_TRUE(again.delivered);
    EXPECT_EQ(again.receipt, "1");
    EXPECT_EQ(QDir(orders).entryList({"*.txt"}, QDir::Files).size(), 1);
    // A sent request is not sent again, and another request under its key is refused.
    EXPECT_FALSE(update::submitRequest(book, draft, Customer, sender).delivered);
    QByteArray changed = sent;
    // Product 3's quantity goes from 6 to 12 while the key, made from the header, stays the same.
    changed.replace("|6|", "|12|");
    EXPECT_FALSE(sender.send(key(), changed).delivered);
    EXPECT_EQ(ReadBytes(orders + "/" + key() + ".txt"), sent);

    const int second = book.createDraft(QDate(2026, 3, 4));
    book.addProduct(second, 4);
    const update::SendOutcome next = update::submitRequest(book, second, Customer, sender);
    // Receipt 2 shows that the repeated and the refused requests used up no number.
    EXPECT_EQ(next.receipt, "2");

    const test::ProcessResult listed = RunSupplier({"requests", orders});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList rows = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
    // One leading line and the two requests; the check also guards the indexes below.
    ASSERT_EQ(rows.size(), 3) << listed.out.toStdString();
    EXPECT_EQ(rows[1], QStringLiteral("1\tK-0042\t%1\t02.03.2026\t2500\t2").arg(h.number));
    EXPECT_TRUE(rows[2].startsWith("2\tK-0042\t")) << rows[2].toStdString();
    server.terminate(); // our own child, by its pid
    EXPECT_TRUE(server.waitForFinished(5000));
}

TEST_F(RequestSendTest, SiteRefusesWhatDoesNotMatchItsDigestOrKey) {
    test::TestSite site;
    supplier::AddOrderDesk(site.server(), folder.filePath("orders"));
    site.start();
    httplib::Client client("127.0.0.1", site.port());
    update::Sha256 digest;
    digest.addData(file());
    const std::string good = digest.hexResult().toStdString();
    // The last row's digest fits its body, so that refusal has to come from the content. The path
    // with an encoded slash expects 404, the other rows 400.
    const struct {
        const char* what;
        std::string path;
        std::string digest;
        QByteArray body;
        int status;
    } cases[] = {
        {"digest of another body", "/protect/orders/" + key().toStdString(), good, "x|y", 400},
        {"no digest", "/protect/orders/" + key().toStdString(), "", file(), 400},
        {"key with a path", "/protect/orders/..%2Fsecret", good, file(), 404},
        {"not a key", "/protect/orders/secret.txt", good, file(), 400},
        {"not a request file", "/protect/orders/" + key().toStdString(),
         QCryptographicHash::hash("hello", QCryptographicHash::Sha256).toHex().toStdString(),
         "hello", 400},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        // An empty digest in the table means that no header is sent, not an empty one.
        if (!c.digest.empty())
            headers.emplace(update::RequestDigestHeader, c.digest);
        const auto r = client.Post(c.path, headers, c.body.toStdString(), "text/plain");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
    }
    EXPECT_TRUE(QDir(folder.filePath("orders")).entryList(QDir::Files).isEmpty());
}

// A site that fails, never answers or is not there: the request stays a draft, waiting to be
// sent, with nothing half-recorded.
TEST_F(RequestSendTest, FailedSendingKeepsTheDraft) {
    // These stand above the sites because the silent handler refers to them, and locals are
    // destroyed in reverse order.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    test::TestSite failing;
    failing.server().Post(".*",
                          [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
    failing.start();
    test::TestSite silent;
    silent.server().Post(".*", [&](const httplib::Request&, httplib::Response& r) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        r.set_content("9\n", "text/plain");
    });
    silent.start();
    test::TestSite redirecting;
    redirecting.server().Post(".*", [&](const httplib::Request&, httplib::Response& r) {
        r.set_redirect(failing.address().toStdString() + "/elsewhere");
    });
    redirecting.start();
    // Started and stopped to get an address where nothing listens any more.
    test::TestSite closed;
    closed.start();
    const QString closedAddress = closed.address();
    closed.stop();

    const struct {
        const char* what;
        QString site;
    } cases[] = {
        {"500", failing.address()},
        {"no answer", silent.address()},
        {"redirect", redirecting.address()},
        {"no server", closedAddress},
    };
    // The same draft goes through all the rounds, so from the second on it starts as waiting to be
    // sent and must be accepted again. The silent site is released only after the loop, so the
    // sender has to give up by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        update::RequestSender sender(c.site, 500);
        const db::Fixed4 before = book.header(draft).total;
        const update::SendOutcome outcome = update::submitRequest(book, draft, Customer, sender);
        EXPECT_FALSE(outcome.delivered);
        EXPECT_TRUE(outcome.failure.failed());
        const db::RequestHeader h = book.header(draft);
        EXPECT_EQ(h.state, db::RequestState::ToSend);
        EXPECT_TRUE(h.receipt.isEmpty());
        EXPECT_FALSE(h.sentAt.isValid());
        EXPECT_EQ(h.total, before);
        EXPECT_EQ(book.lines(draft).size(), 2u);
    }
    // The one POST comes from the "500" row; a redirect followed with a POST would make it two.
    EXPECT_EQ(failing.count("POST"), 1);
    {
        // The flag changes under the mutex the handler waits with, so the change cannot fall
        // between its check and its sleep. Without the release the handler would wait for ever.
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

} // namespace

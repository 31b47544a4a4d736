/*
 * Runs RequestBook against a fresh catalogue database and checks how a request is filled, priced,
 * totalled, sent, repeated and deleted. The fixture fills the tables by SQL and hands the book a
 * callback that reads the test's settings, so a test changes the rate or factors by assigning to
 * them before its next call. Prices are rounded to kopecks before they are multiplied, so sums can
 * be checked by hand from the printed figures. The later tests without a database check that
 * arithmetic alone: line totals, pack rounding and decimal rounding.
 */
#include "db/DisplayFormat.h"
#include "db/FbError.h"
#include "db/RequestBook.h"
#include "db/Statement.h"
#include "output/AmountInWords.h"
#include "output/RequestPrint.h"
#include "support/CatalogueDatabase.h"

#include <gtest/gtest.h>

using namespace vendra::db;
using vendra::test::CatalogueDatabase;

namespace {

// Turns a literal into a Fixed4 for the tables below. The parse result is dereferenced without a
// check, so the text must be a number that Fixed4::parse accepts.
Fixed4 fx(const char* text) {
    return *Fixed4::parse(text);
}

// Four products at a stored price of 10 (2.5 for the offer), rate 40, factors 1.2 / 1.5 / 0.8
// by id mod 3: 3 -> 480 (pack 6), 4 -> 266.6667 (no pack), 5 -> 320 less the group's 7 % =
// 297.6 (pack 0.5), 6 -> 120, an offer without discount (pack 2).
class RequestBookTest : public testing::Test {
protected:
    // Product 4 gets no in_pack and products 4 to 6 get no product_cards row, which gives the
    // tests a missing pack size and a missing stock. Product 6 sits in the group with 7 % off but
    // carries flag_action, so it shows that an offer skips the group's discount. Units and groups
    // go in before the products that refer to them.
    RequestBookTest() {
        db.exec({
            "insert into units (id_unit, name) values (1, 'шт')",
            "insert into groups (id_group, id_parent, name, discount) values (1, -1, 'A', 0)",
            "insert into groups (id_group, id_parent, name, discount) values (2, -1, 'B', 7)",
            "insert into products (id_product, fullname, name, id_group, id_unit, price_retail, "
            "in_pack) values (3, 'Болт М8', 'B-3', 1, 1, 10, 6)",
            "insert into products (id_product, fullname, name, id_group, id_unit, price_retail) "
            "values (4, 'Гайка М8', 'G-4', 1, 1, 10)",
            "insert into products (id_product, fullname, name, id_group, id_unit, price_retail, "
            "in_pack) values (5, 'Шайба', 'S-5', 2, 1, 10, 0.5)",
            "insert into products (id_product, fullname, name, id_group, id_unit, price_retail, "
            "in_pack, flag_action) values (6, 'Шплинт', 'P-6', 2, 1, 2.5, 2, 1)",
            "insert into stores (id_store, name) values (1, 'Склад')",
            "insert into product_cards (id_store, id_product, rest) values (1, 3, 10)",
        });
    }

    // Every change keeps the stored totals equal to the lines', prices in kopecks.
    void expectTotalsAgree(int id) {
        // Recomputes the sums from the lines and compares them with what the header holds. Adding
        // the units fields is plain integer addition, so no rounding can hide a difference. A line
        // without a euro price must count as zero in the euro total.
        const RequestHeader h = book.header(id);
        Fixed4 sum;
        Fixed4 sumEuro;
        for (const RequestLine& line : book.lines(id)) {
            EXPECT_EQ(line.price, line.price.rounded(2));
            EXPECT_EQ(line.total, lineTotal(line.quantity, line.price));
            EXPECT_EQ(line.totalEuro,
                      line.priceEuro ? lineTotal(line.quantity, *line.priceEuro) : Fixed4{});
            sum.units += line.total.units;
            sumEuro.units += line.totalEuro.units;
        }
        EXPECT_EQ(h.total, sum);
        EXPECT_EQ(h.totalEuro, sumEuro);
    }

    // The quantities after the table of RequestBook.AddsAndRoundsToPacks.
    int filledDraft() {
        // Gives 18 of product 3, 2.5 of product 4, 1.5 of product 5 and 4 of product 6. Product 3
        // is added twice but stays one line, and lines keep the order in which products were first
        // added, whatever order the quantities are set in. Several tests rely on these numbers.
        const int id = book.createDraft(QDate(2026, 3, 2));
        for (int product : {3, 3, 4, 5, 6})
            book.addProduct(id, product);
        book.setQuantity(id, 5, fx("1.2"));
        book.setQuantity(id, 4, fx("2.5"));
        book.setQuantity(id, 3, fx("13"));
        book.setQuantity(id, 6, fx("4"));
        return id;
    }

    // The order of these three members matters: the book is built last because it is given
    // db.database, and it is destroyed first.
    CatalogueDatabase db;
    PriceSettings settings{{fx("1.2"), fx("1.5"), fx("0.8")}, fx("40"), fx("0"), true};
    // The lambda returns the settings as they are at the moment of the call, so assigning to
    // settings in a test reaches the book without building it anew.
    RequestBook book{db.database, [this] { return settings; }};
};

// Walks one draft through the table, checking the returned quantity, the stored quantity and the
// totals after each step.
TEST_F(RequestBookTest, AddsAndRoundsToPacks) {
    const int id = book.createDraft(QDate(2026, 3, 2));
    struct Step {
        const char* what;
        int product;
        const char* set; // nullptr: add one pack
        const char* quantity;
        bool rounded;
    };
    // The steps build on one another, so their order counts: the second add of product 3 gives 12
    // only because the first left 6. Setting replaces the quantity and then rounds up to whole
    // packs: 1.2 in packs of 0.5 is 2.4 packs, so 3 packs or 1.5.
    const Step steps[] = {
        {"first add is one pack", 3, nullptr, "6", false},
        {"adding twice raises by a pack", 3, nullptr, "12", false},
        {"no pack size: one piece", 4, nullptr, "1", false},
        {"fractional pack", 5, nullptr, "0.5", false},
        {"rounded up to the pack", 5, "1.2", "1.5", true},
        {"no pack size keeps fractions", 4, "2.5", "2.5", false},
        {"13 in packs of 6", 3, "13", "18", true},
        {"a multiple stays", 6, nullptr, "2", false},
        {"a multiple stays when set", 6, "4", "4", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.set) {
            const PackFit fit = book.setQuantity(id, s.product, fx(s.set));
            EXPECT_EQ(fit.quantity, fx(s.quantity));
            EXPECT_EQ(fit.rounded, s.rounded);
        } else {
            // The value returned is the line's new quantity, not the amount just added.
            EXPECT_EQ(book.addProduct(id, s.product), fx(s.quantity));
        }
        EXPECT_EQ(book.quantities(id).at(s.product), fx(s.quantity));
        expectTotalsAgree(id);
    }
    // In a line, name comes from the product's fullname column and code from its name column,
    // hence the Cyrillic text here and codes such as G-4 in other tests.
    const std::vector<RequestLine> lines = book.lines(id);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, "Болт М8");
    EXPECT_EQ(lines[0].unit, "шт");
    EXPECT_EQ(lines[0].inPack, fx("6"));
    EXPECT_EQ(lines[0].stock, fx("10"));
    // Without a stock record the stock is empty, which is kept apart from a stock of zero.
    EXPECT_FALSE(lines[1].stock.has_value());
    EXPECT_EQ(lines[1].price, fx("266.67")); // 266.6667 in kopecks
    // The euro price is the stored price with its factor applied, rounded by itself: 10 / 1.5 =
    // 6.6667, so 6.67. For product 5 it is 10 x 0.8 less 7 % = 7.44.
    EXPECT_EQ(lines[1].priceEuro, fx("6.67"));
    EXPECT_EQ(lines[2].price, fx("297.6"));
    EXPECT_EQ(lines[2].priceEuro, fx("7.44"));
    EXPECT_EQ(lines[2].discount, fx("7"));
    EXPECT_EQ(lines[3].discount, fx("0")); // an offer is not discounted
    // Zero is refused and does not remove the line; removal has its own call. The last check of
    // this test shows that the refused calls left the quantity at 18.
    for (const char* bad : {"0", "-1"})
        EXPECT_THROW(book.setQuantity(id, 3, fx(bad)), RequestError) << bad;
    EXPECT_THROW(book.addProduct(id, 999), RequestError);
    EXPECT_EQ(book.quantities(id).at(3), fx("18"));
}

TEST_F(RequestBookTest, TotalsFollowTheRequestsRate) {
    // Lines: 18 x 480, 2.5 x 266.67 = 666.675 -> 666.68 (half away from zero), 1.5 x 297.6,
    // 4 x 120. At 41: 18 x 492, 2.5 x 273.33 -> 683.33, 1.5 x (328 - 22.96), 4 x 123. In euro
    // 18 x 12, 2.5 x 6.67 -> 16.68, 1.5 x 7.44, 4 x 3 at either rate.
    const struct {
        const char* rate;
        const char* total;
        const char* euro;
        const char* words;
    } cases[] = {
        {"40", "10233.08", "255.84", "Десять тысяч двести тридцать три грн. 08 коп."},
        {"41", "10488.89", "255.84", "Десять тысяч четыреста восемьдесят восемь грн. 89 коп."},
        {"0", "0", "0", " "},
    };
    // The same draft is repriced for each case, so a case must not depend on what the one before
    // it left behind. With a rate of 0 the euro total is zero too, and the amount in words is a
    // single space.
    const int id = filledDraft();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        settings.rate = fx(c.rate);
        // Assigning the rate does not touch a stored draft; repricing writes the new rate into the
        // header and recalculates the lines and totals.
        book.reprice(id);
        const RequestHeader h = book.header(id);
        EXPECT_EQ(h.rate, fx(c.rate));
        EXPECT_EQ(h.total, fx(c.total));
        EXPECT_EQ(h.totalEuro, fx(c.euro));
        EXPECT_EQ(vendra::output::AmountInWordsRus(h.total.toDouble()), c.words);
        expectTotalsAgree(id);
    }
}

// A printed number read back as the buyer reads it.
const QString& Money = vendra::output::RequestMoneyMask;
const QString& Quantity = vendra::output::RequestQuantityMask;

// Formats the value by the mask, drops the thousands separators, which are only for the eye, and
// parses the rest. Decimals that the mask does not show are lost here, which is what lets the test
// compare printed figures and not stored ones.
Fixed4 printed(Fixed4 value, const QString& mask) {
    QString text = formatValue(DbValue(value), mask);
    text.remove(QChar(ThousandsSeparator));
    return fx(text.toUtf8().constData());
}

// Awkward prices (half kopecks, a hair under and over) and quantities (fractions, many
// packs): as printed, every line's price x quantity is its sum and the lines add to the total,
// in local currency and in euro.
TEST_F(RequestBookTest, EveryPrintedLineAndTotalAddsUp) {
    // The ids start at 30 to keep clear of the fixture's products. Among the cases, 656.105
    // becomes 656.11, 0.005 becomes 0.01, 2603350.1249 goes down to 2603350.12 and 0.0049 vanishes
    // to 0.
    const struct {
        int id;
        const char* price;
        const char* quantity;
    } products[] = {
        {30, "428.1125", "4"},      {31, "3937.735", "2"},   {32, "1168.285", "1"},
        {33, "656.105", "3"},       {34, "0.005", "7"},      {35, "9193.845", "13"},
        {36, "2603350.1249", "1"},  {37, "0.0049", "2.5"},   {38, "1.3333", "0.75"},
        {39, "17.995", "333.3333"}, {40, "99.9951", "0.01"}, {41, "250.005", "1000"},
    };
    for (const auto& p : products)
        db.exec({QStringLiteral("insert into products (id_product, fullname, name, id_group, "
                                "id_unit, price_retail) values (%1, 'X', 'X-%1', 1, 1, %2)")
                     .arg(p.id)
                     .arg(p.price)});
    // At a rate of 1 and factors of 1 the stored prices are the line prices; then at a rate
    // and factors that give four-decimal prices of their own.
    const PriceSettings plain{{fx("1"), fx("1"), fx("1")}, fx("1"), fx("0"), true};
    const PriceSettings awkward{{fx("1.2"), fx("1.5"), fx("0.8")}, fx("45.5"), fx("3.5"), true};
    for (const PriceSettings& use : {plain, awkward}) {
        SCOPED_TRACE(use.rate.toString().toStdString());
        // The settings must be in place before the draft is created, because a draft takes its
        // rate at creation and keeps it for lines added later.
        settings = use;
        const int id = book.createDraft(QDate(2026, 3, 2));
        for (const auto& p : products) {
            book.addProduct(id, p.id);
            book.setQuantity(id, p.id, fx(p.quantity));
        }
        Fixed4 lines;
        Fixed4 linesEuro;
        for (const RequestLine& line : book.lines(id)) {
            SCOPED_TRACE(line.code.toStdString());
            const Fixed4 price = printed(line.price, Money);
            const Fixed4 quantity = printed(line.quantity, Quantity);
            // A quantity has to print with all its decimals, such as 333.3333; if the mask cut
            // any, the printed product could not match the printed sum, so the test stops here.
            ASSERT_EQ(quantity, line.quantity);
            // Multiplies only what the paper shows. The next check makes sure that the sum itself
            // loses nothing in printing.
            EXPECT_EQ(printed(line.total, Money), lineTotal(quantity, price));
            EXPECT_EQ(printed(line.total, Money), line.total);
            ASSERT_TRUE(line.priceEuro.has_value());
            const Fixed4 euro = printed(*line.priceEuro, Money);
            EXPECT_EQ(printed(line.totalEuro, Money), lineTotal(quantity, euro));
            lines.units += printed(line.total, Money).units;
            linesEuro.units += printed(line.totalEuro, Money).units;
        }
        const RequestHeader h = book.header(id);
        // The printed total is compared with the sum of printed lines, then the stored total with
        // the same sum, so neither can drift by a kopeck from rounding the whole at the end.
        EXPECT_EQ(printed(h.total, Money), lines);
        EXPECT_EQ(printed(h.totalEuro, Money), linesEuro);
        EXPECT_EQ(h.total, lines);
        EXPECT_EQ(h.totalEuro, linesEuro);
    }
    // The sums of the first lines at a rate of 1, as a buyer checks them by hand.
    settings = plain;
    const int id = book.createDraft(QDate(2026, 3, 2));
    // These pair by index with the first five products: 428.1125 is taken as 428.11, times 4 gives
    // 1712.44; 3937.735 as 3937.74, times 2 gives 7875.48. Together they make 12724.61.
    const char* const sums[] = {"1712.44", "7875.48", "1168.29", "1968.33", "0.07"};
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        book.addProduct(id, products[i].id);
        book.setQuantity(id, products[i].id, fx(products[i].quantity));
        EXPECT_EQ(book.lines(id).back().total, fx(sums[i])) << products[i].price;
    }
    EXPECT_EQ(book.header(id).total, fx("12724.61"));
}

// A draft stored with four-decimal prices and their totals shows its prices in kopecks and, once
// settled, totals that are the sums of its lines; a sent request keeps what was sent.
TEST_F(RequestBookTest, OlderDraftsSettleTheirTotalsToTheLines) {
    // The rows are written by SQL because addProduct would already store prices in kopecks. The
    // stored sum 1712.45 comes from 4 x 428.1125, while 4 x 428.11 is 1712.44; in euro 4 x 10.70
    // gives 42.80 in place of 42.8112.
    const int draft = book.createDraft(QDate(2026, 3, 2));
    const int sent = book.createDraft(QDate(2026, 3, 2));
    for (const int id : {draft, sent})
        db.exec({QStringLiteral("insert into request_lines (id_request, id_product, line_no, "
                                "name, fullname, quantity, price, price_euro, discount) values "
                                "(%1, 4, 1, 'G-4', 'Гайка М8', 4, 428.1125, 10.7028, 0)")
                     .arg(id),
                 QStringLiteral("update requests set sum_request = 1712.45, sum_euro = 42.8112 "
                                "where id_request = %1")
                     .arg(id)});
    book.markSent(sent, "R-1", QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    // Reading the lines already gives rounded prices and totals, before anything is settled; only
    // the header still holds the old sums.
    EXPECT_EQ(book.lines(draft).at(0).price, fx("428.11"));
    EXPECT_EQ(book.lines(draft).at(0).total, fx("1712.44"));
    // Returns true when it changed the stored totals, so a second call returns false, as does a
    // call for a sent request.
    EXPECT_TRUE(book.settleTotals(draft));
    EXPECT_EQ(book.header(draft).total, fx("1712.44"));
    EXPECT_EQ(book.header(draft).totalEuro, fx("42.8"));
    expectTotalsAgree(draft);
    EXPECT_FALSE(book.settleTotals(draft)); // nothing left to settle
    EXPECT_FALSE(book.settleTotals(sent));
    EXPECT_EQ(book.header(sent).total, fx("1712.45"));
}

TEST_F(RequestBookTest, LinesAddedAtAnOldRateKeepTheRequestsRate) {
    const int id = book.createDraft(QDate(2026, 3, 2));
    // At 50 the line would cost 333.33. The draft was created at 40, and mixing rates within one
    // request would make its header rate wrong, so the line comes out at 266.67.
    settings.rate = fx("50");
    book.addProduct(id, 4);
    EXPECT_EQ(book.lines(id).at(0).price, fx("266.67"));
    EXPECT_EQ(book.header(id).rate, fx("40"));
    expectTotalsAgree(id);
}

TEST_F(RequestBookTest, SentRequestIsReadOnly) {
    const int id = filledDraft();
    // Marking a request to be sent does not lock it; the add below still succeeds. Only markSent
    // closes it to changes.
    book.markToSend(id);
    EXPECT_EQ(book.header(id).state, RequestState::ToSend);
    book.addProduct(id, 4); // a draft waiting to be sent can still change
    const QDateTime at(QDate(2026, 3, 3), QTime(10, 15));
    book.markSent(id, "R-17", at);
    const RequestHeader before = book.header(id);
    EXPECT_EQ(before.state, RequestState::Sent);
    EXPECT_EQ(before.receipt, "R-17");
    EXPECT_EQ(before.sentAt, at);
    // Marking as sent a second time belongs to the refused changes, so a later receipt cannot
    // replace the first.
    const std::function<void()> changes[] = {
        [&] { book.addProduct(id, 3); }, [&] { book.setQuantity(id, 3, fx("6")); },
        [&] { book.removeLine(id, 3); }, [&] { book.setNote(id, "x"); },
        [&] { book.deleteDraft(id); },   [&] { book.markSent(id, "R-18", at); },
    };
    for (const auto& change : changes)
        EXPECT_THROW(change(), RequestError);
    // Unlike the changes above, repricing a sent request does not throw; it leaves the request as
    // it was, so the total still matches the one read before.
    settings.rate = fx("41");
    book.reprice(id);
    EXPECT_EQ(book.header(id).total, before.total);
    EXPECT_EQ(book.header(id).receipt, "R-17");
    EXPECT_EQ(book.quantities(id).at(3), fx("18"));
    // The argument picks sent requests when true and unsent ones when false.
    EXPECT_EQ(book.requests(true).size(), 1u);
    EXPECT_TRUE(book.requests(false).empty());
}

TEST_F(RequestBookTest, RepeatTakesTodaysPricesAndReportsChangesAndGoneProducts) {
    const int sent = filledDraft();
    book.markSent(sent, "R-1", QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    db.exec({"update products set price_retail = 11 where id_product = 3",
             "delete from products where id_product = 4"});
    // Makes a new draft from the lines of the sent request, keeps their quantities and leaves out
    // products that are gone. The changes list holds gone products, with no new price, and those
    // whose price moved: product 3 goes from 480 to 11 x 1.2 x 40 = 528. Products 5 and 6 cost the
    // same and are not reported.
    const RepeatResult r = book.repeat(sent, QDate(2026, 4, 1));
    EXPECT_NE(r.requestId, sent);
    EXPECT_EQ(book.header(r.requestId).state, RequestState::Draft);
    EXPECT_EQ(book.header(r.requestId).date, QDate(2026, 4, 1));
    // Comparing the whole map also proves that product 4 was not carried over.
    const std::map<int, Fixed4> expected{{3, fx("18")}, {5, fx("1.5")}, {6, fx("4")}};
    EXPECT_EQ(book.quantities(r.requestId), expected);
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[0].productId, 4);
    EXPECT_EQ(r.changes[0].name, "Гайка М8"); // the name it had when requested
    EXPECT_FALSE(r.changes[0].newPrice.has_value());
    EXPECT_EQ(r.changes[1].productId, 3);
    EXPECT_EQ(r.changes[1].oldPrice, fx("480"));
    EXPECT_EQ(r.changes[1].newPrice, fx("528"));
    expectTotalsAgree(r.requestId);
    // The sent request still shows the gone product under its old name.
    const std::vector<RequestLine> old = book.lines(sent);
    ASSERT_EQ(old.size(), 4u);
    EXPECT_FALSE(old[1].inCatalogue);
    EXPECT_EQ(old[1].code, "G-4");
}

TEST_F(RequestBookTest, AFailedChangeLeavesLinesAndTotalsAsTheyWere) {
    // Product 3 costs 480, and 900000000000000 is a whole number of packs of 6, so pack rounding
    // leaves it alone and the failure comes from the multiplication, past the Fixed4 limit of
    // about 922337203685477.
    const int id = filledDraft();
    const RequestHeader before = book.header(id);
    // The line total overflows after the quantity was written: the whole change rolls back.
    EXPECT_THROW(book.setQuantity(id, 3, fx("900000000000000")), RequestError);
    EXPECT_EQ(book.quantities(id).at(3), fx("18"));
    EXPECT_EQ(book.header(id).total, before.total);
    expectTotalsAgree(id);
    // No line without its request, and a request takes its lines with it.
    EXPECT_FALSE(db.database.executeDirect(
        "insert into request_lines (id_request, id_product, line_no, quantity, price) "
        "values (999, 3, 1, 1, 1)"));
    book.deleteDraft(id);
    // Counts the table itself and not through the book, since lines left behind by a deleted
    // request would not show up under any request there.
    Statement count(db.database.readTransaction(), "select count(*) from request_lines");
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

// Needs no database: lineTotal, fitToPack and rounded work on their arguments alone.
TEST(RequestArithmetic, LineTotalsAndPacks) {
    const struct {
        const char* quantity;
        const char* price;
        const char* total;
    } totals[] = {
        // The price is taken in kopecks first; halves go away from zero.
        {"2.5", "266.6667", "666.68"}, {"2.5", "273.3333", "683.33"}, {"4", "428.1125", "1712.44"},
        {"2", "3937.735", "7875.48"},  {"1", "0.005", "0.01"},        {"1", "0.0049", "0"},
        {"0.0001", "0.5", "0"},        {"0.01", "0.5", "0.01"},       {"3", "-1.5", "-4.5"},
        {"1", "-0.005", "-0.01"},      {"0.5", "-0.01", "-0.01"},
    };
    for (const auto& t : totals)
        EXPECT_EQ(lineTotal(fx(t.quantity), fx(t.price)), fx(t.total)) << t.quantity << t.price;
    // A product too large for Fixed4 raises RequestError and does not wrap around to a wrong sum.
    EXPECT_THROW(lineTotal(fx("900000000000"), fx("900000000000")), RequestError);
    // A pack size of zero or less counts as no pack, so the wanted quantity stays. Otherwise the
    // result is the next whole number of packs: 7 in packs of 6 gives 12, while 12 stays 12 and is
    // not reported as rounded.
    const struct {
        const char* wanted;
        const char* pack;
        const char* quantity;
        bool rounded;
    } packs[] = {
        {"1", "0", "1", false},       {"7", "6", "12", true},  {"12", "6", "12", false},
        {"0.3", "0.25", "0.5", true}, {"5", "-2", "5", false},
    };
    for (const auto& p : packs) {
        const PackFit fit = fitToPack(fx(p.wanted), fx(p.pack));
        EXPECT_EQ(fit.quantity, fx(p.quantity)) << p.wanted << " in " << p.pack;
        EXPECT_EQ(fit.rounded, p.rounded) << p.wanted << " in " << p.pack;
    }
    // The last two cases use the largest Fixed4. Two places round inwards to .58 and fit; no
    // places would round up to 922337203685478, which is out of range, so the fraction is cut off
    // instead.
    const struct {
        const char* value;
        int places;
        const char* rounded;
    } rounding[] = {
        {"428.1125", 2, "428.11"},
        {"0.005", 2, "0.01"},
        {"-0.005", 2, "-0.01"},
        {"2.4999", 2, "2.5"},
        {"1.5", 0, "2"},
        {"-2.5", 0, "-3"},
        {"1.2345", 4, "1.2345"},
        {"922337203685477.5807", 2, "922337203685477.58"},
        {"922337203685477.5807", 0, "922337203685477"}, // cannot round outwards
    };
    for (const auto& r : rounding)
        EXPECT_EQ(fx(r.value).rounded(r.places), fx(r.rounded)) << r.value << " " << r.places;
}

} // namespace

// A sent request shows the code, name, unit and price it was sent with, whatever the catalogue
// calls the product since; a draft shows the catalogue as it is.
TEST_F(RequestBookTest, ASentRequestShowsWhatWasSentADraftTheCatalogueOfNow) {
    const int draft = book.createDraft(QDate(2026, 3, 2));
    const int sent = book.createDraft(QDate(2026, 3, 2));
    for (int id : {draft, sent})
        book.addProduct(id, 3);
    // Renamed after it was added, before the request was sent: the request file names it so.
    db.exec({"update products set name = 'B-3a', fullname = 'Болт М8 оцинк.' "
             "where id_product = 3"});
    // Sending fixes the code, name and unit as the catalogue has them at this moment, which is why
    // the sent request shows B-3a and not the B-3 it was added under.
    book.markSent(sent, "R-1", QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    db.exec({"insert into units (id_unit, name) values (2, 'упак')",
             "update units set name = 'штука' where id_unit = 1",
             "update products set name = 'B-3b', fullname = 'Болт новый', id_unit = 2, "
             "price_retail = 20 where id_product = 3"});
    settings.rate = fx("41");
    // The draft's price is stored with its line, so it follows the new stored price and rate only
    // after repricing: 20 x 1.2 x 41 = 984. The sent request stays at 10 x 1.2 x 40 = 480.
    book.reprice(draft);

    const struct {
        int request;
        const char* code;
        const char* name;
        const char* unit;
        const char* price;
    } cases[] = {
        {sent, "B-3a", "Болт М8 оцинк.", "шт", "480"},
        {draft, "B-3b", "Болт новый", "упак", "984"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<RequestLine> lines = book.lines(c.request);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].code, QString::fromUtf8(c.code));
        EXPECT_EQ(lines[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(lines[0].unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(lines[0].price, fx(c.price));
    }
}

// A buyer's list of codes and quantities read from pasted text and resolved to products of a
// real catalogue, then added to a draft.
#include "db/RequestBook.h"
#include "db/SearchIndex.h"
#include "db/Win1251.h"
#include "support/CatalogueDatabase.h"
#include "update/OrderList.h"

#include <gtest/gtest.h>

using namespace vendra::update;
using vendra::db::Fixed4;
using vendra::test::CatalogueDatabase;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// For literals that are known to parse: the optional is dereferenced without a check.
Fixed4 fx(const char* text) {
    return *Fixed4::parse(QString::fromLatin1(text));
}

TEST(OrderListText, ReadsQuantitiesAsBuyersWriteThem) {
    // A quantity is one positive number with a decimal comma or point. A unit may follow it and a
    // multiplication sign may precede it, written as the Latin x or the Cyrillic letter that looks
    // the same. Zero, negative numbers, two numbers in one text and words give no quantity.
    const struct {
        const char* text;
        const char* quantity; // null: not a quantity
    } cases[] = {
        {"4", "4"},         {"4,5", "4.5"},   {"4.25", "4.25"}, {"4 шт", "4"},      {"3шт.", "3"},
        {"x 3", "3"},       {"х3", "3"},      {"3 PCS", "3"},   {"0", nullptr},     {"-2", nullptr},
        {"много", nullptr}, {"4 5", nullptr}, {"", nullptr},    {"1,2,3", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<Fixed4> q = parseQuantity(u(c.text));
        if (c.quantity) {
            // Compares the optional itself with the value, so a text that was wrongly refused is
            // reported as a difference and never dereferenced.
            EXPECT_EQ(q, fx(c.quantity)) << c.text;
        } else {
            EXPECT_FALSE(q) << c.text;
        }
    }
}

TEST(OrderListText, DecodesUtf8AndWindows1251) {
    // The Cyrillic letters are what tells the encodings apart. In Windows-1251 the first word is
    // the bytes CA EE E4, and CA followed by EE is not valid UTF-8, so the text cannot be taken
    // for it. A byte order mark is dropped from the result.
    const QString text = u("Код;Кол-во\nSU-000001;4\n");
    EXPECT_EQ(decodeListText(text.toUtf8()), text);
    EXPECT_EQ(decodeListText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(decodeListText(vendra::db::toWin1251(text)), text);
}

TEST(OrderListText, SplitsRowsAndGuessesColumns) {
    const struct {
        const char* text;
        // With 0 a null QChar is passed and the text is split as a paste: tabs part the cells and
        // spaces do not. So "SU-000001 4" is one cell, while "5", tab, "SU-000001" is two.
        char delimiter; // 0: as pasted
        int width;
        // Code column, quantity column, title row. A quantity column of -1 means that there is
        // none, as when code and quantity share a single cell. Titles decide wherever they stand:
        // in the fourth case the code is the last column. Without titles the contents decide, so 5
        // before SU-000001 is the quantity.
        ListColumns columns;
    } cases[] = {
        {"SU-000001 4\nOC-000002 x 3\n", 0, 1, {0, -1, false}},
        {"Код\tКоличество\nSU-000001\t4\nOC-000002\t6\n", 0, 2, {0, 1, true}},
        {"Артикул;Наименование;Кол-во\r\nSU-1;Масло;4\r\nOC-2;Фильтр;6\r\n", ';', 3, {0, 2, true}},
        {"Наименование;Количество;Код\nМасло;4;SU-1\nФильтр;6;OC-2\n", ';', 3, {2, 1, true}},
        {"5\tSU-000001\n2\tOC-000002\n", 0, 2, {1, 0, false}},
        {"141102991,2\n141102992,3\n", ',', 2, {0, 1, false}},
        {"Масло;SU-1;4\nФильтр;OC-2;6\n", ';', 3, {0, 2, false}},
    };
    for (const auto& c : cases) {
        const QString text = u(c.text);
        if (c.delimiter) {
            // Checked just for the cases that name a delimiter, since pasted text is split without
            // asking for a guess.
            EXPECT_EQ(guessDelimiter(text), QChar(c.delimiter)) << c.text;
        }
        const std::vector<ListRow> rows =
            rowsOfText(text, c.delimiter ? QChar(c.delimiter) : QChar());
        EXPECT_EQ(columnCount(rows), c.width) << c.text;
        EXPECT_EQ(guessColumns(rows), c.columns) << c.text;
    }
    // Quoted cells as a CSV writer writes them.
    const std::vector<ListRow> quoted = rowsOfText(u("\"SU;1\";\"Масло \"\"Люкс\"\"\";4\n"), u';');
    ASSERT_EQ(quoted.size(), 1u);
    // A separator inside quotes does not split the cell, and a doubled quote inside quotes stands
    // for one.
    EXPECT_EQ(quoted[0].cells, (QStringList{u("SU;1"), u("Масло \"Люкс\""), u("4")}));
}

// Six products: 1 without a pack, 2 in packs of 6 with the original code 141-102-991, 4 and 5
// sharing the original code X-77.
class OrderListTest : public testing::Test {
protected:
    // The products are inserted with plain SQL, so the search index is brought up to date
    // afterwards, in a write of its own. A product added to this list must stand above that step
    // to be covered by it.
    OrderListTest() {
        db.exec({
            "insert into units (id_unit, name) values (1, 'шт')",
            "insert into groups (id_group, id_parent, name, discount) values (1, -1, 'A', 0)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail) values (1, 'Масло моторное', 'SU-000001', null, 1, 1, 10)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail, in_pack) values (2, 'Фильтр масляный', 'OC-000002', '141-102-991', 1, "
            "1, 2.5, 6)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail) values (3, 'Колодки тормозные', 'BR-000013', null, 1, 1, 30)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail) values (4, 'Свеча зажигания', 'SP-000004', 'X-77', 1, 1, 4)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail) values (5, 'Свеча накала', 'SP-000005', 'X-77', 1, 1, 5)",
            "insert into products (id_product, fullname, name, shortcode, id_group, id_unit, "
            "price_retail) values (6, 'Фильтр воздушный', 'OC-000003', null, 1, 1, 7)",
        });
        db.database.write(
            [](vendra::db::WriteWork& work) { vendra::db::updateSearchIndex(work.transaction()); });
    }

    // Takes the whole text through the same steps as a paste: split into rows, guess the columns
    // once for the list, then look the rows up in a read transaction.
    std::vector<ListLine> resolve(const QString& text) {
        const std::vector<ListRow> rows = rowsOfText(text);
        return resolveList(db.database.readTransaction(), rows, guessColumns(rows));
    }

    // Passes on the wanted quantity and not the rounded one, because rounding to packs is done
    // again by the book when it adds them. placeable() has to come first, as product is
    // dereferenced. A product listed twice gives two items.
    static std::vector<std::pair<int, Fixed4>> placeable(const std::vector<ListLine>& lines) {
        std::vector<std::pair<int, Fixed4>> items;
        for (const ListLine& line : lines)
            if (line.placeable())
                items.emplace_back(line.product->id, line.wanted);
        return items;
    }

    // The order of these members matters: book is built from db and its callback reads settings,
    // so both are constructed before it and destroyed after it.
    CatalogueDatabase db;
    vendra::db::PriceSettings settings{{fx("1"), fx("1"), fx("1")}, fx("40"), fx("0"), true};
    vendra::db::RequestBook book{db.database, [this] { return settings; }};
};

TEST_F(OrderListTest, EveryPastedLineBecomesWhatItReads) {
    // wanted is what the line asks for, placed what would go into the draft. Product 2 comes in
    // packs of 6, so 2, 3 or 4 wanted become 6 placed and are Rounded, while 12 is two whole packs
    // and simply Added. A code without a quantity means 1, and spaces within a code do not make
    // its last digits a quantity: "141 102 991" asks for 1. An unknown code still offers similar
    // products, as OC-000009 does with 2 and 6.
    const struct {
        const char* line;
        ListOutcome outcome;
        int product; // 0: none
        const char* wanted;
        const char* placed;
        std::vector<int> choices;
    } cases[] = {
        {"SU-000001 4", ListOutcome::Added, 1, "4", "4", {}},
        {"su000001;4", ListOutcome::Added, 1, "4", "4", {}},
        {"141 102 991\t2", ListOutcome::Rounded, 2, "2", "6", {}},
        {"OC-000002 x 3", ListOutcome::Rounded, 2, "3", "6", {}},
        {"4 шт OC-000002", ListOutcome::Rounded, 2, "4", "6", {}},
        {"OC-000002 12 шт", ListOutcome::Added, 2, "12", "12", {}},
        {"BR-000013", ListOutcome::Added, 3, "1", "1", {}},
        {"141 102 991", ListOutcome::Rounded, 2, "1", "6", {}},
        {"x77 2", ListOutcome::Several, 0, "2", "0", {4, 5}},
        {"SU-000001 много", ListOutcome::BadQuantity, 1, "0", "0", {}},
        {"141-102-991\t0", ListOutcome::BadQuantity, 2, "0", "0", {}},
        {"OC-000009 5", ListOutcome::NotFound, 0, "5", "0", {2, 6}},
        {"", ListOutcome::Skipped, 0, "0", "0", {}},
        {"   ", ListOutcome::Skipped, 0, "0", "0", {}},
    };
    QString text;
    for (const auto& c : cases)
        text += u(c.line) + u'\n';
    // The lines are resolved together as one list, so a case added to the table also takes part in
    // the column guess for the others.
    const std::vector<ListLine> lines = resolve(text);
    // Blank lines give a Skipped entry too, which is why line i of the result belongs to case i.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& c = cases[i];
        const ListLine& line = lines[i];
        EXPECT_EQ(line.lineNo, int(i) + 1);
        EXPECT_EQ(line.source, u(c.line).trimmed()) << c.line;
        EXPECT_EQ(line.outcome, c.outcome) << c.line;
        EXPECT_EQ(line.product ? line.product->id : 0, c.product) << c.line;
        EXPECT_EQ(line.wanted, fx(c.wanted)) << c.line;
        EXPECT_EQ(line.placed, fx(c.placed)) << c.line;
        std::vector<int> choices;
        for (const ListProduct& p : line.choices)
            choices.push_back(p.id);
        // Sorted because this test does not fix the order in which choices are offered.
        std::sort(choices.begin(), choices.end());
        EXPECT_EQ(choices, c.choices) << c.line;
    }
    // Only what cannot be placed is copied out, as it came.
    EXPECT_EQ(unplacedText(lines), u("x77 2\nSU-000001 много\n141-102-991\t0\nOC-000009 5\n"));
}

TEST_F(OrderListTest, TitleRowIsSkippedAndCellsAreRead) {
    // The title row remains in the result as a Skipped line, so the first product is at index 1.
    // Seven filters in packs of 6 make two packs, 12. A quantity written as a word is refused, but
    // the product is still found and kept on the line.
    const std::vector<ListLine> lines =
        resolve(u("Наименование\tКод\tКол-во\nМасло\tSU-000001\t3\nФильтр\t141-102-991\t7\n"
                  "Свеча\tSP-000005\tдва\n"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].outcome, ListOutcome::Skipped);
    EXPECT_EQ(lines[1].outcome, ListOutcome::Added);
    EXPECT_EQ(lines[1].product->id, 1);
    EXPECT_EQ(lines[1].placed, fx("3"));
    EXPECT_EQ(lines[2].outcome, ListOutcome::Rounded);
    EXPECT_EQ(lines[2].placed, fx("12"));
    EXPECT_EQ(lines[3].outcome, ListOutcome::BadQuantity);
    EXPECT_EQ(lines[3].product->id, 5);
}

TEST_F(OrderListTest, PlacedLinesAreAddedAsInsertAddsThemAndPickedOnesToo) {
    std::vector<ListLine> lines = resolve(u("SU-000001 4\nOC-000002 x 3\nX-77 2\nSU-000001 1\n"));
    ASSERT_EQ(lines[2].outcome, ListOutcome::Several);
    // Choosing a product turns an ambiguous line into one that can be placed. The last choice is
    // expected to be product 5, the one the draft made by hand contains below.
    lines[2].choose(lines[2].choices.back());
    EXPECT_TRUE(lines[2].placeable());
    const int id = book.createDraft(QDate(2026, 3, 2));
    book.addProduct(id, 2); // already in the draft: raised by the list's packs
    const std::vector<vendra::db::PackFit> fits = book.addQuantities(id, placeable(lines));
    // One fit for each item passed in and not for each product: product 1 is listed twice and
    // counts twice.
    ASSERT_EQ(fits.size(), 4u);
    EXPECT_FALSE(fits[0].rounded);
    EXPECT_TRUE(fits[1].rounded);

    // The same draft made one product at a time.
    const int byHand = book.createDraft(QDate(2026, 3, 2));
    for (int product : {1, 2, 5})
        book.addProduct(byHand, product);
    // Product 1 sums its two lines, 4 + 1 = 5. Product 2 must end at 12, two packs, because the
    // list's 3 is rounded up and added to what the draft already held.
    book.setQuantity(byHand, 1, fx("5"));
    book.setQuantity(byHand, 2, fx("12"));
    book.setQuantity(byHand, 5, fx("2"));
    const auto listed = book.lines(id);
    const auto expected = book.lines(byHand);
    ASSERT_EQ(listed.size(), expected.size());
    // Matched by product, since the two drafts received their products in different orders. The
    // pointers refer into expected, which must stay unchanged while the map is used.
    std::map<int, const vendra::db::RequestLine*> want;
    for (const auto& line : expected)
        want[line.productId] = &line;
    for (const auto& line : listed) {
        // Must come before want[...] is dereferenced: for a product that is absent, operator[]
        // would insert a null pointer.
        ASSERT_TRUE(want.count(line.productId)) << line.productId;
        EXPECT_EQ(line.quantity, want[line.productId]->quantity) << line.productId;
        EXPECT_EQ(line.price, want[line.productId]->price) << line.productId;
        EXPECT_EQ(line.total, want[line.productId]->total) << line.productId;
    }
    EXPECT_EQ(book.header(id).total, book.header(byHand).total);
}

TEST_F(OrderListTest, AFailedAddChangesNothing) {
    const int id = book.createDraft(QDate(2026, 3, 2));
    book.addProduct(id, 1);
    // Product 3 exists and 99 does not. The good item comes first, so the test shows that it is
    // undone when a later one fails.
    EXPECT_THROW(book.addQuantities(id, {{3, fx("2")}, {99, fx("1")}}), vendra::db::RequestError);
    const auto lines = book.lines(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].quantity, fx("1"));
}

TEST_F(OrderListTest, ALongPasteIsReadWhole) {
    // One title and 10000 lines in turn: i % 3 == 0 happens 3334 times, the other two remainders
    // 3333 times each. The unknown codes contain i, so no two of them are the same.
    QString text = u("Код;Количество\n");
    for (int i = 0; i < 10000; ++i)
        text += (i % 3 == 0   ? u("SU-000001;1\n")
                 : i % 3 == 1 ? u("oc000003;2\n")
                              : u("ZZ-%1;1\n").arg(i));
    int reported = 0;
    const std::vector<ListRow> rows = rowsOfText(text);
    // The callback receives the number of rows done and returns whether to go on. The last report
    // covers the whole list, title row included: 10001.
    const std::vector<ListLine> lines =
        resolveList(db.database.readTransaction(), rows, guessColumns(rows), [&](int done) {
            reported = done;
            return true;
        });
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(reported, 10001);
    int placed = 0;
    int missing = 0;
    for (const ListLine& line : lines) {
        placed += line.placeable();
        missing += line.outcome == ListOutcome::NotFound;
    }
    EXPECT_EQ(placed, 3334 + 3333);
    EXPECT_EQ(missing, 3333);
    const int id = book.createDraft(QDate(2026, 3, 2));
    book.addQuantities(id, placeable(lines));
    const std::map<int, Fixed4> quantities = book.quantities(id);
    // Thousands of items for one product end as one sum: 3334 times 1 for product 1, and 3333
    // times 2 = 6666 for product 6.
    EXPECT_EQ(quantities.at(1), Fixed4::fromInt(3334));
    EXPECT_EQ(quantities.at(6), Fixed4::fromInt(3333 * 2));

    // Stopped half way: nothing.
    EXPECT_TRUE(resolveList(db.database.readTransaction(), rows, guessColumns(rows), [](int done) {
                    // The first report of 5000 or more returns false. The rows resolved up to then
                    // are dropped as well, so a caller never receives part of a list.
                    return done < 5000;
                }).empty());
}

} // namespace

// The search's word index and its queries, against a small catalogue of its own.
#include "schema_fixture.h"

#include "db/SearchIndex.h"
#include "db/SearchTerms.h"
#include "db/Statement.h"

namespace vendra::db::test {
namespace {

namespace search = vendra::db::search;

QString u(const char* text) {
    return QString::fromUtf8(text);
}

TEST(SearchTerms, NormalizeFoldAndConvertLikeTheIndex) {
    EXPECT_EQ(search::normalized(u("ёлка Ёж")), u("ЕЛКА ЕЖ"));
    EXPECT_EQ(search::withoutSeparators(u("a/b\\c(d)e f.g,h:i;j-k_l\tm")), u("abcdefghijklm"));
    // Only the Cyrillic letters that look like Latin ones fold; the others stay.
    EXPECT_EQ(search::foldedCode(u("АВЕКМНОРСТХУ-ЖЗ")), u("ABEKMHOPCTXY-ЖЗ"));
    EXPECT_EQ(search::words(u("«Масло» моторное, 5W-40 (ёмкость)")),
              (QStringList{u("МАСЛО"), u("МОТОРНОЕ"), u("5W"), u("40"), u("ЕМКОСТЬ")}));
    EXPECT_EQ(search::otherLayout(u("nthvjcnfn")), u("термостат"));
    EXPECT_EQ(search::otherLayout(u(";blrjcnm")), u("жидкость"));
    EXPECT_EQ(search::otherLayout(u("ЫГ000001")), u("SU000001"));
}

// A typed code as the search and the type-ahead read it: without its separators, upper-cased,
// Ё as Е; signs that are no separators stay as they are.
TEST(SearchTerms, ATypedCodeIsReadWithoutSeparatorsInUpperCase) {
    const struct {
        const char* typed;
        const char* key;
    } cases[] = {{"(044) 123-45.67", "0441234567"},
                 {"a/b\\c(d)e f.g,h:i;j-k_l", "ABCDEFGHIJKL"},
                 {"фильтр ёж", "ФИЛЬТРЕЖ"},
                 {"Ёмкость", "ЕМКОСТЬ"},
                 {"50%", "50%"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(search::normalized(search::withoutSeparators(u(c.typed))), u(c.key)) << c.typed;
}

TEST(SearchTerms, RussianFormsShareTheirStemAndShortStemsAreNone) {
    const struct {
        const char* a;
        const char* b;
    } same[] = {{"КОЛОДКИ", "КОЛОДКА"},
                {"МАСЛО", "МАСЛА"},
                {"МОТОРНОЕ", "МОТОРНЫЙ"},
                {"ФИЛЬТРЫ", "ФИЛЬТР"}};
    for (const auto& pair : same) {
        SCOPED_TRACE(pair.a);
        EXPECT_FALSE(search::stem(u(pair.a)).isEmpty());
        EXPECT_EQ(search::stem(u(pair.a)), search::stem(u(pair.b)));
    }
    // "ос" would join "ось" and "осы"; Latin and digits have no Russian stem.
    for (const char* none : {"ОСЬ", "ОСЫ", "OC078575", "5W"})
        EXPECT_EQ(search::stem(u(none)), QString()) << none;
}

TEST(SearchTerms, OneEditApart) {
    const struct {
        const char* a;
        const char* b;
        bool near;
    } cases[] = {
        {"ЖИДКАСТЬ", "ЖИДКОСТЬ", true},    {"ТЕРМОСТА", "ТЕРМОСТАТ", true},
        {"ТЕРМОСТАТТ", "ТЕРМОСТАТ", true}, {"ТРЕМОСТАТ", "ТЕРМОСТАТ", true},
        {"ЖИДКАСТЬЕ", "ЖИДКОСТЬ", false},  {"ТРЕМОСТТА", "ТЕРМОСТАТ", false},
        {"МАСЛО", "МАСЛО", true},          {"ABC", "XBCY", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search::withinOneEdit(u(c.a), u(c.b)), c.near) << c.a << " " << c.b;
        EXPECT_EQ(search::withinOneEdit(u(c.b), u(c.a)), c.near) << c.b << " " << c.a;
    }
}

TEST(SearchTerms, ProductTermsAreItsWordsAndItsCodesWholeAndInParts) {
    const std::vector<search::Term> terms = search::productTerms(
        u("ОС-078575"), u("6178-4B40"), u("Колодки тормозные"), u("Для ВАЗ, колодки"));
    QStringList texts;
    for (const search::Term& term : terms)
        texts << term.term;
    EXPECT_EQ(texts, (QStringList{u("КОЛОДКИ"), u("ТОРМОЗНЫЕ"), u("ДЛЯ"), u("ВАЗ"), u("OC078575"),
                                  u("OC"), u("078575"), u("61784B40"), u("6178"), u("4B40")}));
    EXPECT_EQ(terms[0].stem, search::stem(u("КОЛОДКИ")));
    EXPECT_EQ(terms[4].stem, QString());
}

// Arguments after ST and ID_PRODUCT: PRODUCTNAME (the code), SHORTCODE (the original code),
// FULLNAME (the name), DESCRIPTION.
struct Product {
    const char* id;
    const char* code;
    const char* originalCode;
    const char* name;
    const char* description;
};

const Product Catalogue[] = {
    {"1", "OC-078575", "W 712/75", "Фильтр масляный", "Для двигателя ВАЗ-2107"},
    {"2", "SU-000001", "6178-4B40-40B2", "Масло моторное 5W-40", "Синтетическое, канистра 4 л"},
    {"3", "BR-000013", "", "Колодки тормозные передние", "Комплект"},
    {"4", "TS-000100", "", "Термостат", "С прокладкой"},
    {"5", "GL-000200", "", "Жидкость тормозная DOT-4", "Канистра 1 л"},
    {"6", "AA-000001", "", "Присадка в моторное масло", ""},
    {"7", "OC-0785", "", "Кольцо уплотнительное", ""},
    {"8", "AX-000001", "", "Ось передняя", ""},
};

class SearchTest : public SchemaTest {
protected:
    void importProduct(const QString& st, const Product& p) {
        QStringList args{st, u(p.id), u(p.code), u(p.originalCode), u(p.name), u(p.description)};
        args.resize(13);
        callImport(QStringLiteral("SP_IMPORT_PRODUCT_1"), args);
    }
    void importCatalogue() {
        for (const Product& p : Catalogue)
            importProduct({}, p);
        EXPECT_EQ(updateSearchIndex(tx()), std::int64_t(std::size(Catalogue)));
    }
    std::vector<int> find(const char* text) { return searchProducts(tx(), u(text)).ids; }
};

TEST_F(SearchTest, FindsEveryKindOfQueryInTheWindowsOrder) {
    importCatalogue();
    const struct {
        const char* text;
        std::vector<int> hits; // in order
        const char* searchedFor;
    } cases[] = {
        // Codes in any case, without or with other separators, in Cyrillic look-alikes.
        {"su000001", {2}, ""},
        {"SU 000001", {2}, ""},
        {"ОС-078575", {1}, ""},
        {"61784B4040B2", {2}, ""},
        {"6178-4b40-40B2", {2}, ""},
        {"4B40", {2}, ""},
        // The exact code first, then those it begins.
        {"oc0785", {7, 1}, ""},
        {"ос-0785", {7, 1}, ""},
        // Words in any order; the name that starts with them first, then by code.
        {"моторное масло", {6, 2}, ""},
        {"масло моторное", {2, 6}, ""},
        {"масло", {2, 6}, ""},
        // Other forms of a word, and a word's beginning.
        {"масла", {2, 6}, ""},
        {"колодка", {3}, ""},
        {"тормозн", {3, 5}, ""},
        {"фильтр ваз", {1}, ""},
        {"канистра", {5, 2}, ""},
        // The other keyboard layout, a word at a time.
        {"nthvjcnfn", {4}, "термостат"},
        {";blrjcnm", {5}, "жидкость"},
        {"ыг000001", {2}, "su000001"},
        // One letter wrong, from five letters on.
        {"жидкасть", {5}, "жидкость"},
        {"тормазные колодки", {3}, "тормозные колодки"},
        {"термостатт", {4}, "термостат"},
        // Both: "темостат" on the other layout.
        {"ntvjcnfn", {4}, "термостат"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SearchHits hits = searchProducts(tx(), u(c.text));
        EXPECT_EQ(hits.ids, c.hits);
        EXPECT_EQ(hits.count, std::int64_t(c.hits.size()));
        EXPECT_EQ(hits.searchedFor, u(c.searchedFor));
    }
}

TEST_F(SearchTest, WordsThatMustNotMatch) {
    importCatalogue();
    const char* cases[] = {
        "осы",   // shares only a stem too short with "ось"
        "масд",  // four letters: never corrected, or "масло" and "маска" would both do
        "ъъъъъ", // nothing one letter away
        "масло колодка", // every word must match the same product
        "жидкастьь",     // two letters away
        "000013 su",     // the code's parts of two products
        "",              // no word at all
        "--",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const SearchHits hits = searchProducts(tx(), u(text));
        EXPECT_TRUE(hits.ids.empty());
        EXPECT_EQ(hits.count, 0);
        EXPECT_EQ(hits.searchedFor, QString());
    }
}

// A correction may change the word's first letter as well as any other; the rules stay: five
// letters or more, one letter wrong and no more.
TEST_F(SearchTest, ACorrectionMayChangeTheFirstLetter) {
    importCatalogue();
    const struct {
        const char* text;
        std::vector<int> hits; // empty: nothing found
        const char* searchedFor;
    } cases[] = {
        {"вильтр", {1}, "фильтр"},        // the first letter wrong
        {"ыильтр", {1}, "фильтр"},        // ... its neighbour on the keyboard
        {"ермостат", {4}, "термостат"},   // the first letter missing
        {"отермостат", {4}, "термостат"}, // a letter before the first
        {"оклодки", {3}, "колодки"},      // the first two letters swapped
        {"вильтр масляный", {1}, "фильтр масляный"},
        {"асло", {}, ""},    // four letters: never corrected
        {"вильтрр", {}, ""}, // the first letter wrong and one too many
        {"ульцо", {}, ""},   // the first letter missing, another wrong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SearchHits hits = searchProducts(tx(), u(c.text));
        EXPECT_EQ(hits.ids, c.hits);
        EXPECT_EQ(hits.count, std::int64_t(c.hits.size()));
        EXPECT_EQ(hits.searchedFor, u(c.searchedFor));
    }
}

TEST_F(SearchTest, TheLimitKeepsTheFirstHitsAndTheCountAllOfThem) {
    importCatalogue();
    const SearchHits hits = searchProducts(tx(), u("моторное"), 1);
    EXPECT_EQ(hits.ids, std::vector<int>{6});
    EXPECT_EQ(hits.count, 2);
}

TEST_F(SearchTest, TheIndexFollowsAnImportThatChangesAddsAndWithdrawsProducts) {
    importCatalogue();
    const QString termsOf4 =
        QStringLiteral("select count(*) from search_terms where term = 'TS000100'");
    ASSERT_NE(scalar(termsOf4), "0");

    // A changed name, a new product, a deleted one; a product rewritten unchanged is not
    // indexed again, and the others are left as they are. A term's products stay in order
    // whatever order they were added in.
    importProduct({}, {"3", "BR-000013", "", "Диски тормозные", "Комплект"});
    importProduct({}, {"9", "NEW-1", "", "Термостат новый", ""});
    importProduct({}, Catalogue[0]);
    importProduct(QStringLiteral("D"), Catalogue[3]);
    exec(QStringLiteral("execute procedure sp_mark_withdrawn_1"));
    EXPECT_EQ(updateSearchIndex(tx()), 3);

    EXPECT_EQ(find("колодка"), std::vector<int>{});
    EXPECT_EQ(find("диск тормозной"), std::vector<int>{3});
    EXPECT_EQ(find("термостат"), std::vector<int>{9});
    EXPECT_EQ(find("new1"), std::vector<int>{9});
    EXPECT_EQ(scalar(termsOf4), "0");
    // Withdrawn products stay in the catalogue, and in its search.
    EXPECT_EQ(find("масляный"), std::vector<int>{1});
    EXPECT_EQ(find("моторное"), (std::vector<int>{6, 2}));
    EXPECT_EQ(scalar("select count(*) from search_queue"), "0");
    EXPECT_EQ(updateSearchIndex(tx()), 0);
}

// A word of thousands of products fills several rows of its term; products leave and join it
// in the middle and at the ends, and every one is found, each once.
TEST_F(SearchTest, AWordOfManyProductsKeepsThemAllAcrossItsRows) {
    Statement insert(tx(), QStringLiteral("insert into products (id_product, name, fullname) "
                                          "values (?, ?, ?)"));
    for (int i = 1; i <= 12000; ++i) {
        insert.setParams({i * 7, QStringLiteral("B-%1").arg(i), u("Болт %1").arg(i)});
        insert.execute();
    }
    EXPECT_EQ(updateSearchIndex(tx()), 12000);
    EXPECT_GT(
        scalar(QString::fromUtf8("select count(*) from search_terms where term = 'БОЛТ'")).toInt(),
        1);
    auto expectBolts = [&](std::vector<int> expected) {
        std::vector<int> found = find("болты");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    };
    std::vector<int> bolts;
    for (int i = 1; i <= 12000; ++i)
        bolts.push_back(i * 7);
    expectBolts(bolts);

    exec("delete from products where id_product in (7, 42000, 84000)");
    for (const char* added : {"3, 'B-0'", "42001, 'B-X'", "90000, 'B-Z'"})
        exec(QString::fromUtf8("insert into products (id_product, name, fullname) values (%1, "
                               "'Болт')")
                 .arg(QString::fromUtf8(added)));
    exec(QString::fromUtf8("update products set fullname = 'Гайка' where id_product = 14"));
    EXPECT_EQ(updateSearchIndex(tx()), 7);
    std::erase_if(bolts, [](int id) { return id == 7 || id == 14 || id == 42000 || id == 84000; });
    bolts.insert(bolts.end(), {3, 42001, 90000});
    std::sort(bolts.begin(), bolts.end());
    expectBolts(bolts);
    EXPECT_EQ(find("гайка"), std::vector<int>{14});
}

} // namespace
} // namespace vendra::db::test

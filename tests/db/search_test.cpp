// The search's word index and its queries, against a small catalogue of its own.
#include "schema_fixture.h"

#include "db/ProductQuery.h"
#include "db/SearchIndex.h"
#include "db/SearchOrder.h"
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

// The cases where cutting, casing and signs meet: signs stay inside a word and go at its ends,
// a letter that grows when upper-cased ("ß" to "SS") is cut after it grew, the blank of no
// break and the tab separate like a blank.
TEST(SearchTerms, WordsOfAwkwardTexts) {
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"  --a--b  ", {u("A"), u("B")}},
        {"Ёж\tёлка\u00a0ель", {u("ЕЖ"), u("ЕЛКА"), u("ЕЛЬ")}},
        {"straße STRASSE", {u("STRASSE"), u("STRASSE")}},
        {"Strasse-ßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßßß",
         {u("STRASSE"), QString(search::TermLength, u'S')}},
        {"ОченьДлинноеСловоКотороеДлиннееСорокаБукв1234567890",
         {u("ОЧЕНЬДЛИННОЕСЛОВОКОТОРОЕДЛИННЕЕСОРОКАБУК")}},
        {"a/b\\c(d)e.f,g:h;i-j_k",
         {u("A"), u("B"), u("C"), u("D"), u("E"), u("F"), u("G"), u("H"), u("I"), u("J"), u("K")}},
        {"№5 #x# \"кавычки\"", {u("5"), u("X"), u("КАВЫЧКИ")}},
        {"ёЁ-µ", {u("ЕЕ"), u("Μ")}},
        {"---", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search::words(u(c.text)), c.words) << c.text;
    // A code whole keeps the signs that are not separators, and folds its look-alikes.
    const std::vector<search::Term> terms =
        search::productTerms(u("№5 #x# \"кавычки\""), {}, {}, {});
    ASSERT_FALSE(terms.empty());
    EXPECT_EQ(terms[0].term, u("№5#X#\"KABЫЧKИ\""));
}

// One maker for a whole catalogue keeps the stems of the words it met, and forgets them when
// they grow too many; each product still gets the terms it would get alone.
TEST(SearchTerms, OneMakerForManyProductsGivesEachItsOwnTerms) {
    const QString letters = u("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ");
    search::ProductTerms termsOf;
    for (int i = 0; i < 70000; ++i) {
        // A new word each time (past what the maker keeps), and words met again and again.
        QString word;
        for (int n = i; word.size() < 4 || n > 0; n /= int(letters.size()))
            word += letters[n % letters.size()];
        const QString name = u("Фильтры масляные ") + word.toLower() + u("ами");
        const QString description = i % 2 ? u("Для двигателя, масла") : u("Ёмкость");
        const QString code = QStringLiteral("МС-%1").arg(i);
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(termsOf(code, word, name, description),
                  search::productTerms(code, word, name, description));
    }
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
        // A correction may change the first letter as well as any other.
        {"вильтр", {1}, "фильтр"},        // the first letter wrong
        {"ыильтр", {1}, "фильтр"},        // ... its neighbour on the keyboard
        {"ермостат", {4}, "термостат"},   // the first letter missing
        {"отермостат", {4}, "термостат"}, // a letter before the first
        {"оклодки", {3}, "колодки"},      // the first two letters swapped
        {"вильтр масляный", {1}, "фильтр масляный"},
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
        "асло",          // four letters, its first missing: never corrected
        "вильтрр",       // the first letter wrong and one too many
        "ульцо",         // the first letter missing, another wrong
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

// A catalogue of thousands of products, so that common words take the order of many hits from
// the catalogue's kept order, checked against the order computed from the hits' rows. Codes
// in any case, with separators and Cyrillic look-alikes, some the same but for the case; ids
// out of code order; names whose first words are common, rare (kept only as their beginning)
// or missing; a few whole codes that are also common words.
class ManyHitsTest : public SearchTest {
protected:
    static constexpr int Products = 8000;

    struct Row {
        int id;
        QString code, originalCode, name, description;
    };

    static Row productOf(int i) {
        static const char* const First[] = {"Фильтр", "Фильтры",  "Масляный", "Для",
                                            "Ф%1",    "Фильтр%1", "Фильтр"};
        static const char* const Second[] = {"масляный", "для", "%1", "фильтр", "масляные"};
        static const char* const Third[] = {"для", "двигателя", "д%1", ""};
        static const char* const Fourth[] = {"двигателя", "ваз", "%1"};
        static const char* const Fifth[] = {"ваз", "двигателя", ""};
        auto word = [i](const char* pattern) {
            return u(pattern).replace(QStringLiteral("%1"), QString::number(i));
        };
        QStringList words;
        words << word(First[i % 7]);
        // Some names end after their first or second word.
        if (i % 11 != 0)
            words << word(Second[(i / 7) % 5]);
        if (i % 11 != 0 && i % 13 != 0) {
            words << word(Third[(i / 35) % 4]) << word(Fourth[(i / 3) % 3])
                  << word(Fifth[(i / 5) % 3]);
        }
        words.removeAll(QString());
        QString code;
        switch (i % 5) {
        case 0:
            code = QStringLiteral("oc-%1").arg(i);
            break;
        case 1:
            code = QStringLiteral("OC %1").arg(i / 10);
            break;
        case 2:
            code = u("ОС-%1").arg(i);
            break; // Cyrillic О and С
        case 3:
            code = QStringLiteral("Ab%1").arg(i % 97);
            break;
        default:
            code = u("Фил-%1").arg(i % 300);
            break;
        }
        QString originalCode = i % 4 == 0 ? QStringLiteral("W %1").arg(i) : QString();
        // Whole codes that are common words, or the code part of many.
        if (i == 100)
            code = u("ДЛ-Я");
        if (i == 200)
            code = u("о-с");
        if (i == 300)
            code = u("Фильтр");
        if (i == 400)
            originalCode = u("для");
        return {(i * 7919) % 10007 + 1, code, originalCode, words.join(u' ').left(40),
                i % 3 == 0 ? u("Для фильтр двигателя") : u("Деталь для ремонта")};
    }

    void insertProducts(int from, int to) {
        Statement insert(tx(), QStringLiteral("insert into products (id_product, name, shortcode, "
                                              "fullname, description) values (?, ?, ?, ?, ?)"));
        for (int i = from; i <= to; ++i) {
            const Row r = productOf(i);
            insert.setParams({r.id, r.code, r.originalCode.isEmpty() ? DbValue() : r.originalCode,
                              r.name, r.description});
            insert.execute();
        }
    }

    // The hits in the search's order as its definition gives it, from their rows: the code or
    // original code the whole text first, then the names whose words start with the searched
    // ones (or share their stems), each rank by code in any case, ties by id.
    std::vector<int> expectedOrder(const QString& text, std::vector<int> hits) {
        std::sort(hits.begin(), hits.end());
        const QString whole = WholeCodeLookup::wholeCode(text);
        const QStringList searched = search::words(text);
        auto matches = [](const QString& typed, const QString& nameWord) {
            const QString stem = search::stem(typed);
            return nameWord.startsWith(typed) ||
                   search::foldedCode(nameWord).startsWith(search::foldedCode(typed)) ||
                   (!stem.isEmpty() && search::stem(nameWord) == stem);
        };
        struct Ranked {
            int rank, id;
            QString code;
        };
        std::vector<Ranked> ranked;
        for (const QStringList& row :
             rows(QStringLiteral("select id_product, name, shortcode, fullname from products"))) {
            const int id = row[0].toInt();
            if (!std::binary_search(hits.begin(), hits.end(), id))
                continue;
            int rank = 2;
            const QStringList nameWords = search::words(row[3]);
            if (WholeCodeLookup::wholeCode(row[1]) == whole ||
                (row[2] != QStringLiteral("<null>") && WholeCodeLookup::wholeCode(row[2]) == whole))
                rank = 0;
            else if (nameWords.size() >= searched.size() &&
                     std::equal(searched.begin(), searched.end(), nameWords.begin(), matches))
                rank = 1;
            ranked.push_back({rank, id, row[1]});
        }
        std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            const int byCode = QString::compare(a.code, b.code, Qt::CaseInsensitive);
            return byCode != 0 ? byCode < 0 : a.id < b.id;
        });
        std::vector<int> ids;
        for (const Ranked& r : ranked)
            ids.push_back(r.id);
        return ids;
    }

    // Every product in the list's code order, straight from the table.
    std::vector<int> codeOrder() {
        std::vector<std::pair<QString, int>> codes;
        for (const QStringList& row : rows(QStringLiteral("select name, id_product from products")))
            codes.emplace_back(row[0], row[1].toInt());
        std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) {
            return CatalogueOrder::codeBefore(a.first, a.second, b.first, b.second);
        });
        std::vector<int> ids;
        for (const auto& [code, id] : codes)
            ids.push_back(id);
        return ids;
    }

    // Each query's hits in the expected order, of which `many` are a hit list long enough for
    // the kept order; the kept order is the table's.
    void expectOrders(const std::vector<const char*>& many, const std::vector<const char*>& few) {
        const std::shared_ptr<const CatalogueOrder> order = catalogueOrder(tx());
        ASSERT_TRUE(order);
        EXPECT_EQ(order->ids, codeOrder());
        for (const auto* list : {&many, &few})
            for (const char* text : *list) {
                SCOPED_TRACE(text);
                const SearchHits hits = searchProducts(tx(), u(text));
                EXPECT_EQ(hits.ids, expectedOrder(u(text), hits.ids));
                EXPECT_EQ(hits.count, std::int64_t(hits.ids.size()));
                if (list == &many)
                    EXPECT_GE(hits.ids.size(), OrderedByCatalogueFrom);
                else
                    EXPECT_GT(hits.ids.size(), 0u);
            }
    }
    std::int64_t generation() {
        return scalar(QStringLiteral("select generation from search_order")).toLongLong();
    }
};

// Queries of one to five words, of the code, of a word's beginning shorter and longer than
// what the order keeps of a rare word.
const std::vector<const char*> ManyHitQueries = {
    "для",     "фильтр", "фильтры",         "фил",          "филь",
    "фильтр%", "ф",      "фильтр масляный", "масляный для", "фильтр для двигателя",
    "oc",      "ос"};
const std::vector<const char*> FewHitQueries = {"фильтр масляный д3",
                                                "ф14 масляный",
                                                "дл-я",
                                                "о с",
                                                "фильтр масляный для двигателя",
                                                "фильтр масляный для двигателя ваз",
                                                "для фильтр двигателя ваз"};

TEST_F(ManyHitsTest, TheKeptOrderGivesTheOrderTheHitsRowsGive) {
    insertProducts(1, Products);
    EXPECT_EQ(updateSearchIndex(tx()), Products);
    expectOrders(ManyHitQueries, FewHitQueries);
    // The whole codes that are common words come first: the original code "для" of
    // "oc-400", then the code "ДЛ-Я".
    const std::vector<int> forDlya = find("для");
    ASSERT_GE(forDlya.size(), 2u);
    EXPECT_EQ(forDlya[0], productOf(400).id);
    EXPECT_EQ(forDlya[1], productOf(100).id);
    EXPECT_EQ(find("фильтр").front(), productOf(300).id);
}

// An import that changes codes, names and products moves them in the kept order, which takes
// a new generation: a search that had read the order before reads it again.
TEST_F(ManyHitsTest, AnImportMovesTheChangedProductsInTheKeptOrder) {
    insertProducts(1, Products);
    updateSearchIndex(tx());
    expectOrders({"фильтр", "для"}, {});
    const std::int64_t before = generation();

    // To the start and the end of the code order, a code that becomes the whole text, names
    // that start or stop starting with the words; products deleted and added.
    exec(QStringLiteral("update products set name = '000-' || name where mod(id_product, 97) = 1"));
    exec(QStringLiteral("update products set name = 'zz' || name where mod(id_product, 89) = 2"));
    exec(u("update products set name = 'Ф-ильтр' where id_product = ?"), {productOf(17).id});
    exec(u("update products set fullname = 'Фильтр масляный для двигателя ваз' "
           "where mod(id_product, 83) = 3"));
    exec(u("update products set fullname = 'Деталь фильтр' where mod(id_product, 79) = 4"));
    exec(QStringLiteral("delete from products where mod(id_product, 71) = 5"));
    insertProducts(Products + 1, Products + 200);
    EXPECT_GT(updateSearchIndex(tx()), 0);
    EXPECT_NE(generation(), before);
    expectOrders(ManyHitQueries, FewHitQueries);
    EXPECT_EQ(find("фильтр").front(), productOf(17).id);

    // So many changed that the order is made anew.
    exec(QStringLiteral(
        "update products set name = lower(name) || '/' where mod(id_product, 2) = 0"));
    EXPECT_GT(updateSearchIndex(tx()), Products / 3);
    expectOrders(ManyHitQueries, FewHitQueries);

    // An import that changes nothing the search reads keeps the generation.
    const std::int64_t kept = generation();
    exec(QStringLiteral("update products set price_retail = 5"));
    EXPECT_EQ(updateSearchIndex(tx()), 0);
    EXPECT_EQ(generation(), kept);
}

// A title click on many hits reads them along the column's index and keeps the hits: the
// order of the whole catalogue by that column, without the others, both ways and by two
// columns; a few hits are left to be sorted in memory.
TEST_F(ManyHitsTest, ATitleClickOnManyHitsReadsThemInTheColumnsOrder) {
    insertProducts(1, Products);
    updateSearchIndex(tx());
    const auto found = std::make_shared<const SearchHits>(searchProducts(tx(), u("фильтр")));
    ASSERT_TRUE(hitsOrderedAlongColumns(*found));
    EXPECT_FALSE(hitsOrderedAlongColumns(searchProducts(tx(), u("ф14 масляный"))));
    std::vector<int> hits = found->ids;
    std::sort(hits.begin(), hits.end());
    const struct {
        const char* column;
        bool ascending;
        const char* then; // empty: none
    } orders[] = {{"FULLNAME", true, ""},
                  {"FULLNAME", false, ""},
                  {"NAME", true, ""},
                  {"DESCRIPTION", true, "NAME"}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.column);
        ProductQuery query;
        query.searchHits = ProductQuery::Hits{found, productTableColumns(tx())};
        query.orderBy = QString::fromLatin1(o.column);
        query.orderDescending = !o.ascending;
        QString order = productOrderTerm(query.orderBy, o.ascending);
        if (*o.then) {
            query.thenBy.push_back({QString::fromLatin1(o.then), true});
            order += QStringLiteral(", ") + productOrderTerm(QString::fromLatin1(o.then));
        }
        Statement read(tx(), productQuerySql(query));
        bindProductQuery(read, query);
        read.execute();
        // The products of equal values may come in any order: the values are compared, and
        // the products as a set.
        auto keyOf = [&](auto value) {
            QString key = value(QString::fromLatin1(o.column));
            if (*o.then)
                key += u'|' + value(QString::fromLatin1(o.then));
            return key;
        };
        QStringList shownKeys, expectedKeys;
        std::vector<int> shown;
        while (read.fetch()) {
            shown.push_back(read.value(QStringLiteral("ID_PRODUCT")).toInt());
            shownKeys << keyOf([&](const QString& c) { return read.value(c).toString(); });
        }
        Statement all(tx(), QStringLiteral("select p.id_product, p.%1, p.%2 from products p "
                                           "order by %3")
                                .arg(QString::fromLatin1(o.column),
                                     QString::fromLatin1(*o.then ? o.then : o.column), order));
        all.execute();
        while (all.fetch())
            if (std::binary_search(hits.begin(), hits.end(), all.value(0).toInt()))
                expectedKeys << keyOf([&](const QString& c) {
                    return all.value(c == QString::fromLatin1(o.column) ? 1 : 2).toString();
                });
        EXPECT_EQ(shownKeys, expectedKeys);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, hits);
    }
}

// The kept order holds its leads once: the wide copy is let go when the narrow one is made,
// and the places and leads read the same from the narrow one.
TEST(CatalogueOrderTest, IndexKeepsOneCopyOfTheLeads) {
    CatalogueOrder order;
    order.words = {{u("фильтр"), false}, {u("для"), false}};
    order.ids = {5, 3, 9};
    order.codeHash.resize(order.ids.size());
    order.originalHash.resize(order.ids.size());
    const std::vector<std::uint32_t> leads = {1, 2, 0, 2, 0, 0, 1, 1, 2};
    static_assert(CatalogueOrder::LeadWords == 3);
    order.leads = leads;
    order.index();
    EXPECT_EQ(order.leads.capacity(), 0u);
    for (std::size_t place = 0; place < order.ids.size(); ++place) {
        EXPECT_EQ(order.placeOf(order.ids[place]), int(place));
        for (int word = 0; word < CatalogueOrder::LeadWords; ++word)
            EXPECT_EQ(order.lead(place, word), leads[place * CatalogueOrder::LeadWords + word])
                << place << " " << word;
    }
    EXPECT_EQ(order.placeOf(4), -1);
}

// Rank 1 beyond the words the order keeps: the words after them read from the rows, among
// thousands of names that start with the same kept words.
TEST_F(ManyHitsTest, NamesThatStartWithMoreWordsThanTheOrderKeeps) {
    ASSERT_LT(CatalogueOrder::LeadWords, 5);
    insertProducts(1, Products);
    const char* const Names[] = {"Фильтр масляный для двигателя ваз", // rank 1
                                 "Фильтр масляный для двигателя",     // "ваз" in the description
                                 "Фильтр масляный для ваз двигателя", // another order
                                 "Фильтры масляные для двигателей ВАЗ-2107"}; // word forms
    exec(u("update products set fullname = case mod(id_product, 4) when 0 then ? when 1 then ? "
           "when 2 then ? else ? end, description = 'ваз'"),
         {u(Names[0]), u(Names[1]), u(Names[2]), u(Names[3])});
    updateSearchIndex(tx());
    const char* text = "фильтр масляный для двигателя ваз";
    const std::vector<int> hits = find(text);
    ASSERT_GE(hits.size(), OrderedByCatalogueFrom);
    EXPECT_EQ(hits, expectedOrder(u(text), hits));
    // The names of the first and the last form first.
    auto startsWithTheWords = [](int id) { return id % 4 == 0 || id % 4 == 3; };
    const auto ranked = std::count_if(hits.begin(), hits.end(), startsWithTheWords);
    EXPECT_GT(ranked, 0);
    EXPECT_TRUE(std::all_of(hits.begin(), hits.begin() + ranked, startsWithTheWords));
    EXPECT_EQ(hits.size(), std::size_t(Products));
}

// The whole index, row by row, as text.
class IndexRowsTest : public SearchTest {
protected:
    std::vector<QStringList> index() {
        return rows(QStringLiteral("select term, part, stem, products from search_terms "
                                   "order by term, part"));
    }
    // The index as updateSearchIndex leaves it on `threads` threads, the transaction left as
    // it was.
    std::vector<QStringList> updatedOn(int threads) {
        exec(QStringLiteral("savepoint before_index"));
        updateSearchIndex(tx(), threads);
        std::vector<QStringList> result = index();
        exec(QStringLiteral("rollback to savepoint before_index"));
        return result;
    }
    // The index made anew from the products.
    std::vector<QStringList> madeAnew() {
        exec(QStringLiteral("savepoint before_anew"));
        exec(QStringLiteral("delete from search_queue"));
        exec(QStringLiteral("delete from search_terms"));
        updateSearchIndex(tx(), 1);
        std::vector<QStringList> result = index();
        exec(QStringLiteral("rollback to savepoint before_anew"));
        return result;
    }
    void insertProducts(int from, int to, const QString& name) {
        Statement insert(tx(), QStringLiteral("insert into products (id_product, name, shortcode, "
                                              "fullname, description) values (?, ?, ?, ?, ?)"));
        for (int i = from; i <= to; ++i) {
            insert.setParams({i, QStringLiteral("CD-%1").arg(i), QStringLiteral("X%1").arg(i % 97),
                              name.arg(i % 13), u("Описание %1, для ремонта").arg(i % 101)});
            insert.execute();
        }
    }
};

// The terms are worked out on several threads in blocks; the index is the same as one thread
// makes, on a first filling and on a queue of changed, new and deleted products.
TEST_F(IndexRowsTest, AnyNumberOfThreadsMakesTheSameIndex) {
    insertProducts(1, 6000, u("Колодки тормозные %1 передние"));
    const std::vector<QStringList> first = updatedOn(1);
    ASSERT_GT(first.size(), std::size_t(6000));
    for (int threads : {2, 5})
        EXPECT_EQ(updatedOn(threads), first) << threads << " threads";

    updateSearchIndex(tx(), 4);
    EXPECT_EQ(index(), first);
    exec(u("update products set fullname = 'Фильтр воздушный ' || id_product where id_product "
           "between 1000 and 3500"));
    exec(QStringLiteral("delete from products where mod(id_product, 7) = 0"));
    insertProducts(6001, 8000, u("Диски тормозные %1"));
    const std::vector<QStringList> changed = updatedOn(1);
    EXPECT_NE(changed, first);
    for (int threads : {2, 5})
        EXPECT_EQ(updatedOn(threads), changed) << threads << " threads";
    EXPECT_EQ(changed, madeAnew());
}

// A common term's rows: a change rewrites only the rows from the first it reaches, and the
// rows come out as they would in an index made anew, whichever row the change falls in.
TEST_F(IndexRowsTest, AChangedCommonTermHasTheRowsOfAnIndexMadeAnew) {
    Statement insert(tx(), QStringLiteral("insert into products (id_product, name, fullname) "
                                          "values (?, ?, ?)"));
    for (int i = 1; i <= 12000; ++i) {
        // Gaps of every width, so that the products of a row vary in their packed length.
        insert.setParams({i * 7 + (i % 5) * (i % 3), QStringLiteral("B-%1").arg(i), u("Болт")});
        insert.execute();
    }
    updateSearchIndex(tx(), 1);
    const QString boltRows = u("select count(*) from search_terms where term = 'БОЛТ'");
    ASSERT_GT(scalar(boltRows).toInt(), 4);
    const char* changes[] = {
        // after the last product
        "insert into products (id_product, name, fullname) values (100000, 'B-E', 'Болт')",
        // before the first
        "insert into products (id_product, name, fullname) values (1, 'B-A', 'Болт')",
        // in the middle, a product that joins and one that leaves
        "insert into products (id_product, name, fullname) values (42002, 'B-M', 'Болт')",
        "delete from products where id_product = 42007",
        // a row's first product leaves: the row before may take what follows
        "delete from products where id_product in (select min(id_product) from products where "
        "id_product > 60000)",
        // the last rows empty
        "delete from products where id_product > 70000",
        // a wide gap in the middle: one product's number grows longer
        "delete from products where id_product between 20000 and 30000",
        // the term's first products leave: its first row goes
        "update products set fullname = 'Гайка' where id_product < 3000",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        exec(u(change));
        updateSearchIndex(tx(), 1);
        EXPECT_EQ(index(), madeAnew());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from search_queue")), "0");
    }
    EXPECT_GT(scalar(boltRows).toInt(), 1);
}

} // namespace
} // namespace vendra::db::test

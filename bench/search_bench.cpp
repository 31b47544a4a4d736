// The word index search on the benchmarks' catalogue: each kind of query the search box takes,
// from the text to the ordered hits (what the list then shows its first rows of), each query's
// rounds interleaved with the others'; and the program's own share of making the index, the
// terms of every product. What the index costs the import, in time and in the database's size,
// import_bench's side "unindexed" shows.
//
//     search_bench [--products N] [--groups G] [--rounds R]

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "db/CatalogueDb.h"
#include "db/FbClient.h"
#include "db/ProductQuery.h"
#include "db/SearchIndex.h"
#include "db/SearchOrder.h"
#include "db/SearchTerms.h"
#include "db/Statement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>

using namespace vendra;

namespace {

struct Query {
    const char* what;
    const char* text;
};

// Product 50000 of the bench catalogue is "CZ-50000", original code "OR50000", "Фильтр масляный
// 50000"; every second product is an oil filter, the others spark plugs ("Свеча").
const Query Queries[] = {
    {"code", "cz-50000"},
    {"original code", "or50000"},
    {"code in Cyrillic look-alikes", "СZ-50000"},
    {"two words, another order", "50001 свеча"},
    {"word form", "свечи 50001"},
    {"other layout", "cdtxf 50001"},
    {"one letter wrong", "свича 50001"},
    {"first letter wrong", "вильтр 50000"},
    {"first letter missing", "ильтр 50000"},
    {"a letter before the first", "сфильтр 50000"},
    {"first two letters swapped", "ифльтр 50000"},
    {"nothing found", "шатун"},
    {"nothing, 5+ letters: a correction tried", "карбюратор"},
    {"a word of half the catalogue", "фильтр"},
    {"a word of 7 in 10 products", "для"},
    {"two words of half the catalogue", "масляный фильтр"},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::FbClientScope client;
    int products = 100'000;
    int groups = 200;
    int rounds = 7;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--products")
            products = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--groups")
            groups = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("search.fdb");
    bench::copyBenchCatalogue(path, products, groups);
    db::CatalogueDb database;
    db::ConnectParams params;
    params.database = path;
    database.attach(params);
    db::Transaction& read = database.readTransaction();

    std::printf("%d products; database %lld bytes\n", products,
                static_cast<long long>(QFileInfo(path).size()));
    // The kept order of the products, read and unpacked once per catalogue generation: what the
    // first search of many hits after the start or an import costs more.
    {
        db::Statement size(read, "select octet_length(products) from search_order");
        size.execute();
        const std::int64_t bytes = size.fetch() ? size.value(0).toInt64() : 0;
        size.close();
        const auto start = std::chrono::steady_clock::now();
        const auto order = db::catalogueOrder(read);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("kept order of %zu products: %lld bytes, read and unpacked in %.1f ms\n",
                    order ? order->ids.size() : 0, static_cast<long long>(bytes), took * 1e3);
    }
    std::printf("%-42s %10s %8s  %s\n", "query", "index ms", "hits", "searched for");
    std::vector<std::function<void()>> searches;
    std::vector<db::SearchHits> hits(std::size(Queries));
    for (std::size_t i = 0; i < std::size(Queries); ++i)
        searches.push_back(
            [&, i] { hits[i] = db::searchProducts(read, QString::fromUtf8(Queries[i].text)); });
    const std::vector<double> seconds = bench::medianSeconds(searches, rounds);
    for (std::size_t i = 0; i < std::size(Queries); ++i)
        std::printf("%-42s %10.1f %8lld  %s\n", Queries[i].what, seconds[i] * 1e3,
                    static_cast<long long>(hits[i].count), qPrintable(hits[i].searchedFor));
    std::printf("target: every search's hits <= 100 ms on 100,000 products, <= 150 ms on "
                "1,000,000\n");

    // The type-ahead on the code column, the list's first rows in the code's order: read along
    // the column's index from its first row, against from where the codes of the key lie (the
    // look-up of that place included). A quarter of the codes start with "EN".
    std::printf("\n%-42s %10s %10s %8s\n", "type-ahead on the code, first 100 rows", "from 1st",
                "ranged", "rows");
    for (const char* key : {"EN", "EN1", "ENX", "CZ", "CZ5"}) {
        db::ProductQuery whole;
        whole.typeAhead = db::ProductQuery::Prefix{"NAME", QString::fromLatin1(key), true};
        whole.orderBy = "NAME";
        db::ProductQuery ranged = whole;
        const auto firstRows = [&](const db::ProductQuery& query) {
            db::Statement list(read, db::productQuerySql(query));
            db::bindProductQuery(list, query);
            list.execute();
            int rows = 0;
            while (rows < 100 && list.fetch())
                ++rows;
            return rows;
        };
        int rows = 0;
        const std::vector<double> seconds =
            bench::medianSeconds({[&] { rows = firstRows(whole); },
                                  [&] {
                                      ranged.typeAhead =
                                          db::codePrefix(read, "NAME", QString::fromLatin1(key));
                                      rows = firstRows(ranged);
                                  }},
                                 rounds);
        std::printf("%-42s %10.1f %10.1f %8d\n", key, seconds[0] * 1e3, seconds[1] * 1e3, rows);
    }

    // The terms of every product, the program's own share of making the index.
    {
        std::vector<std::array<QString, 4>> texts;
        db::Statement all(read, "select name, shortcode, fullname, description from products");
        all.execute();
        while (all.fetch())
            texts.push_back({all.value(0).toString(), all.value(1).toString(),
                             all.value(2).toString(), all.value(3).toString()});
        std::size_t terms = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& t : texts)
            terms += db::search::productTerms(t[0], t[1], t[2], t[3]).size();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("terms of %zu products (%zu terms) in %.2f s (%.1f us a product)\n",
                    texts.size(), terms, took, took / double(texts.size()) * 1e6);
    }

    // The import's share of the kept order: made anew from every product, and brought up to
    // date with a thousand changed names (the queue the word index then takes).
    for (const bool changed : {false, true}) {
        std::vector<double> took;
        for (int round = 0; round < std::min(rounds, 3); ++round) {
            database.write([&](db::WriteWork& work) {
                if (changed)
                    work.execute(QStringLiteral("update products set fullname = fullname || "
                                                "'%1' where mod(id_product, %2) = 0")
                                     .arg(round)
                                     .arg(std::max(1, products / 1000)));
                else
                    work.execute("delete from search_order");
                const auto start = std::chrono::steady_clock::now();
                db::updateSearchOrder(work.transaction());
                took.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
                db::updateSearchIndex(work.transaction());
            });
        }
        std::printf("kept order %s in %.1f ms\n",
                    changed ? "brought up to date with 1,000 changed products"
                            : "made anew from every product",
                    bench::median(took) * 1e3);
    }
    return 0;
}

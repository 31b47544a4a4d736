// A request of 1,000 lines: opening it (its header and lines, as the request window reads
// them), pricing it anew after a rate change, and printing it to a PDF, against a plain fetch
// of the same line rows, on a catalogue of 20,000 products. Then a buyer's list of 10,000 lines
// (codes in several spellings, original codes, one in twenty unknown) resolved to products and
// added to a draft, on a catalogue of --list-products products (100,000 unless told).
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "db/CatalogueDb.h"
#include "db/FbClient.h"
#include "db/RequestBook.h"
#include "output/RequestPrint.h"
#include "update/OrderList.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

using namespace vendra;

namespace {

// Times work on price requests in temporary databases and prints medians next to a baseline. The
// first half fills one draft with lines, then measures a plain row fetch, opening, repricing,
// printing and printing without lines, all on that same draft. The second half attaches another
// catalogue, builds a text list of codes and quantities, and measures resolving it and adding the
// result to new drafts. Jobs share captured variables, so a later one uses what an earlier one
// left. The sizes below are variables because a smoke run and the command line change them before
// anything is created.
int Products = 20000;
int Lines = 1000;
int Rounds = 7;
int ListProducts = 100'000;
int ListLines = 10'000;

// The parse result is dereferenced unchecked, so the text must be a valid number, as the literals
// passed here are.
db::Fixed4 fx(const char* text) {
    return *db::Fixed4::parse(text);
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first for the program to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (bench::smokeRun(argc, argv)) {
        // Products stays a multiple of Lines (500 / 50 = 10), which the draft's filling below
        // relies on for its step.
        Products = 500;
        Lines = 50;
        Rounds = 1;
        ListProducts = 500;
        ListLines = 200;
    }
    const QStringList args = app.arguments();
    // Stopping one short of the end guarantees that a value follows the option. Text that is no
    // number converts to 0 and is raised to 1, since the count is later a divisor. This runs after
    // the smoke sizes, so the option wins over them.
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--list-products"))
            ListProducts = std::max(1, args[i + 1].toInt());
    // Declaration order matters: locals are destroyed in reverse, so the databases go first, then
    // the directory holding their files, and the client last.
    db::FbClientScope client;
    QTemporaryDir dir;
    const QString path = dir.filePath("price.fdb");
    std::printf("Creating a catalogue of %d products...\n", Products);
    bench::createBenchCatalogue(path, Products, 50);
    db::CatalogueDb database;
    db::ConnectParams params;
    params.database = path;
    database.attach(params);

    db::PriceSettings settings{{fx("1.2"), fx("1.5"), fx("0.8")}, fx("41.25"), fx("3"), true};
    // The callback captures the settings by reference, so a rate assigned later is what the book
    // gets the next time it asks.
    db::RequestBook book(database, [&] { return settings; });
    const int request = book.createDraft(QDate::currentDate());
    // Steps evenly through the catalogue so that each line has its own product: with 20,000
    // products and 1,000 lines the ids are 1, 21, 41 up to 19,981.
    for (int i = 0; i < Lines; ++i)
        book.addProduct(request, 1 + i * (Products / Lines));
    if (book.lines(request).size() != Lines)
        throw std::runtime_error("wrong line count");

    output::RequestDocument document;
    document.supplier = QStringLiteral("Supplier");
    document.customer = QStringLiteral("Customer");
    const QString pdf = dir.filePath("request.pdf");
    // Copied before any lines are read, so it keeps the supplier and customer but prints no rows.
    output::RequestDocument empty = document;
    empty.header = book.header(request);
    const QString plainSql = QStringLiteral("select * from request_lines where id_request = ?ID");
    const QString rates[] = {QStringLiteral("41.25"), QStringLiteral("42.5")};
    int round = 0;
    // The order of the jobs fixes the indexes into times used below. Opening must also precede
    // printing, because it fills the document that is printed.
    const auto times =
        bench::medianSeconds({[&] {
                                  bench::fetchEveryValue(database.readTransaction(), plainSql, "ID",
                                                         QString::number(request));
                              },
                              [&] {
                                  document.header = book.header(request);
                                  document.lines = book.lines(request);
                              },
                              [&] {
                                  // The counter is raised first, so the first round takes 42.5
                                  // against the initial 41.25 and later rounds alternate. Each
                                  // repricing therefore meets a changed rate.
                                  settings.rate = *db::Fixed4::parse(rates[++round % 2]);
                                  book.reprice(request);
                              },
                              [&] {
                                  QFile::remove(pdf); // the printout never replaces a file
                                  output::writeRequestPdf(document, pdf);
                              },
                              [&] {
                                  QFile::remove(dir.filePath("empty.pdf"));
                                  output::writeRequestPdf(empty, dir.filePath("empty.pdf"));
                              }},
                             Rounds);

    std::printf("\nA request of %d lines (median of %d interleaved rounds)\n", Lines, Rounds);
    bench::report("plain fetch of the line rows", times[0], times[0], "");
    bench::report("open: header and lines with products and stock", times[1], times[0], "< 0.5 s");
    bench::report("recalculate after a rate change (write, commit)", times[2], times[0], "< 0.5 s");
    bench::report("print to PDF (A4)", times[3], times[0], "< 0.5 s");
    bench::report("print an empty request to PDF (fixed cost)", times[4], times[0], "");
    std::printf("PDF size %lld KiB\n", QFile(pdf).size() / 1024);

    // A buyer's list on a large catalogue.
    const QString listPath = dir.filePath("list.fdb");
    bench::copyBenchCatalogue(listPath, ListProducts, 50);
    db::CatalogueDb listDatabase;
    params.database = listPath;
    listDatabase.attach(params);
    db::RequestBook listBook(listDatabase, [&] { return settings; });
    QString text = QStringLiteral("Код;Количество\n");
    for (int i = 0; i < ListLines; ++i) {
        // Spread over the catalogue; the products' codes are as BenchCatalogue.cpp makes them.
        const int id = 1 + int((std::int64_t(i) * 7919) % ListProducts);
        // Id 1 gives "EN-1"; id 7920 gives "QS-7920", from 7920 % 26 = 16 and 304 % 26 = 18.
        const QString code =
            (id % 4 == 1 ? QStringLiteral("EN")
                         : QString(QChar(65 + id % 26)) + QChar(65 + (id / 26) % 26)) +
            u'-' + QString::number(id);
        switch (i % 5) {
        case 0:
            text += code;
            break;
        case 1:
            text += code.toLower().remove(u'-');
            break;
        case 2:
            text += QStringLiteral("OR%1").arg(id);
            break;
        case 3:
            text += code.left(2) + u' ' + QString::number(id);
            break;
        default:
            // Only lines with i % 5 == 4 get here, so 4, 24, 44 and so on become unknown codes,
            // while 9, 14 and 19 keep the plain spelling.
            text += i % 20 == 4 ? QStringLiteral("ZZ-%1").arg(i) : code;
        }
        text += QStringLiteral(";%1\n").arg(1 + i % 3);
    }
    // The same list with every code known.
    QString known = text;
    // The digits are a line index reused as a product id, so "ZZ-24" becomes "OR24". The highest
    // is 9984, which the catalogue must reach for every code to be found.
    known.replace(QRegularExpression(QStringLiteral("ZZ-(\\d+)")), QStringLiteral("OR\\1"));
    int placed = 0;
    int reports = 0;
    // Outlives the first job because the third one builds its items from it.
    std::vector<update::ListLine> resolved;
    const auto listTimes = bench::medianSeconds(
        {[&] {
             const std::vector<update::ListRow> rows = update::rowsOfText(text);
             resolved = update::resolveList(listDatabase.readTransaction(), rows,
                                            update::guessColumns(rows), [&](int) {
                                                ++reports;
                                                return true;
                                            });
         },
         [&] {
             const std::vector<update::ListRow> rows = update::rowsOfText(known);
             update::resolveList(listDatabase.readTransaction(), rows, update::guessColumns(rows));
         },
         [&] {
             // Unplaceable lines are skipped before their product is dereferenced. Each round adds
             // to a fresh draft, so quantities never pile up on an earlier round's lines.
             std::vector<std::pair<int, db::Fixed4>> items;
             for (const update::ListLine& line : resolved)
                 if (line.placeable())
                     items.emplace_back(line.product->id, line.wanted);
             placed = int(items.size());
             listBook.addQuantities(listBook.createDraft(QDate::currentDate()), items);
         }},
        std::min(Rounds, 3));
    std::printf("\nA list of %d lines on %d products: %d placed (median of %d rounds)\n", ListLines,
                ListProducts, placed, std::min(Rounds, 3));
    bench::report("resolve the list (read, search every code)", listTimes[0], listTimes[0],
                  "<= 2 s on 1,000,000 products");
    bench::report("resolve the list with every code known", listTimes[1], listTimes[0], "");
    bench::report("add its placed lines to a new draft (write, commit)", listTimes[2], listTimes[0],
                  "");
    // Missing a target does not change the exit status; the targets are only text handed to the
    // report.
    return 0;
}

// A request of 1,000 lines: opening it (its header and lines, as the request window reads
// them), pricing it anew after a rate change, and printing it to a PDF, against a plain fetch
// of the same line rows, on a catalogue of 20,000 products.
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "db/CatalogueDb.h"
#include "db/FbClient.h"
#include "db/RequestBook.h"
#include "output/RequestPrint.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <stdexcept>

using namespace vendra;

namespace {

int Products = 20000;
int Lines = 1000;
int Rounds = 7;

db::Fixed4 fx(const char* text) {
    return *db::Fixed4::parse(text);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (bench::smokeRun(argc, argv)) {
        Products = 500;
        Lines = 50;
        Rounds = 1;
    }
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
    db::RequestBook book(database, [&] { return settings; });
    const int request = book.createDraft(QDate::currentDate());
    for (int i = 0; i < Lines; ++i)
        book.addProduct(request, 1 + i * (Products / Lines));
    if (book.lines(request).size() != Lines)
        throw std::runtime_error("wrong line count");

    output::RequestDocument document;
    document.supplier = QStringLiteral("Supplier");
    document.customer = QStringLiteral("Customer");
    const QString pdf = dir.filePath("request.pdf");
    output::RequestDocument empty = document;
    empty.header = book.header(request);
    const QString plainSql = QStringLiteral("select * from request_lines where id_request = ?ID");
    const QString rates[] = {QStringLiteral("41.25"), QStringLiteral("42.5")};
    int round = 0;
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
    return 0;
}

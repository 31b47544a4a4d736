// Compares, side by side in one run, the whole import of a catalogue package (unpacking,
// reading, trimming and cutting every field, binding it as text, running the import
// procedure) with a loop that runs the same procedures with the same values through the
// statement API directly, without archive or text files. Each run is a process of its own
// (this program started again with --import or --baseline) with a fresh database, so that
// its peak memory is its own. Both sides run on databases with forced writes, as the program
// makes them and the customer has them; the import and the replacing import run once more on a
// database without, to show what the synchronous writes cost.
//
// A customer's every update replaces a full catalogue: the replacing sides import a second
// package of the same size (prices changed, products new and left out) into a catalogue that
// holds the first, once as the program does it, keeping each product's history and calling only
// the records that change a row, once calling every record as the import did before it compared
// them with the catalogue's rows, and once with the product procedure of before the history
// (every record called). The catalogue holding the first package is made
// once per size, schema and procedure and kept in the benchmarks' cache folder
// ($VENDRA_BENCH_CACHE or ~/.cache/vendra-bench); each replacing run works on a copy. Each side
// reports the bytes its process wrote to the disk per record (write_bytes of /proc/self/io).
//
// The import keeps the search's word index up; the side "unindexed" imports the same package
// into a catalogue whose products queue nothing for it, to show what the index costs in time
// and in the database's size, and "replace-unindexed" does the same for the replacing import
// (into a copy of the same kept catalogue, so only the times compare).
//
//     import_bench [--products N[,N...]] [--rounds R] [--cache-pages N] [--page-size BYTES]
//                  [--sides all|SIDE[,SIDE...]]   SIDE: import, baseline, unforced, replace,
//                                                 replace-every (every record called),
//                                                 replace-unforced, replace-plain (without
//                                                 history), unindexed, replace-unindexed

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/ScriptRunner.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/Win1251.h"
#include "update/ExtractedPackage.h"
#include "update/ImportStep.h"
#include "update/PackageImport.h"
#include "update/PackageWriter.h"
#include "update/TempFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace vendra;

namespace {

constexpr int Units = 10;
constexpr int Groups = 200;
int Products = 100'000;
// Page buffers set in the header of each side's database (0: the cache the program asks for).
int CachePages = 0;
// The side without the word index: nothing is queued for it.
bool Unindexed = false;
// The page size of each side's new database (0: the program's); the catalogue made at the
// program's is restored by gbak at this size.
int PageSize = 0;
int Parts() {
    return 2 * Products;
}
int RecordsOf(int products) {
    return Units + Groups + 3 * products; // a product, its two parts
}
int Records() {
    return RecordsOf(Products);
}

// The product procedure as it was before the catalogue kept each product's history, and a
// withdrawal step that does nothing: the replacing side without history.
const char* const ProductsWithoutHistory = R"(
CREATE OR ALTER PROCEDURE SP_IMPORT_PRODUCT_1 (
    ST VARCHAR(20), ID_PRODUCT VARCHAR(30), PRODUCTNAME VARCHAR(30), SHORTCODE VARCHAR(25),
    FULLNAME VARCHAR(40), DESCRIPTION VARCHAR(90), ID_GROUP VARCHAR(30), ID_UNIT VARCHAR(30),
    PRICE_RETAIL VARCHAR(30), FLAG VARCHAR(30), IN_PACK VARCHAR(30), RAZMER VARCHAR(50),
    ID_ANALOG VARCHAR(30))
AS
DECLARE ID INTEGER;
DECLARE CODE VARCHAR(30);
BEGIN
    ID = IMPORT_KEY(ID_PRODUCT, 'ID_PRODUCT');
    IF (IS_DELETE_STATUS(ST)) THEN
    BEGIN
        DELETE FROM PRODUCTS WHERE ID_PRODUCT = :ID;
        EXIT;
    END
    CODE = IMPORT_TEXT(PRODUCTNAME);
    IF (CODE IS NULL) THEN
        EXCEPTION E_IMPORT_RECORD 'Product ' || ID || ' has no code';
    UPDATE OR INSERT INTO PRODUCTS (ID_PRODUCT, NAME, SHORTCODE, FULLNAME, DESCRIPTION, ID_GROUP,
                                    ID_UNIT, PRICE_RETAIL, FLAG_ACTION, IN_PACK, RAZMER, ID_ANALOG)
    VALUES (:ID, :CODE, IMPORT_TEXT(:SHORTCODE), IMPORT_TEXT(:FULLNAME), IMPORT_TEXT(:DESCRIPTION),
            IMPORT_INT(:ID_GROUP), IMPORT_INT(:ID_UNIT), COALESCE(IMPORT_FIXED(:PRICE_RETAIL), 0),
            COALESCE(IMPORT_INT(:FLAG), 0), IMPORT_FIXED(:IN_PACK), IMPORT_TEXT(:RAZMER),
            IMPORT_INT(:ID_ANALOG))
    MATCHING (ID_PRODUCT);
END)";
const char* const NoWithdrawal = "CREATE OR ALTER PROCEDURE SP_MARK_WITHDRAWN_1 AS BEGIN END";

// A count of /proc/self/io so far: "write_bytes" (the bytes this process has caused to be
// written to the disk), "syscr" and "syscw" (its read and write calls, of every thread: the
// engine's page reads and writes, its cache writer's included, and the unpacking's).
qint64 ioCount(const QByteArray& name) {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toLongLong();
    return 0;
}

qint64 bytesWritten() {
    return ioCount("write_bytes");
}

// The most memory this process has held since it started this program: VmHWM, which, unlike
// the rusage peak, a child does not inherit from the parent that made the packages.
long ownPeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// One file: either its lines as the package holds them, or the values that the import binds
// for each line, in the procedure's parameter order.
struct PackageFile {
    const update::ImportLayout* layout;
    bool asValues;
    QStringList lines;
    std::vector<std::vector<db::DbValue>> values;
};

void addRecord(PackageFile& file, const QStringList& fields) {
    if (!file.asValues) {
        file.lines << fields.join(u'|');
        return;
    }
    std::vector<db::DbValue>& values = file.values.emplace_back();
    for (const update::ImportColumn& column : file.layout->params)
        values.emplace_back(fields[column.field]);
}

// The first catalogue, or (second) the next one of the same size: every tenth price up by a
// tenth, every tenth after it down, every fiftieth product left out and as many new ones.
std::vector<PackageFile> makeCatalogue(bool asValues, bool second = false) {
    std::vector<PackageFile> files;
    for (const update::ImportLayout* layout : {&update::UnitsLayout, &update::GroupsLayout,
                                               &update::ProductsLayout, &update::PartsLayout})
        files.push_back({layout, asValues, {}, {}});
    for (int u = 1; u <= Units; ++u)
        addRecord(files[0], {"", QString::number(u), QString::fromUtf8("ед%1").arg(u)});
    for (int g = 1; g <= Groups; ++g)
        addRecord(files[1], {"", QString::number(1000 + g),
                             g <= 20 ? "-1" : QString::number(1000 + (g % 20) + 1),
                             QString::fromUtf8("Группа запчастей %1").arg(g)});
    const int left = second ? Products / 50 : 0;
    for (int p = 1; p <= Products + left; ++p) {
        if (second && p % 50 == 2)
            continue;
        const qint64 units = (p % 900 + 1) * 10000LL + p % 10000;
        const qint64 price = !second || p % 10 > 1 ? units
                             : p % 10 == 0         ? units * 11 / 10
                                                   : units * 9 / 10;
        addRecord(files[2],
                  {"", QString::number(p), QString::number(1001 + p % Groups),
                   QStringLiteral("ART-%1").arg(p, 7, 10, QChar('0')),
                   QStringLiteral("SC%1").arg(p * 7LL, 8, 10, QChar('0')),
                   QString::fromUtf8("Деталь двигателя %1").arg(p),
                   QString::fromUtf8("Описание детали номер %1 для ремонта двигателя").arg(p),
                   QString::number(1 + p % Units),
                   QStringLiteral("%1.%2").arg(price / 10000).arg(price % 10000, 4, 10, QChar('0')),
                   p % 50 == 0 ? "1" : "0", QString::number(1 + p % 12),
                   QString::fromUtf8("%1 мм").arg(10 + p % 90),
                   p % 7 == 0 ? QString::number(p / 7) : QString()});
    }
    for (int k = 0; k < Parts(); ++k)
        addRecord(files[3], {"", QString::number(1 + k % Products),
                             QString::number(1 + (k * 7919LL + k / Products) % Products)});
    return files;
}

QByteArray packageText(const QStringList& lines) {
    return db::toWin1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void writePackage(const std::vector<PackageFile>& files, const QString& path, const QDate& date) {
    std::vector<update::PackageMember> members;
    for (const PackageFile& file : files)
        members.push_back(
            {QString(file.layout->file).replace(u'/', u'\\'), packageText(file.lines)});
    members.push_back({"DATA\\actions", packageText({"1|0"})});
    members.push_back({"DATA\\info", packageText({date.toString("dd.MM.yyyy"), "4"})});
    members.push_back({"DATA\\setup", packageText({"BLACKLIST|NOBODY|1|-"})});
    update::WritePackage(path, build::CataloguePackagePassword, members);
}

class NoProgress : public update::ImportProgress {
public:
    QString statusText() const override { return {}; }
    void showStatus(const QString&) override {}
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
};

// Wall and processor time (user and system, all threads of the process: the embedded engine
// works in this process). The processor time is what other load on the machine disturbs
// least.
struct Times {
    double wall = 0;
    double cpu = 0;
    double written = 0; // bytes
    double size = 0;    // bytes of the database file after the import
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Stopwatch {
public:
    Times elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
                cpuSeconds() - cpu_, static_cast<double>(bytesWritten() - written_)};
    }

private:
    std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
    double cpu_ = cpuSeconds();
    qint64 written_ = bytesWritten();
};

// A program folder with a catalogue database where the program looks for it: a fresh one, or
// a copy of `copied`.
struct Installation {
    explicit Installation(bool forcedWrites, const QString& copied = {})
        : program(app::ProgramFiles::fromExecutable(dir.filePath("vendra"))) {
        QDir(dir.path()).mkpath("DB");
        if (copied.isEmpty())
            createCatalogue(forcedWrites);
        else if (!QFile::copy(copied, program.defaultDatabase()) ||
                 !QFile(program.defaultDatabase())
                      .setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            throw std::runtime_error("cannot copy " + copied.toStdString());
        else if (!forcedWrites && QProcess::execute("gfix", {"-write", "async", "-user", "SYSDBA",
                                                             program.defaultDatabase()}) != 0)
            throw std::runtime_error("gfix -write async failed");
        if (CachePages > 0 &&
            QProcess::execute("gfix", {"-buffers", QString::number(CachePages), "-user", "SYSDBA",
                                       program.defaultDatabase()}) != 0)
            throw std::runtime_error("gfix -buffers failed");
    }
    QTemporaryDir dir;
    app::ProgramFiles program;

private:
    void createCatalogue(bool forcedWrites) {
        const QString path = program.defaultDatabase();
        if (PageSize == 0) {
            db::createCatalogueDatabase(path, forcedWrites);
            return;
        }
        const QString made = dir.filePath("made.fdb");
        const QString backup = dir.filePath("made.fbk");
        db::createCatalogueDatabase(made, forcedWrites);
        if (QProcess::execute("gbak", {"-b", "-user", "SYSDBA", made, backup}) != 0 ||
            QProcess::execute("gbak", {"-c", "-page_size", QString::number(PageSize), "-user",
                                       "SYSDBA", backup, path}) != 0)
            throw std::runtime_error("gbak could not restore the catalogue at the page size");
        QFile::remove(made);
        QFile::remove(backup);
    }
};

// The engine's page counts of this attachment so far (each read in a transaction of its own,
// which sees the monitoring tables anew).
struct PageCounts {
    long long reads = 0;
    long long writes = 0;
    long long fetches = 0;
    // Old record versions this attachment removed (garbage collection) and record versions it
    // read back to find a row's version for its transaction.
    long long purges = 0;
    long long expunges = 0;
    long long backVersionReads = 0;
    int buffers = 0;           // the page cache the engine has
    long long attachment = 0;  // the attachment the counts are of
    long long engineBytes = 0; // the engine's memory in use (MON$DATABASE's)
};

PageCounts pageCounts(db::CatalogueDb& database) {
    PageCounts counts;
    database.write([&](db::WriteWork& work) {
        db::Statement statement(
            work.transaction(),
            "select s.mon$page_reads, s.mon$page_writes, s.mon$page_fetches, r.mon$record_purges, "
            "r.mon$record_expunges, r.mon$backversion_reads, a.mon$attachment_id, "
            "(select m.mon$memory_used from mon$database d join mon$memory_usage m "
            "on m.mon$stat_id = d.mon$stat_id) from mon$io_stats s "
            "join mon$attachments a on a.mon$stat_id = s.mon$stat_id "
            "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
            "where a.mon$attachment_id = current_connection");
        statement.execute();
        if (statement.fetch())
            counts = {statement.value(0).toInt64(),
                      statement.value(1).toInt64(),
                      statement.value(2).toInt64(),
                      statement.value(3).toInt64(),
                      statement.value(4).toInt64(),
                      statement.value(5).toInt64(),
                      0,
                      statement.value(6).toInt64(),
                      statement.value(7).toInt64()};
        statement.close();
    });
    counts.buffers = database.connection().pageCache().buffers;
    return counts;
}

void importPackage(update::PackageImporter& importer, const QString& package) {
    if (importer.ImportCataloguePackage(package) != update::PackageResult::Imported)
        throw std::runtime_error("the benchmark package was refused");
}

// The program's data module on an installation, with the product procedure of before the
// history when `history` is false, and an importer into it; with `every`, or without the
// history, the importer calls every record.
struct Catalogue {
    Catalogue(Installation& installation, bool history, bool every = false)
        : dm(installation.program, {}), temp(installation.dir.filePath("tmp")),
          importer(update::catalogueDataOf(dm), progress, temp + u'/') {
        importer.setReadsKnownRows(history && !every);
        dm.DataBankCreate();
        update::MakePrivateFolder(temp);
        // Without the trigger nothing is queued, and a term of no product keeps the index from
        // being empty, which would give it every product; without the kept order of the
        // products, none is made.
        if (Unindexed)
            dm.database().write([](db::WriteWork& work) {
                work.execute(QStringLiteral("drop trigger products_search_queue"));
                work.execute(QStringLiteral("drop table search_order"));
                work.commitSoFar();
                work.execute(QStringLiteral(
                    "insert into search_terms (term, part, products) values ('-', 0, '')"));
            });
        if (history)
            return;
        dm.database().write([](db::WriteWork& work) {
            db::ScriptRunner::run(QStringLiteral("SET TERM ^ ;\n%1^\n%2^\nSET TERM ; ^\n")
                                      .arg(QString::fromLatin1(ProductsWithoutHistory),
                                           QString::fromLatin1(NoWithdrawal)),
                                  work);
        });
    }

    app::TDM dm;
    QString temp;
    NoProgress progress;
    update::PackageImporter importer;
};

// Where the catalogue that holds the first package of this size is kept: one file per
// product count, schema, product procedure and package generator (the revision in the name).
QString keptFirstCatalogue(bool history) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const db::SchemaScript& script : db::catalogueSchemaScripts())
        hash.addData(script.sql.toUtf8());
    hash.addData(db::upgradeScriptLines().join(u'\n').toUtf8());
    if (!history)
        hash.addData(QByteArray(ProductsWithoutHistory) + NoWithdrawal);
    return QStringLiteral("%1/import-first-r1-%2-%3%4.fdb")
        .arg(bench::benchCacheFolder())
        .arg(Products)
        .arg(PageSize == 0 ? QString() : QStringLiteral("p%1-").arg(PageSize))
        .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

// Imports the first package into a new catalogue with forced writes and keeps it.
void keepFirstCatalogue(const QString& first, bool history) {
    bench::keepInBenchCache(keptFirstCatalogue(history), [&](const QString& making) {
        Installation installation(true);
        {
            Catalogue catalogue(installation, history);
            importPackage(catalogue.importer, first);
        }
        if (!QFile::copy(installation.program.defaultDatabase(), making))
            throw std::runtime_error("cannot keep the catalogue in " + making.toStdString());
    });
}

// The import of `package` into a new catalogue; with `first`, into a copy of the kept
// catalogue that holds that one, keeping the history or not.
Times runImport(const QString& package, bool forcedWrites, const QString& first = {},
                bool history = true, bool every = false) {
    Installation installation(forcedWrites,
                              first.isEmpty() ? QString() : keptFirstCatalogue(history));
    Catalogue catalogue(installation, history, every);
    db::CatalogueDb& database = catalogue.dm.database();
    const QString file = installation.program.defaultDatabase();
    const qint64 fileBefore = QFileInfo(file).size();
    const PageCounts before = pageCounts(database);
    const qint64 readCalls = ioCount("syscr");
    const qint64 writeCalls = ioCount("syscw");
    const Stopwatch stopwatch;
    importPackage(catalogue.importer, package);
    Times times = stopwatch.elapsed();
    times.size = double(QFileInfo(file).size());
    const qint64 importReadCalls = ioCount("syscr") - readCalls;
    const qint64 importWriteCalls = ioCount("syscw") - writeCalls;
    const PageCounts after = pageCounts(database);
    // An import that grew the cache opens the file again at its end to give it back: the
    // engine's counts of its attachment went with it.
    if (after.attachment == before.attachment)
        std::fprintf(stderr,
                     "  engine pages of the timed import: %lld reads, %lld writes, %lld fetches; "
                     "record versions: %lld purged, %lld expunged, %lld back versions read\n",
                     after.reads - before.reads, after.writes - before.writes,
                     after.fetches - before.fetches, after.purges - before.purges,
                     after.expunges - before.expunges,
                     after.backVersionReads - before.backVersionReads);
    else
        std::fprintf(stderr, "  engine pages of the timed import: not known (the import gave "
                             "its cache back on a new attachment)\n");
    std::fprintf(
        stderr,
        "  process read / write calls of the timed import (every thread): %lld / %lld; peak "
        "memory %ld KiB; engine memory after it %.1f MiB (%.1f MiB before)\n"
        "  page buffers %d after the import (%d before it); database %lld -> %lld bytes for "
        "%lld unpacked\n",
        static_cast<long long>(importReadCalls), static_cast<long long>(importWriteCalls),
        ownPeakKiB(), after.engineBytes / 1048576.0, before.engineBytes / 1048576.0, after.buffers,
        before.buffers, static_cast<long long>(fileBefore),
        static_cast<long long>(QFileInfo(file).size()),
        static_cast<long long>(update::ClaimedUnpackedBytes(
            package, build::CataloguePackagePassword,
            {{"DATA/groups", {}}, {"DATA/units", {}}, {"DATA/products", {}}, {"DATA/parts", {}}})));
    return times;
}

Times runBaseline(const std::vector<PackageFile>& files) {
    Installation installation(true);
    db::CatalogueDb database;
    db::ConnectParams params;
    params.database = installation.program.defaultDatabase();
    database.attach(params);
    const Stopwatch stopwatch;
    for (const PackageFile& file : files) {
        database.write([&](db::WriteWork& write) {
            db::Statement statement(write.transaction(), file.layout->sql);
            for (const std::vector<db::DbValue>& record : file.values) {
                statement.setParams(record);
                statement.execute();
            }
        });
    }
    return stopwatch.elapsed();
}

struct RunResult {
    Times times;
    long peakKiB;
};

// Runs this program again for one side and reads "wall cpu peak" from its output.
RunResult runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        throw std::runtime_error("a benchmark run failed: " + args.join(' ').toStdString());
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    return {{figures.value(0).toDouble(), figures.value(1).toDouble(), figures.value(3).toDouble(),
             figures.value(4).toDouble()},
            figures.value(2).toLong()};
}

// --import PACKAGE --forced-writes|--no-forced-writes
// --replace FIRST SECOND --history|--no-history [--every] [--no-forced-writes] [--unindexed]
// --keep-first FIRST --history|--no-history
// --baseline
int childMain(const QStringList& args) {
    if (args[0] == "--keep-first") {
        keepFirstCatalogue(args.value(1), args.value(2) == "--history");
        return 0;
    }
    const Times times =
        args[0] == "--import" ? runImport(args.value(1), args.value(2) == "--forced-writes")
        : args[0] == "--replace"
            ? runImport(args.value(2), !args.contains(QStringLiteral("--no-forced-writes")),
                        args.value(1), args.value(3) == "--history",
                        args.contains(QStringLiteral("--every")))
            : runBaseline(makeCatalogue(true));
    std::printf("%.6f %.6f %ld %.0f %.0f", times.wall, times.cpu, ownPeakKiB(), times.written,
                times.size);
    return 0;
}

// The median over the rounds of one figure of a side, or of its ratio to another side's
// figure of the same round (the two ran back to back).
double medianOf(const std::vector<RunResult>& runs, double Times::*figure,
                const std::vector<RunResult>* base = nullptr) {
    std::vector<double> values;
    for (size_t i = 0; i < runs.size(); ++i)
        values.push_back(runs[i].times.*figure / (base ? (*base)[i].times.*figure : 1.0));
    return bench::median(values);
}

void printLine(const char* what, const std::vector<RunResult>& runs) {
    if (runs.empty())
        return;
    const double total = Records();
    const double wall = medianOf(runs, &Times::wall);
    const double cpu = medianOf(runs, &Times::cpu);
    const double written = medianOf(runs, &Times::written);
    long peak = 0;
    for (const RunResult& run : runs)
        peak = std::max(peak, run.peakKiB);
    std::printf("%-46s wall %7.2f s (%6.0f records/s)  cpu %7.2f s (%5.2f us/record)  written "
                "%.0f bytes/record  peak %ld KiB  database %.0f bytes\n  runs (wall/cpu):",
                what, wall, total / wall, cpu, cpu / total * 1e6, written / total, peak,
                medianOf(runs, &Times::size));
    for (const RunResult& run : runs)
        std::printf(" %.2f/%.2f", run.times.wall, run.times.cpu);
    std::printf("\n");
}

void printRatio(const char* what, const std::vector<RunResult>& runs,
                const std::vector<RunResult>& base, const char* target) {
    if (runs.empty() || base.empty())
        return;
    std::printf("%-46s wall %.3f, cpu %.3f, database %.3f (target %s)\n", what,
                medianOf(runs, &Times::wall, &base), medianOf(runs, &Times::cpu, &base),
                medianOf(runs, &Times::size, &base), target);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::FbClientScope client;
    const QStringList args = app.arguments().mid(1);
    int rounds = 5;
    QStringList sides{"all"};
    std::vector<int> productCounts{Products};
    const bool child = !args.isEmpty() && (args[0] == "--import" || args[0] == "--replace" ||
                                           args[0] == "--keep-first" || args[0] == "--baseline");
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--products") {
            productCounts.clear();
            for (const QString& count : args[i + 1].split(u',', Qt::SkipEmptyParts))
                productCounts.push_back(std::max(1, count.toInt()));
            Products = productCounts.front();
        } else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--sides")
            sides = args[i + 1].split(u',', Qt::SkipEmptyParts);
        else if (args[i] == "--cache-pages")
            CachePages = args[i + 1].toInt();
        else if (args[i] == "--page-size")
            PageSize = args[i + 1].toInt();
    }
    Unindexed = args.contains(QStringLiteral("--unindexed"));
    if (child)
        return childMain(args);
    const QStringList known{"all",       "import",           "baseline",         "unforced",
                            "replace",   "replace-every",    "replace-unforced", "replace-plain",
                            "unindexed", "replace-unindexed"};
    for (const QString& side : sides)
        if (!known.contains(side)) {
            std::fprintf(stderr, "unknown side %s (sides: %s)\n", qPrintable(side),
                         qPrintable(known.join(u',')));
            return 2;
        }
    const auto runs = [&sides](const char* side) {
        return sides.contains("all") || sides.contains(QString::fromLatin1(side));
    };

    QTemporaryDir work;
    struct Size {
        int products;
        QString package, next;
        std::vector<RunResult> imports, baselines, unforcedImports, replaces, everyReplaces,
            unforcedReplaces, plainReplaces, unindexedImports, unindexedReplaces;
    };
    std::vector<Size> sizes;
    const QDate today = QDate::currentDate();
    for (const int count : productCounts) {
        Products = count;
        Size& size = sizes.emplace_back();
        size.products = count;
        size.package = work.filePath(QStringLiteral("u-%1-0").arg(count));
        size.next = work.filePath(QStringLiteral("u-%1-1").arg(count));
        writePackage(makeCatalogue(false), size.package, today.addDays(-7));
        writePackage(makeCatalogue(false, true), size.next, today);
        std::printf("Catalogue packages: %d units, %d groups, %d products, %d parts (%lld and "
                    "%lld bytes)\n",
                    Units, Groups, Products, Parts(),
                    static_cast<long long>(QFileInfo(size.package).size()),
                    static_cast<long long>(QFileInfo(size.next).size()));
        std::fflush(stdout);
    }

    for (Size& size : sizes) {
        Products = size.products;
        for (const bool history : {true, false})
            if ((history ? runs("replace") || runs("replace-every") || runs("replace-unforced") ||
                               runs("replace-unindexed")
                         : runs("replace-plain")) &&
                !QFile::exists(keptFirstCatalogue(history))) {
                std::printf("Making the catalogue that holds the first package of %d products "
                            "(%s history)\n",
                            Products, history ? "with" : "without");
                std::fflush(stdout);
                runChild({"--keep-first", size.package, history ? "--history" : "--no-history",
                          "--products", QString::number(Products), "--page-size",
                          QString::number(PageSize)});
            }
    }
    for (int round = 0; round < rounds; ++round) {
        for (Size& size : sizes) {
            Products = size.products;
            const QStringList options{"--products",    QString::number(Products),
                                      "--cache-pages", QString::number(CachePages),
                                      "--page-size",   QString::number(PageSize)};
            const auto run = [&](const char* side, std::vector<RunResult>& results,
                                 const QStringList& args) {
                if (!runs(side))
                    return;
                const RunResult& result = results.emplace_back(runChild(args + options));
                std::printf("round %d, %d products, %s: wall %.2f s, cpu %.2f s (%.2f us/record), "
                            "written %.0f bytes/record, peak %ld KiB\n",
                            round + 1, Products, side, result.times.wall, result.times.cpu,
                            result.times.cpu / Records() * 1e6, result.times.written / Records(),
                            result.peakKiB);
                std::fflush(stdout);
            };
            run("import", size.imports, {"--import", size.package, "--forced-writes"});
            run("unindexed", size.unindexedImports,
                {"--import", size.package, "--forced-writes", "--unindexed"});
            run("baseline", size.baselines, {"--baseline"});
            run("unforced", size.unforcedImports, {"--import", size.package, "--no-forced-writes"});
            run("replace", size.replaces, {"--replace", size.package, size.next, "--history"});
            run("replace-every", size.everyReplaces,
                {"--replace", size.package, size.next, "--history", "--every"});
            run("replace-unindexed", size.unindexedReplaces,
                {"--replace", size.package, size.next, "--history", "--unindexed"});
            run("replace-unforced", size.unforcedReplaces,
                {"--replace", size.package, size.next, "--history", "--no-forced-writes"});
            run("replace-plain", size.plainReplaces,
                {"--replace", size.package, size.next, "--no-history"});
        }
    }
    std::printf("Medians of %d interleaved rounds; ratios are medians of each round's ratio\n",
                rounds);
    for (const Size& size : sizes) {
        Products = size.products;
        std::printf("%d products (%d records):\n", Products, Records());
        printLine("baseline: statement API, forced writes", size.baselines);
        printLine("import: PackageImporter, forced writes", size.imports);
        printLine("import: PackageImporter, no forced writes", size.unforcedImports);
        printLine("import: without the word index", size.unindexedImports);
        printLine("replace: second package, with history", size.replaces);
        printLine("replace: every record called, with history", size.everyReplaces);
        printLine("replace: with history, no forced writes", size.unforcedReplaces);
        printLine("replace: second package, without history", size.plainReplaces);
        printLine("replace: without the word index", size.unindexedReplaces);
        printRatio("time ratio baseline/import (forced writes):", size.baselines, size.imports,
                   ">= 0.85");
        printRatio("time ratio import forced/unforced writes:", size.imports, size.unforcedImports,
                   "<= 1.30");
        printRatio("time ratio replace forced/unforced writes:", size.replaces,
                   size.unforcedReplaces, "<= 1.30");
        printRatio("time ratio import with/without word index:", size.imports,
                   size.unindexedImports, "<= 1.25");
        printRatio("time ratio replace with/without history:", size.replaces, size.plainReplaces,
                   "<= 1.10");
        printRatio("time ratio replace / every record called:", size.replaces, size.everyReplaces,
                   "-");
        printRatio("time ratio replace with/without word index:", size.replaces,
                   size.unindexedReplaces, "<= 1.25");
    }
    // Each size's cost per record against the first size's, round by round.
    for (size_t i = 1; i < sizes.size(); ++i) {
        const double scale =
            static_cast<double>(RecordsOf(sizes[0].products)) / RecordsOf(sizes[i].products);
        const auto perRecord = [&](const char* what, const std::vector<RunResult>& runs,
                                   const std::vector<RunResult>& base) {
            if (runs.empty())
                return;
            std::printf("per record, %d against %d products, %s: wall %.3f, cpu %.3f, written "
                        "%.3f (target cpu <= 1.30)\n",
                        sizes[i].products, sizes[0].products, what,
                        medianOf(runs, &Times::wall, &base) * scale,
                        medianOf(runs, &Times::cpu, &base) * scale,
                        medianOf(runs, &Times::written, &base) * scale);
        };
        perRecord("import", sizes[i].imports, sizes[0].imports);
        perRecord("replace with history", sizes[i].replaces, sizes[0].replaces);
        perRecord("replace, every record called", sizes[i].everyReplaces, sizes[0].everyReplaces);
    }
    return 0;
}

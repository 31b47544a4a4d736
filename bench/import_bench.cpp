// Compares, side by side in one run, the whole import of a catalogue package (unpacking,
// reading, trimming and cutting every field, binding it as text, running the import
// procedure) with a loop that runs the same procedures with the same values through the
// statement API directly, without archive or text files. Each run is a process of its own
// (this program started again with --import or --baseline) with a fresh database, so that
// its peak memory is its own. Both sides run on databases with forced writes, as the program
// makes them and the customer has them; the import runs once more on a database without, to
// show what the synchronous writes cost.

#include "BenchSupport.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/Win1251.h"
#include "update/ImportStep.h"
#include "update/PackageImport.h"
#include "update/PackageWriter.h"
#include "update/TempFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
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
constexpr int Products = 100'000;
constexpr int Parts = 200'000;
constexpr int Rounds = 5;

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

std::vector<PackageFile> makeCatalogue(bool asValues) {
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
    for (int p = 1; p <= Products; ++p)
        addRecord(files[2],
                  {"", QString::number(p), QString::number(1001 + p % Groups),
                   QStringLiteral("ART-%1").arg(p, 6, 10, QChar('0')),
                   QStringLiteral("SC%1").arg(p * 7, 7, 10, QChar('0')),
                   QString::fromUtf8("Деталь двигателя %1").arg(p),
                   QString::fromUtf8("Описание детали номер %1 для ремонта двигателя").arg(p),
                   QString::number(1 + p % Units),
                   QStringLiteral("%1.%2").arg(p % 900 + 1).arg(p % 10000, 4, 10, QChar('0')),
                   p % 50 == 0 ? "1" : "0", QString::number(1 + p % 12),
                   QString::fromUtf8("%1 мм").arg(10 + p % 90),
                   p % 7 == 0 ? QString::number(p / 7) : QString()});
    for (int k = 0; k < Parts; ++k)
        addRecord(files[3], {"", QString::number(1 + k % Products),
                             QString::number(1 + (k * 7919LL + k / Products) % Products)});
    return files;
}

QByteArray packageText(const QStringList& lines) {
    return db::toWin1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void writePackage(const std::vector<PackageFile>& files, const QString& path) {
    std::vector<update::PackageMember> members;
    for (const PackageFile& file : files)
        members.push_back(
            {QString(file.layout->file).replace(u'/', u'\\'), packageText(file.lines)});
    members.push_back({"DATA\\actions", packageText({"1|0"})});
    members.push_back(
        {"DATA\\info", packageText({QDate::currentDate().toString("dd.MM.yyyy"), "4"})});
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

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Wall and processor time (user and system, all threads of the process: the embedded engine
// works in this process). The processor time is what other load on the machine disturbs
// least.
struct Times {
    double wall = 0;
    double cpu = 0;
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
                cpuSeconds() - cpu_};
    }

private:
    std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
    double cpu_ = cpuSeconds();
};

// A program folder with a fresh catalogue database where the program looks for it.
struct Installation {
    explicit Installation(bool forcedWrites)
        : program(app::ProgramFiles::fromExecutable(dir.filePath("vendra"))) {
        QDir(dir.path()).mkpath("DB");
        db::createCatalogueDatabase(program.defaultDatabase(), forcedWrites);
    }
    QTemporaryDir dir;
    app::ProgramFiles program;
};

Times runImport(const QString& package, bool forcedWrites) {
    Installation installation(forcedWrites);
    app::TDM dm(installation.program, {});
    dm.DataBankCreate();
    const QString temp = installation.dir.filePath("tmp");
    update::MakePrivateFolder(temp);
    NoProgress progress;
    update::PackageImporter importer(update::catalogueDataOf(dm), progress, temp + u'/');
    const Stopwatch stopwatch;
    if (importer.ImportCataloguePackage(package) != update::PackageResult::Imported)
        throw std::runtime_error("the benchmark package was refused");
    return stopwatch.elapsed();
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
    return {{figures.value(0).toDouble(), figures.value(1).toDouble()}, figures.value(2).toLong()};
}

int childMain(const QStringList& args) {
    const Times times = args[0] == "--import"
                            ? runImport(args.value(1), args.value(2) == "--forced-writes")
                            : runBaseline(makeCatalogue(true));
    std::printf("%.6f %.6f %ld", times.wall, times.cpu, peakKiB());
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
    constexpr int total = Units + Groups + Products + Parts;
    const double wall = medianOf(runs, &Times::wall);
    const double cpu = medianOf(runs, &Times::cpu);
    long peak = 0;
    for (const RunResult& run : runs)
        peak = std::max(peak, run.peakKiB);
    std::printf("%-46s wall %6.2f s (%6.0f records/s)  cpu %6.2f s (%6.0f records/s)  peak %ld "
                "KiB\n  runs (wall/cpu):",
                what, wall, total / wall, cpu, total / cpu, peak);
    for (const RunResult& run : runs)
        std::printf(" %.2f/%.2f", run.times.wall, run.times.cpu);
    std::printf("\n");
}

void printRatio(const char* what, const std::vector<RunResult>& runs,
                const std::vector<RunResult>& base, const char* target) {
    std::printf("%-46s wall %.3f, cpu %.3f (target %s)\n", what,
                medianOf(runs, &Times::wall, &base), medianOf(runs, &Times::cpu, &base), target);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::FbClientScope client;
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty())
        return childMain(args);

    QTemporaryDir work;
    const QString package = work.filePath("u-0");
    writePackage(makeCatalogue(false), package);
    std::printf("Catalogue package: %d units, %d groups, %d products, %d parts (%lld bytes)\n",
                Units, Groups, Products, Parts, static_cast<long long>(QFileInfo(package).size()));
    std::fflush(stdout);

    std::vector<RunResult> imports, baselines, unforcedImports;
    for (int round = 0; round < Rounds; ++round) {
        imports.push_back(runChild({"--import", package, "--forced-writes"}));
        baselines.push_back(runChild({"--baseline"}));
        unforcedImports.push_back(runChild({"--import", package, "--no-forced-writes"}));
    }
    std::printf("Medians of %d interleaved rounds; ratios are medians of each round's ratio\n",
                Rounds);
    printLine("baseline: statement API, forced writes", baselines);
    printLine("import: PackageImporter, forced writes", imports);
    printLine("import: PackageImporter, no forced writes", unforcedImports);
    printRatio("time ratio baseline/import (forced writes):", baselines, imports, ">= 0.85");
    printRatio("time ratio import forced/unforced writes:", imports, unforcedImports, "<= 1.30");
    return 0;
}

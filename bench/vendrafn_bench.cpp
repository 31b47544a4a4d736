// Compares, side by side in one run, what the vendrafn functions cost when a query calls them
// over a million rows with the engine's built-in way of getting the same result.
//
// Usage: vendrafn_bench [--bugcheck-abort]
// The engine reads its configuration once per process, so each configuration is one run.
// --bugcheck-abort sets BugcheckAbort = 1, which drops the signal handlers that the engine
// installs and removes around every external function call.

#include "db/CatalogueDb.h"
#include "db/FbClient.h"
#include "db/ScriptRunner.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace vendra::db;

namespace {

constexpr int kRows = 1'000'000;
constexpr int kRounds = 3;

struct Comparison {
    const char* title;
    const char* builtinLabel;
    QString scan;    // reads the same column without calling anything
    QString builtin; // the built-in way
    QString udf;     // the same result through vendrafn
};

QString replaceChain(const QString& column) {
    QString sql = column;
    for (const char* sign : {"/", "\\", "(", ")", " ", ".", ",", ":", ";", "-", "_"})
        sql = QStringLiteral("replace(%1, '%2', '')").arg(sql, QString::fromLatin1(sign));
    return sql;
}

std::vector<Comparison> comparisons() {
    const QString chain = replaceChain(QStringLiteral("s"));
    return {
        {"NUMSIGN (vendrafn Sign) against built-in SIGN", "SIGN", "select count(x) from bench_rows",
         "select sum(sign(x)) from bench_rows", "select sum(numsign(x)) from bench_rows"},
        {"DELETEALLSIGNS against a chain of eleven REPLACE calls", "REPLACE x11",
         "select sum(char_length(s)) from bench_rows",
         "select sum(char_length(" + chain + ")) from bench_rows",
         "select sum(char_length(deleteallsigns(s))) from bench_rows"},
    };
}

// Both forms must agree on every row before their speed means anything.
std::vector<QString> agreementChecks() {
    return {"select count(*) from bench_rows where numsign(x) <> sign(x)",
            "select count(*) from bench_rows where deleteallsigns(s) is distinct from " +
                replaceChain(QStringLiteral("s"))};
}

// A private copy of the build's Firebird root, which lets the engine load vendrafn.so from the
// build folder, with the configuration of this run added.
QString prepareFirebirdRoot(const QDir& into, bool bugcheckAbort) {
    const QDir from(QStringLiteral(VENDRAFN_FIREBIRD_ROOT));
    if (!into.mkpath(QStringLiteral("intl")))
        throw std::runtime_error("cannot create " + into.path().toStdString());
    for (const char* name : {"firebird.conf", "intl/libfbintl.so", "intl/fbintl.conf"}) {
        if (!QFile::copy(from.filePath(name), into.filePath(name)))
            throw std::runtime_error("cannot copy " + from.filePath(name).toStdString());
    }
    QFile conf(into.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::Append))
        throw std::runtime_error("cannot write " + conf.fileName().toStdString());
    conf.write(bugcheckAbort ? "BugcheckAbort = 1\n" : "BugcheckAbort = 0\n");
    return into.path();
}

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

void createDatabase(CatalogueDb& database) {
    database.write([](WriteWork& ddl) {
        ScriptRunner::run(readFile(QStringLiteral(VENDRA_FUNCTIONS_SQL)), ddl);
        ScriptRunner::run(
            QStringLiteral("create table bench_rows (x double precision, s varchar(60));"), ddl);
    });
    database.write([](WriteWork& fill) {
        ScriptRunner::run(QStringLiteral(R"(
        set term ^ ;
        execute block as
          declare i integer = 0;
        begin
          while (i < %1) do
          begin
            insert into bench_rows values (mod(:i, 7) - 3 + :i / 1000000.0,
              '(0' || mod(:i, 97) || ') ' || mod(:i, 1000) || '-' || mod(:i, 89) || '-' ||
              mod(:i, 71) || ' a_b.c/' || :i);
            i = i + 1;
          end
        end^
        set term ; ^
    )")
                              .arg(kRows),
                          fill);
    });
}

DbValue selectOne(Connection& connection, const QString& sql) {
    Transaction read(connection, tpbFromNames({"isc_tpb_read", "isc_tpb_concurrency"}));
    Statement statement(read, sql);
    statement.execute();
    if (!statement.fetch())
        throw std::runtime_error("no row from " + sql.toStdString());
    return statement.value(0);
}

double millisecondsOf(Connection& connection, const QString& sql, DbValue* result) {
    const auto start = std::chrono::steady_clock::now();
    *result = selectOne(connection, sql);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printLine(const char* label, double ms, double scanMs) {
    std::printf("  %-22s %9.1f ms  %7.1f ns/row above the scan\n", label, ms,
                (ms - scanMs) * 1e6 / kRows);
}

void run(Connection& connection, const Comparison& c) {
    std::vector<double> scan, builtin, udf;
    DbValue builtinResult, udfResult, ignored;
    millisecondsOf(connection, c.udf, &ignored); // warms the page cache and loads the module
    for (int round = 0; round < kRounds; ++round) {
        scan.push_back(millisecondsOf(connection, c.scan, &ignored));
        builtin.push_back(millisecondsOf(connection, c.builtin, &builtinResult));
        udf.push_back(millisecondsOf(connection, c.udf, &udfResult));
    }
    if (builtinResult != udfResult)
        throw std::runtime_error(std::string(c.title) + ": the two forms disagree");
    const double s = median(scan), b = median(builtin), u = median(udf);
    std::printf("%s (median of %d rounds over %d rows)\n", c.title, kRounds, kRows);
    std::printf("  %-22s %9.1f ms\n", "scan only", s);
    printLine(c.builtinLabel, b, s);
    printLine("vendrafn", u, s);
    std::printf("  ratio vendrafn / %s: %.2fx whole query, %.2fx above the scan\n\n",
                c.builtinLabel, u / b, (u - s) / (b - s));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool bugcheckAbort = app.arguments().contains(QStringLiteral("--bugcheck-abort"));
    int status = 0;
    try {
        QTemporaryDir dir;
        const QString root =
            prepareFirebirdRoot(QDir(dir.filePath(QStringLiteral("firebird-root"))), bugcheckAbort);
        setenv("FIREBIRD", root.toLocal8Bit().constData(), 1);
        std::printf("Engine configuration: BugcheckAbort = %d\n", bugcheckAbort ? 1 : 0);
        ConnectParams params;
        params.database = dir.filePath(QStringLiteral("bench.fdb"));
        CatalogueDb database;
        database.create(params);
        Connection& connection = database.connection();
        std::printf("Filling %d rows...\n\n", kRows);
        createDatabase(database);
        for (const QString& check : agreementChecks()) {
            if (selectOne(connection, check).toInt64() != 0)
                throw std::runtime_error("rows disagree: " + check.toStdString());
        }
        for (const Comparison& c : comparisons())
            run(connection, c);
        connection.detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    FbClient::instance().shutdown();
    return status;
}

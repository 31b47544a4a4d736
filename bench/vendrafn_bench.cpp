// Compares, side by side in one run, what the vendrafn functions cost when a query calls them
// over a million rows, declared as legacy external functions (UDF) and as UDR routines, with
// the engine's built-in way of getting the same result. The two forms live in two databases
// that hold the same rows, each declaring the functions under the same names.
//
// Usage: vendrafn_bench [--bugcheck-abort]
// The engine reads its configuration once per process, so each configuration is one run.
// --bugcheck-abort sets BugcheckAbort = 1, which drops the signal handlers that the engine
// installs and removes around every external function call.

#include "BenchSupport.h"
#include "db/CatalogueDb.h"
#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/FunctionForm.h"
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

int kRows = 1'000'000; // 2,000 in a smoke run
int kRounds = 3;

struct Comparison {
    const char* title;
    const char* builtinLabel;
    QString scan;     // reads the same column without calling anything
    QString builtin;  // the built-in way
    QString function; // the same result through vendrafn, in either form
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
// build folder in both forms, with the configuration of this run added.
QString prepareFirebirdRoot(const QDir& into, bool bugcheckAbort) {
    const QDir from(QStringLiteral(VENDRAFN_FIREBIRD_ROOT));
    if (!into.mkpath(QStringLiteral("intl")))
        throw std::runtime_error("cannot create " + into.path().toStdString());
    for (const char* name :
         {"firebird.conf", "plugins.conf", "intl/libfbintl.so", "intl/fbintl.conf"}) {
        if (!QFile::copy(from.filePath(name), into.filePath(name)))
            throw std::runtime_error("cannot copy " + from.filePath(name).toStdString());
    }
    QFile conf(into.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::Append))
        throw std::runtime_error("cannot write " + conf.fileName().toStdString());
    conf.write(bugcheckAbort ? "BugcheckAbort = 1\n" : "BugcheckAbort = 0\n");
    return into.path();
}

void createDatabase(CatalogueDb& database, FunctionForm form) {
    database.write([&](WriteWork& ddl) {
        ScriptRunner::run(functionDeclarations(form), ddl);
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

struct Side {
    const char* label;
    Connection& connection;
    QString sql;
    std::vector<double> ms = {};
    DbValue result = {};
};

void printLine(const Side& side, double scanMs) {
    std::printf("  %-22s %9.1f ms  %8.1f ns/row above the scan\n", side.label,
                vendra::bench::median(side.ms),
                (vendra::bench::median(side.ms) - scanMs) * 1e6 / kRows);
}

// The ratio of two sides taken round by round (each pair ran back to back), then the median.
double pairedRatio(const Side& side, const Side& base) {
    std::vector<double> ratios;
    for (size_t i = 0; i < side.ms.size(); ++i)
        ratios.push_back(side.ms[i] / base.ms[i]);
    return vendra::bench::median(ratios);
}

void run(Connection& udfDatabase, Connection& udrDatabase, const Comparison& c) {
    std::vector<Side> sides = {{"scan only", udfDatabase, c.scan},
                               {c.builtinLabel, udfDatabase, c.builtin},
                               {"vendrafn UDF", udfDatabase, c.function},
                               {"vendrafn UDR", udrDatabase, c.function}};
    DbValue ignored;
    for (Side& side : sides)
        millisecondsOf(side.connection, side.sql, &ignored); // warms caches, loads the module
    for (int round = 0; round < kRounds; ++round) {
        for (Side& side : sides)
            side.ms.push_back(millisecondsOf(side.connection, side.sql, &side.result));
    }
    const Side &scan = sides[0], &builtin = sides[1];
    for (size_t i = 2; i < sides.size(); ++i) {
        if (sides[i].result != builtin.result)
            throw std::runtime_error(std::string(c.title) + ": " + sides[i].label +
                                     " disagrees with " + c.builtinLabel);
    }
    const double s = vendra::bench::median(scan.ms);
    std::printf("%s (medians of %d interleaved rounds over %d rows)\n", c.title, kRounds, kRows);
    std::printf("  %-22s %9.1f ms\n", scan.label, s);
    for (size_t i = 1; i < sides.size(); ++i)
        printLine(sides[i], s);
    for (size_t i = 2; i < sides.size(); ++i)
        std::printf("  ratio %s / %s: %.2fx whole query (median of the rounds' ratios)\n",
                    sides[i].label, c.builtinLabel, pairedRatio(sides[i], builtin));
    std::printf("\n");
}

void fillDatabase(CatalogueDb& database, const QDir& dir, FunctionForm form) {
    ConnectParams params;
    params.database = dir.filePath(form == FunctionForm::Udr ? QStringLiteral("udr.fdb")
                                                             : QStringLiteral("udf.fdb"));
    database.create(params);
    createDatabase(database, form);
    for (const QString& check : agreementChecks()) {
        if (selectOne(database.connection(), check).toInt64() != 0)
            throw std::runtime_error("rows disagree: " + check.toStdString());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool bugcheckAbort = app.arguments().contains(QStringLiteral("--bugcheck-abort"));
    if (vendra::bench::smokeRun(argc, argv)) {
        kRows = 2000;
        kRounds = 1;
    }
    int status = 0;
    try {
        QTemporaryDir dir;
        const QString root =
            prepareFirebirdRoot(QDir(dir.filePath(QStringLiteral("firebird-root"))), bugcheckAbort);
        setenv("FIREBIRD", root.toLocal8Bit().constData(), 1);
        std::printf("Engine configuration: BugcheckAbort = %d\n", bugcheckAbort ? 1 : 0);
        std::printf("Filling two databases (UDF and UDR form) with %d rows each...\n\n", kRows);
        CatalogueDb udf, udr;
        fillDatabase(udf, QDir(dir.path()), FunctionForm::Udf);
        fillDatabase(udr, QDir(dir.path()), FunctionForm::Udr);
        for (const Comparison& c : comparisons())
            run(udf.connection(), udr.connection(), c);
        udf.detach();
        udr.detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    FbClient::instance().shutdown();
    return status;
}

// Start-up of the data module and the price calculation, each against a plain read of the
// same rows through the access layer, on a catalogue of 100,000 products.

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "app/Scrambler.h"
#include "common/UserMessages.h"
#include "db/CatalogueSchema.h"
#include "db/Dataset.h"
#include "db/FbClient.h"
#include "db/ScriptRunner.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace vendra;

namespace {

int Products = 100000; // the first argument changes it

// The rows the start-up reads, fetched through a plain statement.
void bareConnectAndRead(const QString& path) {
    // The connection is opened and closed inside the function, so a measurement of it includes
    // attaching, as does the start-up it is compared with.
    db::Connection connection;
    db::ConnectParams params;
    params.database = path;
    connection.attach(params);
    db::Transaction read(connection, db::tpbFromNames({"isc_tpb_read", "isc_tpb_read_committed",
                                                       "isc_tpb_rec_version"}));
    for (const char* sql : {"select vmajor,vminor,vbuild from updater$program_version",
                            "select * from main_info", "select * from customer",
                            "select id_group, id_parent, name from groups order by id_parent, name",
                            "select r.* from requests r"})
        bench::fetchEveryValue(read, sql);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1)
        Products = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    db::FbClientScope client;
    vendra::RecordedMessages messages; // nothing may pop up during the measurement
    vendra::ScopedUserMessages scope(messages);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("DB");
    const app::ProgramFiles program = app::ProgramFiles::fromExecutable(dir.filePath("vendra"));
    const QString path = program.defaultDatabase();
    std::printf("Creating a catalogue of %d products...\n", Products);
    bench::createBenchCatalogue(path, Products, 50);
    // An upgrade script with nothing newer: the start-up reads and scans it.
    app::SaveScrambledLines(program.programFolder + "upd.def", build::UpgradeScriptKeys,
                            {"%VERSION-ID 3 0 7 ", "select 1 from rdb$database;", "%D.O.A."});

    auto attachOnly = [&] {
        db::Connection connection;
        db::ConnectParams params;
        params.database = path;
        connection.attach(params);
    };
    auto startUp = [&] {
        app::TDM dm(program, {});
        dm.DataBankCreate();
        if (!dm.sharedDatasetsOpen())
            throw std::runtime_error("start-up failed");
    };
    const auto startup =
        bench::medianSeconds({[&] { bareConnectAndRead(path); }, startUp, attachOnly}, 9);

    app::TDM dm(program, {});
    dm.DataBankCreate();
    db::Dataset plain("plain", dm.database());
    plain.setSelectSql(db::productQuerySql({}));
    // Lists read their first batch when opened; the whole list is what the price calculation
    // is measured on.
    auto readWhole = [](db::Dataset& list) {
        list.reopen();
        list.fetchAll();
    };
    const auto open =
        bench::medianSeconds({[&] { readWhole(plain); }, [&] { readWhole(dm.qryProducts); }}, 5);
    if (plain.recordCount() != Products || dm.qryProducts.recordCount() != Products)
        throw std::runtime_error("wrong row count");

    std::printf("\nStart-up and prices, %d products (median of interleaved runs)\n", Products);
    bench::report("bare connect + read of the start-up rows", startup[0], startup[0], "");
    bench::report("  of which the attach alone", startup[2], startup[0], "");
    bench::report("TDM start-up (connect, upgrade check, shared datasets)", startup[1], startup[0],
                  "<= 1.50");
    bench::report("open of the products without calculated fields", open[0], open[0], "");
    bench::report("open of qryProducts with the price calculation", open[1], open[0], "<= 1.20");
    std::printf("peak memory %ld MiB\n", bench::peakMemoryKiB() / 1024);
    return 0;
}

// Seats of an office sharing one catalogue on a Firebird server.

#include "CatalogueSnapshot.h"
#include "InactiveIndexProbe.h"
#include "app/ConnectSettings.h"
#include "db/CatalogueSchema.h"
#include "db/Dataset.h"
#include "db/FbError.h"
#include "db/FunctionForm.h"
#include "db/ImportLock.h"
#include "db/RequestBook.h"
#include "db/ServerErrorText.h"
#include "db/ServerPageCache.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/UpgradeStep.h"
#include "office_fixture.h"
#include "support/SysdbaRun.h"
#include "update/DiscountInstall.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <map>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendra;
using update::PackageResult;

namespace {

// Reads over the given seat's own attachment. Asked through a seat that did not write, it proves
// that the other seat's change was committed, not merely held in that seat's dataset.
db::DbValue serverValue(test::OfficeSeat& seat, const QString& sql) {
    return update::QueryValue(seat.dm->database(), sql);
}

class Office : public test::Office {
protected:
    // vendra-admin add-seat, run as the server's administrator.
    test::ToolRun addSeat(const QString& name) {
        return test::runAsSysdba(VENDRA_ADMIN_PROGRAM, {"add-seat", connection, name});
    }
    // vendra-admin in the folders of two seats, each run with the seat's configuration,
    // which names the catalogue.
    QStringList seatTools() {
        QStringList tools;
        for (const char* name : {"seat1", "seat2"}) {
            seat(name);
            tools << dir.filePath(QString(name) + "/vendra-admin");
            EXPECT_TRUE(QFile::copy(VENDRA_ADMIN_PROGRAM, tools.last()));
        }
        return tools;
    }
    // A tool's import of `package`, once its progress has shown `line` (the line a step leaves
    // once the next step has begun): the import is then writing that next step.
    std::unique_ptr<QProcess> importUntil(const QString& tool, const QString& package,
                                          const char* line) {
        auto run = std::make_unique<QProcess>();
        run->setReadChannel(QProcess::StandardError);
        run->start(tool, {"import-catalogue", package});
        QString err;
        while (!err.contains(QString::fromUtf8(line)) && run->waitForReadyRead(60000))
            err += QString::fromUtf8(run->readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(line))) << err.toStdString();
        return run;
    }

    // A start of the program as SYSDBA with the shipped upgrade script beside it, which brings
    // the catalogue up to the newest version.
    std::unique_ptr<test::OfficeSeat> upgradingSeat() {
        const QString folder = dir.filePath("upgrader");
        EXPECT_TRUE(QDir().mkpath(folder));
        const test::ToolRun scrambled = test::runAsSysdba(
            VENDRA_ADMIN_PROGRAM, {"scramble-script", VENDRA_UPGRADE_SCRIPT, folder + "/upd.def"});
        EXPECT_EQ(scrambled.exitCode, 0) << scrambled.err.toStdString();
        auto upgrader = seat("upgrader");
        EXPECT_TRUE(upgrader->dm->sharedDatasetsOpen()) << shownTexts();
        EXPECT_EQ(serverValue(*upgrader, "select vbuild from updater$program_version").toInt(),
                  db::NewestBlock(db::upgradeScriptLines()).build);
        return upgrader;
    }
};

// The password that add-seat printed for the seat's configuration; empty when none.
QString seatPassword(const test::ToolRun& run) {
    // The multiline option lets ^ and $ match at each line of the output, so the password line may
    // stand anywhere in it. A failed match captures nothing, which gives the empty result.
    return QRegularExpression("^SQLPassword=(\\S+)$", QRegularExpression::MultilineOption)
        .match(run.out)
        .captured(1);
}

// The second seat's copy of the row still has empty dates when it posts the rate. A post that
// wrote the whole copy back would erase the dates the imports had just stored.
TEST_F(Office, ARateChangedAfterAnotherSeatsImportKeepsTheImportsDates) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    ASSERT_TRUE(first->dm->sharedDatasetsOpen());
    ASSERT_TRUE(second->dm->sharedDatasetsOpen());

    // The second seat has read the supplier's row before the first one imports.
    ASSERT_EQ(first->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported);
    ASSERT_EQ(first->importer().ImportStockPackage(stockPackage("n.zip", "02.03.2026")),
              PackageResult::Imported)
        << shownTexts();
    // Shows that the copy really is stale before the edit; without that the test would prove
    // nothing.
    EXPECT_FALSE(second->dm->PriceDate().isValid());

    db::Dataset& info = second->dm->qryMainInfo;
    info.edit();
    // Fixed4 counts ten-thousandths, so 415000 units are a rate of 41.5.
    info.setValue("RATE", db::Fixed4::fromUnits(415000));
    info.post();

    // Asked through the first seat, so these three values are what the second seat's post left on
    // the server.
    EXPECT_EQ(serverValue(*first, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(serverValue(*first, "select date_card from main_info").toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(serverValue(*first, "select rate from main_info").toFixed().units, 415000);
    // The seat that posted now shows what the row holds, the other seat's dates included.
    EXPECT_EQ(second->dm->PriceDate(), QDate(2026, 3, 1));
    EXPECT_EQ(second->dm->StockDate(), QDate(2026, 3, 2));
    EXPECT_EQ(second->dm->CurrentRate().units, 415000);

    // Both seats change the rate: the later one wins.
    db::Dataset& firstInfo = first->dm->qryMainInfo;
    // The first seat edits without refreshing, although the second has posted a rate since; its
    // post must still go through.
    firstInfo.edit();
    firstInfo.setValue("RATE", db::Fixed4::fromUnits(420000));
    firstInfo.post();
    EXPECT_EQ(serverValue(*second, "select rate from main_info").toFixed().units, 420000);
    // The import's date has to survive this second post as well.
    EXPECT_EQ(serverValue(*second, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
}

// Two seats change the supplier's or the customer's row one after the other. Where both
// wrote the same field, the later value stays and the first seat is told once, on its next
// refresh; where they wrote different fields, both values stay and nobody is told.
struct SeatWrite {
    const char* dataset; // qryMainInfo or qryCustomer
    const char* field;
    // Serves twice: it is written to the field and later compared with what the server and the
    // dataset give back.
    db::DbValue value;
};

struct OverwriteCase {
    const char* name;
    // The first seat posts first and the second seat posts second; the expected winner depends on
    // that order.
    SeatWrite first, second;
    const char* toldFirst; // empty: nothing told
};

class SeatsWriteOneRow : public Office, public testing::WithParamInterface<OverwriteCase> {
protected:
    static void write(test::OfficeSeat& seat, const SeatWrite& w) {
        // Looks the dataset up by object name among the data module's children. A name that
        // matches none would give a null pointer, which is dereferenced here.
        db::Dataset& d = *seat.dm->findChild<db::Dataset*>(w.dataset);
        d.edit();
        d.setValue(w.field, w.value);
        d.post();
    }
    static db::DbValue stored(test::OfficeSeat& seat, const SeatWrite& w) {
        // Any name other than qryMainInfo leads to customer, so a case on a third dataset needs a
        // branch here. The query has no condition because each table is taken to hold one row.
        const QString table = QString(w.dataset) == "qryMainInfo" ? "main_info" : "customer";
        return serverValue(seat, QString("select %1 from %2").arg(w.field, table));
    }
};

TEST_P(SeatsWriteOneRow, TheLaterWriteStaysAndTheFirstSeatIsToldOnce) {
    const OverwriteCase& c = GetParam();
    auto first = seat("seat1");
    auto second = seat("seat2");
    write(*first, c.first);
    write(*second, c.second);
    ASSERT_TRUE(messages.shown.empty()) << shownTexts();

    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "its own writes are what the rows hold";
    EXPECT_TRUE(messages.shown.empty()) << shownTexts();
    EXPECT_EQ(first->dm->RefreshAfterImports(), *c.toldFirst != 0);
    if (*c.toldFirst) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Warning);
        EXPECT_EQ(messages.shown[0].second, QString::fromUtf8(c.toldFirst));
        // The seat that was told shows the value that stayed.
        EXPECT_EQ(first->dm->findChild<db::Dataset*>(c.second.dataset)->value(c.second.field),
                  c.second.value);
    } else {
        EXPECT_TRUE(messages.shown.empty()) << shownTexts();
    }
    EXPECT_EQ(stored(*first, c.second), c.second.value);
    if (QString(c.first.field) != c.second.field) {
        EXPECT_EQ(stored(*first, c.first), c.first.value);
    }
    // Told once: the next refreshes of both seats say nothing.
    messages.shown.clear();
    EXPECT_FALSE(first->dm->RefreshAfterImports());
    EXPECT_FALSE(second->dm->RefreshAfterImports());
    EXPECT_TRUE(messages.shown.empty()) << shownTexts();
}

// 412500 units are 41.25 and 420000 are 42; the expected message prints them in that form, without
// trailing zeros.
const db::DbValue Rate4125 = db::Fixed4::fromUnits(412500);
const db::DbValue Rate42 = db::Fixed4::fromUnits(420000);

INSTANTIATE_TEST_SUITE_P(
    Cases, SeatsWriteOneRow,
    testing::Values(
        OverwriteCase{"SameRate",
                      {"qryMainInfo", "RATE", Rate4125},
                      {"qryMainInfo", "RATE", Rate42},
                      "Другое рабочее место изменило после вас: Курс у.е. — 42.00 (вы записали "
                      "41.25)."},
        OverwriteCase{"SameAddress",
                      {"qryCustomer", "ADDRESS", QString::fromUtf8("Киев")},
                      {"qryCustomer", "ADDRESS", QString::fromUtf8("Одесса")},
                      "Другое рабочее место изменило после вас: Адрес вашей фирмы — Одесса (вы "
                      "записали Киев)."},
        OverwriteCase{"RateAndPhone",
                      {"qryMainInfo", "RATE", Rate4125},
                      {"qryCustomer", "PHONE", QString("555-01-02")},
                      ""},
        OverwriteCase{"NameAndAddress",
                      {"qryCustomer", "NAME", QString::fromUtf8("Альфа")},
                      {"qryCustomer", "ADDRESS", QString::fromUtf8("Львов")},
                      ""}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return info.param.name; });

// A re-read of the row tells as well: the seat's next write to another field of the row.
TEST_F(Office, AWriteToTheSameRowTellsAFieldAnotherSeatOverwrote) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    // The order of the list matters: the first seat writes 111, then the second writes 222 over
    // it.
    for (auto* s : {first.get(), second.get()}) {
        db::Dataset& d = s->dm->qryCustomer;
        d.edit();
        d.setValue("PHONE", QString(s == first.get() ? "111" : "222"));
        d.post();
    }
    db::Dataset& d = first->dm->qryCustomer;
    d.edit();
    d.setValue("FAX", QString("333"));
    // No refresh is called in this test, so the message expected below can only come from this
    // post.
    d.post();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second,
              QString::fromUtf8(
                  "Другое рабочее место изменило после вас: Телефон — 222 (вы записали 111)."));
    // The seat now shows the value that stayed, and its own FAX was stored all the same: the
    // warning does not stop the write.
    EXPECT_EQ(d.value("PHONE").toString(), "222");
    EXPECT_EQ(serverValue(*first, "select fax from customer").toString(), "333");
}

TEST_F(Office, AnImportWaitsForAnotherSeatsImportThenRefusesHavingWrittenNothing) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    const QString catalogue = cataloguePackage("u.zip", "01.03.2026");
    const QString stock = stockPackage("n.zip", "02.03.2026");
    const QString discount =
        pack("d.zip", {{"discount", {"MAIN|5"}}}, build::DiscountPackagePassword);
    const QString waiting = update::ImportWaitText(1);
    // The first seat's import is in progress: its transaction holds the catalogue.
    first->dm->database().write([&](db::WriteWork& held) {
        db::TakeImportLock(held, 0);
        update::PackageImporter importer = second->importer();
        importer.setLockWaitSeconds(1);
        EXPECT_EQ(importer.ImportCataloguePackage(catalogue), PackageResult::Refused);
        EXPECT_EQ(importer.refusal().kind, update::FailureKind::CatalogueBusy);
        EXPECT_EQ(importer.ImportStockPackage(stock), PackageResult::Refused);
        EXPECT_EQ(importer.refusal().kind, update::FailureKind::CatalogueBusy);
        update::ImportContext context{update::catalogueDataOf(*second->dm), second->progress,
                                      second->tempFolder};
        context.lockWaitSeconds = 1;
        EXPECT_THROW(update::InstallDiscountPackage(context, discount), db::ImportLockBusy);

        EXPECT_EQ(second->progress.shown.count(waiting), 3);
        // The refusals are the importer's values, for the window to tell; nothing is shown.
        EXPECT_TRUE(messages.shown.empty());
        for (const char* sql : {"select count(*) from products", "select count(*) from units",
                                "select count(*) from product_cards",
                                "select count(*) from main_info where "
                                "date_price is not null or date_card is "
                                "not null",
                                "select count(*) from customer where discount <> 0"})
            EXPECT_EQ(serverValue(*first, sql).toInt64(), 0) << sql;
    });
    // Once the other import has ended, the same packages go in at once.
    messages.shown.clear();
    second->progress.shown.clear();
    update::PackageImporter importer = second->importer();
    importer.setLockWaitSeconds(0);
    EXPECT_EQ(importer.ImportCataloguePackage(catalogue), PackageResult::Imported);
    EXPECT_EQ(importer.ImportStockPackage(stock), PackageResult::Imported) << shownTexts();
    EXPECT_FALSE(second->progress.shown.contains(waiting));
    EXPECT_EQ(serverValue(*first, "select count(*) from products").toInt64(), 1);
    EXPECT_EQ(second->dm->PriceDate(), QDate(2026, 3, 1));
}

// Two seats start vendra-admin imports at once: the second waits for the first instead of
// failing on the first one's rows, and neither ends in a failure.
TEST_F(Office, TwoImportsStartedTogetherRunOneAfterTheOther) {
    const QStringList tools = seatTools();
    const QStringList packages{cataloguePackage("u1.zip", "01.03.2026"),
                               cataloguePackage("u2.zip", "02.03.2026")};
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 2; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(tools[i], {"import-catalogue", packages[i]});
    }
    int imported = 0;
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(180000));
        const int code = run->exitCode();
        EXPECT_TRUE(code == 0 || code == 2) << run->readAllStandardError().toStdString();
        imported += code == 0;
    }
    EXPECT_GE(imported, 1);
    auto check = seat("check");
    EXPECT_EQ(serverValue(*check, "select count(*) from products").toInt64(), 1);
    EXPECT_EQ(check->dm->PriceDate(), QDate(2026, 3, 2)) << "the older package never comes last";
}

// A seat's import is killed while another seat waits for it: the waiting seat imports its
// own package cleanly once the server has let the dead one go, and the catalogue is that
// package alone, nothing of the killed one.
TEST_F(Office, ASeatWaitingForAKilledImportImportsCleanlyAfterIt) {
    const QStringList tools = seatTools();
    const QString killed = pack("u1.zip", test::LargeCatalogue("01.03.2026", 20000, 1000, 3),
                                build::CataloguePackagePassword);
    const QString waiting = pack("u2.zip", test::LargeCatalogue("02.03.2026", 500, 50000, 7),
                                 build::CataloguePackagePassword);

    const auto first = importUntil(tools[0], killed, "Импорт групп завершено");
    // The second seat waits for the first one's import, which is writing its products.
    QProcess second;
    second.start(tools[1], {"import-catalogue", waiting});
    ASSERT_TRUE(second.waitForStarted());
    QThread::msleep(500);
    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGKILL), 0);
    ASSERT_TRUE(first->waitForFinished(60000));
    ASSERT_EQ(first->exitStatus(), QProcess::CrashExit) << "ended before it was killed";

    ASSERT_TRUE(second.waitForFinished(180000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    auto check = seat("check");
    EXPECT_EQ(serverValue(*check, "select count(*) from products").toInt64(), 501);
    EXPECT_EQ(serverValue(*check, "select count(*) from groups").toInt64(), 51);
    EXPECT_EQ(serverValue(*check, "select count(*) from products where id_product < 49999 or "
                                  "price_retail < 7 or price_retail >= 8")
                  .toInt64(),
              0);
    EXPECT_EQ(serverValue(*check, "select count(*) from product_analogs").toInt64(), 500);
    EXPECT_EQ(check->dm->PriceDate(), QDate(2026, 3, 2));
}

// The server stops while a seat imports, at several moments of the package: once it is back,
// the catalogue is the one from before the package, table by table.
TEST_F(Office, AServerStoppedDuringAnImportLeavesTheCatalogueAsItWas) {
    const QStringList tools = seatTools();
    const QString package =
        pack("u.zip", test::LargeCatalogue("02.03.2026", 20000), build::CataloguePackagePassword);
    {
        auto s = seat("before");
        ASSERT_EQ(s->importer().ImportCataloguePackage(cataloguePackage("u0.zip", "01.03.2026")),
                  PackageResult::Imported);
    }
    const test::Snapshot before = test::CatalogueSnapshot(seat("check")->dm->database());
    ASSERT_EQ(before.at("PRODUCTS").size(), 1);
    for (const char* stoppedAfter : {"Импорт групп завершено", "Импорт позиций завершено"}) {
        SCOPED_TRACE(stoppedAfter);
        const auto run = importUntil(tools[0], package, stoppedAfter);
        // Held still while the server stops, so that the rest of the package cannot commit
        // before the server is gone; it goes on against the stopped server.
        const auto importer = static_cast<pid_t>(run->processId());
        ASSERT_EQ(::kill(importer, SIGSTOP), 0);
        ASSERT_TRUE(server.stop());
        ASSERT_EQ(::kill(importer, SIGCONT), 0);
        ASSERT_TRUE(run->waitForFinished(60000));
        EXPECT_EQ(run->exitCode(), 1) << "failed, having lost the server";
        ASSERT_TRUE(server.start());
        const test::Snapshot after = test::CatalogueSnapshot(seat("check")->dm->database());
        EXPECT_TRUE(before == after)
            << test::DifferingTables(before, after).join(", ").toStdString();
    }
}

// The server goes away and comes back while the seat's program runs: an import tried while it
// is away fails as a lost connection, and the same import tried again once it is back goes in
// on a new attachment, without the program reconnecting first (the wizard's retry).
TEST_F(Office, AnImportRetriedOnceTheServerIsBackReconnectsAndGoesIn) {
    auto s = seat("seat1");
    ASSERT_TRUE(s->dm->sharedDatasetsOpen());
    const QString catalogue = cataloguePackage("u.zip", "01.03.2026");
    const QString stock = stockPackage("n.zip", "02.03.2026");
    ASSERT_TRUE(server.stop());
    for (int retry = 0; retry < 2; ++retry) {
        SCOPED_TRACE(retry);
        try {
            s->importer().ImportCataloguePackage(catalogue);
            ADD_FAILURE() << "imported while the server is away";
        } catch (const db::FbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.text().toStdString();
        }
    }
    ASSERT_TRUE(server.start());
    EXPECT_EQ(s->importer().ImportCataloguePackage(catalogue), PackageResult::Imported)
        << shownTexts();
    EXPECT_EQ(s->importer().ImportStockPackage(stock), PackageResult::Imported) << shownTexts();
    EXPECT_EQ(serverValue(*s, "select count(*) from products").toInt64(), 1);
    EXPECT_EQ(s->dm->PriceDate(), QDate(2026, 3, 1));
}

// While a seat imports a package, another seat reads the catalogue over and over: it sees the
// catalogue of before the package until the commit and the package's whole after it, never
// the new groups over the old products.
TEST_F(Office, AnotherSeatSeesTheOldCatalogueUntilTheImportCommits) {
    const QStringList tools = seatTools();
    {
        auto s = seat("before");
        ASSERT_EQ(s->importer().ImportCataloguePackage(cataloguePackage("u0.zip", "01.03.2026")),
                  PackageResult::Imported);
    }
    const QString package =
        pack("u.zip", test::LargeCatalogue("02.03.2026", 20000), build::CataloguePackagePassword);
    auto reader = seat("reader");
    const QString counts = "select (select count(*) from groups) || '/' || "
                           "(select count(*) from products where date_withdrawn is null) || '/' || "
                           "(select count(*) from product_analogs) from rdb$database";
    // Each look in a snapshot of its own: a read-committed statement of Firebird 3 may count
    // one table before a commit and the next one after it.
    const auto look = [&] {
        db::Transaction snapshot(reader->dm->database().connection(),
                                 db::tpbFromNames({"isc_tpb_read", "isc_tpb_concurrency"}));
        db::Statement statement(snapshot, counts);
        statement.execute();
        const QString value = statement.fetch() ? statement.value(0).toString() : QString();
        statement.close();
        return value;
    };
    const QString old = look();
    ASSERT_EQ(old, "1/1/1");
    const auto run = importUntil(tools[0], package, "Импорт ед.изм. завершено");
    QStringList seen{old};
    while (run->state() != QProcess::NotRunning) {
        const QString now = look();
        if (seen.last() != now)
            seen << now;
        run->waitForFinished(20);
    }
    EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    seen << look();
    seen.removeDuplicates();
    // The package's groups and products, and the old group beside them.
    EXPECT_EQ(seen, (QStringList{old, "2002/20001/20000"}));
}

TEST_F(Office, ASeatSeesAnotherSeatsImportWhenItRefreshes) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    // The baseline: with no import since the seat opened, a refresh reports nothing, so the true
    // further down is due to the import.
    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "nothing happened meanwhile";
    ASSERT_EQ(first->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported);
    // The import is committed, yet the second seat's open datasets keep what they read until it
    // refreshes.
    EXPECT_FALSE(second->dm->PriceDate().isValid());
    EXPECT_EQ(second->dm->qryGroups.recordCount(), 0);

    EXPECT_TRUE(second->dm->RefreshAfterImports());
    EXPECT_EQ(second->dm->PriceDate(), QDate(2026, 3, 1));
    EXPECT_EQ(second->dm->qryGroups.recordCount(), 1);
    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "read once";
    // The seat that imported sees its own import as one too: it reads once more, no harm.
    EXPECT_TRUE(first->dm->RefreshAfterImports());
}

// The same seat object lives through the stop and the restart, so the reconnection has to come
// from its own refresh.
TEST_F(Office, AStoppedServerIsToldInRussianAndTheSeatReconnectsOnceItIsBack) {
    auto s = seat("seat1");
    ASSERT_TRUE(s->dm->sharedDatasetsOpen());
    ASSERT_TRUE(server.stop());
    // The second round checks that a failed attempt leaves the seat able to report the lost
    // connection again, in the same way.
    for (int retry = 0; retry < 2; ++retry) {
        SCOPED_TRACE(retry);
        try {
            s->dm->RefreshAfterImports();
            // Reached only if the refresh returned normally, which would hide the outage from the
            // user.
            ADD_FAILURE() << "no error while the server is away";
        } catch (const db::FbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.text().toStdString();
            // False asks for the user's text alone; true, further down, adds the technical part.
            const QString shown = db::ServerErrorText(e, false);
            EXPECT_TRUE(
                shown.startsWith(QString::fromUtf8("Связь с сервером базы данных потеряна.")))
                << shown.toStdString();
            // The server's own wording must stay out of the short text and appear only after the
            // technical heading.
            EXPECT_FALSE(shown.contains(e.text()));
            EXPECT_TRUE(db::ServerErrorText(e, true).endsWith(
                QString::fromUtf8("ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r") + e.text()));
        }
    }
    ASSERT_TRUE(server.start());
    // No import took place, yet true is expected: after a reconnection everything is read again,
    // and that counts as news.
    EXPECT_TRUE(s->dm->RefreshAfterImports()) << "reconnected and read anew";
    EXPECT_TRUE(s->dm->database().isConnected());
    EXPECT_EQ(serverValue(*s, "select count(*) from main_info").toInt64(), 1);
    // Reading is not enough: the datasets opened before the stop must also accept an edit and
    // store it over the new attachment.
    s->dm->qryMainInfo.edit();
    s->dm->qryMainInfo.setValue("RATE", db::Fixed4::fromUnits(410000));
    s->dm->qryMainInfo.post();
    EXPECT_EQ(serverValue(*s, "select rate from main_info").toFixed().units, 410000);
}

// vendra-admin add-seat makes a user of the seats' role: it browses, imports and changes the
// rate, and can neither change the schema nor read other users of the server.
TEST_F(Office, ASeatUserDoesWhatTheWindowsDoAndNothingMore) {
    // A name that would change the statement is refused before anything runs.
    EXPECT_EQ(addSeat("x password 'y'").exitCode, 64);
    const test::ToolRun added = addSeat("seat1");
    ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
    EXPECT_TRUE(added.out.contains("SQLUserName=SEAT1\n"));
    EXPECT_TRUE(added.out.contains("SQLRoleName=VENDRA_SEAT\n"));
    const QString password = seatPassword(added);
    ASSERT_FALSE(password.isEmpty()) << added.out.toStdString();

    auto s = seat("seat1", "SEAT1", password, "VENDRA_SEAT");
    ASSERT_TRUE(s->dm->sharedDatasetsOpen()) << messages.shown.size();
    ASSERT_EQ(s->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported);
    ASSERT_EQ(s->importer().ImportStockPackage(stockPackage("n.zip", "02.03.2026")),
              PackageResult::Imported)
        << shownTexts();
    update::ImportContext context{update::catalogueDataOf(*s->dm), s->progress, s->tempFolder};
    update::InstallDiscountPackage(
        context,
        pack("d.zip",
             {{"discount", {"CODE|К-7", "EXPORT_EXCEL|1", "SHOW_ALL_QTY|1", "MAIN|2", "10|5"}}},
             build::DiscountPackagePassword));
    EXPECT_EQ(serverValue(*s, "select code || ' ' || discount from customer").toString(),
              QString::fromUtf8("К-7 2.0000"));
    EXPECT_EQ(
        serverValue(*s, "select flag_export_excel + flag_show_all_qty from main_info").toInt64(),
        2);
    // A second discount package clears what the first one gave.
    update::InstallDiscountPackage(
        context, pack("d2.zip", {{"discount", {"10|4"}}}, build::DiscountPackagePassword));
    EXPECT_EQ(serverValue(*s, "select discount from customer").toFixed().units, 0);
    EXPECT_EQ(serverValue(*s, "select date_price || ' ' || date_card from main_info").toString(),
              "2026-03-01 2026-03-02");
    EXPECT_EQ(serverValue(*s, "select count(*) from product_analogs").toInt64(), 1);
    EXPECT_EQ(serverValue(*s, "select count(*) from product_cards").toInt64(), 1);
    s->dm->qryMainInfo.edit();
    s->dm->qryMainInfo.setValue("RATE", db::Fixed4::fromUnits(415000));
    s->dm->qryMainInfo.post();
    EXPECT_TRUE(s->dm->OpenProductById(100));
    EXPECT_EQ(serverValue(*s, "select rate from main_info").toFixed().units, 415000);
    EXPECT_EQ(serverValue(*s, "select discount from groups").toFixed().units, 40000);
    // A package whose setup file refuses this customer clears the prices, as the seat.
    const QString refusing = cataloguePackage(
        "r.zip", "05.03.2026", {"|100|10|ABC-100|SC|Поршень|Поршень|1|12.5|0|1|76 мм|"},
        {"|100|100"}, QString::fromUtf8("BLACKLIST|К-7|2|не вам"));
    EXPECT_EQ(s->importer().ImportCataloguePackage(refusing), PackageResult::Refused);
    EXPECT_EQ(serverValue(*s, "select sum(price_retail) from products").toFixed().units, 0);
    // A replacing package, as the seat: the product it no longer lists is withdrawn, the kit
    // row it no longer lists goes and the one it adds is written.
    const QString replacing = cataloguePackage(
        "u2.zip", "06.03.2026", {"|101|10|ABC-101|SC|Кольцо|Кольцо|1|3|0|1|76 мм|"}, {"|101|100"});
    ASSERT_EQ(s->importer().ImportCataloguePackage(replacing), PackageResult::Imported)
        << shownTexts();
    EXPECT_EQ(
        serverValue(*s, "select date_withdrawn from products where id_product = 100").toDate(),
        QDate(2026, 3, 6));
    EXPECT_EQ(serverValue(*s, "select list(id_product || '-' || id_product2) from product_analogs")
                  .toString(),
              "101-100");

    db::CatalogueDb& database = s->dm->database();
    for (const char* refused : {"drop table products", "create table spare (id integer)",
                                "update updater$program_version set vbuild = 99",
                                "delete from import_lock", "create user intruder password 'x'"}) {
        SCOPED_TRACE(refused);
        try {
            database.execute(refused);
            ADD_FAILURE() << "allowed";
        } catch (const db::FbError& e) {
            EXPECT_TRUE(e.has(db::fbcode::NoPrivilege) ||
                        e.text().contains("no permission", Qt::CaseInsensitive) ||
                        e.text().contains("unsuccessful metadata update"))
                << e.text().toStdString();
        }
    }
    // The server's users: a seat user sees itself only.
    EXPECT_EQ(serverValue(*s, "select list(trim(sec$user_name)) from sec$users").toString(),
              "SEAT1");
}

// One statement run by isql as a seat user in the seats' role: what the user could do with
// its own password, without the program.
test::ToolRun isqlAsSeat(const QString& connection, const QString& user, const QString& password,
                         const QString& statement) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-bail", "-ch", "UTF8", "-user", user, "-password", password,
                           "-role", "VENDRA_SEAT", connection});
    isql.write((statement + ";\ncommit;\n").toUtf8());
    isql.closeWriteChannel();
    EXPECT_TRUE(isql.waitForFinished(60000));
    return {isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -1,
            QString::fromUtf8(isql.readAll()),
            {}};
}

// A seat user, through isql with its own password, may change what the windows and the
// imports change and its own requests; the imports' procedures write the tables that the
// user may not write itself; every other change is refused and leaves the row as it was.
TEST_F(Office, ASeatUserThroughIsqlIsRefusedEveryChangeTheWindowsDoNotMake) {
    auto admin = seat("admin");
    ASSERT_EQ(admin->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported)
        << shownTexts();
    ASSERT_EQ(admin->importer().ImportStockPackage(stockPackage("n.zip", "02.03.2026")),
              PackageResult::Imported)
        << shownTexts();
    std::map<QString, QString> passwords;
    for (const char* name : {"SEAT1", "SEAT2"}) {
        const test::ToolRun added = addSeat(name);
        ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
        passwords[name] = seatPassword(added);
    }
    auto as = [&](const char* user, const QString& statement) {
        return isqlAsSeat(connection, user, passwords[user], statement);
    };
    // Each seat makes a request of its own, through the program's statement.
    for (const char* user : {"SEAT1", "SEAT2"}) {
        const QString number = QString(user).right(1);
        ASSERT_EQ(as(user, "insert into requests (id_request, number_request, state) values (" +
                               number + ", '" + number + "', 0)")
                      .exitCode,
                  0);
        ASSERT_EQ(as(user, "insert into request_lines (id_request, id_product, line_no, quantity, "
                           "price) values (" +
                               number + ", 100, 1, 2, 10)")
                      .exitCode,
                  0);
    }
    EXPECT_EQ(serverValue(*admin, "select list(seat, ',') from (select seat from requests "
                                  "order by id_request)")
                  .toString(),
              "SEAT1,SEAT2");

    const struct {
        const char* statement;
        const char* check; // a query the admin runs before and after: the refusal changed nothing
    } refused[] = {
        {"delete from products", "select count(*) from products"},
        {"update products set price_retail = 0, name = 'X'", "select name from products"},
        {"insert into groups (id_group, id_parent, name) values (99, -1, 'X')",
         "select count(*) from groups"},
        {"delete from groups", "select count(*) from groups"},
        {"update units set name = 'X'", "select list(name) from units"},
        {"delete from stores", "select count(*) from stores"},
        // What the imports write, only through their procedures.
        {"delete from product_analogs", "select count(*) from product_analogs"},
        {"delete from product_cards", "select count(*) from product_cards"},
        {"update products set price_retail = 0", "select list(price_retail) from products"},
        {"update main_info set date_price = '2000-01-01'", "select date_price from main_info"},
        {"update main_info set date_card = '2000-01-01'", "select date_card from main_info"},
        {"update main_info set flag_export_excel = 1", "select flag_export_excel from main_info"},
        {"update main_info set flag_show_all_qty = 1", "select flag_show_all_qty from main_info"},
        {"update customer set discount = 5", "select discount from customer"},
        {"update groups set discount = 5", "select list(discount) from groups"},
        {"update import_lock set started = null", "select started from import_lock"},
        {"update or insert into import_lock (id_import_lock, started) values (1, current_date) "
         "matching (id_import_lock)",
         "select started from import_lock"},
        {"update main_info set name = 'X'", "select name from main_info"},
        {"update main_info set program_version = '9'", "select program_version from main_info"},
        {"update customer set id_customer = 2", "select id_customer from customer"},
        {"update updater$program_version set vbuild = 99",
         "select vbuild from updater$program_version"},
        {"delete from import_lock", "select count(*) from import_lock"},
        {"update requests set note = 'X' where id_request = 2", "select note from requests "
                                                                "where id_request = 2"},
        {"update requests set state = 2 where id_request = 2",
         "select state from requests where id_request = 2"},
        {"delete from requests where id_request = 2", "select count(*) from requests"},
        {"delete from request_lines where id_request = 2", "select count(*) from request_lines"},
        {"update request_lines set quantity = 9 where id_request = 2",
         "select quantity from request_lines where id_request = 2"},
        {"insert into request_lines (id_request, id_product, line_no, quantity, price) "
         "values (2, 101, 2, 1, 1)",
         "select count(*) from request_lines"},
        {"drop table products", "select count(*) from rdb$relations where rdb$relation_name = "
                                "'PRODUCTS'"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.statement);
        const db::DbValue before = serverValue(*admin, r.check);
        const test::ToolRun run = as("SEAT1", r.statement);
        EXPECT_NE(run.exitCode, 0) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("no permission") ||
                    run.out.contains("belongs to another seat") ||
                    run.out.contains("unsuccessful metadata update"))
            << run.out.toStdString();
        EXPECT_EQ(serverValue(*admin, r.check), before);
    }

    const struct {
        const char* statement;
        const char* check;
        const char* after;
    } allowed[] = {
        {"update main_info set rate = 42.5", "select rate from main_info", "42.5"},
        {"update customer set name = 'ООО Ромашка'", "select name from customer", "ООО Ромашка"},
        {"update products set flag_picture = 1", "select flag_picture from products", "1"},
        {"update requests set note = 'Своя' where id_request = 1",
         "select note from requests where id_request = 1", "Своя"},
        {"update request_lines set quantity = 3 where id_request = 1",
         "select quantity from request_lines where id_request = 1", "3"},
        // The import's procedure writes the groups that the user may not write itself.
        {"execute procedure sp_import_group_1 ('', '77', '-1', 'Новая')",
         "select name from groups where id_group = 77", "Новая"},
        {"execute procedure sp_set_group_discount_1 (77, 3)",
         "select discount from groups where id_group = 77", "3"},
        {"execute procedure sp_take_import_lock_1", "select count(*) from import_lock", "1"},
        // The library's functions in their default form, external functions.
        {"select deleteallsigns('(044) 123-45-67') from rdb$database",
         "select deleteallsigns('(044) 123-45-67') from rdb$database", "0441234567"},
        {"delete from requests where id_request = 1", "select count(*) from requests", "1"},
    };
    for (const auto& a : allowed) {
        SCOPED_TRACE(a.statement);
        const test::ToolRun run = as("SEAT1", a.statement);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_EQ(serverValue(*admin, a.check).toString(), QString::fromUtf8(a.after));
    }
}

// Where the catalogue declares vendrafn's functions as UDR routines (vendra-admin set-functions
// udr), a seat user calls them: routines, unlike external functions, need a grant. A seat
// added before the switch and one added after alike.
TEST_F(Office, ASeatUserCallsTheLibrarysFunctionsAsUdrRoutines) {
    // This seat logs in as SYSDBA. It makes the switch and later supplies the expected values.
    auto admin = seat("admin");
    // Added while the functions are still in their earlier form, so this user can call the
    // routines only if the switch itself grants them.
    const test::ToolRun before = addSeat("seat1");
    ASSERT_EQ(before.exitCode, 0) << before.out.toStdString();
    db::switchFunctionForm(admin->dm->database(), db::FunctionForm::Udr);
    // Read back from the catalogue, so the calls below are known to reach UDR routines.
    ASSERT_EQ(db::declaredFunctionForm(admin->dm->database().readTransaction()),
              db::FunctionForm::Udr);
    const test::ToolRun after = addSeat("seat2");
    ASSERT_EQ(after.exitCode, 0) << after.out.toStdString();
    auto first = seat("seat1", "SEAT1", seatPassword(before), "VENDRA_SEAT");
    auto second = seat("seat2", "SEAT2", seatPassword(after), "VENDRA_SEAT");
    ASSERT_TRUE(first->dm->sharedDatasetsOpen() && second->dm->sharedDatasetsOpen())
        << shownTexts();

    // The one result checked against a literal; the loop below only compares the seats with the
    // administrator.
    EXPECT_EQ(serverValue(*first, "select deleteallsigns('(044) 123-45-67') from rdb$database")
                  .toString(),
              "0441234567");
    // One call for each of the library's nine routines, because each needs its own grant.
    for (const char* call :
         {"deleteallsigns('(044) 123-45-67')", "formatphone('0441234567')",
          "secondstotimestring(130)", "timehourarray(time '10:30:00')",
          "summalog(time '00:02:10', 1.2, 0, 11, 0)", "timetoroundminutes(time '00:02:10', 5)",
          "timetoseconds(time '00:02:10')", "datetoperioddate(date '2026-03-15')",
          "numsign(-2.5)"}) {
        const QString sql = QString("select %1 from rdb$database").arg(call);
        // Asked as administrator and outside the try block: an error here is no matter of the
        // seats' rights and ends the test.
        const db::DbValue expected = serverValue(*admin, sql);
        for (auto* s : {first.get(), second.get()}) {
            SCOPED_TRACE(std::string(call) + " by " + s->program.configFileName.toStdString());
            try {
                EXPECT_EQ(serverValue(*s, sql), expected);
            } catch (const db::FbError& e) {
                // Caught for each call, so one missing grant does not hide the others.
                ADD_FAILURE() << e.text().toStdString();
            }
        }
    }
}

// A catalogue switched to UDR routines before the switch granted them to the seats' role: the
// upgrade to this version grants them, at the program's start as SYSDBA on the server.
TEST_F(Office, TheUpgradeGrantsTheRoutinesOfAnEarlierSwitchToTheSeats) {
    {
        auto admin = seat("admin");
        db::CatalogueDb& database = admin->dm->database();
        db::switchFunctionForm(database, db::FunctionForm::Udr);
        db::Statement routines(database.readTransaction(),
                               "select trim(rdb$function_name) from rdb$functions "
                               "where rdb$engine_name = 'UDR'");
        routines.execute();
        QStringList names;
        while (routines.fetch())
            names << routines.value(0).toString();
        ASSERT_EQ(names.size(), 9);
        for (const QString& name : names)
            database.execute("revoke execute on function " + name + " from role vendra_seat");
        database.execute("update updater$program_version set vbuild = 12");
    }
    const test::ToolRun added = addSeat("seat1");
    ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
    const QString call = "select deleteallsigns('(044) 123-45-67') from rdb$database";
    EXPECT_THROW(serverValue(*seat("before", "SEAT1", seatPassword(added), "VENDRA_SEAT"), call),
                 db::FbError);

    std::unique_ptr<test::OfficeSeat> upgrader;
    ASSERT_NO_FATAL_FAILURE(upgrader = upgradingSeat());

    auto after = seat("after", "SEAT1", seatPassword(added), "VENDRA_SEAT");
    EXPECT_EQ(serverValue(*after, call).toString(), "0441234567");
}

// The page buffers that a catalogue's header names, read through an attachment of its own.
int headerBuffers(const QString& connection) {
    db::Connection reader;
    db::ConnectParams params;
    params.database = connection;
    params.password = test::FirebirdServer::sysdbaPassword();
    reader.attach(params);
    return reader.pageCache().headerBuffers;
}

// A catalogue of an earlier version, whose role could write every catalogue table and whose
// requests had no seat: the upgrade at the program's start (as SYSDBA on the server) leaves
// the seats what the windows do, makes the requests before the upgrader's, and writes the
// page buffers sized to the catalogue into its header.
TEST_F(Office, TheUpgradeNarrowsTheSeatsRightsAndSizesTheServersCache) {
    {
        auto admin = seat("admin");
        db::CatalogueDb& database = admin->dm->database();
        for (const char* older :
             {"grant insert, update, delete on products to role vendra_seat",
              "grant update on main_info to role vendra_seat", "drop trigger request_lines_seat",
              "drop trigger requests_seat", "alter table requests drop seat",
              "drop exception e_other_seats_request",
              "insert into requests (id_request, number_request, state) values (1, '1', 0)",
              "update updater$program_version set vbuild = 14"})
            database.execute(older);
    }
    ASSERT_EQ(headerBuffers(connection), 0);
    const test::ToolRun added = addSeat("seat1");
    ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
    const QString password = seatPassword(added);
    ASSERT_EQ(isqlAsSeat(connection, "SEAT1", password, "update main_info set name = 'X'").exitCode,
              0)
        << "the older role may write the supplier's row";

    std::unique_ptr<test::OfficeSeat> upgrader;
    ASSERT_NO_FATAL_FAILURE(upgrader = upgradingSeat());
    EXPECT_EQ(serverValue(*upgrader, "select seat from requests").toString(), "SYSDBA");
    const qint64 pages = serverValue(*upgrader, "select mon$pages from mon$database").toInt64();
    upgrader.reset(); // the server reads the header anew once nobody holds the catalogue
    EXPECT_EQ(headerBuffers(connection), db::serverPageBuffersFor(pages));

    for (const char* refused :
         {"update main_info set name = 'X'", "delete from products", "delete from requests",
          "delete from product_cards", "update customer set discount = 5",
          "update import_lock set started = null"}) {
        SCOPED_TRACE(refused);
        const test::ToolRun run = isqlAsSeat(connection, "SEAT1", password, refused);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.out.contains("no permission") ||
                    run.out.contains("belongs to another seat"))
            << run.out.toStdString();
    }
    EXPECT_EQ(isqlAsSeat(connection, "SEAT1", password, "update main_info set rate = 41").exitCode,
              0);
}

// vendra-admin writes the page buffers of a catalogue on a server into its header: create-db
// sizes a new one, set-buffers sizes an existing one to its pages or writes the count given;
// a count out of bounds and a local file are refused and leave the header as it was.
TEST_F(Office, TheAdminToolWritesTheServersCacheIntoTheCataloguesHeader) {
    const QString created = server.connectionTo(dir.filePath("new.fdb"));
    const test::ToolRun create = test::runAsSysdba(VENDRA_ADMIN_PROGRAM, {"create-db", created});
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    EXPECT_EQ(headerBuffers(created), db::MinServerPageBuffers);

    const QString local = dir.filePath("local.fdb");
    ASSERT_EQ(test::runAsSysdba(VENDRA_ADMIN_PROGRAM, {"create-db", local}).exitCode, 0);
    const struct {
        QStringList args;
        int exitCode;
        int header; // what the catalogue's header names after the command
    } cases[] = {
        {{"set-buffers", connection, "30000"}, 0, 30000},
        {{"set-buffers", connection, "100"}, 64, 30000},
        {{"set-buffers", connection, "many"}, 64, 30000},
        {{"set-buffers", connection, "999999"}, 64, 30000},
        {{"set-buffers", connection}, 0, db::MinServerPageBuffers},
        {{"set-buffers", local}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const test::ToolRun run = test::runAsSysdba(VENDRA_ADMIN_PROGRAM, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.args[1] == local) {
            db::Connection reader;
            db::ConnectParams params;
            params.database = local;
            reader.attach(params);
            EXPECT_EQ(reader.pageCache().headerBuffers, c.header);
        } else {
            EXPECT_EQ(headerBuffers(connection), c.header);
        }
    }
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// What a seat's configuration file names, as the program reads it.
app::ConnectSettings seatSettings(const QString& path) {
    app::IniFile ini(path);
    return app::ReadConnectSettings(ini);
}

// Whether `user` with `password` may read the catalogue at `connection` in the seats' role.
bool seatReads(const QString& connection, const QString& user, const QString& password) {
    return isqlAsSeat(connection, user, password, "select count(*) from products").exitCode == 0;
}

// vendra-admin writes a seat's connection into the named Linux user's own configuration file
// (its owner's only) instead of printing the password; the same user gets seats in two
// catalogues; reset-seat gives it a new password and remove-seat takes it out of a catalogue
// or off the server. A name that is no user of the machine is refused before anything is made.
TEST_F(Office, TheAdminToolSetsSeatsUpInTheirOwnFilesAndTakesThemAway) {
    const QString second = server.connectionTo(dir.filePath("second.fdb"));
    test::copyCatalogueTemplate(dir.filePath("second.fdb"));
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString file = home + "/.config/vendra/vendra.ini";
    auto admin = [&](const QStringList& args) {
        return test::runAsSysdba(VENDRA_ADMIN_PROGRAM, args, home);
    };

    const test::ToolRun unknown = admin({"add-seat", connection, "seat2", "no_such_user_here"});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_TRUE(unknown.err.contains("no user of this machine")) << unknown.err.toStdString();
    EXPECT_EQ(admin({"reset-seat", connection, "seat2"}).exitCode, 2) << "no such seat user";
    // An account whose configuration folder cannot be written (nobody's home does not exist):
    // the file is written with the account's own rights, fails, and the user goes again.
    const test::ToolRun unwritable = admin({"add-seat", connection, "seat3", "nobody"});
    EXPECT_EQ(unwritable.exitCode, 1) << unwritable.out.toStdString();
    EXPECT_EQ(admin({"reset-seat", connection, "seat3"}).exitCode, 2) << "the user stayed";

    const test::ToolRun added = admin({"add-seat", connection, "seat1", me});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_FALSE(added.out.contains("SQLPassword")) << added.out.toStdString();
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(QFileInfo(file).ownerId(), ::geteuid());
    EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700);
    const app::ConnectSettings settings = seatSettings(file);
    EXPECT_EQ(settings.dataBase, connection);
    EXPECT_EQ(settings.userName, "SEAT1");
    EXPECT_EQ(settings.roleName, "VENDRA_SEAT");
    const QString password = settings.password;
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains(password.toLatin1())) << "in protected form only";
    {
        auto s = seat("seat1", settings.userName, password, settings.roleName);
        EXPECT_TRUE(s->dm->sharedDatasetsOpen()) << shownTexts();
    }

    // A seat in a second catalogue for the same user: its password stays.
    EXPECT_FALSE(seatReads(second, "SEAT1", password));
    const test::ToolRun again = admin({"add-seat", second, "seat1"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(seatReads(second, "SEAT1", password));
    EXPECT_TRUE(seatReads(connection, "SEAT1", password));

    const test::ToolRun reset = admin({"reset-seat", connection, "seat1", me});
    ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    const QString renewed = seatSettings(file).password;
    EXPECT_NE(renewed, password);
    EXPECT_FALSE(seatReads(connection, "SEAT1", password));
    EXPECT_TRUE(seatReads(connection, "SEAT1", renewed));

    // Out of the second catalogue only, then off the server.
    ASSERT_EQ(admin({"remove-seat", second, "seat1", "--keep-user"}).exitCode, 0);
    EXPECT_FALSE(seatReads(second, "SEAT1", renewed));
    EXPECT_TRUE(seatReads(connection, "SEAT1", renewed));
    ASSERT_EQ(admin({"remove-seat", connection, "seat1"}).exitCode, 0);
    EXPECT_FALSE(seatReads(connection, "SEAT1", renewed));
    EXPECT_EQ(admin({"remove-seat", connection, "seat1"}).exitCode, 2);
}

// A draft is its seat's: another seat neither lists it nor changes it; a sent request is in
// every seat's history, with the seat that made it.
TEST_F(Office, ADraftIsItsSeatsAndASentRequestEverySeatsWithItsName) {
    auto admin = seat("admin");
    ASSERT_EQ(admin->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported)
        << shownTexts();
    std::vector<std::unique_ptr<test::OfficeSeat>> seats;
    std::vector<db::RequestBook> books;
    for (const char* name : {"seat1", "seat2"}) {
        const test::ToolRun added = addSeat(name);
        ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
        seats.push_back(seat(name, QString(name).toUpper(), seatPassword(added), "VENDRA_SEAT"));
        ASSERT_TRUE(seats.back()->dm->sharedDatasetsOpen()) << shownTexts();
    }
    for (auto& s : seats)
        books.emplace_back(s->dm->database(), [dm = s->dm.get()] { return dm->priceSettings(); });
    db::RequestBook& first = books[0];
    db::RequestBook& second = books[1];

    const int draft = first.createDraft(QDate(2026, 3, 2));
    first.addProduct(draft, 100);
    EXPECT_EQ(first.newestDraft(), draft);
    EXPECT_EQ(second.newestDraft(), std::nullopt) << "another seat's draft";
    EXPECT_TRUE(second.requests(false).empty());
    const int own = second.createDraft(QDate(2026, 3, 2));
    EXPECT_EQ(second.newestDraft(), own);
    EXPECT_EQ(first.newestDraft(), draft);

    const std::function<void()> changes[] = {
        [&] { second.addProduct(draft, 100); },
        [&] { second.setNote(draft, "чужая"); },
        [&] { second.markToSend(draft); },
        [&] { second.deleteDraft(draft); },
    };
    for (const auto& change : changes) {
        try {
            change();
            ADD_FAILURE() << "another seat changed the draft";
        } catch (const db::FbError& e) {
            EXPECT_TRUE(e.text().contains("belongs to another seat")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(first.quantities(draft).at(100).units, 10000);
    EXPECT_EQ(first.header(draft).state, db::RequestState::Draft);

    first.markSent(draft, "R-1", QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    for (db::RequestBook* book : {&first, &second}) {
        const std::vector<db::RequestHeader> sent = book->requests(true);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, draft);
        EXPECT_EQ(sent[0].seat, "SEAT1");
    }
}

} // namespace

namespace {

TEST_F(Office, AnImportGoesInBulkOnlyForTheOwnerWithNoOtherSeatConnected) {
    const test::ToolRun added = addSeat("seat1");
    ASSERT_EQ(added.exitCode, 0) << added.out.toStdString();
    const QString password = seatPassword(added);
    const struct {
        const char* name;
        bool seatUser; // the seats' least rights: the engine refuses it ALTER INDEX
        bool otherSeat;
        bool bulk;
    } cases[] = {
        {"the owner alone", false, false, true},
        {"the owner beside a reading seat", false, true, false},
        {"a seat user alone", true, false, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // An empty catalogue: the package holds all the products there will be.
        seat(QStringLiteral("empty%1").arg(round))
            ->dm->database()
            .execute("execute block as begin delete from product_analogs; "
                     "delete from products; end");
        std::unique_ptr<test::OfficeSeat> reader;
        if (c.otherSeat) {
            reader = seat(QStringLiteral("reader%1").arg(round));
            ASSERT_TRUE(reader->dm->sharedDatasetsOpen());
        }
        auto s = c.seatUser
                     ? seat(QStringLiteral("seat%1").arg(round), "SEAT1", password, "VENDRA_SEAT")
                     : seat(QStringLiteral("owner%1").arg(round));
        int inactive = -1;
        update::ImportContext context{update::catalogueDataOf(*s->dm), s->progress, s->tempFolder};
        const QString package =
            pack(QStringLiteral("u%1.zip").arg(round),
                 test::LargeCatalogue(QStringLiteral("0%1.03.2026").arg(round), 300),
                 build::CataloguePackagePassword);
        EXPECT_EQ(update::ImportWholePackage(context, test::CatalogueKindProbingIndexes(inactive),
                                             package)
                      .result,
                  PackageResult::Imported)
            << shownTexts();
        EXPECT_EQ(inactive > 0, c.bulk) << inactive;
        EXPECT_EQ(serverValue(*s, test::InactiveProductIndexes).toInt(), 0);
        EXPECT_EQ(serverValue(*s, "select count(*) from products where name collate pxw_cyrl "
                                  "starting with 'P-12'")
                      .toInt(),
                  100); // P-1200 .. P-1299
    }
}

} // namespace

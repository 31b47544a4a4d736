// Seats of an office sharing one catalogue on a Firebird server.

#include "db/CatalogueSchema.h"
#include "db/Dataset.h"
#include "db/FbError.h"
#include "db/FunctionForm.h"
#include "db/ImportLock.h"
#include "db/ServerErrorText.h"
#include "db/UpgradeStep.h"
#include "office_fixture.h"
#include "support/SysdbaRun.h"
#include "update/DiscountInstall.h"

#include <QProcess>
#include <QRegularExpression>

using namespace vendra;
using update::PackageResult;

namespace {

class Office : public test::Office {
protected:
    // vendra-admin add-seat, run as the server's administrator.
    test::ToolRun addSeat(const QString& name) {
        return test::runAsSysdba(VENDRA_ADMIN_PROGRAM, {"add-seat", connection, name});
    }
};

db::DbValue serverValue(test::OfficeSeat& seat, const QString& sql) {
    return update::QueryValue(seat.dm->database(), sql);
}

// The password that add-seat printed for the seat's configuration; empty when none.
QString seatPassword(const test::ToolRun& run) {
    return QRegularExpression("^SQLPassword=(\\S+)$", QRegularExpression::MultilineOption)
        .match(run.out)
        .captured(1);
}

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
    EXPECT_FALSE(second->dm->PriceDate().isValid());

    db::Dataset& info = second->dm->qryMainInfo;
    info.edit();
    info.setValue("RATE", db::Fixed4::fromUnits(415000));
    info.post();

    EXPECT_EQ(serverValue(*first, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(serverValue(*first, "select date_card from main_info").toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(serverValue(*first, "select rate from main_info").toFixed().units, 415000);
    // The seat that posted now shows what the row holds, the other seat's dates included.
    EXPECT_EQ(second->dm->PriceDate(), QDate(2026, 3, 1));
    EXPECT_EQ(second->dm->StockDate(), QDate(2026, 3, 2));
    EXPECT_EQ(second->dm->CurrentRate().units, 415000);

    // Both seats change the rate: the later one wins.
    db::Dataset& firstInfo = first->dm->qryMainInfo;
    firstInfo.edit();
    firstInfo.setValue("RATE", db::Fixed4::fromUnits(420000));
    firstInfo.post();
    EXPECT_EQ(serverValue(*second, "select rate from main_info").toFixed().units, 420000);
    EXPECT_EQ(serverValue(*second, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
}

// Two seats change the supplier's or the customer's row one after the other. Where both
// wrote the same field, the later value stays and the first seat is told once, on its next
// refresh; where they wrote different fields, both values stay and nobody is told.
struct SeatWrite {
    const char* dataset; // qryMainInfo or qryCustomer
    const char* field;
    db::DbValue value;
};

struct OverwriteCase {
    const char* name;
    SeatWrite first, second;
    const char* toldFirst; // empty: nothing told
};

class SeatsWriteOneRow : public Office, public testing::WithParamInterface<OverwriteCase> {
protected:
    static void write(test::OfficeSeat& seat, const SeatWrite& w) {
        db::Dataset& d = *seat.dm->findChild<db::Dataset*>(w.dataset);
        d.edit();
        d.setValue(w.field, w.value);
        d.post();
    }
    static db::DbValue stored(test::OfficeSeat& seat, const SeatWrite& w) {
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

const db::DbValue Rate4125 = db::Fixed4::fromUnits(412500);
const db::DbValue Rate42 = db::Fixed4::fromUnits(420000);

INSTANTIATE_TEST_SUITE_P(
    Cases, SeatsWriteOneRow,
    testing::Values(
        OverwriteCase{"SameRate",
                      {"qryMainInfo", "RATE", Rate4125},
                      {"qryMainInfo", "RATE", Rate42},
                      "Другое рабочее место изменило после вас: Курс у.е. — 42 (вы записали "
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
    for (auto* s : {first.get(), second.get()}) {
        db::Dataset& d = s->dm->qryCustomer;
        d.edit();
        d.setValue("PHONE", QString(s == first.get() ? "111" : "222"));
        d.post();
    }
    db::Dataset& d = first->dm->qryCustomer;
    d.edit();
    d.setValue("FAX", QString("333"));
    d.post();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second,
              QString::fromUtf8(
                  "Другое рабочее место изменило после вас: Телефон — 222 (вы записали 111)."));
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
    const QString waiting = QString::fromUtf8("Другое рабочее место загружает обновление…");
    {
        // The first seat's import is in progress: it holds the catalogue.
        const db::ImportLock held(first->dm->database().params(), 0);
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
    }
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
    // Each run is the tool of a seat's folder, whose configuration names the catalogue.
    QStringList tools;
    for (const char* name : {"seat1", "seat2"}) {
        seat(name);
        tools << dir.filePath(QString(name) + "/vendra-admin");
        ASSERT_TRUE(QFile::copy(VENDRA_ADMIN_PROGRAM, tools.last()));
    }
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

TEST_F(Office, ASeatSeesAnotherSeatsImportWhenItRefreshes) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "nothing happened meanwhile";
    ASSERT_EQ(first->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported);
    EXPECT_FALSE(second->dm->PriceDate().isValid());
    EXPECT_EQ(second->dm->qryGroups.recordCount(), 0);

    EXPECT_TRUE(second->dm->RefreshAfterImports());
    EXPECT_EQ(second->dm->PriceDate(), QDate(2026, 3, 1));
    EXPECT_EQ(second->dm->qryGroups.recordCount(), 1);
    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "read once";
    // The seat that imported sees its own import as one too: it reads once more, no harm.
    EXPECT_TRUE(first->dm->RefreshAfterImports());
}

TEST_F(Office, AStoppedServerIsToldInRussianAndTheSeatReconnectsOnceItIsBack) {
    auto s = seat("seat1");
    ASSERT_TRUE(s->dm->sharedDatasetsOpen());
    ASSERT_TRUE(server.stop());
    for (int retry = 0; retry < 2; ++retry) {
        SCOPED_TRACE(retry);
        try {
            s->dm->RefreshAfterImports();
            ADD_FAILURE() << "no error while the server is away";
        } catch (const db::FbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.text().toStdString();
            const QString shown = db::ServerErrorText(e, false);
            EXPECT_TRUE(
                shown.startsWith(QString::fromUtf8("Связь с сервером базы данных потеряна.")))
                << shown.toStdString();
            EXPECT_FALSE(shown.contains(e.text()));
            EXPECT_TRUE(db::ServerErrorText(e, true).endsWith(
                QString::fromUtf8("ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r") + e.text()));
        }
    }
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(s->dm->RefreshAfterImports()) << "reconnected and read anew";
    EXPECT_TRUE(s->dm->database().isConnected());
    EXPECT_EQ(serverValue(*s, "select count(*) from main_info").toInt64(), 1);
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
        context, pack("d.zip", {{"discount", {"10|5"}}}, build::DiscountPackagePassword));
    s->dm->qryMainInfo.edit();
    s->dm->qryMainInfo.setValue("RATE", db::Fixed4::fromUnits(415000));
    s->dm->qryMainInfo.post();
    EXPECT_TRUE(s->dm->OpenProductById(100));
    EXPECT_EQ(serverValue(*s, "select rate from main_info").toFixed().units, 415000);
    EXPECT_EQ(serverValue(*s, "select discount from groups").toFixed().units, 50000);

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

// Where the catalogue declares vendrafn's functions as UDR routines (vendra-admin set-functions
// udr), a seat user calls them: routines, unlike external functions, need a grant. A seat
// added before the switch and one added after alike.
TEST_F(Office, ASeatUserCallsTheLibrarysFunctionsAsUdrRoutines) {
    auto admin = seat("admin");
    const test::ToolRun before = addSeat("seat1");
    ASSERT_EQ(before.exitCode, 0) << before.out.toStdString();
    db::switchFunctionForm(admin->dm->database(), db::FunctionForm::Udr);
    ASSERT_EQ(db::declaredFunctionForm(admin->dm->database().readTransaction()),
              db::FunctionForm::Udr);
    const test::ToolRun after = addSeat("seat2");
    ASSERT_EQ(after.exitCode, 0) << after.out.toStdString();
    auto first = seat("seat1", "SEAT1", seatPassword(before), "VENDRA_SEAT");
    auto second = seat("seat2", "SEAT2", seatPassword(after), "VENDRA_SEAT");
    ASSERT_TRUE(first->dm->sharedDatasetsOpen() && second->dm->sharedDatasetsOpen())
        << shownTexts();

    EXPECT_EQ(serverValue(*first, "select deleteallsigns('(044) 123-45-67') from rdb$database")
                  .toString(),
              "0441234567");
    for (const char* call :
         {"deleteallsigns('(044) 123-45-67')", "formatphone('0441234567')",
          "secondstotimestring(130)", "timehourarray(time '10:30:00')",
          "summalog(time '00:02:10', 1.2, 0, 11, 0)", "timetoroundminutes(time '00:02:10', 5)",
          "timetoseconds(time '00:02:10')", "datetoperioddate(date '2026-03-15')",
          "numsign(-2.5)"}) {
        const QString sql = QString("select %1 from rdb$database").arg(call);
        const db::DbValue expected = serverValue(*admin, sql);
        for (auto* s : {first.get(), second.get()}) {
            SCOPED_TRACE(std::string(call) + " by " + s->program.configFileName.toStdString());
            try {
                EXPECT_EQ(serverValue(*s, sql), expected);
            } catch (const db::FbError& e) {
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

    const QString folder = dir.filePath("upgrader");
    ASSERT_TRUE(QDir().mkpath(folder));
    const test::ToolRun scrambled = test::runAsSysdba(
        VENDRA_ADMIN_PROGRAM, {"scramble-script", VENDRA_UPGRADE_SCRIPT, folder + "/upd.def"});
    ASSERT_EQ(scrambled.exitCode, 0) << scrambled.err.toStdString();
    auto upgrader = seat("upgrader");
    ASSERT_TRUE(upgrader->dm->sharedDatasetsOpen()) << shownTexts();
    EXPECT_EQ(serverValue(*upgrader, "select vbuild from updater$program_version").toInt(),
              db::NewestBlock(db::upgradeScriptLines()).build);

    auto after = seat("after", "SEAT1", seatPassword(added), "VENDRA_SEAT");
    EXPECT_EQ(serverValue(*after, call).toString(), "0441234567");
}

} // namespace

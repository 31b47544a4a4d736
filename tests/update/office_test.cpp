// Seats of an office sharing one catalogue on a Firebird server.

#include "db/Dataset.h"
#include "db/FbError.h"
#include "db/ImportLock.h"
#include "db/ServerErrorText.h"
#include "office_fixture.h"
#include "support/SysdbaRun.h"
#include "update/DiscountInstall.h"

#include <QProcess>
#include <QRegularExpression>

using namespace vendra;
using update::PackageResult;

namespace {

using Office = test::Office;

db::DbValue serverValue(test::OfficeSeat& seat, const QString& sql) {
    return update::QueryValue(seat.dm->database(), sql);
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
    EXPECT_FALSE(second->dm->PriceDate.isValid());

    db::Dataset& info = second->dm->qryMainInfo;
    info.edit();
    info.setValue("RATE", db::Fixed4::fromUnits(415000));
    info.post();

    EXPECT_EQ(serverValue(*first, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(serverValue(*first, "select date_card from main_info").toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(serverValue(*first, "select rate from main_info").toFixed().units, 415000);
    // The seat that posted now shows what the row holds, the other seat's dates included.
    EXPECT_EQ(second->dm->PriceDate, QDate(2026, 3, 1));
    EXPECT_EQ(second->dm->StockDate, QDate(2026, 3, 2));
    EXPECT_EQ(second->dm->CurrentRate.units, 415000);

    // Both seats change the rate: the later one wins.
    db::Dataset& firstInfo = first->dm->qryMainInfo;
    firstInfo.edit();
    firstInfo.setValue("RATE", db::Fixed4::fromUnits(420000));
    firstInfo.post();
    EXPECT_EQ(serverValue(*second, "select rate from main_info").toFixed().units, 420000);
    EXPECT_EQ(serverValue(*second, "select date_price from main_info").toDate(), QDate(2026, 3, 1));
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
        EXPECT_EQ(importer.ImportStockPackage(stock), PackageResult::Refused);
        update::ImportContext context{update::catalogueDataOf(*second->dm), second->progress,
                                      second->tempFolder};
        context.lockWaitSeconds = 1;
        EXPECT_THROW(update::InstallDiscountPackage(context, discount), db::ImportLockBusy);

        EXPECT_EQ(second->progress.shown.count(waiting), 3);
        ASSERT_EQ(messages.shown.size(), 2u);
        for (const auto& [kind, text] : messages.shown) {
            EXPECT_EQ(kind, db::MessageKind::Warning);
            EXPECT_EQ(text, db::ImportLockBusy().text());
        }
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
    EXPECT_EQ(second->dm->PriceDate, QDate(2026, 3, 1));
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
    EXPECT_EQ(check->dm->PriceDate, QDate(2026, 3, 2)) << "the older package never comes last";
}

TEST_F(Office, ASeatSeesAnotherSeatsImportWhenItRefreshes) {
    auto first = seat("seat1");
    auto second = seat("seat2");
    EXPECT_FALSE(second->dm->RefreshAfterImports()) << "nothing happened meanwhile";
    ASSERT_EQ(first->importer().ImportCataloguePackage(cataloguePackage("u.zip", "01.03.2026")),
              PackageResult::Imported);
    EXPECT_FALSE(second->dm->PriceDate.isValid());
    EXPECT_EQ(second->dm->qryGroups.recordCount(), 0);

    EXPECT_TRUE(second->dm->RefreshAfterImports());
    EXPECT_EQ(second->dm->PriceDate, QDate(2026, 3, 1));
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
    auto run = [](const QStringList& args) {
        const test::ToolRun run = test::runAsSysdba(VENDRA_ADMIN_PROGRAM, args);
        return std::pair(run.exitCode, run.out);
    };
    // A name that would change the statement is refused before anything runs.
    EXPECT_EQ(run({"add-seat", connection, "x password 'y'"}).first, 64);
    const auto [code, printed] = run({"add-seat", connection, "seat1"});
    ASSERT_EQ(code, 0) << printed.toStdString();
    const QRegularExpressionMatch password =
        QRegularExpression("^SQLPassword=(\\S+)$", QRegularExpression::MultilineOption)
            .match(printed);
    ASSERT_TRUE(password.hasMatch()) << printed.toStdString();
    EXPECT_TRUE(printed.contains("SQLUserName=SEAT1\n"));
    EXPECT_TRUE(printed.contains("SQLRoleName=VENDRA_SEAT\n"));

    auto s = seat("seat1", "SEAT1", password.captured(1), "VENDRA_SEAT");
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

} // namespace

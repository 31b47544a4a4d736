// An office that shares one catalogue on a Firebird server: vendra-admin creates the database
// through the server, two seats browse it while a third imports a package, each seat as a
// process with its own configuration file. No seat ever sees a product half imported, and
// each sees the new price once it reopens its list.

#include "PackageFiles.h"
#include "app/BuildSettings.h"
#include "db/CatalogueDb.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/SysdbaRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vendra;

namespace {

test::PackageContent catalogue(const QString& date, const QString& price) {
    return {{"DATA\\units", {"|1|шт"}},
            {"DATA\\groups", {"|10|-1|Двигатель"}},
            {"DATA\\products", {"|100|10|ABC-100|SC|Поршень|Поршень|1|" + price + "|0|1|76 мм|"}},
            {"DATA\\parts", {"|100|100"}},
            {"DATA\\info", {date, "4"}},
            {"DATA\\setup", {"|||"}}};
}

using test::ToolRun;

class SharedCatalogue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning());
        connection = server.connectionTo(dir.filePath("price.fdb"));
    }

    // A seat's folder with its configuration: the shared database and the server's password
    // in plain text, as an administrator writes it.
    QString seat(const QString& name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QFile ini(folder + "/vendra.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Connect]\r\nDataBase=" + connection +
                   "\r\nSQLPassword=" + test::FirebirdServer::sysdbaPassword() + "\r\n")
                      .toUtf8());
        return folder;
    }

    ToolRun admin(const QString& program, const QStringList& args) {
        return test::runAsSysdba(program, args);
    }

    QString scalar(const QString& sql) {
        db::CatalogueDb database;
        db::ConnectParams params;
        params.database = connection;
        params.password = test::FirebirdServer::sysdbaPassword();
        database.attach(params);
        db::Statement statement(database.readTransaction(), sql);
        statement.execute();
        return statement.fetch() ? statement.value(0).toString() : QString();
    }

    QString pack(const QString& name, const test::PackageContent& content) {
        const QString archive = dir.filePath(name);
        test::packWithWriter(content, build::CataloguePackagePassword, archive);
        return archive;
    }

    test::FirebirdServer server;
    QTemporaryDir dir;
    QString connection;
};

// A browsing seat: a process of shared_catalogue_seat and the lines it printed so far.
struct Seat {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString folder;
    QStringList lines;

    const QStringList& read() {
        process->waitForReadyRead(200);
        while (process->canReadLine())
            lines << QString::fromUtf8(process->readLine()).trimmed();
        return lines;
    }
};

TEST_F(SharedCatalogue, TwoSeatsBrowseWhileAThirdImports) {
    const QString importer = seat("seat3");
    const QString tool = importer + "/vendra-admin";
    ASSERT_TRUE(QFile::copy(VENDRA_ADMIN_PROGRAM, tool));
    const ToolRun created = admin(tool, {"create-db", connection});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_EQ(admin(tool, {"create-db", connection}).exitCode, 1) << "the file exists";

    const QString first = pack("first.zip", catalogue("01.03.2026", "12.5"));
    const QString second = pack("second.zip", catalogue("02.03.2026", "14.25"));
    const ToolRun initial = admin(tool, {"import-catalogue", first});
    ASSERT_EQ(initial.exitCode, 0) << initial.err.toStdString();

    Seat seats[2];
    for (int i = 0; i < 2; ++i) {
        seats[i].folder = seat(QString("seat%1").arg(i + 1));
        seats[i].process->start(VENDRA_SEAT_PROGRAM, {seats[i].folder});
    }
    for (Seat& s : seats) {
        for (int tries = 0; tries < 300 && s.read().isEmpty(); ++tries) {
        }
        ASSERT_FALSE(s.lines.isEmpty()) << s.process->readAllStandardError().toStdString();
        EXPECT_EQ(s.lines.last(), "price 12.5");
    }

    std::vector<qsizetype> before;
    for (Seat& s : seats)
        before.push_back(s.read().size());
    const ToolRun imported = admin(tool, {"import-catalogue", second});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(scalar("select count(*) from products"), "1");
    EXPECT_EQ(scalar("select price_retail from products"), "14.25");
    EXPECT_EQ(scalar("select date_price from main_info"), "02.03.2026");

    for (std::size_t i = 0; i < 2; ++i) {
        Seat& s = seats[i];
        SCOPED_TRACE(s.folder.toStdString());
        EXPECT_EQ(s.process->state(), QProcess::Running) << "browsing stopped";
        EXPECT_GT(s.read().size(), before[i]);
        QFile(s.folder + "/stop").open(QIODevice::WriteOnly);
        EXPECT_TRUE(s.process->waitForFinished(30000));
        EXPECT_EQ(s.process->exitCode(), 0) << s.process->readAllStandardError().toStdString();
        s.read();
        ASSERT_FALSE(s.lines.isEmpty());
        EXPECT_EQ(s.lines.last(), "final 14.25");
        for (const QString& line : s.lines)
            EXPECT_TRUE(line.endsWith(" 12.5") || line.endsWith(" 14.25")) << line.toStdString();
        // The seat protected the plain password in its own file.
        QFile ini(s.folder + "/vendra.ini");
        ini.open(QIODevice::ReadOnly);
        EXPECT_TRUE(ini.readAll().contains("SQLPassword=crypto!"));
    }
}

} // namespace

// The import commands of vendra-admin, run as a program against a database file.

#include "CatalogueSnapshot.h"
#include "PackageFiles.h"
#include "app/BuildSettings.h"
#include "app/Scrambler.h"
#include "app/ScriptChecksum.h"
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/CatalogueTemplate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

using namespace vendra;
using test::PackageContent;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString err;
    QString out;
};

// A program folder holding a copy of vendra-admin and the database beside it, where the
// program "vendra" of that folder would look for it.
class AdminImport : public testing::Test {
protected:
    void SetUp() override {
        admin_ = dir_.filePath("vendra-admin");
        ASSERT_TRUE(QFile::copy(VENDRA_ADMIN_PROGRAM, admin_));
        // A run without arguments should list the commands on standard error, which serves as the
        // probe here. The skip leaves SetUp early, and the test body is then not run.
        if (!run({}).err.contains("import-catalogue"))
            GTEST_SKIP() << "vendra-admin is built without its import commands";
        QDir(dir_.path()).mkpath("DB");
        // The cases that give no --db rely on this exact place, DB/price.fdb beside the tool.
        database_ = dir_.filePath("DB/price.fdb");
        test::copyCatalogueTemplate(database_);
        QDir(dir_.path()).mkpath("packages");
    }

    ToolRun run(const QStringList& args) {
        QProcess process;
        process.start(admin_, args);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    QString pack(const QString& name, const PackageContent& content, const QByteArray& password) {
        const QString archive = dir_.filePath("packages/" + name);
        test::packWithWriter(content, password, archive);
        return archive;
    }

    // The first column of the first row; the file is open only while it is read, so that
    // the tool can open it next.
    QString scalar(const QString& sql) {
        db::CatalogueDb database;
        db::ConnectParams params;
        params.database = database_;
        database.attach(params);
        db::Statement statement(database.readTransaction(), sql);
        statement.execute();
        // A query without rows gives an empty string, which then fails the comparison in the test
        // instead of reading a row that is not there.
        return statement.fetch() ? statement.value(0).toString() : QString();
    }

    QTemporaryDir dir_;
    QString admin_;
    QString database_;
};

// A small package with one record per table, its members named with "\". Each record starts with a
// separator, so field 0 is empty and the product's id 100 is field 1. The price of 12.5 is there
// to be cleared later, and group 10 is there to receive a discount.
PackageContent catalogue(const QString& date, const QString& setup) {
    return {{"DATA\\units", {"|1|шт"}},
            {"DATA\\groups", {"|10|-1|Двигатель"}},
            {"DATA\\products", {"|100|10|ABC-100|SC|Поршень|Поршень|1|12.5|0|1|76 мм|"}},
            {"DATA\\parts", {"|100|100"}},
            {"DATA\\info", {date, "4"}},
            {"DATA\\setup", {setup}}};
}

// The catalogue of one product imported by the tool, and a package of 20,000 products that
// replaces it, which takes the tool a while.
class LargeImport : public AdminImport {
protected:
    QString oneProductAndALargePackage() {
        const QByteArray password = build::CataloguePackagePassword;
        EXPECT_EQ(run({"import-catalogue", "--db", database_,
                       pack("u-0", catalogue("15.03.2026", "|||"), password)})
                      .exitCode,
                  0);
        return pack("u-1", test::LargeCatalogue("16.03.2026", 20000), password);
    }
    static test::Snapshot snapshotOf(const QString& file) {
        db::CatalogueDb database;
        db::ConnectParams params;
        params.database = file;
        database.attach(params);
        return test::CatalogueSnapshot(database);
    }
};

TEST_F(AdminImport, ExitCodesTellSuccessRefusalAndFailureApart) {
    const QByteArray password = build::CataloguePackagePassword;
    const QString current =
        pack("u-0", catalogue("15.03.2026", "WARNINGBEFOREUPDATE|Привет||"), password);
    const QString stale = pack("u-1", catalogue("14.03.2026", ""), password);
    // Escape sequences from the supplier are shown, not obeyed.
    const QString escapes = pack(
        "u-3", catalogue("15.03.2026", "WARNINGBEFOREUPDATE|a\x1b[2J\x1b]0;x\x07gone||"), password);
    // The customer has no code yet: a line for the empty code concerns it.
    const QString blocked = pack("u-2", catalogue("16.03.2026", "BLACKLIST||9|Конец"), password);
    const QString stock = pack(
        "n-0", {{"nalquan", {"1|Склад|100|5"}}, {"infon", {"21.03.2026", "3"}}, {"setup", {"|||"}}},
        build::StockPackagePassword);
    const QString discount =
        pack("d.zip", {{"discount", {"MAIN|5", "10|7.5"}}}, build::DiscountPackagePassword);
    const QString badDiscount =
        pack("bad.zip", {{"discount", {"MAIN|9", "10|abc"}}}, build::DiscountPackagePassword);
    struct Case {
        QStringList args;
        int exitCode;
        QStringList err; // each contained, in this order
    };
    const Case cases[] = {
        {{"import-catalogue", current},
         0,
         {"Information: Привет", "Импорт ед.изм. завершено", "Импорт позиций завершено",
          "Импорт комплектации завершен"}},
        {{"import-catalogue", escapes}, 0, {"Information: a\\x1B[2J\\x1B]0;x\\x07gone"}},
        {{"import-catalogue", "--db", database_, stale},
         2,
         {"Warning: The package dated ", " is older than the data installed"}},
        {{"import-catalogue", blocked, "--db", database_},
         2,
         {"Warning: ВНИМАНИЕ! Импорт обновлений Вам запрещен! Цены из базы удалены!\n\rКонец"}},
        {{"import-catalogue", dir_.filePath("packages/none")}, 1, {"cannot be opened"}},
        {{"import-stock", stock}, 0, {"Импорт наличия завершен", "Наличие от: 21.03.2026"}},
        {{"install-discount", discount}, 0, {"Information: Спец.предложение подключенно!"}},
        {{"install-discount", badDiscount},
         1,
         {"failed at line 2", "field 1 \"abc\" is not a number"}},
        {{"import-catalogue"}, 64, {"Usage: vendra-admin import-catalogue [--db CONNECTION] FILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        qsizetype from = 0;
        for (const QString& part : c.err) {
            const qsizetype at = result.err.indexOf(part, from);
            EXPECT_GE(at, 0) << part.toStdString() << "\nin:\n" << result.err.toStdString();
            from = std::max(from, at);
        }
        EXPECT_FALSE(result.err.contains("\033[")) << "a bar drawn on a pipe";
    }
    EXPECT_EQ(scalar("select price_retail from products"), "0"); // action 9 cleared it
    EXPECT_EQ(scalar("select date_price from main_info"), "15.03.2026");
    EXPECT_EQ(scalar("select rest from product_cards"), "5");
    EXPECT_EQ(scalar("select discount from customer"), "5");
    EXPECT_EQ(scalar("select discount from groups"), "7.5");
}

// Takes a script through the tool and back: scrambled to upd.def, unscrambled with the same keys,
// then checked against its signature.
TEST_F(AdminImport, AScrambledUpgradeScriptIsSignedAndReadsBackAsWritten) {
    const QByteArray plain = "%VERSION-ID 3 0 8 \r\nalter table t add c integer;\r\n%D.O.A.\r\n";
    QFile text(dir_.filePath("upd.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(plain);
    // Closing writes out what is still buffered, so the tool reads the whole text.
    text.close();
    const ToolRun result =
        run({"scramble-script", dir_.filePath("upd.txt"), dir_.filePath("upd.def")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QByteArray unscrambled =
        app::LoadScrambledBytes(dir_.filePath("upd.def"), build::UpgradeScriptKeys);
    // The signature line stands in front of the script, and VerifiedScript gives the script back
    // without it, byte for byte as written.
    EXPECT_TRUE(unscrambled.startsWith("%% SIGNED SHA-256\r\n"));
    EXPECT_EQ(app::VerifiedScript(unscrambled, "upd.def"), plain);
}

// With the database named on the command line the import has to work without settings, and must
// not create an ini file under either name beside the tool.
TEST_F(AdminImport, DatabaseGivenTouchesNoConfigurationFile) {
    const QString package =
        pack("u-0", catalogue("15.03.2026", "|||"), build::CataloguePackagePassword);
    const ToolRun result = run({"import-catalogue", "--db", database_, package});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(scalar("select date_price from main_info"), "15.03.2026");
    EXPECT_FALSE(QFile::exists(dir_.filePath("vendra.ini")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("vendra-admin.ini")));
}

// The tool is killed while it imports, at several moments of the package: the catalogue is the
// one from before the package, table by table, and the same package then goes in whole.
TEST_F(LargeImport, AnImportKilledWhileItRunsLeavesTheCatalogueAsItWas) {
    QString large;
    ASSERT_NO_FATAL_FAILURE(large = oneProductAndALargePackage());
    const auto snapshot = [this] { return snapshotOf(database_); };
    const test::Snapshot before = snapshot();
    ASSERT_EQ(before.at("PRODUCTS").size(), 1);

    // The line each step leaves once the next one has begun.
    int round = 0;
    for (const char* killedAfter :
         {"Импорт ед.изм. завершено", "Импорт групп завершено", "Импорт позиций завершено"}) {
        SCOPED_TRACE(killedAfter);
        QProcess process;
        process.setReadChannel(QProcess::StandardError);
        // The killed engine's lock table is its own: a process killed while it held the
        // table's mutex would otherwise leave every later engine of the lock folder waiting.
        const QString locks = dir_.filePath(QStringLiteral("locks-%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(locks));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
        process.setProcessEnvironment(environment);
        process.start(admin_, {"import-catalogue", "--db", database_, large});
        ASSERT_TRUE(process.waitForStarted());
        QString err;
        while (!err.contains(QString::fromUtf8(killedAfter)) && process.waitForReadyRead(60000))
            err += QString::fromUtf8(process.readAllStandardError());
        ASSERT_TRUE(err.contains(QString::fromUtf8(killedAfter)))
            << (err + QString::fromUtf8(process.readAllStandardError())).toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGKILL), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended before it was killed";

        const test::Snapshot after = snapshot();
        EXPECT_TRUE(before == after)
            << test::DifferingTables(before, after).join(", ").toStdString();
    }
    const ToolRun whole = run({"import-catalogue", "--db", database_, large});
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_EQ(scalar("select count(*) from products where date_withdrawn is null"), "20001");
    EXPECT_EQ(scalar("select count(*) from product_analogs"), "20000");
    EXPECT_EQ(scalar("select date_price from main_info"), "16.03.2026");
}

// The package import fills the word index; the search prints what the window would list, the
// exact code first, and tells on standard error what it searched for instead.
TEST_F(AdminImport, SearchPrintsTheHitsOfTheImportedCatalogueInTheWindowsOrder) {
    PackageContent content = catalogue("15.03.2026", "|||");
    content["DATA\\products"] =
        QStringList{"|100|10|ABC-100|SC|Поршень|Поршень двигателя|1|12.5|0|1|76 мм|",
                    "|101|10|ABC-10|SD|Кольцо поршневое|Ремонтное|1|30|0|1||",
                    "|102|10|XY-7|ABC-100-2|Кольца поршневые|Комплект|1|8|0|1||"};
    const QString package = pack("u-0", content, build::CataloguePackagePassword);
    ASSERT_EQ(run({"import-catalogue", "--db", database_, package}).exitCode, 0);

    const QString p100 = QStringLiteral("100\tABC-100\tПоршень\n");
    const QString p101 = QStringLiteral("101\tABC-10\tКольцо поршневое\n");
    const QString p102 = QStringLiteral("102\tXY-7\tКольца поршневые\n");
    const struct {
        QStringList args;
        QString out;
        QString searchedFor;
    } cases[] = {
        {{"кольцо"}, p101 + p102, ""},
        {{"abc10"}, p101 + p100 + p102, ""},
        {{"--limit", "1", "abc10"}, p101, ""},
        {{"rjkmwf"}, p101 + p102, "кольца"},
        {{"поршневые", "кольца"}, p101 + p102, ""},
        {{"шатун"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun result = run(QStringList{"search", "--db", database_} + c.args);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, c.out);
        const QString note = c.searchedFor.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Searched for: ") + c.searchedFor + u'\n';
        EXPECT_EQ(result.err.contains(QStringLiteral("Searched for")), !note.isEmpty());
        if (!note.isEmpty())
            EXPECT_TRUE(result.err.contains(note)) << result.err.toStdString();
    }
    EXPECT_EQ(run({"search", "--db", database_, "--limit", "0", "abc"}).exitCode, 64);
    EXPECT_EQ(run({"search", "--db", database_}).exitCode, 64);
}

// The disk of the catalogue fills up while the tool imports (another program takes the last
// free byte once the groups are in): the import fails, and the catalogue is the one from
// before the package, table by table. The disk is a small memory file system mounted in a
// mount namespace of the test's own, where the system allows one.
TEST_F(LargeImport, ADiskThatFillsUpDuringAnImportLeavesTheCatalogueAsItWas) {
    {
        QProcess probe;
        probe.start("unshare",
                    {"-m", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\"", dir_.path()});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "no memory file system of the test's own here";
    }
    QString large;
    ASSERT_NO_FATAL_FAILURE(large = oneProductAndALargePackage());
    const test::Snapshot before = snapshotOf(database_);
    ASSERT_EQ(before.at("PRODUCTS").size(), 1);

    // In the namespace: the catalogue copied onto the small disk, the import started, the
    // disk filled once the groups are in, and the catalogue copied back out once it ended.
    const QString disk = dir_.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString after = dir_.filePath("after.fdb");
    const QString log = dir_.filePath("import.log");
    const char* script =
        "mount -t tmpfs -o size=80m tmpfs \"$0\" || exit 90;"
        " cp \"$1\" \"$0/price.fdb\" || exit 91;"
        " \"$2\" import-catalogue --db \"$0/price.fdb\" \"$3\" 2>\"$4\" & pid=$!;"
        " until grep -q \"$5\" \"$4\" 2>/dev/null; do kill -0 $pid 2>/dev/null || break;"
        " sleep 0.01; done;"
        " dd if=/dev/zero of=\"$0/filler\" bs=64k 2>/dev/null;"
        " wait $pid; rc=$?; rm -f \"$0/filler\"; cp \"$0/price.fdb\" \"$6\" || exit 92;"
        " exit $rc";
    QProcess process;
    process.start("unshare", {"-m", "sh", "-c", script, disk, database_, admin_, large, log,
                              QString::fromUtf8("Импорт групп завершено"), after});
    ASSERT_TRUE(process.waitForFinished(180000));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    QFile errors(log);
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const QString err = QString::fromUtf8(errors.readAll());
    EXPECT_EQ(process.exitCode(), 1) << "failed, the disk being full:" << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8("Импорт групп завершено"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromUtf8("Импорт позиций завершено"))) << err.toStdString();
    EXPECT_TRUE(err.contains("I/O error during \"write\" operation")) << err.toStdString();

    const test::Snapshot full = snapshotOf(after);
    EXPECT_TRUE(before == full) << test::DifferingTables(before, full).join(", ").toStdString();
}

} // namespace

#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "app/IniFile.h"
#include "app/Scrambler.h"
#include "app/ScriptChecksum.h"
#include "common/UserMessages.h"
#include "db/CatalogueSchema.h"
#include "db/Statement.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vendra;
using app::TDM;
using vendra::MessageKind;

namespace {

const QString CannotConnectFile = QString::fromUtf8(
    "Не могу подсоединиться к базе данных!\n\rВозможно ошибка в параметре \"DataBase\" ini-файла");
// The same when the name came from the command line, which the hint then blames.
const QString CannotConnectSwitch =
    QString::fromUtf8("Не могу подсоединиться к базе данных!\n\rФайл базы данных или его папка не "
                      "найдены: проверьте путь в параметре /DATABASE= командной строки");

// A program folder with its database where the program looks for it by default.
class StartUp : public testing::Test {
protected:
    void SetUp() override {
        // A failed upgrade writes its error file into the current folder.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        program = test::makeProgramFolder(dir);
    }

    // Returns the module even when the start has failed, because the tests then look at
    // endRequested() and the recorded messages.
    std::unique_ptr<TDM> start(const QStringList& params = {}) {
        auto dm = std::make_unique<TDM>(program, params);
        dm->DataBankCreate();
        return dm;
    }

    // Replaces any earlier script. The file name is appended to programFolder as it is, so that
    // path must end with a separator.
    void writeUpgradeScript(const QStringList& lines) {
        app::SaveScrambledLines(program.programFolder + "upd.def", build::UpgradeScriptKeys, lines);
    }

    // Blocks 3.0.8 ... 3.0.(7+count), each adding one column.
    QStringList pendingBlocks(int count) {
        // pendingBlocks(2) gives the headers "3 0 8" and "3 0 9", each followed by its alter
        // statement, then the closing line. Numbering starts at 8 because the test databases stand
        // at build 7.
        QStringList lines;
        for (int build = 8; build < 8 + count; ++build)
            lines << QStringLiteral("%VERSION-ID 3 0 %1 ").arg(build)
                  << QStringLiteral("alter table requests add c%1 integer;").arg(build);
        lines << "%D.O.A.";
        return lines;
    }

    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time that folder is removed.
    void TearDown() override { QDir::setCurrent(previousFolder); }

    QTemporaryDir dir;
    QString previousFolder;
    app::ProgramFiles program;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
};

} // namespace

TEST_F(StartUp, WithoutConfigurationConnectsToTheDefaultDatabaseAndPublishes) {
    ASSERT_FALSE(QFile::exists(program.configFileName));
    {
        // This module is gone before the second start, so the values checked afterwards must come
        // from the database and not from its memory.
        auto dm = start();
        ASSERT_TRUE(dm->database().isConnected());
        EXPECT_TRUE(dm->sharedDatasetsOpen());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(dm->endRequested());
        ASSERT_TRUE(dm->database().executeDirect(
            "update main_info set rate = 41.5, date_price = '2026-12-01', date_card = null, "
            "flag_show_all_qty = 1"));
        // The blanks around the code are there to be trimmed: CustomerCode() is expected to return
        // "C-17".
        ASSERT_TRUE(dm->database().executeDirect("update customer set code = '  C-17 '"));
    }
    auto dm = start();
    EXPECT_EQ(dm->CurrentRate(), *db::Fixed4::parse("41.5"));
    EXPECT_EQ(dm->PriceDate(), QDate(2026, 12, 1));
    EXPECT_FALSE(dm->StockDate().isValid());
    EXPECT_TRUE(dm->ShowAllQty());
    EXPECT_EQ(dm->CustomerCode(), "C-17");
    // The product query already has its SQL text at this point, though it is still closed.
    EXPECT_EQ(dm->qryProducts.selectSql(), db::productQuerySql({}));
    EXPECT_FALSE(dm->qryProducts.isOpen()); // the main window opens it
    EXPECT_TRUE(dm->qryGroups.isOpen());
    EXPECT_TRUE(dm->qryRequest.isOpen());
    EXPECT_TRUE(dm->database().readTransaction().isActive());

    app::IniFile ini(program.configFileName);
    EXPECT_TRUE(ini.readString("Connect", "SQLUserName", "").startsWith("crypto!"));
    EXPECT_TRUE(ini.readString("Connect", "SQLPassword", "").startsWith("crypto!"));
    // An absent key and an empty one look alike when read with an empty default. Hence the check
    // that the key exists, and the default "x" in the next line, which would show up if the value
    // were not found.
    ASSERT_TRUE(ini.hasKey("Connect", "SQLRoleName"));
    EXPECT_EQ(ini.readString("Connect", "SQLRoleName", "x"), "");
}

TEST_F(StartUp, MissingDatabaseFileWarnsAndWithTmShowsTheServerText) {
    const QString missing = dir.filePath("nowhere/price.fdb");
    for (const bool tm : {false, true}) {
        messages.shown.clear();
        QStringList params{"/DATABASE=" + missing};
        if (tm)
            params << "-tm";
        auto dm = start(params);
        EXPECT_FALSE(dm->database().isConnected());
        EXPECT_TRUE(dm->endRequested());
        EXPECT_FALSE(dm->mainWindowAllowed());
        EXPECT_FALSE(dm->sharedDatasetsOpen());
        ASSERT_EQ(messages.shown.size(), tm ? 2u : 1u);
        EXPECT_EQ(messages.shown[0].first, MessageKind::Warning);
        EXPECT_EQ(messages.shown[0].second, CannotConnectSwitch);
        if (tm) {
            EXPECT_TRUE(messages.shown[1].second.startsWith(
                QString::fromUtf8("ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r")));
            EXPECT_TRUE(messages.shown[1].second.contains(missing));
        }
    }
}

// The failure names the file that named the database: a user's own file that overrides the
// administrator's defaults shows as such.
TEST_F(StartUp, ConnectionFailureNamesTheFileThatNamedTheDatabase) {
    program.defaultsFileName = dir.filePath("admin.ini");
    app::IniFile(program.defaultsFileName)
        .writeString("Connect", "DataBase", dir.filePath("admins/price.fdb"));
    const QString origin = QString::fromUtf8("\n\rПодключение задано в файле ");
    const struct {
        const char* name;
        QString ownDataBase; // empty: the user's file has no DataBase
        QStringList params;
        QString shown;
    } cases[] = {
        {"the administrator's", "", {}, CannotConnectFile + origin + program.defaultsFileName},
        {"the user's own",
         dir.filePath("old/price.fdb"),
         {},
         CannotConnectFile + origin + program.configFileName},
        {"the command line",
         dir.filePath("old/price.fdb"),
         {"/DATABASE=" + dir.filePath("switch/price.fdb")},
         CannotConnectSwitch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(program.configFileName);
        if (!c.ownDataBase.isEmpty())
            app::IniFile(program.configFileName).writeString("Connect", "DataBase", c.ownDataBase);
        messages.shown.clear();
        auto dm = start(c.params);
        EXPECT_FALSE(dm->database().isConnected());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].second, c.shown);
    }
}

TEST_F(StartUp, MissingClientLibraryIsReportedAndEndsTheProgram) {
    // Built by hand and not through start(), because the library name has to be changed between
    // construction and DataBankCreate().
    TDM dm(program, {});
    dm.clientLibraryName = "libfbclient-absent.so.9";
    dm.DataBankCreate();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].first, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].second,
              QString::fromUtf8("Не могу загрузить библиотеку FBCLIENT.DLL. Возможно не "
                                "установлен клиент СУБД!"));
    EXPECT_TRUE(dm.endRequested());
}

// The engine attaches on a thread of its own between the halves of the start-up; what the
// start-up tells the user is still told on the thread that started it (where the program's
// message boxes may open), whichever half failed, and only once the second half runs.
TEST_F(StartUp, TheHalvesTellTheirFailuresOnTheStartingThreadOnly) {
    struct ThreadOfMessages : vendra::RecordedMessages {
        void show(MessageKind kind, const QString& text) override {
            threads.push_back(std::this_thread::get_id());
            RecordedMessages::show(kind, text);
        }
        std::vector<std::thread::id> threads;
    };
    const QString missing = dir.filePath("nowhere/price.fdb");
    const struct {
        const char* name;
        QStringList params;
        std::size_t messages;
        bool connected;
    } cases[] = {
        {"the default catalogue", {}, 0, true},
        {"a missing file", {"/DATABASE=" + missing}, 1, false},
        {"a missing file with the server's text", {"/DATABASE=" + missing, "-tm"}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadOfMessages told;
        vendra::ScopedUserMessages toldHere(told);
        TDM dm(program, c.params);
        dm.beginDataBankCreate();
        EXPECT_TRUE(told.shown.empty()) << "told before the attach was waited for";
        dm.finishDataBankCreate();
        EXPECT_EQ(told.shown.size(), c.messages);
        for (const std::thread::id thread : told.threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
        EXPECT_EQ(dm.database().isConnected(), c.connected);
        EXPECT_EQ(dm.sharedDatasetsOpen(), c.connected);
        EXPECT_EQ(dm.mayShowMainWindow(), c.connected);
    }
}

// A start abandoned between its halves (the window's controls failed to build) waits for the
// attach before the module goes: the catalogue is released and the next start attaches it.
TEST_F(StartUp, AModuleDestroyedBetweenTheHalvesReleasesTheCatalogue) {
    {
        TDM dm(program, {});
        dm.beginDataBankCreate();
    }
    auto dm = start();
    EXPECT_TRUE(dm->sharedDatasetsOpen());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartUp, UpgradeLoopRunsPendingBlocksThenOpensTheDatasets) {
    // Each call applies one block and a last call finds nothing left, so two pending blocks take
    // three calls. The limit is twenty calls: 19 blocks just fit, while with 20 the last call
    // still applies a block, nothing confirms the end, and the datasets stay closed without a
    // success message.
    const struct {
        int pending;
        int calls;
        bool datasetsOpen;
        bool successBox;
    } cases[] = {
        {0, 1, true, false},
        {2, 3, true, true},
        {19, 20, true, true},   // the twentieth call finds nothing to do
        {20, 20, false, false}, // still behind after twenty steps
    };
    for (const auto& c : cases) {
        // Each case upgrades its own copy of the template, since the added columns and the new
        // build number stay in the file.
        test::copyCatalogueTemplate(dir.filePath(QStringLiteral("v%1.fdb").arg(c.pending)));
        writeUpgradeScript(pendingBlocks(std::max(c.pending, 1)));
        // A block for build 7, which the database already has, leaves nothing to apply.
        if (c.pending == 0)
            writeUpgradeScript({"%VERSION-ID 3 0 7 ", "select 1 from rdb$database;", "%D.O.A."});
        messages.shown.clear();
        auto dm = start({"/DATABASE=" + dir.filePath(QStringLiteral("v%1.fdb").arg(c.pending))});
        EXPECT_EQ(dm->upgradeCalls(), c.calls) << c.pending;
        EXPECT_EQ(dm->sharedDatasetsOpen(), c.datasetsOpen) << c.pending;
        EXPECT_EQ(!messages.shown.empty(), c.successBox) << c.pending;
        if (c.successBox) {
            EXPECT_EQ(messages.shown[0].first, MessageKind::Information);
            EXPECT_EQ(messages.shown[0].second,
                      QString::fromUtf8("'Обновление базы данных программы произведено успешно.'"));
        }
        // The connection stays up even in the row where the upgrade did not finish.
        EXPECT_TRUE(dm->database().isConnected());
    }
}

TEST_F(StartUp, AnUpgradeScriptWhoseChecksumDoesNotMatchAppliesNothing) {
    const QByteArray script = "%VERSION-ID 3 0 8 \r\n"
                              "alter table requests add c8 integer;\r\n"
                              "alter table requests add d8 integer;\r\n"
                              "%D.O.A.\r\n";
    const QByteArray signedScript = app::WithScriptChecksum(script);
    QByteArray changed = signedScript;
    changed.replace("d8", "e8");
    const struct {
        const char* name;
        QByteArray script;
        bool applied;
    } cases[] = {
        {"with its checksum", signedScript, true},
        {"without a checksum line, as before", script, true},
        {"a statement changed", changed, false},
        {"the checksum line cut", signedScript.left(signedScript.size() - 20), false},
        // Before the second statement of the block: it would have run the first alone.
        {"cut inside the block",
         signedScript.left(signedScript.indexOf("alter table requests add d8")), false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString database = dir.filePath(QStringLiteral("c%1.fdb").arg(++run));
        db::createCatalogueDatabase(database, false);
        app::SaveScrambledBytes(program.programFolder + "upd.def", build::UpgradeScriptKeys,
                                c.script);
        messages.shown.clear();
        auto dm = start({"/DATABASE=" + database});
        db::Statement version(dm->database().readTransaction(),
                              "select vbuild from updater$program_version");
        version.execute();
        ASSERT_TRUE(version.fetch());
        EXPECT_EQ(version.value(0).toInt64(), c.applied ? 8 : 7);
        version.close();
        db::Statement columns(dm->database().readTransaction(),
                              "select count(*) from rdb$relation_fields where "
                              "rdb$relation_name = 'REQUESTS' and rdb$field_name "
                              "in ('C8', 'D8', 'E8')");
        columns.execute();
        ASSERT_TRUE(columns.fetch());
        EXPECT_EQ(columns.value(0).toInt64(), c.applied ? 2 : 0);
        columns.close();
        if (!c.applied) {
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown[0].first, MessageKind::Error);
            EXPECT_TRUE(messages.shown[0].second.contains(
                QString::fromUtf8("Файл обновления базы данных %1 повреждён, база данных не "
                                  "изменена. Переустановите программу.")
                    .arg(QDir::toNativeSeparators(program.programFolder + "upd.def"))))
                << messages.shown[0].second.toStdString();
            EXPECT_FALSE(dm->sharedDatasetsOpen());
            EXPECT_TRUE(dm->endRequested());
        }
    }
}

TEST_F(StartUp, OpenProductById) {
    auto dm = start();
    ASSERT_TRUE(dm->database().executeDirect(
        "insert into products (id_product, name, price_retail) values (7, 'X-7', 2)"));
    // The lookup leaves qryProducts open on the product found, with the id condition added at the
    // end of its SQL.
    EXPECT_TRUE(dm->OpenProductById(7));
    EXPECT_EQ(dm->qryProducts.value("NAME").toString(), "X-7");
    EXPECT_TRUE(dm->qryProducts.selectSql().endsWith(" and p.id_product = :ID_PRODUCT "));
    // An unknown id returns false but still leaves the query open, only without rows, so callers
    // have to check the result and not isOpen().
    EXPECT_FALSE(dm->OpenProductById(8));
    EXPECT_TRUE(dm->qryProducts.isOpen());
    EXPECT_TRUE(dm->qryProducts.isEmpty());
}

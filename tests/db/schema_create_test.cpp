// Creating a catalogue database file.
#include "schema_fixture.h"

#include "db/CatalogueSchema.h"
#include "db/FbError.h"
#include "db/ScriptRunner.h"
#include "support/FirebirdServer.h"

#include <QDir>
#include <QFile>

namespace vendra::db::test {
namespace {

// Checks how a catalogue database is made from an ordered list of SQL scripts: the list itself,
// refused targets, the clean-up after a failing script, and what the finished database holds. The
// creation tests call the create functions on paths in their own temporary folders and then look
// at the file system. The CreatedDatabaseTest cases read the one database their suite shares,
// through the fixture's per-test transaction, so rows changed in one case are gone in the next.
TEST(CatalogueSchemaScripts, ComeInCreationOrderAndSplit) {
    QStringList names;
    for (const SchemaScript& script : catalogueSchemaScripts()) {
        names << script.name;
        QString error;
        EXPECT_TRUE(ScriptRunner::validate(script.sql, &error)) << error.toStdString();
        EXPECT_FALSE(ScriptRunner::split(script.sql).isEmpty()) << script.name.toStdString();
    }
    // The order counts as well, and it is not the order of the names: functions.sql stands between
    // 02_indexes.sql and 03_procedures.sql. A script added to the schema must be entered here at
    // its place.
    EXPECT_EQ(names,
              (QStringList{"01_tables.sql", "02_indexes.sql", "functions.sql", "03_procedures.sql",
                           "04_data.sql", "05_seats.sql", "seat_functions.sql"}));
}

// The failure message names the cause; the target is left as it was.
TEST(CreateCatalogueDatabase, RefusesABadTargetAndTouchesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("existing.fdb");
    {
        // The inner block closes the file, so its text is written out before the first attempt to
        // create.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {existing, "already exists"},
        {dir.filePath("missing/price.fdb"), "does not exist"},
        {existing + "/price.fdb", "does not exist"}, // the "folder" is a file
    };
    for (const auto& c : cases) {
        try {
            createCatalogueDatabase(c.path);
            // Reached only when no exception came. It records a failure and lets the loop go on to
            // the remaining targets.
            ADD_FAILURE() << "created " << c.path.toStdString();
        } catch (const FbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.message))) << e.what();
            EXPECT_TRUE(e.text().contains(c.path)) << e.what();
        }
    }
    // Folders are listed as well as files, so a folder "missing" created on the way would fail
    // here too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"existing.fdb"});
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

TEST(CreateDatabase, RemovesTheHalfMadeFileWhenAScriptFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("price.fdb");
    const SchemaScript good{"01_good.sql", "CREATE TABLE T (ID INTEGER);"};
    const struct {
        SchemaScript bad;
        const char* message;
    } cases[] = {
        {{"02_engine.sql", "CREATE TABLE T (ID INTEGER);"}, "02_engine.sql: "},
        {{"02_split.sql", "\nCREATE TABLE U (ID INTEGER)"}, "02_split.sql, line 2: "},
    };
    for (const auto& c : cases) {
        try {
            createDatabase(path, {good, c.bad});
            ADD_FAILURE() << "created with " << c.bad.name.toStdString();
        } catch (const FbError& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromLatin1(c.message))) << e.what();
        }
        // Both cases use the same path, so a file left by the first would also be in the way of
        // the second.
        EXPECT_FALSE(QFile::exists(path)) << c.bad.name.toStdString();
    }
}

// Through a server: the server refuses an existing file itself, and a database whose script
// failed is dropped through the server, since the file is not this process's to remove.
TEST(CreateDatabase, OnAServerDropsTheHalfMadeDatabaseAndKeepsAnExistingOne) {
    vendra::test::FirebirdServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir dir;
    const QString path = dir.filePath("price.fdb");
    const QString connection = server.connectionTo(path);
    // The Firebird client takes the password from this variable when the connection gives none.
    // The variable belongs to the whole process, hence the unset after the last create.
    qputenv("ISC_PASSWORD", vendra::test::FirebirdServer::sysdbaPassword().toUtf8());
    const SchemaScript good{"01_good.sql", "CREATE TABLE T (ID INTEGER);"};
    EXPECT_THROW(createDatabase(connection, {good, {"02_bad.sql", "CREATE TABLE T (ID INTEGER);"}}),
                 FbError);
    EXPECT_FALSE(QFile::exists(path));

    // The same path can be used again only because the failed attempt left no database there.
    createDatabase(connection, {good});
    // This failure must not lead to a drop: the file checked below comes from the successful
    // create just before.
    EXPECT_THROW(createDatabase(connection, {good}), FbError);
    qunsetenv("ISC_PASSWORD");
    EXPECT_TRUE(QFile::exists(path));
}

class CreatedDatabaseTest : public SchemaTest {};

TEST_F(CreatedDatabaseTest, HoldsEveryObject) {
    // The names are compared in byte order, where S comes before the underscore: PRODUCTS precedes
    // PRODUCT_ANALOGS. A new table has to be entered at that place.
    EXPECT_EQ(scalar("select list(trim(rdb$relation_name), ',') from (select rdb$relation_name "
                     "from rdb$relations where rdb$system_flag = 0 order by 1)"),
              "CUSTOMER,GROUPS,IMPORT_LISTED,IMPORT_LISTED_KITS,IMPORT_LOCK,MAIN_INFO,PRODUCTS,"
              "PRODUCT_ANALOGS,PRODUCT_CARDS,"
              "REQUESTS,REQUEST_LINES,SEARCH_ORDER,SEARCH_QUEUE,SEARCH_TERMS,STORES,UNITS,UPDATER$"
              "PROGRAM_VERSION");
    EXPECT_EQ(scalar("select count(*) from rdb$roles where rdb$role_name = 'VENDRA_SEAT'"), "1");
    EXPECT_EQ(scalar("select list(trim(rdb$procedure_name), ',') from (select rdb$procedure_name "
                     "from rdb$procedures order by 1)"),
              "SCAN_TREE1,SP_CLEAR_ANALOGS_1,SP_CLEAR_CARDS_1,SP_CLEAR_DISCOUNTS_1,"
              "SP_CLEAR_PRICES_1,SP_GET_ANALOGS,SP_GET_PRODUCT_PARTS,SP_IMPORT_ANALOG_1,"
              "SP_IMPORT_GROUP_1,SP_IMPORT_NALQUAN_1,SP_IMPORT_PRODUCT_1,SP_IMPORT_UNIT_1,"
              "SP_MARK_WITHDRAWN_1,SP_SET_CUSTOMER_CODE_1,SP_SET_CUSTOMER_DISCOUNT_1,"
              "SP_SET_EXPORT_EXCEL_1,SP_SET_GROUP_DISCOUNT_1,SP_SET_PACKAGE_DATE_1,"
              "SP_SET_SHOW_ALL_QTY_1,SP_TAKE_IMPORT_LOCK_1,SP_WITHDRAW_PRODUCT_1");
    EXPECT_EQ(scalar("select count(*) from rdb$functions where rdb$module_name = 'vendrafn'"), "9");
    EXPECT_EQ(scalar("select rdb$character_set_name from rdb$database"), "WIN1251");
}

TEST_F(CreatedDatabaseTest, OneRowTablesHoldTheirRow) {
    using Rows = std::vector<QStringList>;
    EXPECT_EQ(rows("select id_main_info, rate, date_price, date_card, flag_export_excel, "
                   "flag_show_all_qty from main_info"),
              (Rows{{"1", "0", "<null>", "<null>", "0", "0"}}));
    EXPECT_EQ(rows("select id_customer, code, discount from customer"),
              (Rows{{"1", "<null>", "0"}}));
    EXPECT_EQ(rows("select id_import_lock from import_lock"), (Rows{{"1"}}));
    EXPECT_EQ(rows("select vmajor, vminor, vbuild from updater$program_version"),
              (Rows{{"3", "0", "7"}}));
    // The existing row has id 1, so a mere check for duplicate keys would let id 2 in; the tables
    // themselves must refuse a second row.
    EXPECT_THROW(exec("insert into main_info (id_main_info) values (2)"), FbError);
    EXPECT_THROW(exec("insert into customer (id_customer) values (2)"), FbError);
}

TEST_F(CreatedDatabaseTest, ASecondCreateOfTheSameFileFails) {
    EXPECT_THROW(createCatalogueDatabase(databasePath()), FbError);
    // Read through the suite's open connection: the refused create has left the database usable
    // and its row in place.
    EXPECT_EQ(scalar("select count(*) from main_info"), "1");
}

} // namespace
} // namespace vendra::db::test

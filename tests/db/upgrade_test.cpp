/*
 * Runs the stepwise database upgrade against real catalogue databases in temporary folders and
 * checks what it leaves behind: schema, version row, service.log, upd_error.log and recorded
 * messages. The Upgrade fixture ties these together. UpgradeStep reads upd.def through
 * TestEnvironment, which counts reconnects and aborts instead of ending the program, and applies
 * one newer version block per call. Tests of the shipped script take the database back to an older
 * state by hand, attach again, then step until nothing is newer. The tests at the end cover
 * version lines and the log writer without a database.
 */
#include "common/UserMessages.h"
#include "db/CatalogueSchema.h"
#include "db/FbError.h"
#include "db/ScriptRunner.h"
#include "db/SearchIndex.h"
#include "db/SearchOrder.h"
#include "db/Statement.h"
#include "db/UpgradeStep.h"
#include "db/Win1251.h"
#include "support/CatalogueDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace vendra::db;
using vendra::MessageKind;
using vendra::RecordedMessages;
using vendra::ScopedUserMessages;
using vendra::test::CatalogueDatabase;

namespace {

// The space after the last number belongs to the line: the parser wants a space behind each of the
// three numbers, and a block whose line lacks it is passed over.
const QString Block307 = QStringLiteral("%VERSION-ID 3 0 7 ");
const QString Block308 = QStringLiteral("%VERSION-ID 3 0 8 ");
const QString Block309 = QStringLiteral("%VERSION-ID 3 0 9 ");
// Closes the last block of a script. Without it the block's own last line is lost.
const QString EndOfFile = QStringLiteral("%D.O.A.");
const QString AddNote308 = QStringLiteral("ALTER TABLE CUSTOMER ADD NOTE_308 VARCHAR(20);");
const QString AddNote309 = QStringLiteral("ALTER TABLE CUSTOMER ADD NOTE_309 INTEGER;");
// The statement a step from 3.0.7 to 3.0.8 adds after the block's own lines. It runs with them, so
// a failing block leaves the version row as it was, and upd_error.log lists it as the last script
// line.
const QString Version307To308 =
    QStringLiteral("UPDATE UPDATER$PROGRAM_VERSION SET VMAJOR=3,VMINOR=0,VBUILD=8 WHERE "
                   "VMAJOR=3 AND VMINOR=0 AND VBUILD=7;");
// Compared whole with the recorded message, line break characters included.
const QString FailureBox = QStringLiteral(
    "ВНИМАНИЕ! Ошибка обновления базы данных программы.\n\rПодробности в файле upd_error.log.");

// Versions are given here as their digits run together, the way the log writes them: "307" for
// 3.0.7 and "3010" for 3.0.10.
QString successLog(const QString& from, const QString& to) {
    return QStringLiteral(
               "Обновление базы данных программы с версии %1 на версию %2 произведено успешно.")
        .arg(from, to);
}

// Takes the same run-together versions as successLog. This is the one-line log text; the message
// box shows FailureBox instead.
QString failureLog(const QString& from, const QString& to) {
    return QStringLiteral("Ошибка обновления базы данных программы с версии %1 на версию %2. "
                          "Подробности в файле upd_error.log")
        .arg(from, to);
}

// Windows-1251 text split as a plain text file is split: no entry after a final line break.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QString text = fromWin1251(file.readAll());
    // The pair "\r\n" must be tried first. If "\r" came before it, a Windows line end would count
    // as two breaks and put an empty entry after each line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // "a\nb\n" splits into "a", "b" and an empty entry; that last one is removed, while empty
    // lines inside the text stay.
    if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        lines.removeLast();
    return lines;
}

// Ends the text with a line break and replaces an earlier file, so readLines gives back the same
// list, provided that no entry contains a break itself and the text fits Windows-1251.
void writeLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(toWin1251(lines.join(u'\n') + u'\n'));
}

// The program's data module as the step sees it, over a real catalogue database. The
// script is read as plain text: the scrambled form is tested with its loader.
class TestEnvironment : public UpgradeEnvironment {
public:
    // Keeps a reference only, so the database must outlive this object; the fixture declares it
    // first for that reason.
    explicit TestEnvironment(CatalogueDatabase& database) : database_(database) {}

    // Ends with a slash because file names are appended to it directly.
    QString scriptFolder() const override { return database_.folder() + u'/'; }
    // The service log lands beside the script, where programFile finds both.
    QString logFolder() const override { return scriptFolder(); }
    CatalogueDb& database() override { return database_.database; }
    bool dontClearSqlSource() const override { return dontClear; }
    QStringList loadScript(const QString& path) override {
        // Lets a test send an exception through the step after the script file has been found,
        // which differs from the handled case of a file that does not exist.
        if (failLoad)
            throw std::runtime_error("the script cannot be read");
        return readLines(path);
    }
    void reconnect() override {
        // Counted before attaching, so a reconnect that fails is still seen as an attempt.
        ++reconnects;
        database_.database.attach(database_.params());
    }
    // Only counts, so the test goes on and can check what was left where the program would end.
    void abortStartup() override { ++aborts; }

    bool dontClear = false;
    bool failLoad = false;
    int reconnects = 0;
    int aborts = 0;

private:
    CatalogueDatabase& database_;
};

// Moves the process into a folder for as long as the object lives. The tests open upd_error.log by
// its bare name, so without this they would look for it wherever the test program was started.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const QString& folder) { QDir::setCurrent(folder); }
    ~ScopedCurrentFolder() { QDir::setCurrent(previous_); }
    // A copy would also set the folder back when it is destroyed, possibly too early.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    // The initializer runs before the constructor's body, so it still sees the folder from before
    // setCurrent.
    QString previous_ = QDir::currentPath();
};

// Gives each test its own database at version 3.0.7, an environment over it, a recorder for user
// messages and the database's folder as the current one. Tests write or copy upd.def, call
// UpgradeStep and read the results through the helpers below.
class Upgrade : public testing::Test {
protected:
    QString programFile(const QString& name) const { return environment.scriptFolder() + name; }
    void writeScript(const QStringList& lines) { writeLines(programFile("upd.def"), lines); }

    // Returns the first column of the first row. An empty optional means that no row came back; a
    // row holding null gives a DbValue for which isNull() is true, so the two cases stay distinct.
    std::optional<DbValue> firstValue(const QString& sql) {
        Statement query(database.database.readTransaction(), sql);
        query.execute();
        if (!query.fetch())
            return std::nullopt;
        return query.value(0);
    }
    QString version() {
        Statement query(database.database.readTransaction(),
                        "select vmajor, vminor, vbuild from updater$program_version");
        query.execute();
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns
        // nothing.
        EXPECT_TRUE(query.fetch());
        return QStringLiteral("%1.%2.%3")
            .arg(query.value(0).toInt())
            .arg(query.value(1).toInt())
            .arg(query.value(2).toInt());
    }
    // Runs the steps of the script until none is newer; each step before that applies one.
    void upgradeToTheEnd() {
        // The limit of 20 stops the loop if steps keep reporting success without moving the
        // version. A step that fails with -1 also leaves the loop, and the last check then asks
        // for 0. With two newer blocks the loop sees 1, 1 and 0, and the call after it must give 0
        // again, so an upgraded database stays as it is.
        int steps = 0;
        while (steps < 20 && UpgradeStep(environment) == 1)
            ++steps;
        EXPECT_LT(steps, 20);
        EXPECT_EQ(UpgradeStep(environment), 0);
    }
    // Names must be in upper case, as Firebird stores identifiers that were written without
    // quotes. They go into the SQL text as they are.
    bool hasColumn(const QString& table, const QString& column) {
        return firstValue(QStringLiteral("select 1 from rdb$relation_fields where "
                                         "rdb$relation_name = '%1' and rdb$field_name = '%2'")
                              .arg(table, column))
            .has_value();
    }

    // Each line of the service log is "<short date> <long time> <message>".
    void expectServiceLog(const QStringList& messages) {
        // No messages means that the file was never created, not that it is empty.
        if (messages.isEmpty()) {
            EXPECT_FALSE(QFile::exists(programFile("service.log")));
            return;
        }
        const QStringList lines = readLines(programFile("service.log"));
        // The loop reads both lists by the same index, so it must not start when their sizes
        // differ. The assertion leaves only this helper, not the calling test.
        ASSERT_EQ(lines.size(), messages.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The stamp depends on the clock and the system's locale, so only the end of the line
            // is compared.
            EXPECT_TRUE(lines[i].endsWith(u' ' + messages[i])) << lines[i].toStdString();
            // Something must stand before the separating space. For a message of 6 characters, 7
            // would be the space and the message alone, so the line needs at least 8.
            EXPECT_GT(lines[i].size(), messages[i].size() + 1);
        }
    }

    // The order of these members matters. The environment refers to the database, the sink to the
    // recorder, and the last member asks the database for its folder. Destruction runs backwards,
    // so the process leaves the folder before the database object goes away.
    CatalogueDatabase database;
    TestEnvironment environment{database};
    RecordedMessages messages;
    ScopedUserMessages messageSink{messages};
    ScopedCurrentFolder currentFolder{database.folder()};
};

// The newest block of the script shipped with the program, as "a.b.c".
QString newestShippedVersion() {
    // Read from the script itself, so a new block does not require editing the expected version in
    // the tests that use this.
    const VersionBlock newest = NewestBlock(readLines(VENDRA_UPGRADE_SCRIPT));
    return QStringLiteral("%1.%2.%3").arg(newest.major).arg(newest.minor).arg(newest.build);
}

// The script shipped with the program: a customer's 3.0.7 database gains the indexes and the
// product history that a database made from today's schema already has, and both end at the
// newest version, without the plain column indexes that the title clicks read before their
// order became the Russian reader's.
TEST_F(Upgrade, ShippedScriptBringsOlderAndNewDatabasesToTheSameSchema) {
    // One ascending and one descending index for each of five columns, ten in all; the checks
    // below compare with the list's size.
    const QStringList sortIndexes{"IX_PRODUCTS_NAME_ORDER",       "IX_PRODUCTS_SHORTCODE_ORDER",
                                  "IX_PRODUCTS_FULLNAME_ORDER",   "IX_PRODUCTS_DESCRIPTION_ORDER",
                                  "IX_PRODUCTS_RAZMER_ORDER",     "IX_PRODUCTS_NAME_DESC",
                                  "IX_PRODUCTS_SHORTCODE_DESC",   "IX_PRODUCTS_FULLNAME_DESC",
                                  "IX_PRODUCTS_DESCRIPTION_DESC", "IX_PRODUCTS_RAZMER_DESC"};
    // These must be absent after the upgrade, in either pass.
    const QStringList plainIndexes{"IX_PRODUCTS_SHORTCODE", "IX_PRODUCTS_FULLNAME",
                                   "IX_PRODUCTS_DESCRIPTION", "IX_PRODUCTS_RAZMER"};
    const QStringList historyColumns{"PRICE_PREV", "RATE_PREV", "DATE_PRICE_CHANGED",
                                     "DATE_APPEARED", "DATE_WITHDRAWN"};
    // Joining with quotes and commas turns the names A and B into in ('A', 'B'). A count gives one
    // row even when nothing matches, so the optional holds a value and can be read directly.
    auto countOf = [&](const QStringList& indexes) {
        return firstValue(QStringLiteral("select count(*) from rdb$indices where "
                                         "rdb$relation_name = 'PRODUCTS' and "
                                         "rdb$index_name in ('%1')")
                              .arg(indexes.join("', '")))
            ->toInt();
    };
    auto indexCount = [&] { return countOf(sortIndexes); };
    auto historyCount = [&] {
        return static_cast<qsizetype>(
            std::count_if(historyColumns.begin(), historyColumns.end(),
                          [&](const QString& column) { return hasColumn("PRODUCTS", column); }));
    };
    // The copy serves both passes; QFile::copy would refuse to overwrite an existing upd.def.
    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    // Raised in each pass, because the second one works on the database that already holds the
    // first one's product.
    int product = 0;
    // The older state must come first. That pass ends with the full schema again, and the second
    // pass only sets the version back on it, so the same blocks then meet objects that already
    // exist.
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "a database of 3.0.7" : "a database of today's schema");
        // Both passes start from the complete schema; otherwise the drops below, or the claim of
        // the second pass, would mean nothing.
        ASSERT_EQ(indexCount(), sortIndexes.size());
        ASSERT_EQ(historyCount(), historyColumns.size());
        if (older) {
            for (const QString& index : sortIndexes)
                database.database.execute("drop index " + index);
            // Firebird refuses to drop what another object still uses. The import procedure is
            // therefore emptied first, then the other procedures and the function go, and the
            // columns last.
            database.database.execute("create or alter procedure sp_import_product_1 as begin end");
            database.database.execute("drop procedure sp_mark_withdrawn_1");
            database.database.execute("drop procedure sp_withdraw_product_1");
            database.database.execute("drop function package_date");
            for (const QString& column : historyColumns)
                database.database.execute("alter table products drop " + column);
            ASSERT_EQ(indexCount(), 0);
            ASSERT_EQ(historyCount(), 0);
        } else {
            // Only the version is old here: every block after 3.0.7 has to run over a schema that
            // already contains its results.
            database.database.execute("update updater$program_version set vbuild = 7");
        }
        // The schema or version was just changed by hand, so the steps start on a connection made
        // after that.
        database.database.attach(database.params());
        upgradeToTheEnd();
        EXPECT_EQ(version(), newestShippedVersion());
        EXPECT_EQ(indexCount(), sortIndexes.size());
        EXPECT_EQ(countOf(plainIndexes), 0);
        EXPECT_EQ(historyCount(), historyColumns.size());
        EXPECT_TRUE(messages.shown.empty());
        // The import procedures keep the history in either database: within one import's
        // transaction, a product just listed is new and not withdrawn.
        ++product;
        // Both calls share one write and so one transaction, which is what the import's rule about
        // new products depends on. The single arg fills both places: the first pass imports
        // product 1 with the name P1, the second product 2 with the name P2.
        database.database.write([&](WriteWork& work) {
            work.execute(QStringLiteral("execute procedure sp_import_product_1 ('', '%1', 'P%1', "
                                        "'', '', '', '', '', '5', '', '', '', '')")
                             .arg(product));
            work.execute("execute procedure sp_mark_withdrawn_1");
        });
        EXPECT_EQ(firstValue(QStringLiteral("select count(*) from products where id_product = %1 "
                                            "and date_appeared = current_date and "
                                            "date_withdrawn is null")
                                 .arg(product))
                      ->toInt(),
                  1);
    }
}

// The request columns, lines and numbering: a database from before them gains what a database
// made from today's schema has.
TEST_F(Upgrade, ShippedScriptGivesOlderDatabasesTheRequestLines) {
    // Folds every column of both tables into one string of table.column:type:scale:null flag, so a
    // single comparison covers them all. Sorting by name keeps the position of a column out of it,
    // since a column added by the upgrade comes after the existing ones.
    const QString columns = QStringLiteral(
        "select list(f, ',') from (select trim(rf.rdb$relation_name) || '.' || "
        "trim(rf.rdb$field_name) || ':' || fl.rdb$field_type || ':' || "
        "coalesce(fl.rdb$field_scale, 0) || ':' || coalesce(rf.rdb$null_flag, 0) as f "
        "from rdb$relation_fields rf join rdb$fields fl on fl.rdb$field_name = "
        "rf.rdb$field_source where rf.rdb$relation_name in ('REQUESTS', 'REQUEST_LINES') "
        "order by 1)");
    // Gives two counts with a space between them: the generator and the constraints of both
    // tables. Constraints are counted, not named, because the server makes up names for those
    // declared without one.
    const QString objects = QStringLiteral(
        "select (select count(*) from rdb$generators where rdb$generator_name = "
        "'GEN_REQUESTS') || ' ' || (select count(*) from rdb$relation_constraints where "
        "rdb$relation_name in ('REQUESTS', 'REQUEST_LINES')) from rdb$database");
    // Taken before anything is dropped: this is the state that the upgrade has to reach again.
    const QString created = firstValue(columns)->toString();
    const QString createdObjects = firstValue(objects)->toString();
    // Guards the later comparison, which two empty lists would pass as well.
    ASSERT_TRUE(created.contains("REQUEST_LINES.QUANTITY")) << created.toStdString();
    // The check constraint goes before the column it tests, which Firebird would otherwise refuse
    // to drop. The request is inserted after its columns are gone, so it is a true old row for
    // which the upgrade must find a state.
    database.exec({"drop table request_lines", "drop sequence gen_requests",
                   "alter table requests drop constraint chk_requests_state",
                   "alter table requests drop state, drop sum_euro, drop receipt, drop date_sent",
                   "insert into requests (id_request, number_request, sum_request) values (1, "
                   "'1', 5)",
                   "update updater$program_version set vbuild = 7"});
    ASSERT_FALSE(hasColumn("REQUESTS", "STATE"));
    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    database.database.attach(database.params());
    upgradeToTheEnd();
    EXPECT_EQ(firstValue(columns)->toString(), created);
    EXPECT_EQ(firstValue(objects)->toString(), createdObjects);
    // A request that existed before the column must hold 0 afterwards, not null.
    EXPECT_EQ(firstValue("select state from requests where id_request = 1"), DbValue(0));
    EXPECT_TRUE(messages.shown.empty());
}

// What a catalogue's schema is made of, by name and type: tables and columns, named indexes,
// procedures, triggers, functions, generators, and the version and one-row tables' rows.
QStringList schemaOf(CatalogueDb& database) {
    // Each query selects one column, since the loop takes only the first value. Sorting by name
    // hides the order in which objects were made. Indexes whose names start with RDB$ are left out
    // by name, because the server numbers them differently in each database, but the separate
    // count of all indexes still notices one too many or too few. The coalesce calls matter
    // because one null would turn the whole joined text into null.
    const char* queries[] = {
        "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || "
        "f.rdb$field_type || '/' || coalesce(f.rdb$field_length, 0) || '/' || "
        "coalesce(f.rdb$field_scale, 0) || '/' || coalesce(rf.rdb$null_flag, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(rf.rdb$system_flag, 0) = 0 order by 1",
        "select trim(rdb$index_name) || ' on ' || trim(rdb$relation_name) || ' ' || "
        "coalesce(rdb$unique_flag, 0) || ' ' || coalesce(rdb$index_type, 0) || ' ' || "
        "coalesce(rdb$expression_source, '') "
        "from rdb$indices where coalesce(rdb$system_flag, 0) = 0 and "
        "rdb$index_name not starting with 'RDB$' order by 1",
        "select count(*) from rdb$indices where coalesce(rdb$system_flag, 0) = 0",
        "select trim(rdb$procedure_name) from rdb$procedures "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "select trim(rdb$trigger_name) from rdb$triggers "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "select trim(rdb$function_name) from rdb$functions "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "select trim(rdb$generator_name) from rdb$generators "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "select vmajor || '.' || vminor || '.' || vbuild from updater$program_version",
        "select id_main_info || ' ' || rate from main_info",
        "select id_customer || ' ' || discount from customer",
    };
    // The rows of all queries follow each other in one list, so two schemas are equal only when
    // they have the same rows in the same order.
    QStringList schema;
    for (const char* sql : queries) {
        Statement query(database.readTransaction(), QString::fromLatin1(sql));
        query.execute();
        while (query.fetch())
            schema << query.value(0).toString();
    }
    return schema;
}

// The program's version is the newest block of the script it ships; a catalogue made new for
// that version is the one that the upgrade steps make of an older catalogue.
TEST_F(Upgrade, ANewCatalogueOfTheProgramsVersionEqualsAnUpgradedOne) {
    const QString newestText = newestShippedVersion();
    // Holds the program's version and its script lines to the script file: a block added without
    // raising the version fails here.
    EXPECT_EQ(QString::fromUtf8(VENDRA_PROGRAM_VERSION), newestText);
    EXPECT_EQ(upgradeScriptLines(), readLines(VENDRA_UPGRADE_SCRIPT));

    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    upgradeToTheEnd();
    ASSERT_EQ(version(), newestText);

    // Declared before the database object below, so that object is destroyed first and the folder
    // is removed after it.
    QTemporaryDir dir;
    const QString path = dir.filePath("new.fdb");
    createNewestCatalogueDatabase(path, false);
    CatalogueDb made;
    ConnectParams params;
    params.database = path;
    made.attach(params);
    const QStringList upgradedSchema = schemaOf(database.database);
    EXPECT_EQ(schemaOf(made), upgradedSchema);
    // The version is a row of its own in the list. Finding it shows that the equal lists are not
    // both empty and that they stand at the newest version.
    EXPECT_TRUE(upgradedSchema.contains(newestText));
    EXPECT_TRUE(messages.shown.empty());
}

// A catalogue from before the word index, with its products: the upgrade makes the index, fills
// it in the same step, and the imports after it keep it up; a second run of the block changes
// nothing.
TEST_F(Upgrade, ShippedScriptGivesACatalogueWithoutTheWordIndexOneOfItsProducts) {
    // The trigger goes first because Firebird keeps a table that a trigger still uses. With the
    // build number at 14, the blocks from 3.0.15 on count as newer.
    database.database.write([&](WriteWork& work) {
        work.execute("drop trigger products_search_queue");
        for (const char* table : {"search_terms", "search_queue"})
            work.execute(QStringLiteral("drop table %1").arg(table));
        work.execute("update updater$program_version set vbuild = 14");
    });
    // A second transaction, so the products arrive when the trigger is already gone and nothing
    // has noted them for the index. The upgrade has to find them in the products table itself.
    database.database.write([&](WriteWork& work) {
        work.execute(QString::fromUtf8(
            "insert into products (id_product, name, shortcode, fullname, description) "
            "values (1, 'OC-078575', 'W 712/75', 'Фильтр масляный', 'Для ВАЗ-2107')"));
        work.execute(QString::fromUtf8("insert into products (id_product, name, fullname) values "
                                       "(2, 'SU-000001', 'Масло моторное')"));
    });
    database.database.attach(database.params());
    // An empty optional reads as false: the table is really gone before the upgrade starts.
    ASSERT_FALSE(firstValue("select 1 from rdb$relations where rdb$relation_name = "
                            "'SEARCH_TERMS'"));
    const QStringList lines = readLines(VENDRA_UPGRADE_SCRIPT);
    writeLines(programFile("upd.def"), lines);
    upgradeToTheEnd();
    EXPECT_EQ(version(), newestShippedVersion());
    EXPECT_TRUE(messages.shown.empty());
    // Takes the read transaction anew on each call, as the connection is replaced between the
    // searches.
    auto find = [&](const char* text) {
        return searchProducts(database.database.readTransaction(), QString::fromUtf8(text)).ids;
    };
    // Another form of the word is found in "Масло моторное", while the product with "масляный"
    // stays out of the result.
    EXPECT_EQ(find("масла"), std::vector<int>{2});
    // The code is found without its hyphen and in lower case.
    EXPECT_EQ(find("ос078575"), std::vector<int>{1});
    // Nothing may be left waiting: the step that makes the index also fills it.
    EXPECT_EQ(firstValue("select count(*) from search_queue")->toInt(), 0);
    // The measure for the second run, which would raise this number if it entered the products'
    // words again.
    const int terms = firstValue("select count(*) from search_terms")->toInt();

    // The newest block once more, as a second upgrade of the same catalogue would run it.
    database.database.execute("update updater$program_version set vbuild = 14");
    database.database.attach(database.params());
    upgradeToTheEnd();
    EXPECT_EQ(firstValue("select count(*) from search_terms")->toInt(), terms);

    // The index must also follow products that come after the upgrade. It is brought up to date
    // inside the import's own transaction, so both are committed together.
    database.database.write([&](WriteWork& work) {
        work.execute(QString::fromUtf8("execute procedure sp_import_product_1 ('', '3', 'TS-1', "
                                       "'', 'Термостат', '', '', '', '5', '', '', '', '')"));
        updateSearchIndex(work.transaction());
    });
    database.database.attach(database.params());
    EXPECT_EQ(find("термостат"), std::vector<int>{3});
}

// A catalogue with the word index but without the kept order of the products: the upgrade
// makes it from every product in the same step; a second run of the block changes nothing.
TEST_F(Upgrade, ShippedScriptGivesACatalogueWithTheIndexTheKeptOrderOfItsProducts) {
    // Names run against the ids: product 1 is called c-5 and product 5 is called c-1. An order
    // taken from the ids by mistake would therefore show.
    database.database.write([&](WriteWork& work) {
        for (int id = 1; id <= 5; ++id)
            work.execute(QStringLiteral("insert into products (id_product, name, fullname) "
                                        "values (%1, 'c-%2', 'x')")
                             .arg(id)
                             .arg(6 - id));
        updateSearchIndex(work.transaction());
    });
    // Dropped in a second transaction, after the products and their index are committed. Build 19
    // makes the blocks from 3.0.20 on newer.
    database.database.write([&](WriteWork& work) {
        work.execute("drop table search_order");
        work.execute("update updater$program_version set vbuild = 19");
    });
    database.database.attach(database.params());
    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    upgradeToTheEnd();
    EXPECT_EQ(version(), newestShippedVersion());
    EXPECT_TRUE(messages.shown.empty());
    const std::shared_ptr<const CatalogueOrder> order =
        catalogueOrder(database.database.readTransaction());
    ASSERT_TRUE(order);
    // By name the products run from c-1 to c-5, which is from product 5 down to product 1.
    EXPECT_EQ(order->ids, (std::vector<int>{5, 4, 3, 2, 1}));
    // Kept to show that the second run leaves the stored order alone: a rebuilt one could have the
    // same ids, so the generation is compared too.
    const std::optional<DbValue> generation = firstValue("select generation from search_order");
    ASSERT_TRUE(generation);

    database.database.execute("update updater$program_version set vbuild = 19");
    database.database.attach(database.params());
    upgradeToTheEnd();
    // The second run must not add another row beside the first.
    EXPECT_EQ(firstValue("select count(*) from search_order")->toInt(), 1);
    EXPECT_EQ(firstValue("select generation from search_order"), generation);
}

// The lines of requests sent before their lines kept what was sent get the catalogue's code,
// name and unit of the upgrade; a draft's lines and a line whose product is gone keep theirs;
// a second run of the block changes nothing.
TEST_F(Upgrade, ShippedScriptGivesTheLinesOfSentRequestsWhatTheCatalogueCallsThem) {
    // Three lines cover the three cases. Request 1 has state 2, with one line for the existing
    // product 3 and one for product 4, which is not in the catalogue; request 2 has state 0 and is
    // the draft. The unit column is dropped before the lines are inserted, so they start without
    // one, and build 17 lets the blocks from 3.0.18 on run.
    database.exec(
        {"insert into units (id_unit, name) values (1, 'шт')",
         "insert into groups (id_group, id_parent, name) values (1, -1, 'A')",
         "insert into products (id_product, name, fullname, id_group, id_unit, price_retail) "
         "values (3, 'B-3', 'Болт', 1, 1, 10)",
         "alter table request_lines drop unit",
         "insert into requests (id_request, number_request, state) values (1, '1', 2)",
         "insert into requests (id_request, number_request, state) values (2, '2', 0)",
         "insert into request_lines (id_request, id_product, line_no, name, fullname, quantity, "
         "price) values (1, 3, 1, 'old', 'старое', 1, 10)",
         "insert into request_lines (id_request, id_product, line_no, name, fullname, quantity, "
         "price) values (1, 4, 2, 'G-4', 'Гайка', 1, 10)",
         "insert into request_lines (id_request, id_product, line_no, name, fullname, quantity, "
         "price) values (2, 3, 1, 'old', 'старое', 1, 10)",
         "update updater$program_version set vbuild = 17"});
    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    database.database.attach(database.params());
    // The coalesce tells a null unit from an empty one. It also keeps the line in the result,
    // since a null would make the whole joined text null and list() leaves nulls out.
    const QString lines = QStringLiteral(
        "select list(l, ' | ') from (select id_request || ' ' || name || ' ' || fullname || ' ' "
        "|| coalesce(unit, '<null>') as l from request_lines order by id_request, line_no)");
    // The line of product 3 takes the name, full name and unit of the catalogue. The line of
    // product 4 keeps its texts and gets an empty unit, hence the two spaces before the bar. The
    // draft's line keeps its old texts and a null unit.
    const QString expected =
        QString::fromUtf8("1 B-3 Болт шт | 1 G-4 Гайка  | 2 old старое <null>");
    upgradeToTheEnd();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(firstValue(lines)->toString(), expected);

    // The rename makes a repeated update visible: if the second run wrote the sent lines again,
    // B-3b would appear in them.
    database.exec({"update products set name = 'B-3b' where id_product = 3",
                   "update updater$program_version set vbuild = 17"});
    database.database.attach(database.params());
    upgradeToTheEnd();
    EXPECT_EQ(firstValue(lines)->toString(), expected);
}

// Every newer block runs; a failing block throws, and a new database it fails is removed.
TEST(NewCatalogue, EveryNewerBlockRunsAndAFailingOneLeavesNoFile) {
    QTemporaryDir dir;
    CatalogueDatabase older;
    // One call goes through 3.0.8 and 3.0.9, where UpgradeStep would need two. The block of 3.0.7
    // is not newer than the database, so its column must not appear.
    ApplyEveryBlock(older.database, {Block307, "ALTER TABLE CUSTOMER ADD NOT_RUN INTEGER;",
                                     Block308, AddNote308, Block309, AddNote309, EndOfFile});
    Statement query(older.database.readTransaction(),
                    "select vmajor || '.' || vminor || '.' || vbuild from updater$program_version");
    query.execute();
    ASSERT_TRUE(query.fetch());
    EXPECT_EQ(query.value(0).toString(), "3.0.9");
    for (const auto& [column, exists] :
         {std::pair{"NOTE_308", true}, std::pair{"NOTE_309", true}, std::pair{"NOT_RUN", false}}) {
        Statement field(older.database.readTransaction(),
                        QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name "
                                       "= 'CUSTOMER' and rdb$field_name = '%1'")
                            .arg(column));
        field.execute();
        EXPECT_EQ(field.fetch(), exists) << column;
    }
    // The database stands at 3.0.9 by now, so 3.0.10 is newer and its statement really runs. The
    // server's error must reach the caller.
    EXPECT_THROW(
        ApplyEveryBlock(older.database, {QStringLiteral("%VERSION-ID 3 0 10 "),
                                         "ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;", EndOfFile}),
        FbError);

    // The failure happens in the function that createDatabase calls on the new database. Its error
    // must come through unchanged in type, and the file begun before it must be gone.
    const QString path = dir.filePath("half.fdb");
    EXPECT_THROW(
        createDatabase(path, catalogueSchemaScripts(), false,
                       [](CatalogueDb& database) {
                           ApplyEveryBlock(database, {Block308, "NOT SQL AT ALL;", EndOfFile});
                       }),
        FbError);
    EXPECT_FALSE(QFile::exists(path));
}

// The import lock and the seats' role: a database of 3.0.8 gains them, one of today's schema
// (which has them) goes through the block unchanged, and both end with the same grants.
TEST_F(Upgrade, ShippedScriptGivesEveryDatabaseTheImportLockAndTheSeatRole) {
    auto grants = [&] {
        return firstValue("select count(*) from rdb$user_privileges where rdb$user = "
                          "'VENDRA_SEAT'")
            ->toInt();
    };
    // The count in today's schema is the target for both passes. It must be above zero, or the
    // comparison would also hold with no grants at all.
    const int created = grants();
    ASSERT_GT(created, 0);
    ASSERT_TRUE(QFile::copy(VENDRA_UPGRADE_SCRIPT, programFile("upd.def")));
    // As the older pass rebuilds everything, the second one runs on a complete schema with only
    // its version set back.
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "a database of 3.0.8" : "a database of today's schema");
        if (older) {
            // The procedure goes before the table, so that nothing still uses the table when it is
            // dropped. Dropping the role takes its grants with it, which the count of 0 confirms.
            database.database.execute("drop procedure sp_take_import_lock_1");
            database.database.execute("drop table import_lock");
            database.database.execute("drop role vendra_seat");
            database.database.execute("drop sequence import_generation");
            ASSERT_EQ(grants(), 0);
        }
        database.database.execute("update updater$program_version set vbuild = 8");
        database.database.attach(database.params());
        upgradeToTheEnd();
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(grants(), created);
        EXPECT_EQ(firstValue("select count(*) from rdb$relations where rdb$relation_name = "
                             "'IMPORT_LOCK'")
                      ->toInt(),
                  1);
        // A step of 0 reads the generator without advancing it. The query would also fail if the
        // sequence did not exist.
        EXPECT_EQ(firstValue("select gen_id(import_generation, 0) from rdb$database")->toInt(), 0);
    }
}

// The script mixes the cases a reader of blocks has to tell apart: a block that is not newer, a
// comment that contains a version line, a procedure whose body holds semicolons, and a version
// line in lower case with text behind it.
TEST_F(Upgrade, AppliesOneNewerBlockPerStepUntilNothingIsNewer) {
    writeScript({
        "%% Schema changes of the catalogue, oldest first.",
        Block307,
        "ALTER TABLE CUSTOMER ADD ALREADY_APPLIED INTEGER;",
        Block308,
        AddNote308,
        "%% %VERSION-ID 9 9 9 a comment, not a block",
        Block309,
        "SET TERM ^ ;",
        "CREATE PROCEDURE P_309 RETURNS (X INTEGER) AS",
        "DECLARE Y INTEGER;",
        "BEGIN Y = 309; X = Y; SUSPEND; END^",
        "SET TERM ; ^",
        "%version-id 3 0 10 (numbers compare as numbers)",
        "ALTER TABLE CUSTOMER ADD NOTE_3010 INTEGER;",
        EndOfFile,
    });
    // What one call must return, with the version and the complete service log after it, not just
    // the line that the call added.
    struct Step {
        int result;
        QString version;
        QStringList log;
    };
    // The log grows by one line per applied block. The fourth call finds nothing newer, returns 0
    // and writes nothing, so its row repeats the state of the third.
    const Step steps[] = {
        {1, "3.0.8", {successLog("307", "308")}},
        {1, "3.0.9", {successLog("307", "308"), successLog("308", "309")}},
        {1,
         "3.0.10",
         {successLog("307", "308"), successLog("308", "309"), successLog("309", "3010")}},
        {0,
         "3.0.10",
         {successLog("307", "308"), successLog("308", "309"), successLog("309", "3010")}},
    };
    int calls = 0;
    for (const Step& expected : steps) {
        SCOPED_TRACE(expected.version.toStdString());
        // On a mismatch the error file, if there is one, is added to the test's output, since the
        // result alone does not tell which statement failed.
        EXPECT_EQ(UpgradeStep(environment), expected.result)
            << (QFile::exists("upd_error.log") ? readLines("upd_error.log").join(u'\n') : "")
                   .toStdString();
        // Every step reconnects once, including the last one, which applied nothing.
        EXPECT_EQ(environment.reconnects, ++calls);
        EXPECT_EQ(version(), expected.version);
        expectServiceLog(expected.log);
    }
    EXPECT_TRUE(hasColumn("CUSTOMER", "NOTE_308"));
    // Shows that SET TERM was followed: had the body been cut at its inner semicolons, the
    // procedure would not exist or would not return 309.
    EXPECT_EQ(firstValue("select x from p_309"), DbValue(309));
    EXPECT_TRUE(hasColumn("CUSTOMER", "NOTE_3010"));
    EXPECT_FALSE(hasColumn("CUSTOMER", "ALREADY_APPLIED"));
    EXPECT_EQ(environment.aborts, 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(QFile::exists("upd_error.log"));
}

// The first version line has no space after its 8, so it does not parse. The step then goes from
// 3.0.7 straight to 3.0.9, as the log line says, and the statement of the unread block is never
// run, not even by the next step.
TEST_F(Upgrade, PassesOverABlockWhoseVersionLineDoesNotParse) {
    writeScript({"%VERSION-ID 3 0 8", AddNote308, Block309, AddNote309, EndOfFile});
    EXPECT_EQ(UpgradeStep(environment), 1);
    EXPECT_EQ(version(), "3.0.9");
    EXPECT_FALSE(hasColumn("CUSTOMER", "NOTE_308"));
    EXPECT_TRUE(hasColumn("CUSTOMER", "NOTE_309"));
    expectServiceLog({successLog("307", "309")});
    EXPECT_EQ(UpgradeStep(environment), 0);
}

// With no end marker the last line is given up in its place: NOTE_308 is added and NOTE_309 is
// not, yet the step counts as a success.
TEST_F(Upgrade, LastBlockWithoutEndMarkerLosesItsLastLine) {
    writeScript({Block308, AddNote308, AddNote309});
    EXPECT_EQ(UpgradeStep(environment), 1);
    EXPECT_EQ(version(), "3.0.8");
    EXPECT_TRUE(hasColumn("CUSTOMER", "NOTE_308"));
    EXPECT_FALSE(hasColumn("CUSTOMER", "NOTE_309"));
}

// Firebird 3 refuses to "clear" a source that is already null, so the step never runs
// the statement that would clear every procedure's source, whatever the setting says.
TEST_F(Upgrade, LeavesProcedureSourcesAloneWhateverTheSetting) {
    const QString clearSource = "update rdb$procedures set rdb$procedure_source = null";
    const QString source =
        "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = "
        "'SP_GET_ANALOGS'";
    writeScript({Block308, AddNote308, Block309, AddNote309, EndOfFile});
    // Each pass uses up one block, 3.0.8 with the setting on and 3.0.9 with it off, which is why
    // the script has two.
    for (bool dontClear : {true, false}) {
        environment.dontClear = dontClear;
        EXPECT_EQ(UpgradeStep(environment), 1);
        EXPECT_FALSE(firstValue(source)->isNull());
    }
    EXPECT_EQ(version(), "3.0.9");

    // Shows the server's behaviour directly: the first clearing works, the second is refused. It
    // has to come last, as it destroys the sources that the loop checks. executeDirect reports a
    // refusal by its result, not by throwing.
    EXPECT_TRUE(database.database.executeDirect(clearSource));
    EXPECT_FALSE(database.database.executeDirect(clearSource));
}

// Firebird lets a new column be used only after the change is committed, so the UPDATE depends on
// the COMMIT WORK before it. The final commit in lower case shows that the short form works too
// and that the step can still finish after it.
TEST_F(Upgrade, CommitWorkInABlockLetsLaterStatementsUseNewObjects) {
    writeScript({Block308, AddNote308, "COMMIT WORK;", "UPDATE CUSTOMER SET NOTE_308 = 'set';",
                 "commit;", EndOfFile});
    EXPECT_EQ(UpgradeStep(environment), 1);
    EXPECT_EQ(version(), "3.0.8");
    EXPECT_EQ(firstValue("select count(*) from customer where note_308 = 'set'")->toInt64(),
              firstValue("select count(*) from customer")->toInt64());
}

// A commit inside the block splits what a failure can undo. The column stays, the row inserted
// after the commit is rolled back, and the version remains 3.0.7, so the same block would be tried
// again by the next step.
TEST_F(Upgrade, FailureAfterACommitWorkIsReportedWithTheFailingStatement) {
    writeScript({Block308, AddNote308, "COMMIT WORK;", "INSERT INTO UNITS VALUES (1, 'pc');",
                 "INSERT INTO NO_SUCH_TABLE VALUES (1);", EndOfFile});
    EXPECT_EQ(UpgradeStep(environment), -1);
    EXPECT_EQ(version(), "3.0.7");
    EXPECT_TRUE(hasColumn("CUSTOMER", "NOTE_308"));  // committed by the script itself
    EXPECT_FALSE(firstValue("select 1 from units")); // after the commit: rolled back
    EXPECT_EQ(environment.aborts, 1);
    const QString error = readLines("upd_error.log").join(u'\n');
    // Lines are counted from the one after the version line: the column is 1, the commit 2, the
    // insert into UNITS 3 and the failing statement 4.
    EXPECT_TRUE(error.contains("Statement at line 4:\nINSERT INTO NO_SUCH_TABLE VALUES (1)"))
        << error.toStdString();
}

// One block that must fail, with the setting it runs under and the error expected in the file.
struct FailingBlock {
    // Becomes part of the test's name, so it may contain only letters, digits and underscores.
    const char* name;
    // The statements alone; the test adds the version line before them and another block after
    // them.
    QStringList lines;
    bool dontClear;
    // The server's or the runner's text, in part; empty: the runner's message for the script.
    QString errorPart;
};

class UpgradeFailure : public Upgrade, public testing::WithParamInterface<FailingBlock> {};

TEST_P(UpgradeFailure, RollsBackWritesTheErrorFileAndEndsTheProgram) {
    const FailingBlock& block = GetParam();
    // A valid newer block follows the failing one. The version must still be 3.0.7 afterwards, so
    // the step may not go on to it.
    writeScript(QStringList{Block308} + block.lines + QStringList{Block309, AddNote309, EndOfFile});
    environment.dontClear = block.dontClear;

    EXPECT_EQ(UpgradeStep(environment), -1);

    EXPECT_EQ(version(), "3.0.7");
    EXPECT_FALSE(hasColumn("CUSTOMER", "NOTE_308"));
    EXPECT_FALSE(firstValue("select 1 from units"));
    EXPECT_EQ(environment.aborts, 1);
    // A failed step reconnects as well, once.
    EXPECT_EQ(environment.reconnects, 1);
    // Fatal, because the next lines read the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].second, FailureBox);
    expectServiceLog({failureLog("307", "308")});

    // The error file holds the statements that were run, with the version update as the last, then
    // an empty line, then the error text.
    const QStringList script = block.lines + QStringList{Version307To308};
    const QStringList file = readLines("upd_error.log");
    // At least one line of error text must follow. A block of three lines gives four script lines
    // at 0 to 3 and the empty line at 4, so the file needs six lines or more.
    ASSERT_GT(file.size(), script.size() + 1);
    EXPECT_EQ(file.mid(0, script.size()), script);
    EXPECT_EQ(file[script.size()], "");
    const QString error = file.mid(script.size() + 1).join(u'\n');
    if (block.errorPart.isEmpty()) {
        QString runnerMessage;
        // Validating the same text again gives the expected message, so its wording is not
        // repeated here.
        EXPECT_FALSE(ScriptRunner::validate(script.join(u'\n'), &runnerMessage));
        EXPECT_EQ(error, runnerMessage);
    } else {
        EXPECT_TRUE(error.contains(block.errorPart)) << error.toStdString();
    }
}

// The first two cases differ only in the setting, which must not change how a failure is handled.
// In the third each statement is accepted, but Firebird builds the index at the commit, where the
// two equal names break its uniqueness. In the last the quote is never closed, so the script is
// turned down by the runner's own check and the expected text comes from there.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UpgradeFailure,
    testing::Values(FailingBlock{"ServerError",
                                 {AddNote308, "INSERT INTO UNITS VALUES (1, 'pc');",
                                  "INSERT INTO NO_SUCH_TABLE VALUES (1);"},
                                 false,
                                 "NO_SUCH_TABLE"},
                    FailingBlock{"ServerErrorKeepingSources",
                                 {AddNote308, "INSERT INTO UNITS VALUES (1, 'pc');",
                                  "INSERT INTO NO_SUCH_TABLE VALUES (1);"},
                                 true,
                                 "NO_SUCH_TABLE"},
                    FailingBlock{"ErrorAtCommit",
                                 {AddNote308, "INSERT INTO UNITS VALUES (1, 'pc');",
                                  "INSERT INTO UNITS VALUES (2, 'pc');",
                                  "CREATE UNIQUE INDEX UX_UNITS_NAME ON UNITS (NAME);"},
                                 false,
                                 "UX_UNITS_NAME"},
                    FailingBlock{"ScriptThatDoesNotValidate",
                                 {AddNote308, "INSERT INTO UNITS VALUES (1, 'pc);"},
                                 false,
                                 {}}),
    [](const testing::TestParamInfo<FailingBlock>& info) { return info.param.name; });

// No upd.def is written here. The step logs, shows an error and ends the program, but it does not
// reconnect, unlike a step whose block fails.
TEST_F(Upgrade, MissingScriptFileEndsTheProgramWithoutReconnecting) {
    EXPECT_EQ(UpgradeStep(environment), -1);
    // The log has the text on one line; the message box has the same text in quotes with a line
    // break in the middle.
    expectServiceLog({"Не найден файл обновления базы данных upd.def в каталоге программы! "
                      "Работа программы прервана!"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].second,
              "'Не найден файл обновления базы данных upd.def в каталоге программы!\r\n"
              "Работа программы прервана!'");
    EXPECT_EQ(environment.aborts, 1);
    EXPECT_EQ(environment.reconnects, 0);
}

// An exception while loading is neither turned into a result nor into an end of the program: it
// reaches the caller. The reconnect still has to happen on the way out.
TEST_F(Upgrade, ReconnectsWhenAnExceptionPassesThrough) {
    writeScript({Block308, AddNote308, EndOfFile});
    environment.failLoad = true;
    EXPECT_THROW(UpgradeStep(environment), std::runtime_error);
    EXPECT_EQ(environment.reconnects, 1);
    EXPECT_EQ(environment.aborts, 0);
    EXPECT_EQ(version(), "3.0.7");
}

TEST_F(Upgrade, FailureStillEndsTheProgramWhenTheLogCannotBeWritten) {
    writeScript({Block308, "INSERT INTO NO_SUCH_TABLE VALUES (1);", EndOfFile});
    // A folder with the log's name cannot be opened for writing, so adding the log line throws.
    ASSERT_TRUE(QDir(database.folder()).mkdir("service.log"));
    EXPECT_THROW(UpgradeStep(environment), std::runtime_error);
    // The exception from the log comes on top of the block's failure, yet the error file, the
    // message, the reconnect and the end of the program must all still take place.
    EXPECT_EQ(environment.aborts, 1);
    EXPECT_EQ(environment.reconnects, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, FailureBox);
    EXPECT_TRUE(readLines("upd_error.log").contains(Version307To308));
}

// Without a version there is nothing to compare the blocks with, so the error goes to the caller
// before the block runs. No reconnect is expected here, in contrast to a failure while loading the
// script.
TEST_F(Upgrade, EmptyVersionTableIsAnErrorAndRunsNothing) {
    writeScript({Block308, AddNote308, EndOfFile});
    database.exec({"delete from updater$program_version"});
    EXPECT_THROW(UpgradeStep(environment), FbError);
    EXPECT_FALSE(hasColumn("CUSTOMER", "NOTE_308"));
    EXPECT_EQ(environment.reconnects, 0);
}

TEST(VersionBlock, ParsesTheThreeNumbersBeforeTheirSpaces) {
    struct Case {
        const char* line;
        std::optional<VersionBlock> parsed; // nullopt: the parse fails
    };
    // Each number must end with a space, and what follows the last one is ignored. Two spaces in a
    // row leave an empty number, a minus sign is not accepted, and 99999999999 is too large for an
    // int. The text is the digits run together, so 3.0.10 gives 3010.
    const Case cases[] = {
        {"%VERSION-ID 3 0 8 ", VersionBlock{3, 0, 8, "308"}},
        {"%VERSION-ID 3 0 8 anything after the last space", VersionBlock{3, 0, 8, "308"}},
        {"%version-id 3 0 10 ", VersionBlock{3, 0, 10, "3010"}},
        {"%VERSION-ID 10 0 0 ", VersionBlock{10, 0, 0, "1000"}},
        {"%VERSION-ID 3 0 8", std::nullopt},
        {"%VERSION-ID 3  0 8 ", std::nullopt},
        {"%VERSION-ID 3 x 8 ", std::nullopt},
        {"%VERSION-ID -3 0 8 ", std::nullopt},
        {"%VERSION-ID 3 0 99999999999 ", std::nullopt},
        {"%VERSION-ID", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Filled beforehand to show that a failed parse changes none of the fields.
        VersionBlock block{1, 2, 3, "previous"};
        EXPECT_EQ(ParseVersionLine(c.line, block), c.parsed.has_value());
        const VersionBlock expected = c.parsed.value_or(VersionBlock{1, 2, 3, "previous"});
        EXPECT_EQ(block.major, expected.major);
        EXPECT_EQ(block.minor, expected.minor);
        EXPECT_EQ(block.build, expected.build);
        EXPECT_EQ(block.text, expected.text);
    }
}

TEST(VersionBlock, ComparesAsNumbers) {
    struct Case {
        VersionBlock a, b;
        bool aIsNewer;
    };
    // The run-together text would mislead in several of these: as strings "3010" sorts before
    // "309", and as whole numbers 310 is less than 3099 although 3.1.0 is newer than 3.0.99. Equal
    // versions are not newer, which is what ends a series of steps.
    const Case cases[] = {
        {{3, 0, 10, "3010"}, {3, 0, 9, "309"}, true},  {{10, 0, 0, "1000"}, {3, 9, 9, "399"}, true},
        {{3, 1, 0, "310"}, {3, 0, 99, "3099"}, true},  {{3, 0, 8, "308"}, {3, 0, 8, "308"}, false},
        {{3, 0, 9, "309"}, {3, 0, 10, "3010"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.text.toStdString() + " vs " + c.b.text.toStdString());
        EXPECT_EQ(c.a.isNewerThan(c.b), c.aIsNewer);
    }
}

TEST(AppendLogLine, CreatesTheFileAndAppendsStampedWindows1251Lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("service.log");
    const QString message = QStringLiteral("Обновление произведено");
    // Builds the stamp from the system's locale as the log does: short date, space, long time.
    const auto stamp = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return QLocale::system().toString(now.date(), QLocale::ShortFormat) + u' ' +
               QLocale::system().toString(now.time(), QLocale::LongFormat);
    };

    // The clock may move on while the line is written, so the stamp is taken before and after, and
    // the line may carry either one.
    const QString before = stamp();
    AppendLogLine(path, message);
    const QString after = stamp();
    // An empty message gives an empty line without a stamp.
    AppendLogLine(path, QString());
    AppendLogLine(path, "second");

    const QStringList lines = readLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0] == before + u' ' + message || lines[0] == after + u' ' + message)
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].endsWith(" second"));
    // Read once more as raw bytes: readLines already decodes the text, so only this checks the
    // encoding in the file itself.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(toWin1251(message)));
}

TEST(AppendLogLine, ThrowsWhenTheFileCannotBeWritten) {
    QTemporaryDir dir;
    // The path is that of a folder, which cannot be opened as a file.
    EXPECT_THROW(AppendLogLine(dir.path(), "message"), std::runtime_error);
}

} // namespace

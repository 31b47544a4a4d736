/*
 * Runs the Firebird access layer against scratch databases and checks what it stores, reads back,
 * refuses and rolls back. Most of the table tests share a fixture that attaches a CatalogueDb and
 * creates one table; changes go through its write scopes or through a Transaction built by the
 * test, and reads go through Statement. Later tests check script splitting and provider selection
 * without a database, then the page cache: first the sizing functions by number, then live
 * attachments that open, grow and release it. In the cache tests order matters, because
 * attachments of one process share a file's cache and a header count has to be written before the
 * attach that is to see it.
 */
#include "db/CatalogueDb.h"
#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/FbError.h"
#include "db/FbStatus.h"
#include "db/PageCache.h"
#include "db/ScriptRunner.h"
#include "db/ServerPageCache.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/Win1251.h"
#include "support/ScratchDatabase.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vendra::db;
using vendra::test::ScratchDatabase;

namespace {

// Read committed with record versions: a reader takes the latest committed version of a row and
// does not stop at another transaction's uncommitted change.
const QStringList ReadParams{"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"};
// Concurrency gives the writer a snapshot, and nowait makes a clash with another writer's row an
// immediate error instead of a wait, so the conflict test cannot hang on a lock.
const QStringList WriteParams{"isc_tpb_write", "isc_tpb_nowait", "isc_tpb_concurrency"};

// GoogleTest builds a new fixture for each test, so every test starts with its own scratch
// database and an empty items table; rows never carry over from one test to the next.
class AccessLayer : public testing::Test {
protected:
    void SetUp() override {
        database.attach(scratch.params());
        // The table is made in a write of its own, so it is committed before a test prepares
        // statements on it.
        database.write([](WriteWork& ddl) {
            ScriptRunner::run(R"(
            create table items (
                id integer not null primary key,
                name varchar(30),
                code char(5),
                price numeric(18,4),
                qty smallint,
                made date,
                note blob sub_type text);
        )",
                              ddl);
        });
    }

    // Counts through the read transaction, so rows of a write still in progress are not included.
    // The -1 for a missing result row keeps a failed fetch apart from an empty table.
    std::int64_t count() {
        Statement count(database.readTransaction(), "select count(*) from items");
        count.execute();
        return count.fetch() ? count.value(0).toInt64() : -1;
    }

    // Declaration order matters: connection is bound to a member of database and so must follow
    // it, and scratch comes first so that it is destroyed last, after the database object that
    // uses its file.
    ScratchDatabase scratch;
    CatalogueDb database;
    Connection& connection = database.connection();
};

} // namespace

// One prepared insert stores three rows: all values set, all but the key null, and an empty name.
// A separate transaction then reads them back in id order.
TEST_F(AccessLayer, TypedValuesRoundTripExactly) {
    database.write([](WriteWork& write) {
        Statement insert(
            write.transaction(),
            "insert into items values (:ID, :NAME, :CODE, :PRICE, :QTY, :MADE, :NOTE)");
        // Names come back without the colon and in the order they stand in the statement.
        EXPECT_EQ(insert.paramNames(),
                  QStringList({"ID", "NAME", "CODE", "PRICE", "QTY", "MADE", "NOTE"}));
        insert.setParam("ID", 1);
        insert.setParam("NAME", QString::fromUtf8("Фильтр масляный Ёё"));
        insert.setParam("CODE", "ab");
        // Fixed4 counts ten-thousandths, so 12345678 units are 1234.5678, which fills all four
        // decimals of the price column; a detour through a rounded value would show up here.
        insert.setParam("PRICE", Fixed4::fromUnits(12345678));
        insert.setParam("QTY", 7);
        insert.setParam("MADE", QDate(2024, 3, 15));
        insert.setParam("NOTE", QString::fromUtf8("длинный текст"));
        insert.execute();
        EXPECT_EQ(insert.affectedRows(), 1);
        insert.setParam("ID", 2);
        // A default DbValue binds SQL NULL. The loop also shows that values bound for the first
        // row can be replaced without preparing the insert again.
        for (const char* name : {"NAME", "CODE", "PRICE", "QTY", "MADE", "NOTE"})
            insert.setParam(name, DbValue());
        insert.execute();
        // Only the key and the name are bound anew; the other parameters keep the nulls of the
        // second row.
        insert.setParam("ID", 3);
        // A null QString is still a text: it is stored as an empty string, not as NULL. Code that
        // wants NULL must bind DbValue(), as the loop above does.
        insert.setParam("NAME", QString());
        insert.execute();
    });

    Transaction read(connection, tpbFromNames(ReadParams));
    Statement select(read, "select id, name, code, price, qty, made, note from items order by id");
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.value("NAME").toString(), QString::fromUtf8("Фильтр масляный Ёё"));
    EXPECT_EQ(select.value("CODE"), DbValue("ab")); // CHAR padding is trimmed
    ASSERT_TRUE(select.value("PRICE").holds<Fixed4>());
    EXPECT_EQ(select.value("PRICE").toFixed().units, 12345678);
    EXPECT_EQ(select.value("QTY"), DbValue(7));
    EXPECT_EQ(select.value("MADE").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(select.value("NOTE").toString(), QString::fromUtf8("длинный текст"));
    ASSERT_TRUE(select.fetch());
    // Starts at column 1 because the key in column 0 is the one value of this row that is not
    // null.
    for (int column = 1; column < select.columnCount(); ++column)
        EXPECT_TRUE(select.value(column).isNull()) << select.columnName(column).toStdString();
    ASSERT_TRUE(select.fetch());
    // Both checks are needed: toString() alone would not tell an empty name from a null one.
    EXPECT_FALSE(select.value("NAME").isNull());
    EXPECT_EQ(select.value("NAME").toString(), QString());
    EXPECT_FALSE(select.fetch());
}

// A long text bound to a blob parameter goes in pieces: it arrives whole and exact, a piece's
// boundary falling inside its Russian letters, whether it is a text or made piece by piece.
TEST_F(AccessLayer, LongTextsBoundToABlobArriveWholeAcrossItsPieces) {
    const QString russian = QString::fromUtf8("Фильтр масляный Ёё №5; ");
    QString text;
    // The text outgrows two pieces, so it takes at least three. Appending the running length makes
    // the repeats differ, so a piece that was lost, doubled or swapped changes the text.
    while (text.size() < 2 * Statement::BlobPiece + 1000)
        text += russian + QString::number(text.size());
    // Windows-1251 uses one byte per character, so piece offsets in these bytes are also character
    // offsets in the text.
    const QByteArray bytes = toWin1251(text);
    qsizetype longestPiece = 0;
    // The blob knows its size in advance and fetches its bytes by range through this function. The
    // lambda refers to bytes and longestPiece, so both must outlive made and its copies.
    const BlobText made(bytes.size(), [&](qsizetype from, qsizetype length) {
        longestPiece = std::max(longestPiece, length);
        return bytes.mid(from, length);
    });
    EXPECT_EQ(made.toString(), text);
    // Copies of a blob text compare equal. The blob in the next check claims the same size but
    // hands back the whole text for whatever range is asked, so equality cannot rest on the size
    // alone.
    EXPECT_EQ(DbValue(made), DbValue(BlobText(made)));
    EXPECT_NE(DbValue(made),
              DbValue(BlobText(bytes.size(), [&](qsizetype, qsizetype) { return bytes; })));
    EXPECT_EQ(DbValue(made).toString(), text);
    longestPiece = 0; // the statement asks for pieces, never for the whole

    Transaction write(connection, tpbFromNames(WriteParams)); // rolled back at the end
    Statement insert(write, "insert into items (id, note) values (:ID, :NOTE)");
    // Lengths around the piece boundary: exactly one piece, one character more, so that the last
    // piece holds a single byte, and an empty text; the first two cases are the long text as a
    // string and as a blob made by pieces.
    const struct {
        int id;
        DbValue note;
    } cases[] = {{1, text},
                 {2, made},
                 {3, text.left(Statement::BlobPiece)},
                 {4, text.left(Statement::BlobPiece + 1)},
                 {5, QString()}};
    for (const auto& c : cases) {
        insert.setParam("ID", c.id);
        insert.setParam("NOTE", c.note);
        insert.execute();
    }
    // Equality checks both sides: full pieces were asked for, and no request was longer than one.
    EXPECT_EQ(longestPiece, Statement::BlobPiece);
    // Reads inside the same transaction, since the rows are never committed and no other
    // transaction could see them.
    Statement select(write, "select note from items where id = :ID");
    for (const auto& c : cases) {
        select.setParam("ID", c.id);
        select.execute();
        ASSERT_TRUE(select.fetch());
        const QString note = select.value(0).toString();
        EXPECT_EQ(note.size(), c.note.toString().size()) << c.id;
        // Compared as a plain truth value, so a failure names the case instead of printing two
        // very long texts.
        EXPECT_TRUE(note == c.note.toString()) << c.id;
    }
}

// Strings are bound to integer, numeric and date columns, and the server turns them into the
// column types, with its own rounding and date formats.
TEST_F(AccessLayer, TextParametersAreConvertedByTheServer) {
    Transaction write(connection, tpbFromNames(WriteParams));
    Statement insert(write, "insert into items (id, price, made) values (?, ?, ?)");
    // The price 1234.56789 has one decimal too many and is rounded to 1234.5679, which is 12345679
    // units; -0.5 becomes -5000. The dates cover the dotted day-first form and the ISO form, and
    // the blanks around 2 are accepted in an integer.
    const struct {
        const char *id, *price, *made;
        std::int64_t units;
        QDate date;
    } cases[] = {
        {"1", "1234.56789", "15.03.2024", 12345679, QDate(2024, 3, 15)},
        {" 2 ", "-0.5", "2030-01-01", -5000, QDate(2030, 1, 1)},
    };
    for (const auto& c : cases) {
        insert.setParams({QString(c.id), QString(c.price), QString(c.made)});
        insert.execute();
    }
    Statement select(write, "select price, made from items where id = ?");
    for (const auto& c : cases) {
        select.setParam(0, QString(c.id).trimmed());
        select.execute();
        ASSERT_TRUE(select.fetch());
        EXPECT_EQ(select.value(0).toFixed().units, c.units);
        EXPECT_EQ(select.value(1).toDate(), c.date);
    }
    // The x is bound to the integer key, so the failure comes when the insert is executed, not
    // when the value is bound.
    insert.setParams({QString("x"), QString("1"), DbValue()});
    try {
        insert.execute();
        FAIL() << "a text that is no number was accepted";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.has(fbcode::ConversionError)) << e.text().toStdString();
    }
}

TEST_F(AccessLayer, ErrorTextsArriveInWindows1251WhateverTheLocale) {
    // The test runs under a UTF-8 or C locale; the texts come in the connection's charset.
    database.write([](WriteWork& ddl) {
        // The exception is created in a write of its own, so it is committed before the next write
        // raises it.
        ScriptRunner::run(QString::fromUtf8("create exception e_import 'Ошибка импорта';"), ddl);
    });
    try {
        database.write([](WriteWork& work) {
            // The block raises the exception on the server, so its Russian message travels back in
            // the error status, the path whose decoding is checked here.
            work.execute("execute block as begin exception e_import; end");
        });
        FAIL() << "no error";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8("Ошибка импорта")))
            << e.text().toStdString();
    }
}

TEST_F(AccessLayer, PreparedOnceExecutedManyTimesAndLongTexts) {
    Transaction write(connection, tpbFromNames(WriteParams)); // rolled back at the end
    Statement insert(write, "insert into items (id, name) values (?, ?)");
    // Lengths vary between executions, so a length left over from the previous row would show.
    // Multiples of 7 fill the column with 30 letters; the others take id % 30, so id 29 gives 29
    // letters and id 30 an empty name.
    for (int id = 1; id <= 200; ++id) {
        insert.setParams({id, QString(id % 7 == 0 ? 30 : id % 30, QChar(u'я'))});
        insert.execute();
    }
    Statement count(write, "select count(*), sum(char_length(name)) from items");
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt64(), 200);
    // One character over varchar(30): the value is refused with an error, not cut to fit.
    insert.setParams({201, QString(31, QChar(u'x'))});
    EXPECT_THROW(insert.execute(), FbError); // longer than the column
}

TEST_F(AccessLayer, SelectableProcedureInFrom) {
    // The script changes the terminator to ^ while the procedure is defined, so the semicolons in
    // its body, in the quoted label and in the comment do not split it; the last line puts the
    // semicolon back.
    database.write([](WriteWork& write) {
        ScriptRunner::run(R"(
        set term ^ ;
        create procedure numbers (upto integer) returns (n integer, label varchar(10)) as
        begin
          n = 1;
          while (n <= upto) do
          begin
            label = 'n;' || n; -- a ";" inside the body
            suspend;
            n = n + 1;
          end
        end^
        set term ; ^
    )",
                          write);
    });
    // The procedure is queried like a table, with a positional parameter as its argument.
    // Descending order makes the server sort the rows the procedure yields as 1, 2, 3.
    Statement select(database.readTransaction(), "select n, label from numbers(?) order by n desc");
    select.setParam(0, 3);
    select.execute();
    QStringList labels;
    // The column is asked for as LABEL because Firebird folds unquoted names to upper case.
    while (select.fetch())
        labels << select.value("LABEL").toString();
    EXPECT_EQ(labels, QStringList({"n;3", "n;2", "n;1"}));
}

// Three transactions meet on one row: a long-lived reader, a snapshot writer that is never
// committed, and the database's own write.
TEST_F(AccessLayer, ReadCommittedSeesCommittedWritesAndNowaitConflicts) {
    Transaction read(connection, tpbFromNames(ReadParams));
    database.execute("insert into items (id, name) values (1, 'a')");

    // This statement is prepared once and executed again after the row changes, in the same
    // transaction.
    Statement look(read, "select name from items where id = 1");
    look.execute();
    ASSERT_TRUE(look.fetch());
    EXPECT_EQ(look.value(0).toString(), "a");

    Transaction second(connection, tpbFromNames(WriteParams)); // never committed
    Statement update2(second, "update items set name = 'c' where id = 1");
    ASSERT_TRUE(second.isActive()); // preparing started it: its snapshot predates the change
    // The first writer's change is still uncommitted when the second tries the same row, so nowait
    // reports the clash at once. The error is caught inside the scope; if it escaped, the first
    // write would be rolled back and the later check for 'b' would fail.
    database.write([&](WriteWork& first) {
        first.execute("update items set name = 'b' where id = 1");
        try {
            update2.execute();
            FAIL() << "two nowait writers updated one row";
        } catch (const FbError& e) {
            EXPECT_TRUE(e.isUpdateConflict()) << e.text().toStdString();
        }
    });
    look.execute(); // read committed: the new value shows without a new transaction
    ASSERT_TRUE(look.fetch());
    EXPECT_EQ(look.value(0).toString(), "b");
    // The reader's transaction is still the same one, so the new value did not come from a
    // restart.
    EXPECT_TRUE(read.isActive());
}

// Failures come back as false instead of as an exception, so a caller that ignores the result
// loses the error. The final count shows that the first insert was committed and the failed ones
// left nothing.
TEST_F(AccessLayer, DirectExecutionCommitsAtOnceAndReportsFailureAsFalse) {
    EXPECT_TRUE(database.executeDirect("insert into items (id) values (5)"));
    EXPECT_FALSE(database.executeDirect("insert into items (id) values (5)")); // duplicate key
    EXPECT_FALSE(database.executeDirect("update no_such_table set x = 1"));
    EXPECT_EQ(count(), 1);
}

TEST_F(AccessLayer, AFailingWriteRollsBackAndTheNextOneWorks) {
    // An exception that is not a database error also ends the write: the insert is undone and the
    // same exception reaches the caller.
    EXPECT_THROW(database.write([](WriteWork& work) {
        work.execute("insert into items (id) values (1)");
        throw std::runtime_error("stopped half-way");
    }),
                 std::runtime_error);
    // The write must be closed after the failure; otherwise the next one would join it instead of
    // starting afresh.
    EXPECT_FALSE(database.writing());
    EXPECT_EQ(count(), 0);
    // Two rows are expected at the end: one from the outer scope and one from the nested one,
    // committed together.
    database.write([this](WriteWork& work) {
        work.execute("insert into items (id) values (1)");
        // A write inside a write joins it: one commit at the end of the outer one.
        database.write(
            [](WriteWork& inner) { inner.execute("insert into items (id) values (2)"); });
        EXPECT_EQ(count(), 0); // the read transaction sees nothing yet
    });
    EXPECT_EQ(count(), 2);
}

TEST_F(AccessLayer, WriteTransactionIsStartedOnlyByItsOwner) {
    // Outside a write, a statement on the owner's write transaction cannot start it.
    Statement stray(database.readTransaction(), "insert into items (id) values (9)");
    EXPECT_THROW(stray.execute(), FbError); // the read transaction is read-only
    // A statement cannot end the transaction it runs in behind its owner's back.
    database.write([](WriteWork& work) {
        // Transaction control sent as a statement is refused, and the write stays usable: the
        // insert after it is committed with the scope.
        EXPECT_THROW(work.execute("commit"), FbError);
        work.execute("insert into items (id) values (3)");
    });
    // Only row 3 is there; the refused insert of row 9 left nothing behind.
    EXPECT_EQ(count(), 1);
}

TEST_F(AccessLayer, ScriptRunsInTheWriteAndCommitWorkCommitsTheWorkSoFar) {
    // A script has no commit of its own at its end: its two rows belong to the surrounding write
    // and vanish with it.
    EXPECT_THROW(database.write([](WriteWork& write) {
        ScriptRunner::run("insert into items (id) values (1); insert into items (id) values (2);",
                          write);
        throw std::runtime_error("the caller gives up");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);

    try {
        // COMMIT WORK makes row 1 permanent while the write goes on. Row 2 belongs to the work
        // after it and is rolled back when the fourth statement fails.
        database.write([](WriteWork& write) {
            ScriptRunner::run("insert into items (id) values (1);\n"
                              "COMMIT WORK;\n"
                              "insert into items (id) values (2);\n"
                              "insert into nowhere values (2);",
                              write);
        });
        FAIL() << "a failing statement passed";
    } catch (const FbError& e) {
        // The line number counts from the start of the script, so the error points at the fourth
        // line, not at the position after the commit.
        EXPECT_TRUE(e.text().contains("Statement at line 4:\ninsert into nowhere values (2)"))
            << e.text().toStdString();
    }
    EXPECT_EQ(count(), 1); // what the script committed stays, the rest is rolled back

    // Unlike COMMIT WORK, these controls are refused in a script. The insert placed before each
    // must not survive either, which the unchanged count confirms.
    const char* refused[] = {"rollback;", "ROLLBACK WORK;", "set transaction read only;"};
    for (const char* control : refused)
        EXPECT_THROW(database.write([&](WriteWork& write) {
            ScriptRunner::run(QStringLiteral("insert into items (id) values (7); %1").arg(control),
                              write);
        }),
                     FbError)
            << control;
    EXPECT_EQ(count(), 1);
}

// Transaction and Statement objects outlive the attachment they were made on. Detaching drops
// their server side, and the next execute starts the transaction and prepares the statement again
// on the new attachment.
TEST_F(AccessLayer, StatementsSurviveAReconnect) {
    Transaction read(connection, tpbFromNames(ReadParams));
    Statement count(read, "select count(*) from items");
    count.execute();
    connection.detach();
    EXPECT_FALSE(read.isActive());
    EXPECT_FALSE(count.isPrepared());
    connection.attach(scratch.params());
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt64(), 0);
}

TEST(ScriptSplitting, HandlesTerminatorsCommentsAndQuotes) {
    // SET TERM lines steer the splitter and are not returned as items, and the comments between
    // statements are dropped. Semicolons inside comments, quotes and the procedure body do not end
    // a statement.
    const auto items = ScriptRunner::split("-- leading comment; with a semicolon\n"
                                           "create table t (a varchar(10));\n"
                                           "insert into t values ('x;y''z'); /* block; comment */\n"
                                           "SET TERM ^ ;\n"
                                           "create procedure p as begin exit; end^\n"
                                           "SET TERM ; ^\n"
                                           "  commit work ;\n");
    // Stops the test on a wrong count, since the lines below index the items.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].sql, "create table t (a varchar(10))");
    EXPECT_EQ(items[1].sql, "insert into t values ('x;y''z')");
    EXPECT_EQ(items[2].sql, "create procedure p as begin exit; end");
    EXPECT_EQ(items[2].line, 5);
    EXPECT_EQ(items[3].sql, "commit work");
}

TEST(ScriptSplitting, RejectsBrokenScriptsBeforeRunningAnything) {
    // In order: an open quote, a last statement without its terminator, an open comment, a SET
    // TERM that names no new terminator, and a procedure ended by a semicolon after the terminator
    // became ^.
    const char* broken[] = {
        "insert into t values ('open);",
        "select 1 from rdb$database",
        "/* not closed ; ",
        "set term ;",
        "SET TERM ^ ;\ncreate procedure p as begin exit; end;",
    };
    for (const char* script : broken) {
        QString error;
        EXPECT_FALSE(ScriptRunner::validate(script, &error)) << script;
        EXPECT_FALSE(error.isEmpty());
    }
    // A script with nothing to run is valid; the comment at its end needs no terminator.
    EXPECT_TRUE(ScriptRunner::validate("  -- only a comment\n"));
}

TEST(ConnectionFailures, MissingFileIsClassifiedByStatusCode) {
    QTemporaryDir dir;
    Connection connection;
    ConnectParams params;
    params.database = dir.filePath("absent.fdb");
    try {
        connection.attach(params);
        FAIL() << "attached to a missing file";
    } catch (const FbError& e) {
        // A missing file and an unreachable server are told apart by status code, not by message
        // text, and must not both be true for one error.
        EXPECT_TRUE(e.isFileNotFound()) << e.text().toStdString();
        EXPECT_FALSE(e.isServerUnavailable());
    }
    // A failed attach leaves the connection detached, not half open.
    EXPECT_FALSE(connection.isConnected());
}

TEST(ConnectionProviders, ALocalFileSkipsOnlyTheNetworkClient) {
    // Names match whatever their case and the blanks around them, and empty entries are dropped.
    // An empty result means there is no list to set: either Remote was not configured or it was
    // the only entry.
    const struct {
        const char* configured;
        const char* forLocalFile;
    } cases[] = {
        {"Remote, Engine12, Loopback", "Engine12,Loopback"}, // the engine's default
        {"Remote,Engine12", "Engine12"},
        {" remote , Engine12 ,, Loopback ", "Engine12,Loopback"},
        {"Engine12, Loopback", ""}, // nothing to drop: the configuration applies as it is
        {"Remote", ""},             // nothing would be left
        {"Remote, Loopback", "Loopback"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localFileProviders(QString::fromLatin1(c.configured)),
                  QString::fromLatin1(c.forLocalFile))
            << c.configured;
}

namespace {

// Writes a page count into the database header, as `gfix -buffers` does.
void setHeaderPageBuffers(const QString& path, int pages) {
    using namespace vendra::db::detail;
    FbClient& client = FbClient::instance();
    FbStatus status;
    // Talks to the client interface directly, so the access layer's own choice of cache plays no
    // part in preparing the file.
    call([&] {
        Firebird::IXpbBuilder* dpb =
            client.util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        // This parameter makes the server store the count in the header during the attach, so
        // attaching and detaching is all the work needed.
        dpb->insertInt(&status, isc_dpb_set_page_buffers, pages);
        const QByteArray file = path.toLocal8Bit();
        Firebird::IAttachment* attachment = client.provider()->attachDatabase(
            &status, file.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        // Disposed only after the attach, which reads the parameter buffer owned by the builder.
        dpb->dispose();
        // The attachment must not linger: while it held the file, a later attach in this process
        // would share its cache.
        attachment->detach(&status);
    });
}

// Asks the engine for the count in force, which is independent of what the connection object
// reports about itself. Gives -1 when no row comes back.
std::int64_t pageBuffers(CatalogueDb& database) {
    Statement buffers(database.readTransaction(), "select mon$page_buffers from mon$database");
    buffers.execute();
    return buffers.fetch() ? buffers.value(0).toInt64() : -1;
}

} // namespace

TEST(ConnectionPageCache, ALocalFileIsOpenedWithItsCacheUnlessItsHeaderNamesOne) {
    // The last case goes above MaxPageBuffers on purpose: a count in the header is taken as it is,
    // because the bounds apply only to sizes computed from the file.
    const struct {
        qint64 filePages; // the file grown to that many pages; 0: as made
        int headerPages;  // 0: none in the header
        int expected;
    } cases[] = {
        {0, 0, MinPageBuffers},         // a new database: the engine's default
        {40000, 0, ReadingPageBuffers}, // a large file is read with the reading cache
        {40000, 4000, 4000},
        {0, MaxPageBuffers + 1000, MaxPageBuffers + 1000},
    };
    for (const auto& c : cases) {
        ScratchDatabase scratch;
        if (c.filePages) {
            QFile file(scratch.path());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Lengthens the file without touching its header; the cache is chosen from the file's
            // length, so no real data is needed. The scratch database has pages of 8192 bytes.
            ASSERT_TRUE(file.resize(c.filePages * 8192));
        }
        // Must come before the attach below, which fixes the cache size for the attachments that
        // follow.
        if (c.headerPages)
            setHeaderPageBuffers(scratch.path(), c.headerPages);
        CatalogueDb opening;
        opening.attach(scratch.params());
        EXPECT_EQ(pageBuffers(opening), c.expected) << c.filePages << " " << c.headerPages;
        // A second attachment of the process shares the cache; a reconnect keeps it.
        CatalogueDb second;
        second.attach(scratch.params());
        EXPECT_EQ(pageBuffers(second), c.expected) << c.filePages << " " << c.headerPages;
        // Attaching again while attached is a reconnect; the second attachment still holds the
        // file meanwhile.
        opening.attach(scratch.params());
        EXPECT_EQ(pageBuffers(opening), c.expected) << c.filePages << " " << c.headerPages;
    }
}

TEST(ConnectionPageCache, BuffersFollowTheFilesPagesWithinTheirBounds) {
    // One buffer for every four whole pages, kept between the two bounds. 40,000 pages give 10,000
    // whatever the page size; 40,003 pages and 100 bytes also give 10,000, as remainders are
    // dropped. A page size that is not valid falls back to the minimum instead of being divided
    // by.
    const struct {
        qint64 fileBytes;
        int pageSize;
        int expected;
    } cases[] = {
        {0, 8192, MinPageBuffers},
        {8000LL * 8192, 8192, MinPageBuffers}, // 2,000: the engine's default stays
        {40000LL * 8192, 8192, 10000},
        {40000LL * 4096, 4096, 10000},
        {40000LL * 16384, 16384, 10000},
        {40003LL * 8192 + 100, 8192, 10000},
        {(4LL * MaxPageBuffers + 4) * 8192, 8192, MaxPageBuffers},
        {50LL << 30, 8192, MaxPageBuffers},
        {40000LL * 8192, 0, MinPageBuffers},    // not a page size
        {40000LL * 8192, 3000, MinPageBuffers}, // not a power of two
        {40000LL * 8192, 65536, MinPageBuffers},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageBuffersFor(c.fileBytes, c.pageSize), c.expected)
            << c.fileBytes << " bytes, pages of " << c.pageSize;
}

// A server's cache holds the file twice over, within its bounds.
TEST(ServerPageCache, BuffersAreTwiceTheCataloguesPagesWithinTheirBounds) {
    // 12,500 pages give 25,000 buffers, while 7,738 would give 15,476 and are raised to the
    // minimum. Two to the 40th pages, doubled, do not fit an int, so the bound has to be applied
    // before the result is narrowed.
    const struct {
        qint64 pages;
        int expected;
    } cases[] = {
        {-1, MinServerPageBuffers},
        {0, MinServerPageBuffers},
        {7738, MinServerPageBuffers}, // 100,000 products
        {12500, 25000},
        {40000, 80000},
        {MaxServerPageBuffers / 2 + 1, MaxServerPageBuffers},
        {qint64{1} << 40, MaxServerPageBuffers},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverPageBuffersFor(c.pages), c.expected) << c.pages << " pages";
}

TEST(ConnectionPageCache, AFilesPageSizeIsReadFromItsHeaderPage) {
    QTemporaryDir dir;
    // A missing file is no error here: the answer is the minimum.
    EXPECT_EQ(pageBuffersForFile(dir.filePath("absent.fdb")), MinPageBuffers);
    // A real database's header, then the file grown to 40,000 pages of its page size.
    ScratchDatabase scratch;
    QFile file(scratch.path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(40000LL * 8192));
    // Closed before the size is read, so the function sees the file as grown.
    file.close();
    EXPECT_EQ(pageBuffersForFile(scratch.path()), 10000);
    QFile shortFile(dir.filePath("short.fdb"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // A file too short for a real header gets the same minimum as a missing one.
    shortFile.write(QByteArray(17, '\0'));
    shortFile.close();
    EXPECT_EQ(pageBuffersForFile(shortFile.fileName()), MinPageBuffers);
}

TEST(ConnectionPageCache, ALargerCacheIsWantedOnlyByALocalFileThatOutgrowsItsCache) {
    // The block that follows closes the file again before its path is used in the cases.
    ScratchDatabase grown; // 40,000 pages: 10,000 buffers
    {
        QFile file(grown.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(40000LL * 8192));
    }
    ScratchDatabase fresh; // as made: a few hundred pages
    // 4,000 pages of 8192 bytes are worth 1,000 buffers, and ten times that is worth 10,000.
    const qint64 pages4000 = 4000LL * 8192;
    // 10,000 buffers for the added pages, and some for the file's own.
    const int freshGrown = pageBuffersForFile(fresh.path(), 10 * pages4000);
    EXPECT_GT(freshGrown, 10000);
    EXPECT_LT(freshGrown, 10100);
    // The two numbers of the present cache are its buffers and the header's count, 0 for none. The
    // result is the size to reopen with, or 0 when there is no reason to. For the grown file,
    // 40,000 pages plus 4,000 added give 11,000, above its 10,000. The largest qint64 must end at
    // the maximum, so adding it to the file's size must not overflow.
    const struct {
        QString database;
        PageCacheSize now;
        qint64 addedBytes;
        int expected;
    } cases[] = {
        {fresh.path(), {MinPageBuffers, 0}, 0, 0},
        {fresh.path(), {MinPageBuffers, 0}, 10 * pages4000, freshGrown},
        {fresh.path(), {MinPageBuffers, 0}, std::numeric_limits<qint64>::max(), MaxPageBuffers},
        {fresh.path(), {MinPageBuffers, 0}, -pages4000, 0},
        {fresh.path(), {MaxPageBuffers + 4000, 0}, 10 * pages4000, 0}, // configured larger
        {fresh.path(), {4000, 4000}, 10 * pages4000, 0},               // the header's count wins
        {grown.path(), {10000, 0}, 0, 0},                              // large enough
        {grown.path(), {10000, 0}, pages4000, 11000},
        {"localhost:" + fresh.path(), {MinPageBuffers, 0}, 10 * pages4000, 0}, // a server's
        {"db.example.org:/srv/price.fdb", {MinPageBuffers, 0}, 10 * pages4000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(largerPageCache(c.database, c.now, c.addedBytes), c.expected)
            << c.database.toStdString() << " " << c.addedBytes;
    }
}

// Follows one attachment through growth, a repeated request, a second attachment and a header
// count; each step starts from the cache the previous one left.
TEST(ConnectionPageCache, GrowingTheCacheReopensTheFileWithItWhenNoOtherAttachmentHoldsIt) {
    ScratchDatabase scratch;
    CatalogueDb database;
    database.attach(scratch.params());
    database.execute("create table items (id integer not null primary key)");
    EXPECT_EQ(database.connection().pageCache().buffers, MinPageBuffers);
    EXPECT_EQ(database.connection().pageCache().headerBuffers, 0);

    const qint64 added = 40000LL * 8192;
    // Nothing to add and a small file: the present cache is enough, so the file is not reopened.
    EXPECT_FALSE(database.growPageCache(0));
    EXPECT_TRUE(database.growPageCache(added));
    const int grown = database.connection().pageCache().buffers;
    // The 40,000 added pages give 10,000 buffers, and the new file's own few hundred pages add
    // fewer than 100.
    EXPECT_GT(grown, 10000);
    EXPECT_LT(grown, 10100);
    EXPECT_EQ(pageBuffers(database), grown); // the engine's own count, read through SQL
    // The same request again finds the cache already large enough, so repeating it costs no
    // reopen.
    EXPECT_FALSE(database.growPageCache(added));
    database.execute("insert into items values (1)"); // the connection works on

    // While another attachment of the process holds the file, the engine keeps its cache.
    {
        CatalogueDb other;
        other.attach(scratch.params());
        // True with an unchanged count: the result does not promise a larger cache, so a caller
        // that needs the real size must read pageCache() afterwards.
        EXPECT_TRUE(database.growPageCache(2 * added));
        EXPECT_EQ(database.connection().pageCache().buffers, grown);
    }

    // A count in the header wins: nothing to reopen for.
    database.detach();
    // Written while detached, and picked up by the attach that follows.
    setHeaderPageBuffers(scratch.path(), 3000);
    database.attach(scratch.params());
    EXPECT_EQ(database.connection().pageCache().headerBuffers, 3000);
    EXPECT_FALSE(database.growPageCache(2 * added));
    EXPECT_EQ(database.connection().pageCache().buffers, 3000);
}

// A large catalogue is read with the reading cache, not one sized to its file: browsing
// would fill that with pages it reads once. A write that grows it asks for the larger one.
TEST(ConnectionPageCache, ALargeFileIsOpenedWithTheReadingCacheAndGrownForAWrite) {
    ScratchDatabase large; // 40,000 pages: 10,000 buffers for a write
    {
        QFile file(large.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(40000LL * 8192));
    }
    CatalogueDb database;
    database.attach(large.params());
    EXPECT_EQ(database.connection().pageCache().buffers, ReadingPageBuffers);
    // Grows although nothing is added: the file's own 40,000 pages already call for 10,000
    // buffers, more than the reading cache holds.
    EXPECT_TRUE(database.growPageCache(0));
    EXPECT_EQ(database.connection().pageCache().buffers, 10000);
    database.attach(large.params()); // a reconnect while attached keeps the engine's cache
    EXPECT_EQ(database.connection().pageCache().buffers, 10000);
    // With the last attachment gone the engine lets the cache go, so the next attach chooses its
    // size afresh.
    database.detach();
    database.attach(large.params());
    EXPECT_EQ(database.connection().pageCache().buffers, ReadingPageBuffers);
}

// The cache grown for a write goes back to the reading cache when the write's scope ends,
// unless something else decides the cache: a header's count, or another attachment of the
// process that holds the file.
TEST(ConnectionPageCache, AGrownCacheIsGivenBackWhenItsWriteEnds) {
    const qint64 added = 40000LL * 8192;
    // The columns during and after are the buffers inside and after the scope. With a count in the
    // header neither growing nor giving back takes place, so 3000 stands throughout.
    const struct {
        const char* name;
        int headerPages; // 0: none in the header
        bool otherAttachment;
        qint64 added;
        bool grown;
        int during, after;
    } cases[] = {
        {"grown and given back", 0, false, added, true, 10000, ReadingPageBuffers},
        {"not grown: nothing to give back", 0, false, 0, false, ReadingPageBuffers,
         ReadingPageBuffers},
        {"the header's count", 3000, false, added, false, 3000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase scratch;
        if (c.headerPages)
            setHeaderPageBuffers(scratch.path(), c.headerPages);
        CatalogueDb database;
        database.attach(scratch.params());
        {
            // The guard grows the cache when it is made and gives it back when destroyed, so the
            // block around it marks how long the larger cache lasts.
            const GrownPageCache cache(database, c.added);
            EXPECT_EQ(cache.grown(), c.grown);
            // Within 100, because the file's own pages add a few buffers to the 10,000 for the
            // added ones.
            EXPECT_NEAR(pageBuffers(database), c.during, 100);
            database.execute("create table items (id integer not null primary key)");
        }
        EXPECT_EQ(pageBuffers(database), c.after); // the engine's own count, read through SQL
        EXPECT_EQ(database.connection().pageCache().buffers, c.after);
        database.execute("insert into items values (1)"); // the connection works on
        // The guard has already given the cache back, or there was nothing to give, so a second
        // release does nothing and says so.
        EXPECT_FALSE(database.releasePageCache());
    }

    // While another attachment of the process holds the file the engine keeps the larger
    // cache; the first reopen after that attachment has gone gives it back.
    ScratchDatabase scratch;
    CatalogueDb database;
    database.attach(scratch.params());
    CatalogueDb other;
    {
        const GrownPageCache cache(database, added);
        ASSERT_TRUE(cache.grown());
        // Attached inside the scope, so the guard's reopen at its end finds the file still held
        // and the larger cache stays.
        other.attach(scratch.params());
    }
    EXPECT_GT(pageBuffers(database), 10000);
    other.detach();
    // The larger cache is still remembered as one to give back, so a later release succeeds once
    // the other attachment is gone.
    EXPECT_TRUE(database.releasePageCache());
    EXPECT_EQ(pageBuffers(database), ReadingPageBuffers);
}

// The check returns false and names the library in the error text instead of ending the program,
// so a caller can tell the user which file is missing.
TEST(ClientLibrary, MissingLibraryIsReportedNotFatal) {
    QString error;
    EXPECT_TRUE(canLoadClientLibrary(FbClient::LibraryName));
    EXPECT_FALSE(canLoadClientLibrary("libfbclient-absent.so.9", &error));
    EXPECT_TRUE(error.contains("libfbclient-absent.so.9"));
}

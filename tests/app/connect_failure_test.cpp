/*
 * Checks that a failed database connection is explained to the user by the right hint. The hint
 * function is fed from three sources: errors built by hand, errors the embedded engine raises for
 * unusable paths, and the error met while another process holds the file. The expected texts
 * shared by several cases are constants, and the comparisons are exact, so a change of wording has
 * to be made here too.
 */
#include "app/ConnectFailure.h"
#include "app/TempFolder.h"
#include "db/Connection.h"
#include "db/FbError.h"
#include "support/ScratchDatabase.h"

#include <QDir>
#include <QProcess>
#include <cerrno>
#include <gtest/gtest.h>

using namespace vendra;
using namespace vendra::db::fbcode;
using app::ConnectFailureHint;
using db::FbError;

namespace {

// Also serves as a marker: the command-line pass of the first test compares a row's hint with this
// text to decide which rows expect the other wording. The line break is "\n\r", in that order, and
// is part of the compared text.
const QString DataBaseHint =
    QString::fromUtf8("\n\rВозможно ошибка в параметре \"DataBase\" ini-файла");
const QString InUse = QString::fromUtf8("\n\rФайл базы данных занят другой программой");
const QString ServerDown = QString::fromUtf8("\n\rВозможно остановлен сервер");

TEST(ConnectFailureHint, NamesTheCauseThatTheErrorCarries) {
    struct Case {
        const char* name;
        FbError error;
        QString hint;
    };
    // An error is built from engine codes, a text and, where there is one, an errno. Several rows
    // share the codes IoError and IoOpenError and differ in errno alone: ENOENT expects the
    // DataBase hint, EBUSY the in-use one. AlreadyOpened outranks errno, since its row carries
    // ENOENT and still expects InUse. The Windows row has no errno, so its text must tell that the
    // file is missing.
    const Case cases[] = {
        {"missing file", FbError({IoError, IoOpenError}, "I/O error ... open", ENOENT),
         DataBaseHint},
        {"a folder of the path is a file", FbError({IoError, IoOpenError}, "open", ENOTDIR),
         DataBaseHint},
        {"missing file on a Windows server",
         FbError({IoError}, "CreateFile (open)\n-The system cannot find the file specified."),
         DataBaseHint},
        {"in use by another engine", FbError({IoError, AlreadyOpened}, "already opened", ENOENT),
         InUse},
        {"locked by another process", FbError({LockTimeout}, "lock time-out on wait"), InUse},
        {"file busy", FbError({IoError, IoOpenError}, "open", EBUSY), InUse},
        {"read-only file system", FbError({IoError, IoOpenError}, "open", EROFS),
         QString::fromUtf8("\n\rФайл базы данных лежит на файловой системе только для чтения")},
        {"a file the engine may only read",
         FbError({335544352}, "no permission for read-write access to database /m/price.fdb"),
         QString::fromUtf8("\n\rФайл базы данных доступен только для чтения (файловая система "
                           "или права на файл)")},
        {"no permission", FbError({IoError, IoOpenError}, "open", EACCES),
         QString::fromUtf8("\n\rНет прав на чтение и запись файла базы данных")},
        {"a folder", FbError({IoError, IoOpenError}, "open", EISDIR),
         QString::fromUtf8("\n\rПуть к базе данных указывает на каталог, а не на файл")},
        {"not a database", FbError({BadDbFormat}, "file is not a valid database"),
         QString::fromUtf8("\n\rФайл не является базой данных или повреждён")},
        {"too short to be a database",
         FbError({IoError, 335544382},
                 "I/O error during \"read\"\n-File size is less than expected"),
         QString::fromUtf8("\n\rФайл не является базой данных или повреждён")},
        {"another I/O error", FbError({IoError, IoOpenError}, "open", EIO),
         QString::fromUtf8("\n\rОшибка чтения или записи файла базы данных")},
        {"server down", FbError({NetworkError, NetConnectError}, "Unable to complete"), ServerDown},
        {"no provider", FbError({Unavailable}, "unavailable database"), ServerDown},
        {"wrong password", FbError({Login}, "Your user name and password are not defined"),
         QString::fromUtf8("\n\rСервер не принял имя пользователя или пароль")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectFailureHint(c.error), c.hint) << c.name;
    // With a configuration path given, the login hint names that file in brackets; the loop above
    // passes no path and expects the same sentence without them.
    EXPECT_EQ(ConnectFailureHint(FbError({Login}, "Your user name and password are not defined"),
                                 "/home/anna/.config/vendra/vendra.ini"),
              QString::fromUtf8("\n\rСервер не принял имя пользователя или пароль (они заданы в "
                                "файле /home/anna/.config/vendra/vendra.ini)"));
    // A name from the command line: the hint about a missing file blames the switch, the
    // others stay as they are.
    const QString SwitchHint = QString::fromUtf8(
        "\n\rФайл базы данных или его папка не найдены: проверьте путь в параметре /DATABASE= "
        "командной строки");
    // Three rows change to the switch wording here: the missing file, the file used as a folder
    // and the missing file on a Windows server.
    for (const Case& c : cases)
        EXPECT_EQ(ConnectFailureHint(c.error, {}, app::DatabaseNamedBy::CommandLine),
                  c.hint == DataBaseHint ? SwitchHint : c.hint)
            << c.name;
}

// The same through the embedded engine, for the cases a test can make.
TEST(ConnectFailureHint, ErrorsOfTheRealEngine) {
    test::TempFolder folder;
    // Nine bytes, against 65536 in the next file: one is too small for a database, the other is
    // long enough but holds no valid header. Both must give the same hint.
    folder.write("short.fdb", "too short");
    folder.write("text.fdb", QByteArray(64 * 1024, 'x'));
    // Asserted because without the folder its case would meet a missing path and test something
    // else.
    ASSERT_TRUE(QDir().mkdir(folder.path("folder.fdb")));
    // A plain file, so that "file/price.fdb" below has a non-folder in the middle of its path.
    // "absent.fdb" is left uncreated on purpose.
    folder.write("file", "");
    const std::pair<const char*, QString> cases[] = {
        {"absent.fdb", DataBaseHint},
        {"file/price.fdb", DataBaseHint},
        {"folder.fdb",
         QString::fromUtf8("\n\rПуть к базе данных указывает на каталог, а не на файл")},
        {"short.fdb", QString::fromUtf8("\n\rФайл не является базой данных или повреждён")},
        {"text.fdb", QString::fromUtf8("\n\rФайл не является базой данных или повреждён")},
    };
    for (const auto& [name, hint] : cases) {
        db::Connection connection;
        db::ConnectParams params;
        params.database = folder.path(name);
        try {
            connection.attach(params);
            ADD_FAILURE() << "attached to " << name;
        } catch (const FbError& e) {
            // Gathered for the failure message, to show which codes the engine really reported.
            QStringList codes;
            for (const std::intptr_t code : e.codes())
                codes << QString::number(code);
            EXPECT_EQ(ConnectFailureHint(e), hint)
                << name << ": " << e.text().toStdString() << " (codes "
                << codes.join(' ').toStdString() << ", errno " << e.systemError() << ")";
        }
    }
}

TEST(ConnectFailureHint, ADatabaseThatAnotherProcessHoldsIsInUse) {
    // Declared before the process, so on an early return the process object is destroyed first,
    // which ends isql before the database object goes.
    test::ScratchDatabase database;
    // isql of the Firebird tools, attached to the file through its own embedded engine.
    QProcess holder;
    holder.start(QStringLiteral("isql-fb"), {"-user", "SYSDBA", database.path()});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process need not have attached yet; the answer to this query proves that it has.
    holder.write("select 'attached' from rdb$database;\n");
    QByteArray output;
    // Output may arrive in pieces, so it is accumulated. The ten seconds limit a single wait, and
    // a timeout or the end of isql leaves the loop for the assertion to judge.
    while (!output.contains("attached") && holder.waitForReadyRead(10000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("attached")) << output.toStdString();
    db::Connection connection;
    try {
        connection.attach(database.params());
        ADD_FAILURE() << "attached beside another engine";
    } catch (const FbError& e) {
        EXPECT_EQ(ConnectFailureHint(e), InUse) << e.text().toStdString();
    }
    // End of input makes isql quit; until here it has to stay attached, or the file would be free.
    holder.closeWriteChannel();
    if (!holder.waitForFinished(10000))
        holder.kill();
}

} // namespace

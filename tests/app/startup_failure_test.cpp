// The program started as a process on installations that cannot work: each failure is told
// (the messages are logged instead of shown) and the program ends with exit code 1, never
// with a crash.

#include "ProgramCopy.h"
#include "app/IniFile.h"
#include "db/CatalogueDb.h"
#include "db/EngineLockFolder.h"
#include "support/CatalogueTemplate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace vendra;
using vendra::test::ProgramCopy;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

int unusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when the server goes: nothing listens there
}

struct FailureCase {
    const char* name;
    std::function<QStringList(ProgramCopy&)> prepare; // returns the command line
    QString message;                                  // a part of the message shown
};

class StartupFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, IsToldAndEndsTheProgramCleanly) {
    ProgramCopy copy;
    const QStringList args = GetParam().prepare(copy);
    const ProgramCopy::Outcome outcome = copy.run(args);
    EXPECT_EQ(outcome.status, QProcess::NormalExit); // no abort, no crash
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.messages.contains(GetParam().message)) << outcome.messages.toStdString();
}

const FailureCase failureCases[] = {
    {"MissingDatabase", [](ProgramCopy&) { return QStringList{}; },
     u("Не могу подсоединиться к базе данных!")},
    {"ConfigurationFileThatCannotBeWritten",
     [](ProgramCopy& copy) {
         copy.addDatabase();
         // Reading the credentials writes their protected form back: a folder in the way.
         QDir().mkpath(copy.path(QStringLiteral("vendra.ini")));
         return QStringList{};
     },
     QStringLiteral("vendra.ini")},
    {"ConfigurationFileInAMissingFolder",
     [](ProgramCopy& copy) {
         copy.addDatabase();
         QFile::link(copy.path(QStringLiteral("gone/vendra.ini")),
                     copy.path(QStringLiteral("vendra.ini")));
         return QStringList{};
     },
     QStringLiteral("vendra.ini")},
    {"ServerThatDoesNotAnswer",
     [](ProgramCopy& copy) {
         return QStringList{QStringLiteral("/DATABASE=127.0.0.1/%1:%2")
                                .arg(unusedPort())
                                .arg(copy.path(QStringLiteral("DB/price.fdb")))};
     },
     u("Не могу подсоединиться к базе данных!")},
    {"FileThatIsNoDatabase",
     [](ProgramCopy& copy) {
         QFile file(copy.path(QStringLiteral("DB/price.fdb")));
         file.open(QIODevice::WriteOnly);
         file.write("too short to be a database");
         return QStringList{};
     },
     u("Не могу подсоединиться к базе данных!")},
    {"DatabaseThatIsAFolder",
     [](ProgramCopy& copy) {
         QDir().mkpath(copy.path(QStringLiteral("DB/price.fdb")));
         return QStringList{};
     },
     u("Не могу подсоединиться к базе данных!")},
};

INSTANTIATE_TEST_SUITE_P(Program, StartupFailure, testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Debian's Firebird 3 engine library, mapped into the process by the first attach.
bool engineLoaded(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libEngine12");
}

// The engine's first attach puts its own SIGTERM and SIGINT handlers in place, which shut the
// engine down and end nothing. A logout or a kill while a start-up box waits (here the one
// for a missing database) must still end the program.
TEST(StartupSignal, ATerminationSignalDuringAStartUpMessageEndsTheProgram) {
    ProgramCopy copy;
    QProcess process;
    copy.start(process, {}, ProgramCopy::ShowMessages);
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!engineLoaded(process.processId()) && process.state() == QProcess::Running &&
           waited.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(engineLoaded(process.processId())) << "the program did not attach";
    QThread::msleep(500); // the box comes up; a signal before it must end the program as well
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM); // our own child, by its pid
    const bool ended = process.waitForFinished(30000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
}

// Every user's engine keeps its locks in a folder of its own. Two engines that do not share
// a lock folder must still never both write one database file: the second start is refused
// with a message that says the file is in use, and the file stays sound.
TEST(EngineLock, AnEngineWithAnotherLockFolderIsRefusedAndTheFileStaysSound) {
    ProgramCopy copy;
    copy.addDatabase();
    const QString file = copy.path(QStringLiteral("DB/price.fdb"));
    const QString otherLocks = copy.path(QStringLiteral("locks"));
    ASSERT_TRUE(QDir().mkpath(otherLocks));
    {
        db::CatalogueDb holder;
        db::ConnectParams params;
        params.database = file;
        holder.attach(params);
        ASSERT_NE(db::UseOwnEngineLockFolder(), otherLocks + u'/');
        holder.execute(QStringLiteral("update main_info set rate = 41.5"));

        QProcessEnvironment lockedApart;
        lockedApart.insert(QStringLiteral("FIREBIRD_LOCK"), otherLocks);
        const ProgramCopy::Outcome outcome = copy.run({}, lockedApart);
        EXPECT_EQ(outcome.status, QProcess::NormalExit);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.messages.contains(u("Не могу подсоединиться к базе данных!\n\r"
                                                "Файл базы данных занят другой программой")))
            << outcome.messages.toStdString();
        holder.execute(QStringLiteral("update main_info set rate = 42.5"));
    }

    QProcess gfix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    gfix.setProcessEnvironment(environment);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), file});
    ASSERT_TRUE(gfix.waitForFinished(120000));
    const QByteArray report = gfix.readAll();
    EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.trimmed().isEmpty()) << report.toStdString();
}

} // namespace

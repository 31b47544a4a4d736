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
#include <QRegularExpression>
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

// Reading the credentials writes their protected form back: a folder in the way.
QStringList iniFileIsAFolder(ProgramCopy& copy) {
    copy.addDatabase();
    QDir().mkpath(copy.path(QStringLiteral("vendra.ini")));
    return {};
}

// The configuration file a link into a folder that does not exist.
QStringList iniFileInAMissingFolder(ProgramCopy& copy) {
    copy.addDatabase();
    QFile::link(copy.path(QStringLiteral("gone/vendra.ini")),
                copy.path(QStringLiteral("vendra.ini")));
    return {};
}

const FailureCase failureCases[] = {
    {"MissingDatabase", [](ProgramCopy&) { return QStringList{}; },
     u("Не могу подсоединиться к базе данных!")},
    {"ConfigurationFileThatCannotBeWritten", iniFileIsAFolder, QStringLiteral("vendra.ini")},
    {"ConfigurationFileInAMissingFolder", iniFileInAMissingFolder, QStringLiteral("vendra.ini")},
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

// The Russian locale, made into a folder of the test's own (LOCPATH): the system's texts (its
// error messages) come in Russian, in UTF-8, as on a customer's desktop.
class RussianLocale {
public:
    RussianLocale() {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), dir_.filePath(QStringLiteral("ru_RU.UTF-8"))});
        made_ = localedef.waitForFinished(60000) && localedef.exitCode() == 0;
    }
    bool made() const { return made_; }
    QProcessEnvironment environment() const {
        QProcessEnvironment e;
        e.insert(QStringLiteral("LOCPATH"), dir_.path());
        e.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        e.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
        return e;
    }

private:
    QTemporaryDir dir_;
    bool made_ = false;
};

// Start-up failures under the Russian locale: the box tells them in Russian, names where the
// wrong name came from, and the system's own text (shown with /TM) is decoded as it came, in
// UTF-8, not read as Windows-1251.
TEST(StartupFailureInRussian, IsToldInRussianAndBlamesWhereTheNameCameFrom) {
    const RussianLocale russian;
    ASSERT_TRUE(russian.made()) << "localedef ru_RU.UTF-8 (the packages locales, libc-l10n)";
    const struct {
        const char* name;
        std::function<QStringList(ProgramCopy&)> prepare;
        QStringList told;
        QStringList notTold;
    } cases[] = {
        {"DatabaseInAMissingFolderOnTheCommandLine",
         [](ProgramCopy& copy) {
             return QStringList{QStringLiteral("/DATABASE=") +
                                    copy.path(QStringLiteral("missing/price.fdb")),
                                QStringLiteral("/TM")};
         },
         {u("Не могу подсоединиться к базе данных!\n\rФайл базы данных или его папка не "
            "найдены: проверьте путь в параметре /DATABASE= командной строки"),
          u("Нет такого файла или каталога")},
         {u("ini-файла"), u("РќРµ")}},
        {"MissingDatabaseOfTheIniFile",
         [](ProgramCopy&) { return QStringList{}; },
         {u("Возможно ошибка в параметре \"DataBase\" ini-файла")},
         {u("командной строки")}},
        {"ConfigurationFileThatCannotBeWritten",
         iniFileIsAFolder,
         {u("Не удалось прочитать файл ") + QStringLiteral("%1/vendra.ini") +
          u(": на месте файла лежит папка.")},
         {QStringLiteral("Cannot")}},
        {"ConfigurationFileInAMissingFolder",
         iniFileInAMissingFolder,
         {u("Не удалось записать файл ") + QStringLiteral("%1/vendra.ini") +
          u(": папка или файл не найдены.")},
         {QStringLiteral("Cannot")}},
    };
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,} [A-Za-z]{3,}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy copy;
        const ProgramCopy::Outcome outcome = copy.run(c.prepare(copy), russian.environment());
        EXPECT_EQ(outcome.status, QProcess::NormalExit);
        EXPECT_EQ(outcome.exitCode, 1);
        QString folder = copy.path(QString());
        if (folder.endsWith(u'/'))
            folder.chop(1);
        for (QString told : c.told) {
            told.replace(QStringLiteral("%1"), folder);
            EXPECT_TRUE(outcome.messages.contains(told))
                << told.toStdString() << " in " << outcome.messages.toStdString();
        }
        for (const QString& notTold : c.notTold)
            EXPECT_FALSE(outcome.messages.contains(notTold)) << outcome.messages.toStdString();
        // The box itself (the technical information aside) holds no English sentence.
        const QString box = outcome.messages.section(u("ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ"), 0, 0);
        EXPECT_FALSE(english.match(box).hasMatch()) << box.toStdString();
    }
}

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

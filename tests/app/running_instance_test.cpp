// One running program per user and catalogue: a second start on the same catalogue asks the
// running one to come forward and ends without a word; another catalogue runs beside it.

#include "ProgramCopy.h"
#include "app/ProgramFiles.h"
#include "app/RunningInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vendra;
using app::RunningInstance;
using vendra::test::ProgramCopy;

namespace {

QString readLog(const ProgramCopy& copy) {
    QFile log(copy.path(QStringLiteral("messages")));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll());
}

// Waits until the program's log tells that its main window is up.
bool waitForWindow(const ProgramCopy& copy, QProcess& process) {
    if (!process.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && process.state() == QProcess::Running) {
        if (readLog(copy).contains(QStringLiteral("shown")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void stop(QProcess& process) {
    process.kill(); // our own child
    process.waitForFinished();
}

} // namespace

TEST(RunningInstance, ASecondClaimOfTheSameCatalogueCallsTheFirstForward) {
    const QString key = QTemporaryDir().path() + QStringLiteral("/DB/price.fdb");
    std::unique_ptr<RunningInstance> first = RunningInstance::claim(key);
    ASSERT_TRUE(first);
    QSignalSpy asked(first.get(), &RunningInstance::comeForwardAsked);

    EXPECT_FALSE(RunningInstance::claim(key));
    EXPECT_TRUE(asked.wait(5000));
    EXPECT_EQ(asked.count(), 1);

    // Another catalogue is not this one's business.
    EXPECT_TRUE(RunningInstance::claim(key + QStringLiteral(".other")));
    // Once the first has ended, the catalogue is free again.
    first.reset();
    EXPECT_TRUE(RunningInstance::claim(key));
}

TEST(RunningInstance, TheClaimOfAProgramThatDiedIsTakenOver) {
    const QString key = QTemporaryDir().path() + QStringLiteral("/died.fdb");
    const pid_t child = ::fork();
    if (child == 0) {
        // Claims and dies without a word: the lock and the socket stay behind.
        const auto claimed = RunningInstance::claim(key);
        ::_exit(claimed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(RunningInstance::claim(key));
}

TEST(RunningInstance, TheCatalogueKeyIsTheFileHoweverItIsNamed) {
    ProgramCopy copy;
    const app::ProgramFiles program = app::ProgramFiles::fromExecutable(copy.program());
    const QString configured = RunningInstance::catalogueKey(program, {});
    EXPECT_EQ(configured, QFileInfo(program.defaultDatabase()).absoluteFilePath());
    EXPECT_EQ(RunningInstance::catalogueKey(
                  program,
                  {QStringLiteral("/DATABASE=") + copy.path(QStringLiteral("DB/../DB/price.fdb"))}),
              configured);
    EXPECT_EQ(
        RunningInstance::catalogueKey(program, {QStringLiteral("/DATABASE=server:/srv/price.fdb")}),
        QStringLiteral("server:/srv/price.fdb"));
}

TEST(RunningInstance, ASecondStartOfTheProgramEndsQuietlyAndAnotherCatalogueRuns) {
    ProgramCopy copy;
    copy.addDatabase();
    QProcess first;
    copy.start(first, {}, ProgramCopy::LogMessages);
    ASSERT_TRUE(waitForWindow(copy, first)) << readLog(copy).toStdString();
    const QString logged = readLog(copy);

    const ProgramCopy::Outcome second = copy.run({});
    EXPECT_EQ(second.status, QProcess::NormalExit);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.messages, logged) << "the second start told something";
    EXPECT_EQ(first.state(), QProcess::Running);

    ProgramCopy other;
    other.addDatabase();
    QProcess beside;
    other.start(beside, {}, ProgramCopy::LogMessages);
    EXPECT_TRUE(waitForWindow(other, beside)) << readLog(other).toStdString();
    stop(beside);
    stop(first);
}

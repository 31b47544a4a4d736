#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace vendra::test {

// One run of the program as a process, unattended: its message boxes go to a log
// (VENDRA_MESSAGE_LOG), it runs offscreen with HOME (and nothing else) naming the user's
// folders, and once its main window is up ("shown" in the log) it is asked to end with
// SIGTERM, as a session logout would.
struct UnattendedRun {
    bool shown = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString log; // the message log: "<kind>\t<text>" entries

    // command: the program, or a wrapper followed by its arguments and the program's.
    static UnattendedRun start(const QStringList& command, const QString& home,
                               const QString& logPath) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "DISPLAY", "FIREBIRD_LOCK"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VENDRA_MESSAGE_LOG"), logPath);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(command.first(), command.mid(1));
        UnattendedRun run;
        QElapsedTimer waited;
        waited.start();
        while (!run.shown && process.state() != QProcess::NotRunning && waited.elapsed() < 120000) {
            process.waitForFinished(100);
            run.shown = readLog(logPath).contains(QStringLiteral("shown\t"));
        }
        if (process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(30000)) {
            ADD_FAILURE() << "the program did not end on SIGTERM";
            process.kill();
            process.waitForFinished();
        }
        run.status = process.exitStatus();
        run.exitCode = process.exitCode();
        run.log = readLog(logPath);
        return run;
    }

    static QString readLog(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace vendra::test

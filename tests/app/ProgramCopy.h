#pragma once

// A copy of the program in a folder of its own, started as a process: the program looks for
// its configuration and database beside itself.

#include "support/CatalogueTemplate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vendra::test {

class ProgramCopy {
public:
    ProgramCopy() {
        QFile::copy(QStringLiteral(VENDRA_PROGRAM), program());
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir_.path()).mkpath(QStringLiteral("DB"));
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString program() const { return path(QStringLiteral("vendra")); }
    void addDatabase() { test::copyCatalogueTemplate(path(QStringLiteral("DB/price.fdb"))); }

    struct Outcome {
        QProcess::ExitStatus status;
        int exitCode;
        QString messages;
    };
    Outcome run(const QStringList& args, const QProcessEnvironment& extra = {}) const {
        QProcess process;
        start(process, args, LogMessages, extra);
        // A program that started despite the failure would wait here for its window to close.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        QFile log(path(QStringLiteral("messages")));
        log.open(QIODevice::ReadOnly);
        return {process.exitStatus(), process.exitCode(), QString::fromUtf8(log.readAll())};
    }

    // Logged messages do not wait; shown ones wait in their box as on a desktop.
    enum Messages { LogMessages, ShowMessages };
    void start(QProcess& process, const QStringList& args, Messages messages,
               const QProcessEnvironment& extra = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (messages == LogMessages)
            environment.insert(QStringLiteral("VENDRA_MESSAGE_LOG"),
                               path(QStringLiteral("messages")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(program(), args);
    }

private:
    QTemporaryDir dir_;
};

} // namespace vendra::test

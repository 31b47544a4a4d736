#pragma once

#include "FirebirdServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vendra::test {

struct ToolRun {
    int exitCode = -1; // -1 when the program crashed or did not end
    QString out;
    QString err;
};

// Runs a program the way the server's administrator does: SYSDBA's password in ISC_PASSWORD.
// `home`, when given, is the program's HOME, with no XDG_CONFIG_HOME.
inline ToolRun runAsSysdba(const QString& program, const QStringList& args,
                           const QString& home = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ISC_PASSWORD", FirebirdServer::sysdbaPassword());
    if (!home.isEmpty()) {
        environment.insert("HOME", home);
        environment.remove("XDG_CONFIG_HOME");
    }
    process.setProcessEnvironment(environment);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace vendra::test

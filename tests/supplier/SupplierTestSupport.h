#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vendra::test {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end; a program that cannot start or crashes fails the test.
inline ProcessResult RunProgram(const QString& program, const QStringList& args,
                                const QString& workingDir = {}) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline ProcessResult RunSupplier(const QStringList& args) {
    return RunProgram(QStringLiteral(VENDRA_SUPPLIER_PROGRAM), args);
}

// Starts "vendra-supplier serve SITE" on a free port; the port it took, 0 when it did not start.
// The caller ends the server, its own child, by its pid.
inline int StartServe(QProcess& server, const QString& site) {
    server.start(QStringLiteral(VENDRA_SUPPLIER_PROGRAM),
                 {QStringLiteral("serve"), site, QStringLiteral("--port"), QStringLiteral("0")});
    EXPECT_TRUE(server.waitForReadyRead(10000));
    const QString line = QString::fromLocal8Bit(server.readLine());
    const int port = line.section(u':', -1).trimmed().toInt();
    EXPECT_GT(port, 0) << line.toStdString();
    return port;
}

// Info-ZIP's unzip: the member names, one a line, as the archive stores them.
inline QStringList UnzipNames(const QString& package) {
    const ProcessResult r =
        RunProgram(QStringLiteral(UNZIP_PROGRAM), {QStringLiteral("-Z1"), package});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromLatin1(r.out).split(u'\n', Qt::SkipEmptyParts);
}

// One member's bytes through "unzip -p -P password". unzip reads the name as a pattern, in
// which a backslash escapes the next character.
inline ProcessResult UnzipMember(const QString& package, const QByteArray& password,
                                 const QString& name) {
    QString pattern = name;
    pattern.replace(u'\\', QStringLiteral("\\\\"));
    return RunProgram(QStringLiteral(UNZIP_PROGRAM),
                      {QStringLiteral("-p"), QStringLiteral("-P"), QString::fromLatin1(password),
                       package, pattern});
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace vendra::test

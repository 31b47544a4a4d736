#include "PackageFiles.h"

#include "db/Win1251.h"
#include "update/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace vendra::test {

QByteArray packageText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines)
        text += db::toWin1251(line) + "\r\n";
    return text;
}

void packWithArchiver(const QString& folder, const PackageContent& content, const QString& program,
                      const QStringList& options, const QString& archive,
                      const QStringList& inputs) {
    QStringList names;
    for (const auto& [name, lines] : content) {
        const QString path = folder + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(packageText(lines));
        names << name;
    }
    // zip adds ".zip" to a name without it; the packages are stored without extension.
    const QString packed = archive + ".zip";
    QFile::remove(packed);
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(program, options + QStringList{packed} + (inputs.isEmpty() ? names : inputs));
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString()
                                 << zip.readAllStandardOutput().toStdString();
    QFile::remove(archive);
    ASSERT_TRUE(QFile::rename(packed, archive));
}

void packWithInfoZip(const QString& folder, const PackageContent& content,
                     const QByteArray& password, const QString& archive) {
    packWithArchiver(folder, content, QStringLiteral("zip"),
                     {"-q", "-X", "-P", QString::fromLatin1(password)}, archive);
}

void packWithWriter(const PackageContent& content, const QByteArray& password,
                    const QString& archive) {
    std::vector<update::PackageMember> members;
    for (const auto& [name, lines] : content)
        members.push_back({name, packageText(lines)});
    update::WritePackage(archive, password, members);
}

} // namespace vendra::test

/*
 * Makes package archives for tests from a map of member names to lines. Both ways of packing
 * encode the lines with the same function, so equal content gives equal member bytes: one writes
 * files and runs an outside program over them, the other hands the bytes straight to the package
 * writer. The large catalogue is only built here as content, ready for either.
 */
#include "PackageFiles.h"

#include "db/Win1251.h"
#include "update/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace vendra::test {

// An empty list gives an empty member, while a list of one empty string gives a bare CR LF.
QByteArray packageText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines)
        text += db::toWin1251(line) + "\r\n";
    return text;
}

// A failed assertion leaves only this function, so a caller carries on unless it checks for fatal
// failures itself.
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
    // zip updates an archive that already exists, so members of an earlier one would stay in it.
    QFile::remove(packed);
    QProcess zip;
    // The member names are relative to this folder. A relative archive path would be resolved here
    // by the program, but against the test's own directory by the rename below.
    zip.setWorkingDirectory(folder);
    zip.start(program, options + QStringList{packed} + (inputs.isEmpty() ? names : inputs));
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString()
                                 << zip.readAllStandardOutput().toStdString();
    // QFile::rename does not overwrite an existing file.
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

PackageContent LargeCatalogue(const QString& date, int products, int firstId, int price) {
    // The kit takes the id just below the products, 999 for a firstId of 1000, as both its group
    // and its product id, so the content holds one product more than asked for.
    const int kit = firstId - 1;
    PackageContent content{
        {"DATA/units", {"|1|шт"}}, {"DATA/info", {date, "4"}}, {"DATA/setup", {"|||"}}};
    // These references stay valid while further members are added, since a std::map does not move
    // its elements.
    QStringList& groups = content["DATA/groups"];
    QStringList& lines = content["DATA/products"];
    QStringList& parts = content["DATA/parts"];
    groups << QStringLiteral("|%1|-1|Комплекты").arg(kit);
    lines << QStringLiteral("|%1|%1|KIT-%1|SC|Комплект|Комплект|1|%2|0|1||").arg(kit).arg(price);
    for (int i = 0; i < products; ++i) {
        const int id = firstId + i;
        // Products 0 to 9 share group firstId, 10 to 19 the next; the group's line is added with
        // its first product.
        const int group = firstId + i / 10;
        if (i % 10 == 0)
            groups << QStringLiteral("|%1|-1|Группа %1").arg(group);
        // The padding keeps the hundredths right: id 1005 at price 3 costs 3.05, not 3.5.
        lines << QStringLiteral("|%1|%2|P-%1|SC|Товар %1|Описание|1|%3.%4|0|1||")
                     .arg(id)
                     .arg(group)
                     .arg(price)
                     .arg(id % 100, 2, 10, QChar(u'0'));
        parts << QStringLiteral("|%1|%2").arg(kit).arg(id);
    }
    return content;
}

} // namespace vendra::test

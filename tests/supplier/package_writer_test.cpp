/*
 * Writes packages with WritePackage into a temporary folder and reads them back with the separate
 * unzip program, so the writer is not judged by code of its own. The tests share one password and
 * one set of sample members, and check names, order, bytes and the password. The last tests write
 * to a path that already holds a package: a good request replaces it whole, and a refused one
 * throws PackageWriteError and leaves its bytes as they were.
 */
#include "SupplierTestSupport.h"
#include "update/PackageWriter.h"

#include <QTemporaryDir>

using namespace vendra::test;
using vendra::update::PackageMember;
using vendra::update::PackageWriteError;
using vendra::update::WritePackage;

namespace {

const QByteArray Password = "k7m2p9q4";

// Cyrillic Windows-1251 text, all 256 byte values, an empty file and a large compressible one.
std::vector<PackageMember> sampleMembers() {
    QByteArray allBytes;
    // The counter is an int because a one-byte counter could not reach 256 and the loop would not
    // end. The bytes run from 0 to 255, so a zero byte and both line-end characters are among
    // them.
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    // The order matters, since the listing is compared with it. The last member is a 17-byte line
    // repeated 20000 times, 340000 bytes in all.
    return {
        {QStringLiteral("DATA\\groups"),
         QByteArray("U|1|-1|\xc4\xe2\xe8\xe3\xe0\xf2\xe5\xeb\xfc\r\n")},
        {QStringLiteral("DATA\\bytes"), allBytes},
        {QStringLiteral("DATA\\empty"), QByteArray()},
        {QStringLiteral("nalquan"), QByteArray("1|Store|42|12.5\r\n").repeated(20000)},
    };
}

class PackageWriterTest : public testing::Test {
protected:
    // Must stay declared before package, whose initialiser calls dir.filePath(). GoogleTest builds
    // a new fixture for each test, so no test sees another's package.
    QTemporaryDir dir;
    QString package = dir.filePath(QStringLiteral("package.zip"));
};

TEST_F(PackageWriterTest, InfoZipListsTheExactNamesAndExtractsTheExactBytes) {
    const std::vector<PackageMember> members = sampleMembers();
    WritePackage(package, Password, members);

    QStringList names;
    for (const PackageMember& m : members)
        names << m.name;
    // Comparing whole lists also checks the order and that no extra member was added. The
    // backslash in a name such as DATA\groups must come back unchanged.
    EXPECT_EQ(UnzipNames(package), names);
    for (const PackageMember& m : members) {
        const ProcessResult r = UnzipMember(package, Password, m.name);
        EXPECT_EQ(r.exitCode, 0) << m.name.toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, m.content) << m.name.toStdString();
    }
}

TEST_F(PackageWriterTest, EveryMemberIsLockedByThePassword) {
    WritePackage(package, Password, sampleMembers());
    for (const PackageMember& m : sampleMembers()) {
        if (m.content.isEmpty())
            continue; // an empty member has no data to lock
        const ProcessResult r = UnzipMember(package, "wrong123", m.name);
        EXPECT_NE(r.exitCode, 0) << m.name.toStdString();
        // The exit code alone would not show that no content came out, so the output is checked as
        // well.
        EXPECT_TRUE(r.out.isEmpty()) << m.name.toStdString();
    }
}

// Members made on a FAT file system: Info-ZIP takes the backslash for a folder separator, as
// the program does on Windows.
TEST_F(PackageWriterTest, ExtractingEverythingPutsDataMembersIntoTheirFolder) {
    WritePackage(package, Password, sampleMembers());
    const QString target = dir.filePath(QStringLiteral("out"));
    const ProcessResult r =
        RunProgram(QStringLiteral(UNZIP_PROGRAM),
                   {QStringLiteral("-q"), QStringLiteral("-P"), QString::fromLatin1(Password),
                    package, QStringLiteral("-d"), target});
    EXPECT_LE(r.exitCode, 1) << r.err.toStdString(); // 1: the warning about backslashes
    for (const PackageMember& m : sampleMembers()) {
        // DATA\groups is looked for as out/DATA/groups. QString(m.name) makes a copy because
        // replace() changes the string in place and m is const.
        const QString path = QDir(target).filePath(QString(m.name).replace(u'\\', u'/'));
        EXPECT_EQ(ReadBytes(path), m.content) << path.toStdString();
    }
}

TEST_F(PackageWriterTest, RewritingReplacesTheWholePackage) {
    WritePackage(package, Password, sampleMembers());
    WritePackage(package, Password, {{QStringLiteral("discount"), "MAIN|5\r\n"}});
    // If the second call added to the package instead of replacing it, five names would be listed
    // here.
    EXPECT_EQ(UnzipNames(package), QStringList{QStringLiteral("discount")});
    EXPECT_EQ(UnzipMember(package, Password, QStringLiteral("discount")).out, "MAIN|5\r\n");
}

TEST_F(PackageWriterTest, BadRequestsFailAndLeaveTheOldPackageAlone) {
    WritePackage(package, Password, sampleMembers());
    const QByteArray before = ReadBytes(package);
    const std::vector<PackageMember> one{{QStringLiteral("setup"), "x"}};
    struct Case {
        const char* what;
        QString path;
        QByteArray password;
        std::vector<PackageMember> members;
    };
    // Each case has a single fault and is otherwise a valid request, so the exception can come
    // only from the thing named in what.
    const Case cases[] = {
        {"no members", package, Password, {}},
        {"empty password", package, QByteArray(), one},
        {"blank in a name", package, Password, {{QStringLiteral("DATA\\my groups"), "x"}}},
        {"non-ASCII name", package, Password, {{QStringLiteral("DATA\\группы"), "x"}}},
        {"empty name", package, Password, {{QString(), "x"}}},
        {"same name twice", package, Password, {one[0], one[0]}},
        {"missing folder", dir.filePath(QStringLiteral("no/such/folder/p.zip")), Password, one},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(WritePackage(c.path, c.password, c.members), PackageWriteError) << c.what;
        // This reads the package written at the start, not c.path. They are the same file except
        // in the missing folder case, where it shows that an unrelated package is untouched.
        EXPECT_EQ(ReadBytes(package), before) << c.what;
    }
}

} // namespace

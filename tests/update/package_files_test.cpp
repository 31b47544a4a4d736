#include "PackageFiles.h"
#include "update/ExtractedPackage.h"
#include "update/ImportError.h"
#include "update/PackageInfo.h"
#include "update/PackageText.h"
#include "update/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendra;
using update::ImportError;

namespace {

TEST(PackageText, TrimFieldRemovesBlanksAndControlCharactersAtBothEnds) {
    const std::pair<QString, QString> cases[] = {
        {"  a b  ", "a b"},
        {QString("\t\x01x\x1f\r"), "x"},
        {"", ""},
        {"\x7f", "\x7f"},
        {QString::fromUtf8("\u00a0y"), QString::fromUtf8("\u00a0y")},
        {"  ", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(update::TrimField(in), out) << in.toStdString();
}

TEST(PackageText, PackageDatesInTheirAcceptedForms) {
    const std::pair<const char*, QDate> cases[] = {
        {"15.03.2026", {2026, 3, 15}},
        {"5.3.2026", {2026, 3, 5}},
        {" 05.03.2026\r", {2026, 3, 5}},
        {"2026-03-05", {2026, 3, 5}},
        {"31.02.2026", {}},
        {"15.03.26", {}},
        {"15/03/2026", {}},
        {"2026-3-5", {}},
        {"", {}},
        {"15.03.2026 12:00", {}},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(update::ParsePackageDate(text), date) << text;
}

class PrivateFolder : public testing::Test {
protected:
    static mode_t modeOf(const QString& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 07777;
    }
    void expectRefused(const QString& path, const char* reason) {
        try {
            update::MakePrivateFolder(path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(reason)) << e.text().toStdString();
        }
    }
    QTemporaryDir dir_;
};

TEST_F(PrivateFolder, IsCreatedForTheUserAloneAndKeptSo) {
    const QString path = dir_.filePath("vendra-x");
    update::MakePrivateFolder(path);
    EXPECT_EQ(modeOf(path), 0700u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    update::MakePrivateFolder(path);
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateFolder, ALinkAFileOrSomeoneElsesFolderIsRefused) {
    const QString target = dir_.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, dir_.filePath("link")));
    expectRefused(dir_.filePath("link"), "symbolic link");
    QFile file(dir_.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    expectRefused(dir_.filePath("file"), "not a folder");
    if (::geteuid() != 0)
        return; // only root can give a folder away
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    expectRefused(target, "belongs to another user (uid 65534)");
}

TEST(PackageTempFolder, LiesBelowTheSystemsTemporaryFolderNamedForTheUser) {
    const QString folder = update::PackageTempFolder();
    EXPECT_EQ(folder, QDir::tempPath() + QString("/vendra-%1/").arg(::geteuid()));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ExtractedPackage, WritesOnlyTheListedMembersAndRemovesThemAfterwards) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("p.zip");
    test::packWithInfoZip(dir.filePath("src"),
                          {{"DATA/info", {"01.02.2026", "4"}}, {"other", {"x"}}, {"setup", {"y"}}},
                          "pw", archive);
    const QString out = dir.filePath("out/");
    ASSERT_TRUE(QDir().mkpath(out));
    QFile stale(out + "setup");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left by an earlier package
    stale.close();
    {
        const update::ExtractedPackage package(archive, "pw",
                                               {{"DATA/info", out + "info", true},
                                                {"setup", out + "setup", false},
                                                {"missing", out + "missing", false}});
        QFile info(out + "info");
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        EXPECT_EQ(info.readAll(), "01.02.2026\r\n4\r\n");
        // The member's time is kept (zip stores it to two seconds).
        EXPECT_LE(std::abs(QFileInfo(out + "info")
                               .lastModified()
                               .secsTo(QFileInfo(dir.filePath("src/DATA/info")).lastModified())),
                  2);
        EXPECT_TRUE(QFile::exists(out + "setup"));
        EXPECT_FALSE(QFile::exists(out + "missing"));
        EXPECT_FALSE(QFile::exists(out + "other"));
    }
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    // Without the optional member, a file of its name from before is not taken for it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const update::ExtractedPackage package(archive, "pw", {{"absent", out + "setup", false}});
    EXPECT_FALSE(QFile::exists(out + "setup"));
}

} // namespace

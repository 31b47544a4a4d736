/*
 * Checks how an update package is handled on disk, from the text of its fields to the folders it
 * is unpacked into. Archives are built on the spot, and some get false sizes patched into their
 * headers, before ExtractedPackage writes the listed members out; the files last as long as that
 * object. Refusals arrive as ImportError, and the tests look for the part of its text that names
 * the cause. The folder tests rely on POSIX calls for modes, owners and locks, and the checks of
 * free space use the real disk that holds the temporary folder.
 */
#include "PackageFiles.h"
#include "support/FileSizeLimit.h"
#include "update/ExtractedPackage.h"
#include "update/FreeSpace.h"
#include "update/ImportError.h"
#include "update/ImportRunFolder.h"
#include "update/PackageInfo.h"
#include "update/PackageText.h"
#include "update/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendra;
using update::ImportError;

namespace {

TEST(PackageText, TrimFieldRemovesBlanksAndControlCharactersAtBothEnds) {
    // Spaces and the control codes below them are cut at both ends, while blanks inside the text
    // stay. The code 0x7F and the no-break space are not cut.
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

TEST(PackageText, ControlCharactersAreMadeVisibleForATerminal) {
    // Line feeds, tabs and the pair LF CR pass unchanged, as supplier texts contain them. A lone
    // CR is shown as \x0D, since on a terminal the text after it would overwrite the text before
    // it. 0x7F and 0x9B are shown as well, so the range below the space is not the whole rule.
    const std::pair<QString, QString> cases[] = {
        {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"fake\roverwritten", "fake\\x0Doverwritten"},
        {QString::fromUtf8("запрещен!\n\rтекст\tпоставщика"),
         QString::fromUtf8("запрещен!\n\rтекст\tпоставщика")},
        {QString("a\x7f") + QChar(0x9b) + "b", "a\\x7F\\x9Bb"},
        {QString::fromUtf8("Привет"), QString::fromUtf8("Привет")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(update::VisibleControls(in), out) << out.toStdString();
}

TEST(PackageText, PackageDatesInTheirAcceptedForms) {
    // Two forms are accepted: day.month.year with one or two digits for day and month, and
    // year-month-day with two digits each. Both need a year of four digits, and blanks around them
    // are ignored. Anything else gives an invalid QDate, here {}: a day that does not exist,
    // slashes, or a time after the date.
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
        // lstat looks at the path itself and does not follow a link. The mask also keeps the
        // set-id and sticky bits, so comparing with 0700 notices those too.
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
    // Opens the folder to everybody, so that the second call meets an existing folder with the
    // wrong mode. It has to narrow the mode again, not merely accept the folder because it is
    // there.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    update::MakePrivateFolder(path);
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateFolder, ALinkAFileOrSomeoneElsesFolderIsRefused) {
    const QString target = dir_.filePath("elsewhere");
    // The target is an ordinary folder of the same user, so the link is refused for being a link
    // and not for where it leads.
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, dir_.filePath("link")));
    expectRefused(dir_.filePath("link"), "symbolic link");
    QFile file(dir_.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    expectRefused(dir_.filePath("file"), "not a folder");
    if (::geteuid() != 0)
        return; // only root can give a folder away
    // Only the owner is changed, and chown takes a number that need not belong to an account. The
    // message is expected to name that number.
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    expectRefused(target, "belongs to another user (uid 65534)");
}

TEST(PackageTempFolder, LiesBelowTheSystemsTemporaryFolderNamedForTheUser) {
    const QString folder = update::PackageTempFolder();
    // The path ends in a slash, so a file name can be appended directly. The folder exists once
    // the call has returned.
    EXPECT_EQ(folder, QDir::tempPath() + QString("/vendra-%1/").arg(::geteuid()));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ExtractedPackage, WritesOnlyTheListedMembersAndRemovesThemAfterwards) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("p.zip");
    // The member "other" is packed but not listed below, and "missing" is listed but not packed.
    test::packWithInfoZip(dir.filePath("src"),
                          {{"DATA/info", {"01.02.2026", "4"}}, {"other", {"x"}}, {"setup", {"y"}}},
                          "pw", archive);
    const QString out = dir.filePath("out/");
    ASSERT_TRUE(QDir().mkpath(out));
    // A file already stands where the member setup will be written. It must neither stop the
    // unpacking nor survive it.
    QFile stale(out + "setup");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left by an earlier package
    stale.close();
    {
        // Each entry gives the member's name, its target path and whether the package must contain
        // it. The absent member is marked false, so the constructor succeeds without it.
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
    // The object has gone out of scope and taken its files with it, the one that replaced the
    // stale file included.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    // Without the optional member, a file of its name from before is not taken for it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const update::ExtractedPackage package(archive, "pw", {{"absent", out + "setup", false}});
    // Checked while the package object is still alive, so it is the constructor that removed the
    // old file and not the destructor.
    EXPECT_FALSE(QFile::exists(out + "setup"));
}

// Lines of 100 zeros with CR LF: 102 bytes a line, a few hundred bytes packed.
QStringList zeros(int lines) {
    return QStringList(lines, QString(100, u'0'));
}

// Sets the directory's and the local header's uncompressed size of every member to `size`.
void claimSize(const QString& archive, quint32 size) {
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Finds each header by its signature and overwrites four bytes at the given distance from it,
    // lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The uncompressed size lies 22
    // bytes into a local header and 24 bytes into a directory entry, which is why the two calls
    // differ.
    auto patch = [&](const char* signature, int sizeOffset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4))
            for (int i = 0; i < 4; ++i)
                bytes[at + sizeOffset + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    // readAll left the position at the end, so without this the patched copy would be appended.
    // Its length is unchanged, so it covers the old content exactly.
    file.seek(0);
    file.write(bytes);
}

class ExtractionLimits : public testing::Test {
protected:
    QString archive(const test::PackageContent& content) {
        // Numbered, so that one test can hold several archives side by side.
        const QString path = dir_.filePath(QStringLiteral("p%1.zip").arg(++archives_));
        test::packWithWriter(content, "pw", path);
        return path;
    }
    // Unpacks a and b (when the archive has them) into the output folder.
    void unpack(const QString& archivePath, update::UnpackLimits limits) {
        // The files are gone again when this function returns, and the byte count is what remains
        // for the test. If the constructor throws, unpacked_ keeps its former value.
        const update::ExtractedPackage package(
            archivePath, "pw", {{"a", out_ + "a", true}, {"b", out_ + "b", false}}, limits);
        unpacked_ = package.unpackedBytes();
    }
    void expectRefused(const QString& archivePath, update::UnpackLimits limits,
                       const QString& reason) {
        try {
            unpack(archivePath, limits);
            ADD_FAILURE() << "unpacked";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(reason)) << e.text().toStdString();
        }
        // A constructor that throws gets no destructor call, so this shows that a failed unpacking
        // clears its partly written files itself.
        EXPECT_TRUE(QDir(out_).entryList(QDir::Files).isEmpty());
    }

    QTemporaryDir dir_;
    // The initializer uses dir_, which must therefore stay declared above it. The trailing slash
    // is needed because unpack() appends the member's name directly.
    QString out_ = [this] {
        QDir().mkpath(dir_.filePath("out"));
        return dir_.filePath("out/");
    }();
    // Stays -1 until an unpacking has succeeded, which tells that apart from a package of 0 bytes.
    qint64 unpacked_ = -1;
    int archives_ = 0;
};

TEST_F(ExtractionLimits, APackageStopsAtTheLimitOfWhatIsWrittenWhateverItsHeadersClaim) {
    // The first number limits one file, the second the package. 2000 lines are 204000 bytes and
    // too many for one file. 900 lines are 91800 bytes and pass, but two such members make 183600
    // and exceed the package limit while b is written.
    const update::UnpackLimits limits{100'000, 150'000};
    const QString member = "(member a): it unpacks to more than 100000 bytes, the limit for one "
                           "file of a package";
    const QString package =
        "(member b): the package unpacks to more than 150000 bytes, the limit for one package";
    const QString lyingMember = archive({{"a", zeros(2000)}}); // 204 kB
    // The header now claims 1000 bytes, far below both limits. For the two altered archives just
    // the member's name is expected in the message, not a particular wording.
    claimSize(lyingMember, 1000);
    const QString lyingPackage = archive({{"a", zeros(900)}, {"b", zeros(900)}});
    claimSize(lyingPackage, 1000);
    const struct {
        const char* name;
        QString archive;
        QString reason;
    } cases[] = {
        {"a member larger than the limit", archive({{"a", zeros(2000)}}), member},
        {"members larger than the package limit together",
         archive({{"a", zeros(900)}, {"b", zeros(900)}}), package},
        {"a member whose header claims a small size", lyingMember, "(member a)"},
        {"members whose headers claim small sizes", lyingPackage, "(member b)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.archive, limits, c.reason);
    }
    unpack(archive({{"a", zeros(900)}, {"b", zeros(500)}}), limits);
    // Counts what was written, line ends included: 900 + 500 lines of 102 bytes are 142800, just
    // under the package limit.
    EXPECT_EQ(unpacked_, 1400 * 102);
}

TEST_F(ExtractionLimits, AFileThatCannotBeWrittenCompletelyIsAnError) {
    // Member a has 1020 bytes and fits under the limit of 65536, b has 204000 and does not. So a
    // is complete by the time b fails and has to be removed too.
    const QString path = archive({{"a", zeros(10)}, {"b", zeros(2000)}});
    {
        // b is cut after 64 kB, as on a full disk.
        const test::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        try {
            unpack(path, {});
            ADD_FAILURE() << "unpacked";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains("(member b): cannot write")) << e.text().toStdString();
            // The system's own error code is passed on. EFBIG is what a write beyond the process's
            // file size limit returns when the signal SIGXFSZ does not end the process.
            EXPECT_EQ(e.failure().systemError, EFBIG);
        }
    }
    EXPECT_TRUE(QDir(out_).entryList(QDir::Files).isEmpty());
}

// A bomb whose header claims a few bytes passes the check of what the headers claim; the
// unpacking stops once the disk's free space falls under the margin, here set a few MiB
// under what is free now, and leaves nothing behind.
TEST_F(ExtractionLimits, UnpackingStopsAtTheFreeSpaceMarginWhateverTheHeadersClaim) {
    const QString bomb = archive({{"a", zeros(320'000)}}); // 32.6 MB
    claimSize(bomb, 1000);
    update::UnpackLimits limits;
    // Leaves 8 MiB to write before the margin is reached, about a quarter of the 32.6 MB that the
    // member really holds. The gap is wide enough that small changes in free space during the test
    // do not matter.
    limits.keepFreeBytes = QStorageInfo(out_).bytesAvailable() - (qint64{8} << 20);
    // On a disk with 8 MiB or less free the margin would not be positive and the test would prove
    // nothing.
    ASSERT_GT(limits.keepFreeBytes, 0);
    expectRefused(bomb, limits, "(member a): less than ");
    // A margin beyond what is free refuses the package before anything is written.
    limits.keepFreeBytes = QStorageInfo(out_).bytesAvailable() + (qint64{1} << 30);
    // This message names no member, unlike the one above: the refusal comes from the check made
    // before unpacking starts.
    expectRefused(bomb, limits, "Not enough free space for unpacking the package");
    // The default margin leaves this disk's package alone.
    unpack(archive({{"a", zeros(900)}}), {});
    EXPECT_EQ(unpacked_, 900 * 102);
}

TEST(FreeSpace, TooLittleFreeSpaceIsAnErrorNamingTheFolderAndTheSizes) {
    QTemporaryDir dir;
    // Enough space is the silent case: the call returns and nothing is thrown.
    update::RequireFreeSpace(dir.path(), 1024, {.activity = update::Activity::Download});
    try {
        // 2^60 bytes are 2^40 MiB, the 1099511627776 in the expected text. No disk here will have
        // that much free, so the call has to throw.
        update::RequireFreeSpace(dir.path(), qint64{1} << 60,
                                 {.activity = update::Activity::Unpack, .packageFile = "p"});
        ADD_FAILURE() << "enough space";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().startsWith(
            QStringLiteral("Not enough free space for unpacking the package \"p\": \"%1\" has ")
                .arg(dir.path())))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith("free, 1099511627776 MiB are needed."))
            << e.text().toStdString();
    }
}

TEST(FreeSpace, OnlyADatabaseOnThisMachineHasAFolderToCheck) {
    const std::pair<const char*, QString> cases[] = {
        {"/srv/db/price.fdb", "/srv/db"},
        {"localhost:/srv/db/price.fdb", "/srv/db"},
        {"LOCALHOST:/srv/db/price.fdb", "/srv/db"},
        {"127.0.0.1/3051:/srv/db/price.fdb", "/srv/db"},
        {"server:/srv/db/price.fdb", ""},
        {"10.0.0.5/3050:/srv/db/price.fdb", ""},
        {"localhost:price", ""},                       // the server's alias
        {"DB/price.fdb", QDir::currentPath() + "/DB"}, // opened in-process
    };
    for (const auto& [database, folder] : cases)
        EXPECT_EQ(update::LocalDatabaseFolder(database), folder) << database;
}

TEST(ImportRunFolder, RemovesWhatKilledRunsLeftAndNothingElse) {
    QTemporaryDir dir;
    const QString parent = dir.path() + u'/';
    // Puts a file into each folder, so that removing one has to remove its content too. The lock
    // file is merely created here and not locked, which is the state a killed run leaves behind.
    auto makeFolder = [&](const QString& name, bool withLockFile) {
        QDir().mkpath(parent + name);
        QFile data(parent + name + "/products");
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        if (withLockFile) {
            QFile lock(parent + name + "/.lock");
            EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        }
    };
    // Of these, import-Killed alone is to go at first: it has the right form of name and a lock
    // file nobody holds. The others differ in one point each: a lock that is held, no lock file,
    // seven characters after the dash instead of six, another name, or a link to a folder
    // elsewhere.
    makeFolder("import-Killed", true);
    makeFolder("import-Living", true);
    makeFolder("import-NoLock", true);
    QFile::remove(parent + "import-NoLock/.lock"); // a run between creating and locking
    makeFolder("import-toolong", true);
    makeFolder("mine", true);
    makeFolder("elsewhere/import-Linked", true);
    ASSERT_TRUE(QFile::link(parent + "elsewhere/import-Linked", parent + "import-Linked"));
    // A living run holds its lock (a lock of another open file, as another process's is).
    const int living =
        ::open(QFile::encodeName(parent + "import-Living/.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(living, 0);
    // An flock lock belongs to the open file and not to the process, so a second open of the same
    // file in this process meets it as a stranger's lock. LOCK_NB makes a failure show at once
    // instead of waiting.
    ASSERT_EQ(::flock(living, LOCK_EX | LOCK_NB), 0);

    QString runPath;
    {
        // Creating a run's folder also clears the leftovers, so import-Killed disappears here.
        const update::ImportRunFolder run(parent);
        runPath = run.path();
        EXPECT_TRUE(QRegularExpression("^import-[A-Za-z0-9]{6}$")
                        .match(QDir(runPath).dirName())
                        .hasMatch());
        EXPECT_TRUE(QFile::exists(runPath + ".lock"));
        // Another run sees this one as living.
        EXPECT_EQ(update::ImportRunFolder::RemoveLeftovers(parent), 0);
        EXPECT_TRUE(QFileInfo(runPath).isDir());
    }
    ::close(living);
    EXPECT_FALSE(QFileInfo::exists(runPath));
    QStringList left = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    // import-Living is still listed although its lock has been released, as nothing has looked for
    // leftovers since then.
    EXPECT_EQ(left, QStringList({"elsewhere", "import-Linked", "import-Living", "import-NoLock",
                                 "import-toolong", "mine"}));
    // Neither the link nor the folder behind it was touched.
    EXPECT_TRUE(QFile::exists(parent + "elsewhere/import-Linked/products"));
    // Once its run has ended, the living run's folder goes too.
    EXPECT_EQ(update::ImportRunFolder::RemoveLeftovers(parent), 1);
    EXPECT_FALSE(QFileInfo::exists(parent + "import-Living"));
}

} // namespace

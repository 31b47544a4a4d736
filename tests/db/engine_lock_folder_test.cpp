#include "db/EngineLockFolder.h"
#include "support/CatalogueDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace vendra::db;

namespace {

// The test's folders belong to the user running it; a user id other than that one stands
// for another user, whose runtime folder this user's environment may carry.
struct Choice {
    const char* what;
    const char* firebirdLock;
    const char* runtimeDir; // "<own>" for a folder of the user, "<other>" for the same folder
                            // seen by another user
    const char* cacheHome;
    const char* home;
    const char* expected; // "<run>" stands for the runtime folder
};

class EngineLockFolderChoice : public testing::TestWithParam<Choice> {};

TEST_P(EngineLockFolderChoice, NamesAFolderOfTheUsersOwn) {
    const Choice& c = GetParam();
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    LockFolderSources sources;
    sources.uid = ::getuid();
    sources.firebirdLock = c.firebirdLock;
    sources.runtimeDir = c.runtimeDir;
    if (qstrcmp(c.runtimeDir, "<own>") == 0 || qstrcmp(c.runtimeDir, "<other>") == 0)
        sources.runtimeDir = QFile::encodeName(run.path());
    if (qstrcmp(c.runtimeDir, "<other>") == 0)
        sources.uid += 4242;
    sources.cacheHome = c.cacheHome;
    sources.home = c.home;
    QString expected = QString::fromUtf8(c.expected);
    expected.replace(QStringLiteral("<run>"), run.path());
    EXPECT_EQ(ChooseEngineLockFolder(sources), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sources, EngineLockFolderChoice,
                         testing::Values(Choice{"an administrator's FIREBIRD_LOCK stays",
                                                "/srv/locks", "<own>", "/c", "/h", "/srv/locks/"},
                                         Choice{"the user's runtime folder", "", "<own>", "/c",
                                                "/h", "<run>/vendra/firebird/"},
                                         Choice{"another user's runtime folder is passed over", "",
                                                "<other>", "", "/h", "/h/.cache/vendra/firebird/"},
                                         Choice{"a runtime folder that does not exist", "",
                                                "/nonexistent/run", "/c/", "/h",
                                                "/c/vendra/firebird/"},
                                         Choice{"a relative runtime folder", "", "run", "", "/h",
                                                "/h/.cache/vendra/firebird/"},
                                         Choice{"a relative cache folder counts as unset", "", "",
                                                "cache", "/h/", "/h/.cache/vendra/firebird/"}));

TEST(EngineLockFolder, WithoutHomeTheUsersEntryNamesIt) {
    LockFolderSources sources;
    sources.uid = ::getuid();
    const passwd* entry = ::getpwuid(sources.uid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ChooseEngineLockFolder(sources),
              QDir::cleanPath(QFile::decodeName(entry->pw_dir) + "/.cache") + "/vendra/firebird/");
}

// A process started while the catalogue is open (a browser for the guide, the program started
// anew) must not inherit the file and with it the engine's exclusive lock.
TEST(EngineLockFolder, ProcessesStartedMeanwhileDoNotHoldTheDatabaseFile) {
    vendra::test::CatalogueDatabase catalogue;
    const QString file = QFileInfo(catalogue.path()).canonicalFilePath();
    QProcess child;
    child.start("sh", {"-c", "ls -l /proc/$$/fd"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString descriptors = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_FALSE(descriptors.isEmpty());
    EXPECT_FALSE(descriptors.contains(file)) << descriptors.toStdString();
}

} // namespace

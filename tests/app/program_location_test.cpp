// Where the program keeps its files: beside itself when it may write its folder, in the
// user's folders when it is installed; an administrator's configuration file beside an
// installed program gives the defaults and stays as it is.

#include "app/BuildSettings.h"
#include "app/ConnectSettings.h"
#include "app/FileIo.h"
#include "app/ProgramLocation.h"
#include "app/ProtectedText.h"
#include "app/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vendra::app;
using vendra::build::CredentialKeys;

namespace {

class ProgramLocation : public testing::Test {
protected:
    // A program file at `relative` below the test folder, and other folders made there.
    QString place(const QString& relative, const QStringList& folders = {}) const {
        // The program's own folder joins the list, so it exists before the file is written into
        // it. Folders that are already there do no harm, as mkpath succeeds for them.
        const QStringList all = QStringList(folders) << QFileInfo(relative).path();
        for (const QString& folder : all)
            EXPECT_TRUE(QDir().mkpath(root.path(folder)));
        root.write(relative, "program");
        return root.path(relative);
    }

    vendra::test::TempFolder root;
    // Must stay below root, because members are initialised in the order of their declaration and
    // these paths are built from root. The order of the last list matters too: etc/site is
    // searched before etc/xdg. None of these folders exists until a test or the tested code makes
    // it.
    const UserFolders user{root.path("home/.config/"),
                           root.path("home/.local/share/"),
                           {root.path("etc/site/"), root.path("etc/xdg/")}};
};

TEST_F(ProgramLocation, WritableFolderKeepsEverythingBesideTheProgram) {
    // A copied folder, and a build folder that happens to be called "bin" but is no prefix.
    for (const QString& relative : {QString("copy/vendra"), QString("build/bin/vendra")}) {
        SCOPED_TRACE(relative.toStdString());
        // Folder names in ProgramFiles end with a slash, so file names can be appended directly;
        // the expected value needs the slash as well.
        const QString folder = root.path(QFileInfo(relative).path()) + '/';
        const ProgramFiles files = LocateProgramFiles(place(relative), user);
        EXPECT_FALSE(files.installed);
        EXPECT_EQ(files.programFolder, folder);
        EXPECT_EQ(files.configFileName, folder + "vendra.ini");
        EXPECT_EQ(files.defaultsFileName, "");
        EXPECT_EQ(files.defaultDatabase(), folder + "DB/price.fdb");
        EXPECT_EQ(files.pictureFolder(), folder + "PICTURE/");
        EXPECT_EQ(files.shareFolder, folder);
        // Called although nothing is installed: for such a program the call has to leave the
        // user's folders unmade, which the next two checks confirm.
        MakeUserFolders(files);
        EXPECT_FALSE(QFileInfo::exists(user.config)) << "nothing is made in the user's folders";
        EXPECT_FALSE(QFileInfo::exists(user.data));
    }
}

TEST_F(ProgramLocation, InstallPrefixUsesTheUserFolders) {
    // Root may write /usr/bin; the prefix layout decides all the same.
    const ProgramFiles files =
        LocateProgramFiles(place("usr/bin/vendra", {"usr/share/vendra"}), user);
    EXPECT_TRUE(files.installed);
    EXPECT_EQ(files.programFolder, root.path("usr/bin/"));
    EXPECT_EQ(files.configFileName, user.config + "vendra/vendra.ini");
    EXPECT_EQ(files.defaultsFileName, "") << "no administrator's file in the machine's folders";
    EXPECT_EQ(files.defaultDatabase(), user.data + "vendra/DB/price.fdb");
    EXPECT_EQ(files.pictureFolder(), user.data + "vendra/PICTURE/");
    EXPECT_EQ(files.shareFolder, root.path("usr/share/vendra/"));
    EXPECT_EQ(files.programBaseName, "vendra");

    MakeUserFolders(files);
    EXPECT_TRUE(QFileInfo(user.config + "vendra").isDir());
    EXPECT_TRUE(QFileInfo(user.data + "vendra").isDir());
}

// The administrator's defaults of an installed program: the first vendra/vendra.ini of the
// machine's configuration folders in their order; a file beside the program is none of them.
TEST_F(ProgramLocation, AdministratorsDefaultsComeFromTheMachinesConfigurationFolders) {
    const QString program = place("usr/bin/vendra", {"usr/share/vendra"});
    // A decoy beside the program. If it were taken for the administrator's file, the first and
    // last cases, which expect no defaults, would fail.
    root.write("usr/bin/vendra.ini", "[Connect]\r\n");
    const struct {
        QStringList present; // below the test folder
        QString defaults;
    } cases[] = {
        {{}, ""},
        {{"etc/xdg/vendra/vendra.ini"}, "etc/xdg/vendra/vendra.ini"},
        {{"etc/site/vendra/vendra.ini", "etc/xdg/vendra/vendra.ini"}, "etc/site/vendra/vendra.ini"},
        {{"etc/xdg/vendra/other.ini"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present.join(' ').toStdString());
        // Each case starts without the files of the one before. Otherwise the last case, which has
        // only other.ini, would still find the vendra.ini files left by the third.
        QDir(root.path("etc")).removeRecursively();
        for (const QString& file : c.present) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(root.path(file)).path()));
            root.write(file, "[Connect]\r\nDataBase=server:/data/price.fdb\r\n");
        }
        const ProgramFiles files = LocateProgramFiles(program, user);
        // An empty expectation means that no file name is set at all, so it is compared as it
        // stands and not turned into a path below the test folder.
        EXPECT_EQ(files.defaultsFileName, c.defaults.isEmpty() ? "" : root.path(c.defaults));
    }
}

TEST_F(ProgramLocation, ReadOnlyFolderOutsideAPrefixKeepsItsReadOnlyFilesBeside) {
    // What a program on a read-only medium gets (the test cannot make a folder read-only for
    // root here: the process test does that with a read-only mount).
    const ProgramFiles files = InstalledProgramFiles(place("media/Vendra"), user);
    EXPECT_TRUE(files.installed);
    EXPECT_EQ(files.configFileName, user.config + "vendra/Vendra.ini");
    // The name is set although no such file was made, unlike under a prefix, where the name stays
    // empty until a file is found.
    EXPECT_EQ(files.defaultsFileName, root.path("media/Vendra.ini"));
    EXPECT_EQ(files.shareFolder, root.path("media/"));
    EXPECT_EQ(files.dataFolder, user.data + "vendra/");
}

TEST_F(ProgramLocation, UserFoldersFollowXdgVariables) {
    qputenv("XDG_CONFIG_HOME", root.path("cfg").toUtf8());
    qputenv("XDG_DATA_HOME", root.path("data").toUtf8());
    // Only absolute entries count: "relative" and the empty entry between the two colons are
    // dropped, and the two that remain get their final slash.
    qputenv("XDG_CONFIG_DIRS", ("/opt/site:relative::" + root.path("xdg")).toUtf8());
    const UserFolders folders = UserFolders::fromEnvironment();
    // Taken away before the second call, so that byDefault shows the fallback for the machine's
    // folders. The two home variables are still set at that point, which is why only systemConfig
    // is checked for byDefault.
    qunsetenv("XDG_CONFIG_DIRS");
    const UserFolders byDefault = UserFolders::fromEnvironment();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folders.config, root.path("cfg/"));
    EXPECT_EQ(folders.data, root.path("data/"));
    EXPECT_EQ(folders.systemConfig, (QStringList{"/opt/site/", root.path("xdg/")}));
    EXPECT_EQ(byDefault.systemConfig, QStringList{"/etc/xdg/"});
}

TEST_F(ProgramLocation, FolderThatCannotBeMadeIsNamed) {
    // A plain file where a folder is needed makes the creation fail whatever the rights of the
    // user are, so the test also works for root.
    root.write("file", "in the way");
    ProgramFiles files = InstalledProgramFiles(place("usr/bin/vendra"), user);
    files.dataFolder = root.path("file/vendra/");
    try {
        MakeUserFolders(files);
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The folder is looked for without its final slash, so the message may name it either way.
        EXPECT_TRUE(QString(e.what()).contains(root.path("file/vendra"))) << e.what();
    }
}

// The administrator's file beside an installed program, the user's own file above it.
class AdministratorDefaults : public testing::Test {
protected:
    // The first file is the user's and wins; the second gives the defaults. A new object on each
    // call stands for a new start of the program.
    IniFile open() const { return IniFile(folder.path("user.ini"), folder.path("admin.ini")); }

    vendra::test::TempFolder folder;
};

TEST_F(AdministratorDefaults, KeysMissingFromTheUserFileComeFromTheDefaults) {
    // The files and the calls spell names in different cases on purpose: "connect" and "database"
    // must find [Connect] and DataBase, and the user's "proxy" must hide the administrator's
    // "Proxy". SQLRoleName has no value but is present, so hasKey must report it, unlike
    // SQLUserName, which is in neither file.
    folder.write("admin.ini", "[Connect]\r\nDataBase=server:/srv/price.fdb\r\nSQLRoleName=\r\n"
                              "[InternetConnect]\r\nProxy=proxy.office\r\n");
    folder.write("user.ini", "[InternetConnect]\r\nproxy=own.proxy\r\n");
    const IniFile ini = open();
    EXPECT_EQ(ini.readString("connect", "database", ""), "server:/srv/price.fdb");
    EXPECT_EQ(ini.readString("InternetConnect", "Proxy", ""), "own.proxy");
    EXPECT_TRUE(ini.hasKey("Connect", "SQLRoleName"));
    EXPECT_FALSE(ini.hasKey("Connect", "SQLUserName"));
    EXPECT_EQ(ini.readInteger("ProgramSettings", "psDontClearSQLSource", 7), 7);
}

TEST_F(AdministratorDefaults, CredentialsAreProtectedInTheUserFileOnly) {
    const QByteArray admin = "[Connect]\r\nSQLUserName=clerk\r\nSQLPassword=Office2024\r\n"
                             "DataBase=server:/srv/price.fdb\r\n";
    folder.write("admin.ini", admin);
    // The two passes take different paths. In the first there is no user.ini, so the credentials
    // come in plain form from admin.ini and their protected form is written to user.ini. The
    // second finds that protected form in user.ini and must read the same values from it.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        IniFile ini = open();
        const ConnectSettings settings = ReadConnectSettings(ini);
        EXPECT_EQ(settings.userName, "clerk");
        EXPECT_EQ(settings.password, "Office2024");
        EXPECT_EQ(settings.dataBase, "server:/srv/price.fdb");
    }
    EXPECT_EQ(folder.read("admin.ini"), admin);
    // The whole text is compared, so the order of the keys counts too. SQLRoleName is written
    // empty although admin.ini lacks it, and DataBase is not copied, so a later change of it in
    // admin.ini still reaches the user.
    EXPECT_EQ(folder.read("user.ini"),
              "[Connect]\r\nSQLRoleName=\r\nSQLUserName=" +
                  ProtectValue("clerk", CredentialKeys.sqlUserName) + "\r\nSQLPassword=" +
                  ProtectValue("Office2024", CredentialKeys.sqlPassword) + "\r\n");
}

TEST(NoConfigurationFile, ReadsAsEmptyAndWritesNothing) {
    vendra::test::TempFolder folder;
    const QString before = QDir::currentPath();
    // With the empty test folder as the current one, a file written under a relative name would
    // land there and be caught by the last check. The old folder is restored before the checks.
    QDir::setCurrent(folder.path(""));
    IniFile ini{QString()};
    const ConnectSettings settings = ReadConnectSettings(ini);
    QDir::setCurrent(before);
    EXPECT_EQ(settings.userName, "sysdba");
    EXPECT_EQ(settings.password, QString::fromLatin1(vendra::build::DefaultSqlPassword));
    EXPECT_TRUE(ini.hasKey("Connect", "SQLRoleName")) << "kept in the object";
    EXPECT_TRUE(QDir(folder.path("")).isEmpty());
}

} // namespace

// The program as a customer installs it: the Debian package unpacked into a temporary root,
// and a copied program folder that the program may not write. Either way the user's files go
// to the user's folders and nothing is written beside the program.

#include "support/UnattendedRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendra;
using test::UnattendedRun;

namespace {

struct Command {
    int exitCode = -1;
    QString output;
};

Command runCommand(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Every file and folder below root with its size and time of change: a second listing that
// differs shows that something was written there.
QStringList listing(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

ino_t inode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

void expectCleanStart(const UnattendedRun& run) {
    EXPECT_TRUE(run.shown) << run.log.toStdString();
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.log.contains("warning\t") || run.log.contains("error\t"))
        << run.log.toStdString();
}

// The Debian packages of this build, made and unpacked once for every test of the run: the
// client and the server's function library, each unpacked into a root of its own.
struct UnpackedPackage {
    QTemporaryDir dir;
    QString deb;
    QString root;
    QString serverDeb;
    QString serverRoot;
    QString failure;

    static const UnpackedPackage& get() {
        static const UnpackedPackage package;
        return package;
    }

private:
    UnpackedPackage() {
        const Command pack =
            runCommand("cpack", {"-G", "DEB", "--config", VENDRA_BUILD_DIR "/CPackConfig.cmake",
                                 "-B", dir.filePath("package")});
        const QStringList debs = QDir(dir.filePath("package")).entryList({"vendra_*.deb"});
        const QStringList serverDebs = QDir(dir.filePath("package")).entryList({"vendrafn_*.deb"});
        if (pack.exitCode != 0 || debs.size() != 1 || serverDebs.size() != 1) {
            failure = pack.output;
            return;
        }
        deb = dir.filePath("package/" + debs.first());
        root = dir.filePath("root");
        serverDeb = dir.filePath("package/" + serverDebs.first());
        serverRoot = dir.filePath("server-root");
        if (runCommand("dpkg-deb", {"-x", deb, root}).exitCode != 0 ||
            runCommand("dpkg-deb", {"-x", serverDeb, serverRoot}).exitCode != 0)
            failure = QStringLiteral("dpkg-deb -x failed");
    }
};

class InstalledProgram : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString dataFile(const QString& name) const { return path("home/.local/share/vendra/" + name); }
    QString configFile() const { return path("home/.config/vendra/vendra.ini"); }

    QTemporaryDir dir;
};

TEST_F(InstalledProgram, DebianPackageRunsFromTheUserFolders) {
    const UnpackedPackage& package = UnpackedPackage::get();
    ASSERT_TRUE(package.failure.isEmpty()) << package.failure.toStdString();
    const QString& deb = package.deb;

    // The client library is loaded at run time, so it is named; linked libraries come from
    // dpkg-shlibdeps.
    const Command depends = runCommand("dpkg-deb", {"-f", deb, "Depends"});
    for (const char* package :
         {"libfbclient2", "firebird3.0-server-core", "libqt6widgets6", "libzip4", "libxlsxwriter4"})
        EXPECT_TRUE(depends.output.contains(package))
            << package << " in " << depends.output.toStdString();
    // The guide opens in the desktop's browser through xdg-open.
    EXPECT_TRUE(runCommand("dpkg-deb", {"-f", deb, "Recommends"}).output.contains("xdg-utils"));

    const QString& root = package.root;
    const Command desktop = runCommand(
        "desktop-file-validate", {root + "/usr/share/applications/example.vendra.Vendra.desktop"});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    const Command metainfo = runCommand(
        "appstreamcli",
        {"validate", "--no-net", root + "/usr/share/metainfo/example.vendra.Vendra.metainfo.xml"});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
    for (const char* file :
         {"/usr/bin/vendra-admin", "/usr/share/vendra/vendra.html", "/usr/share/vendra/upd.def",
          "/usr/share/icons/hicolor/scalable/apps/example.vendra.Vendra.svg"})
        EXPECT_TRUE(QFileInfo::exists(root + file)) << file;

    const QStringList installed = listing(root);
    const UnattendedRun first =
        UnattendedRun::start({root + "/usr/bin/vendra"}, path("home"), path("first.log"));
    expectCleanStart(first);
    EXPECT_TRUE(QFileInfo::exists(dataFile("DB/price.fdb")));
    // The shipped upgrade script brought the new catalogue up to date and logged it there,
    // without a box about the upgrade of a catalogue that did not exist before.
    EXPECT_TRUE(QFileInfo::exists(dataFile("service.log")));
    EXPECT_FALSE(first.log.contains("information\t")) << first.log.toStdString();
    EXPECT_TRUE(UnattendedRun::readLog(configFile()).contains("SQLPassword=crypto!"));
    EXPECT_EQ(listing(root), installed) << "something was written beside the program";

    const ino_t database = inode(dataFile("DB/price.fdb"));
    const UnattendedRun second =
        UnattendedRun::start({root + "/usr/bin/vendra"}, path("home"), path("second.log"));
    expectCleanStart(second);
    EXPECT_EQ(inode(dataFile("DB/price.fdb")), database) << "the catalogue was made again";
    EXPECT_EQ(listing(root), installed);
}

// A server machine installs the function library alone: it comes with the server that loads
// it and the library it links, and the client package no longer carries it.
TEST_F(InstalledProgram, TheServersFunctionLibraryIsAPackageOfItsOwn) {
    const UnpackedPackage& package = UnpackedPackage::get();
    ASSERT_TRUE(package.failure.isEmpty()) << package.failure.toStdString();
    const QString depends = runCommand("dpkg-deb", {"-f", package.serverDeb, "Depends"}).output;
    for (const char* needed : {"firebird3.0-server ", "libib-util"})
        EXPECT_TRUE(depends.contains(needed)) << needed << " in " << depends.toStdString();
    EXPECT_FALSE(depends.contains("libqt6")) << depends.toStdString();
    EXPECT_TRUE(QFileInfo::exists(package.serverRoot + "/usr/" VENDRA_UDF_DIR "/vendrafn.so"));
    EXPECT_FALSE(QFileInfo::exists(package.root + "/usr/" VENDRA_UDF_DIR "/vendrafn.so"));
    EXPECT_TRUE(QFileInfo::exists(package.serverRoot + "/usr/share/doc/vendrafn/copyright"));
    const QStringList files = listing(package.serverRoot);
    EXPECT_TRUE(files.filter(QStringLiteral("/usr/bin")).isEmpty())
        << files.join(u'\n').toStdString();
    EXPECT_TRUE(
        runCommand("dpkg-deb", {"-f", package.deb, "Suggests"}).output.contains("vendrafn"));
}

TEST_F(InstalledProgram, ReadOnlyFolderReadsTheAdministratorsFileAndWritesTheUsers) {
    // A folder read-only for root too: a read-only mount in a mount namespace of the
    // program's own, where the system allows one.
    if (runCommand("unshare", {"-m", "true"}).exitCode != 0)
        GTEST_SKIP() << "no mount namespaces here";
    const QString folder = path("program");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(VENDRA_PROGRAM, folder + "/vendra"));
    QFile::setPermissions(folder + "/vendra",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray administrator = "[ProgramSettings]\r\npsDontClearSQLSource=1\r\n"
                                     "[Connect]\r\nSQLUserName=SYSDBA\r\n";
    {
        QFile ini(folder + "/vendra.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(administrator);
    }
    const QStringList before = listing(folder);
    const QStringList readOnly{
        "unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$0/vendra\"",
        folder};

    const UnattendedRun run = UnattendedRun::start(readOnly, path("home"), path("run.log"));
    expectCleanStart(run);
    EXPECT_TRUE(QFileInfo::exists(dataFile("DB/price.fdb")));
    EXPECT_EQ(listing(folder), before);
    EXPECT_EQ(UnattendedRun::readLog(folder + "/vendra.ini").toUtf8(), administrator);
    const QString own = UnattendedRun::readLog(configFile());
    EXPECT_TRUE(own.contains("SQLUserName=crypto!")) << own.toStdString();
    EXPECT_FALSE(own.contains("psDontClearSQLSource")) << "defaults are read, not copied";
}

// Both programs answer --help with their usage and exit 0; the manual pages name every
// command and say where the files are and what the environment changes.
TEST(Help, BothProgramsPrintTheirUsageAndTheManualPagesCoverEveryCommand) {
    const struct {
        const char* program;
        QStringList args;
        int exitCode;
        const char* output; // a part of what is printed
    } cases[] = {
        {VENDRA_PROGRAM, {"--help"}, 0, "Usage: vendra [/DATABASE=CONNECTION] [/TM]"},
        {VENDRA_PROGRAM, {"-h"}, 0, "/usr/share/vendra/vendra.html"},
        {VENDRA_ADMIN, {"--help"}, 0, "Usage: vendra-admin COMMAND [ARGUMENTS]"},
        {VENDRA_ADMIN, {"-h"}, 0, "set-functions"},
        {VENDRA_ADMIN, {}, 64, "Usage: vendra-admin COMMAND [ARGUMENTS]"},
        {VENDRA_ADMIN, {"no-such-command"}, 64, "unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.program, c.args.join(' ')).toStdString());
        const Command run = runCommand(c.program, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.output.contains(c.output)) << run.output.toStdString();
    }

    const QString adminPage = UnattendedRun::readLog(VENDRA_SOURCE_DIR "/packaging/vendra-admin.1");
    const QStringList usage = runCommand(VENDRA_ADMIN, {"--help"}).output.split('\n');
    int commands = 0;
    for (const QString& line : usage) {
        if (!line.startsWith("  "))
            continue;
        const QString command = line.trimmed().section(' ', 0, 0);
        ++commands;
        EXPECT_TRUE(adminPage.contains(command)) << command.toStdString();
    }
    EXPECT_GE(commands, 9);
    const QString page = UnattendedRun::readLog(VENDRA_SOURCE_DIR "/packaging/vendra.1");
    for (const char* section : {".SH FILES", ".SH ENVIRONMENT", "FIREBIRD_LOCK", "price.fdb"})
        EXPECT_TRUE(page.contains(section)) << section;
}

// A mount namespace of the test's own with a fresh /tmp: the engine's shared lock folder
// /tmp/firebird either missing or made by another user with mode 0770, as the server
// package leaves it. The given folders stay visible at their own paths.
class PrivateTmp {
public:
    static constexpr uid_t LockOwner = 4300;

    PrivateTmp(const QStringList& keep, bool lockFolderTaken) {
        const QString script =
            QStringLiteral(
                "set -e; mode=$1; shift; mount --make-rprivate /; mount -t tmpfs tmpfs /mnt;"
                " i=0; for d in \"$@\"; do i=$((i+1)); mkdir /mnt/$i; mount --bind \"$d\" /mnt/$i;"
                " done; mount -t tmpfs -o mode=1777 tmpfs /tmp;"
                " i=0; for d in \"$@\"; do i=$((i+1)); mkdir -p \"$d\"; mount --bind /mnt/$i "
                "\"$d\";"
                " done; if [ \"$mode\" = taken ]; then mkdir /tmp/firebird;"
                " chown %1:%1 /tmp/firebird; chmod 0770 /tmp/firebird; fi; echo ready;"
                " exec sleep 600")
                .arg(LockOwner);
        holder_.start("unshare", QStringList{"-m", "sh", "-c", script, "private-tmp",
                                             lockFolderTaken ? "taken" : "missing"} +
                                     keep);
        ready_ = holder_.waitForReadyRead(30000) && holder_.readAll().startsWith("ready");
    }
    ~PrivateTmp() {
        if (holder_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(holder_.processId()), SIGKILL);
            holder_.waitForFinished();
        }
    }
    bool ready() const { return ready_; }
    // A command run inside the namespace as the given user.
    QStringList as(uid_t uid, const QStringList& command) const {
        return QStringList{"nsenter",
                           QStringLiteral("--mount=/proc/%1/ns/mnt").arg(holder_.processId()),
                           "setpriv",
                           QStringLiteral("--reuid=%1").arg(uid),
                           QStringLiteral("--regid=%1").arg(uid),
                           "--clear-groups"} +
               command;
    }
    // "owner mode" of /tmp/firebird inside the namespace, or empty when it does not exist.
    QString lockFolder() const {
        const QStringList command =
            as(0, {"sh", "-c", "stat -c '%u %a' /tmp/firebird 2>/dev/null; true"});
        return runCommand(command.first(), command.mid(1)).output.trimmed();
    }

private:
    QProcess holder_;
    bool ready_ = false;
};

class AnyUser : public InstalledProgram, public testing::WithParamInterface<bool> {};

TEST_P(AnyUser, StartsTheInstalledProgramBesideAnother) {
    if (runCommand("unshare", {"-m", "true"}).exitCode != 0)
        GTEST_SKIP() << "no mount namespaces here";
    const UnpackedPackage& package = UnpackedPackage::get();
    ASSERT_TRUE(package.failure.isEmpty()) << package.failure.toStdString();
    const bool taken = GetParam();
    // Other users reach the program through the test's folders.
    for (const QString& folder : {package.dir.path(), dir.path()})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
    const PrivateTmp tmp({package.dir.path(), dir.path()}, taken);
    ASSERT_TRUE(tmp.ready());
    const QString before = tmp.lockFolder();
    EXPECT_EQ(before, taken ? QStringLiteral("4300 770") : QString());

    for (const uid_t user : {uid_t{4301}, uid_t{4302}}) {
        const QString home = path(QStringLiteral("home%1").arg(user));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), user, user), 0);
        const UnattendedRun run = UnattendedRun::start(
            tmp.as(user, {package.root + "/usr/bin/vendra"}), home, home + "/messages.log");
        expectCleanStart(run);
        EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/vendra/DB/price.fdb")) << user;
    }
    EXPECT_EQ(tmp.lockFolder(), before) << "the shared lock folder was touched";
}

INSTANTIATE_TEST_SUITE_P(SharedLockFolder, AnyUser, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "OfAnotherUser" : "Missing");
});

} // namespace

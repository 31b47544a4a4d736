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

#include <sys/stat.h>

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

class InstalledProgram : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString dataFile(const QString& name) const { return path("home/.local/share/vendra/" + name); }
    QString configFile() const { return path("home/.config/vendra/vendra.ini"); }

    QTemporaryDir dir;
};

TEST_F(InstalledProgram, DebianPackageRunsFromTheUserFolders) {
    const Command pack =
        runCommand("cpack", {"-G", "DEB", "--config", VENDRA_BUILD_DIR "/CPackConfig.cmake", "-B",
                             path("package")});
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    const QStringList debs = QDir(path("package")).entryList({"vendra_*.deb"});
    ASSERT_EQ(debs.size(), 1);
    const QString deb = path("package/" + debs.first());

    // The client library is loaded at run time, so it is named; linked libraries come from
    // dpkg-shlibdeps.
    const Command depends = runCommand("dpkg-deb", {"-f", deb, "Depends"});
    for (const char* package : {"libfbclient2", "firebird3.0-server-core", "libqt6widgets6",
                                "libzip4", "libxlsxwriter4", "libib-util"})
        EXPECT_TRUE(depends.output.contains(package))
            << package << " in " << depends.output.toStdString();

    const QString root = path("root");
    ASSERT_EQ(runCommand("dpkg-deb", {"-x", deb, root}).exitCode, 0);
    const Command desktop = runCommand(
        "desktop-file-validate", {root + "/usr/share/applications/example.vendra.Vendra.desktop"});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    const Command metainfo = runCommand(
        "appstreamcli",
        {"validate", "--no-net", root + "/usr/share/metainfo/example.vendra.Vendra.metainfo.xml"});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
    for (const char* file :
         {"/usr/bin/vendra-admin", "/usr/share/vendra/vendra.html", "/usr/share/vendra/upd.def",
          "/usr/share/icons/hicolor/scalable/apps/example.vendra.Vendra.svg",
          "/usr/" VENDRA_UDF_DIR "/vendrafn.so"})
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

} // namespace

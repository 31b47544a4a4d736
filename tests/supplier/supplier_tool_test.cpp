/*
 * Runs the supplier's command-line tool as a separate process and judges it by its exit code, its
 * error text and the files it leaves. The pack tests write member files from a package layout,
 * have the tool pack them, and read the result back with an unzip program, 7-Zip or the program's
 * own unpacker. Other tests give it wrong input and check that no output appears. The last ones
 * compare the demo's packages with its text files, then build a manifest for a folder and fetch
 * the files over HTTP.
 */
#include "PackageLayouts.h"
#include "SupplierTestSupport.h"
#include "app/BuildSettings.h"

#include "db/Win1251.h"
#include "update/ExtractedPackage.h"
#include "update/ImportError.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <httplib.h>

using namespace vendra::test;
using namespace vendra::supplier;

namespace {

class SupplierToolTest : public testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A folder with a different content for each member of the layout.
    QString memberFolder(const PackageLayout& layout) const {
        // The same folder serves each call within a test. All the layout's files are written
        // again, which restores one that an earlier round emptied or removed; files of another
        // layout stay, so the pack commands must pass over files they do not know.
        const QString folder = path(QStringLiteral("members"));
        QDir().mkpath(folder);
        for (const LayoutMember& m : layout.members)
            WriteBytes(QDir(folder).filePath(m.fileName), contentOf(m));
        return folder;
    }

    // The file name makes each member's bytes different, so swapped members are noticed. The bytes
    // after the second bar are not valid UTF-8, so a text conversion on the way would change them.
    static QByteArray contentOf(const LayoutMember& m) {
        return "U|" + m.fileName.toLatin1() + "|\xc3\xf0\xf3\xef\xef\xe0\r\n";
    }

    // Every member under its exact name, with the bytes of its file, behind the build's password.
    void expectPackageOf(const PackageLayout& layout, const QString& package,
                         const std::function<QByteArray(const LayoutMember&)>& content) const {
        QStringList names;
        for (const LayoutMember& m : layout.members)
            names << m.archiveName;
        // The lists are compared in order, so the members must also stand in the archive in the
        // order of the layout.
        EXPECT_EQ(UnzipNames(package), names);
        for (const LayoutMember& m : layout.members) {
            const ProcessResult r = UnzipMember(package, layout.password, m.archiveName);
            // EXPECT rather than ASSERT, so that one bad member does not hide the results of those
            // after it.
            EXPECT_EQ(r.exitCode, 0) << m.archiveName.toStdString() << ": " << r.err.toStdString();
            EXPECT_EQ(r.out, content(m)) << m.archiveName.toStdString();
        }
    }
};

// Holds the layout as a function to call, so building this table does not need a finished layout
// during static initialisation.
struct FolderCommand {
    const char* command;
    const PackageLayout& (*layout)();
};
const FolderCommand folderCommands[] = {
    {"pack-catalogue", CatalogueLayout},
    {"pack-stock", StockLayout},
};

TEST_F(SupplierToolTest, LayoutsNameTheMembersAsTheImportReadsThem) {
    QStringList catalogue, stock;
    for (const LayoutMember& m : CatalogueLayout().members)
        catalogue << m.archiveName;
    for (const LayoutMember& m : StockLayout().members)
        stock << m.archiveName;
    // The doubled backslash is one character: the archive name is DATA, a backslash and the file.
    // Order counts here as well as spelling.
    EXPECT_EQ(catalogue,
              QStringList({"DATA\\groups", "DATA\\units", "DATA\\products", "DATA\\parts",
                           "DATA\\actions", "DATA\\info", "DATA\\setup"}));
    EXPECT_EQ(stock, QStringList({"nalquan", "infon", "setup"}));
    EXPECT_EQ(DiscountLayout().members.front().archiveName, "discount");
    EXPECT_EQ(CatalogueLayout().password, vendra::build::CataloguePackagePassword);
    EXPECT_EQ(StockLayout().password, vendra::build::StockPackagePassword);
    EXPECT_EQ(DiscountLayout().password, vendra::build::DiscountPackagePassword);
}

// The package is named after the command, so the two rounds write to different files.
TEST_F(SupplierToolTest, PackFolderCommandsWriteEveryMemberByteForByte) {
    for (const FolderCommand& c : folderCommands) {
        const PackageLayout& layout = c.layout();
        const QString package = path(QStringLiteral("%1.zip").arg(c.command));
        const ProcessResult r = RunSupplier({c.command, memberFolder(layout), package});
        ASSERT_EQ(r.exitCode, 0) << c.command << ": " << r.err.toStdString();
        expectPackageOf(layout, package, contentOf);
    }
}

// "--aes": WinZip AES-256 members, which 7-Zip tests as good and the program unpacks byte for
// byte, and which open with the build's password only.
TEST_F(SupplierToolTest, PackCommandsWithAesWriteAes256PackagesThatUnpackWhole) {
    for (const FolderCommand& c : folderCommands) {
        SCOPED_TRACE(c.command);
        const PackageLayout& layout = c.layout();
        const QString package = path(QStringLiteral("%1-aes.zip").arg(c.command));
        const ProcessResult r = RunSupplier({c.command, memberFolder(layout), package, "--aes"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        const QString password = "-p" + QString::fromLatin1(layout.password);
        // The -slt listing gives each member its own Method line, so counting the lines shows that
        // no member was left unencrypted or packed by another method.
        const ProcessResult list =
            RunProgram(QStringLiteral(SEVEN_ZIP_PROGRAM), {"l", "-slt", password, package});
        ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_EQ(list.out.count("Method = AES-256 Deflate"), qsizetype(layout.members.size()))
            << list.out.toStdString();
        EXPECT_EQ(RunProgram(QStringLiteral(SEVEN_ZIP_PROGRAM), {"t", password, package}).exitCode,
                  0);
        // A package that also passed this test with a wrong password would not depend on the
        // password at all.
        EXPECT_NE(RunProgram(QStringLiteral(SEVEN_ZIP_PROGRAM), {"t", "-pwrong-password", package})
                      .exitCode,
                  0);

        // The closing slash is needed, because the target paths are made by plain joining: the
        // folder text and then the file name.
        const QString out = path(QStringLiteral("unpacked-%1/").arg(c.command));
        QDir().mkpath(out);
        std::vector<vendra::update::UnpackedMember> members;
        // The unpacker is asked for DATA/groups where the archive name has a backslash. The
        // replacement works on a copy, so the shared layout keeps its own spelling.
        for (const LayoutMember& m : layout.members)
            members.push_back({QString(m.archiveName).replace(u'\\', u'/'), out + m.fileName});
        {
            // The block ends this unpacking before the next one is given the same target paths.
            // The files are read while the object still exists.
            const vendra::update::ExtractedPackage unpacked(package, layout.password, members);
            for (const LayoutMember& m : layout.members)
                EXPECT_EQ(ReadBytes(out + m.fileName), contentOf(m)) << m.fileName.toStdString();
        }
        // Reaching ADD_FAILURE means that nothing was thrown. An exception of another type is not
        // caught here, and the test framework reports it as a failure.
        try {
            const vendra::update::ExtractedPackage unpacked(package, "wrong-password", members);
            ADD_FAILURE() << "unpacked with a wrong password";
        } catch (const vendra::update::ImportError& e) {
            EXPECT_TRUE(e.text().contains("Wrong password")) << e.text().toStdString();
        }
    }
}

// An empty member counts as an error, not as a member without records: exit code 1, and the
// message must name the file.
TEST_F(SupplierToolTest, PackFolderCommandsRefuseAnEmptyMemberAndWriteNothing) {
    for (const FolderCommand& c : folderCommands) {
        const PackageLayout& layout = c.layout();
        const LayoutMember& empty = layout.members.front();
        const QString folder = memberFolder(layout);
        // Emptied after memberFolder has filled the folder, so this is the one fault in an
        // otherwise complete set.
        WriteBytes(QDir(folder).filePath(empty.fileName), QByteArray());
        const QString package = path(QStringLiteral("never.zip"));
        const ProcessResult r = RunSupplier({c.command, folder, package});
        EXPECT_EQ(r.exitCode, 1) << c.command;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(empty.fileName + QStringLiteral(" is empty")))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(package));
    }
}

TEST_F(SupplierToolTest, PackFolderCommandsNameEachMissingMemberAndWriteNothing) {
    for (const FolderCommand& c : folderCommands) {
        const PackageLayout& layout = c.layout();
        for (const LayoutMember& missing : layout.members) {
            // Built again in each round, since the round before removed a file; otherwise a later
            // message could name the wrong member.
            const QString folder = memberFolder(layout);
            // Stops if there was nothing to remove, as the rest would then prove nothing about
            // this member.
            ASSERT_TRUE(QFile::remove(QDir(folder).filePath(missing.fileName)));
            const QString package = path(QStringLiteral("never.zip"));
            const ProcessResult r = RunSupplier({c.command, folder, package});
            EXPECT_EQ(r.exitCode, 1) << c.command << " without " << missing.fileName.toStdString();
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("member file ") +
                                                          missing.fileName))
                << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(package));
        }
    }
}

// The input file may have any name: my-discounts.txt is still stored under the member name of the
// layout.
TEST_F(SupplierToolTest, PackDiscountTakesOneFile) {
    const QString file = path(QStringLiteral("my-discounts.txt"));
    const QByteArray content = "CODE|10001\r\nMAIN|5\r\n10|7.5\r\n";
    WriteBytes(file, content);
    const QString package = path(QStringLiteral("discount.zip"));
    const ProcessResult r = RunSupplier({"pack-discount", file, package});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The content is the same whichever member is asked for, because the command takes a single
    // file.
    expectPackageOf(DiscountLayout(), package, [&](const LayoutMember&) { return content; });

    // The message has to name the input that is missing, and the output path must stay unused.
    const ProcessResult missing = RunSupplier({"pack-discount", path("none.txt"), path("x.zip")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("none.txt")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.zip")));
}

TEST_F(SupplierToolTest, WrongCommandLinesAreUsageErrors) {
    const QString out = path(QStringLiteral("demo"));
    // Several rows are one step from a valid line: 0 products, 31 February, a year-first date, a
    // customer code with the separating bar in it, a base address with a path, and port 70000,
    // above the highest port, 65535.
    const QStringList cases[] = {
        {},
        {"unpack"},
        {"pack-catalogue", path("members")},
        {"pack-stock", "a", "b", "c"},
        {"pack-discount"},
        {"demo", out},
        {"demo", "--products", "5"},
        {"demo", out, "--products"},
        {"demo", out, "--products", "0"},
        {"demo", out, "--products", "many"},
        {"demo", out, "--products", "5", "--seed", "-1"},
        {"demo", out, "--products", "5", "--date", "31.02.2026"},
        {"demo", out, "--products", "5", "--date", "2026-02-01"},
        {"demo", out, "--products", "5", "--customer", "10|01"},
        {"demo", out, "--products", "5", "--customer", ""},
        {"demo", out, "--products", "5", "--colour", "red"},
        {"manifest", path("site")},
        {"manifest", path("site"), "--base", "ftp://127.0.0.1"},
        {"manifest", path("site"), "--base", "http://127.0.0.1/files"},
        {"serve"},
        {"serve", path("site"), "--port", "70000"},
        {"serve", path("site"), "--throttle", "0"},
    };
    for (const QStringList& args : cases) {
        const ProcessResult r = RunSupplier(args);
        // A wrong command line gives 64 and the usage text, while a correct one with bad files
        // gives 1, so a caller can tell the two apart.
        EXPECT_EQ(r.exitCode, 64) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: vendra-supplier")) << r.err.toStdString();
    }
    // Many rows name this folder and go wrong only in a later option, so the whole line must be
    // checked before anything is written.
    EXPECT_FALSE(QFile::exists(out));
}

// The demo's packages are made from its text files, and the pack commands make the same
// packages from them.
TEST_F(SupplierToolTest, DemoPackagesHoldTheDemoTextFiles) {
    const QDir demo(path(QStringLiteral("demo")));
    const ProcessResult r = RunSupplier({"demo", demo.path(), "--products", "300", "--seed", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The layout is held by reference, which works because the layout functions return references
    // themselves.
    struct Expected {
        const PackageLayout& layout;
        QString folder;
        QStringList pack; // the command that packs the folder's files again
    };
    const Expected packages[] = {
        {CatalogueLayout(), "catalogue", {"pack-catalogue", demo.filePath("catalogue")}},
        {StockLayout(), "stock", {"pack-stock", demo.filePath("stock")}},
        {DiscountLayout(), "discount", {"pack-discount", demo.filePath("discount/discount")}},
    };
    for (const Expected& e : packages) {
        const QDir folder(demo.filePath(e.folder));
        // Reads the text file of the same name from the demo folder, so the expected bytes are
        // what the tool wrote there and not a copy kept in the test.
        const auto fileContent = [&](const LayoutMember& m) {
            return ReadBytes(folder.filePath(m.fileName));
        };
        expectPackageOf(e.layout, demo.filePath(e.layout.packageName), fileContent);
        const QString repacked = path(QStringLiteral("repacked-%1.zip").arg(e.folder));
        // The stored command is copied before the output path is added, as the table is constant.
        // Discounts are packed from a file, the other two from a folder.
        const ProcessResult p = RunSupplier(QStringList(e.pack) << repacked);
        ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
        expectPackageOf(e.layout, repacked, fileContent);
    }
}

} // namespace

namespace {

// manifest lists the packages it finds with their checksums; serve answers HEAD with the
// size and GET with the bytes, for plain files of the folder only.
TEST_F(SupplierToolTest, ManifestAndServeMakeASiteOfTheFolder) {
    const QString site = path(QStringLiteral("site"));
    QDir().mkpath(site);
    // Longer than the 65000 bytes that the range request below skips, so that 5000 are left to
    // fetch.
    const QByteArray catalogue(70000, 'u');
    WriteBytes(site + QStringLiteral("/update.zip"), catalogue);
    WriteBytes(site + QStringLiteral("/NetStock.zip"), "net");
    WriteBytes(site + QStringLiteral("/.hidden"), "secret");
    // Lies one level above the site folder, where the request with the encoded "../" would lead if
    // it were followed.
    WriteBytes(path(QStringLiteral("outside")), "secret");

    // The base ends in a slash, yet the address in the manifest must have a single one before
    // "protect". Port 8123 is just text in the manifest; the server below listens on the port that
    // StartServe returns.
    const ProcessResult made = RunSupplier({"manifest", site, "--base", "http://127.0.0.1:8123/"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString manifest = vendra::db::fromWin1251(ReadBytes(site + "/download.inf"));
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(catalogue, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(manifest.startsWith(QStringLiteral("[Update]\r\nFile=")));
    EXPECT_TRUE(manifest.contains(
        QStringLiteral("|http://127.0.0.1:8123/protect/files/update.zip|update.zip|%1|\r\n")
            .arg(sha)));
    // NetStock.zip is in the folder and gets its section; no stock package is there, so its
    // section must be missing.
    EXPECT_TRUE(manifest.contains(QStringLiteral("[NetDirect]")));
    EXPECT_FALSE(manifest.contains(QStringLiteral("[NalQuan]")));

    QProcess server;
    const int port = StartServe(server, site);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    const auto head = client.Head("/protect/files/update.zip");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "70000");
    const auto get = client.Get("/protect/files/update.zip");
    ASSERT_TRUE(get);
    EXPECT_EQ(QByteArray::fromStdString(get->body), catalogue);
    // What a resumed download needs: a validator, and the rest of the file from a byte on.
    EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_FALSE(head->get_header_value("ETag").empty());
    // HEAD and GET must agree on the tag, or a client could not tell that the file it resumes is
    // the one it began.
    EXPECT_EQ(get->get_header_value("ETag"), head->get_header_value("ETag"));
    EXPECT_FALSE(head->get_header_value("Last-Modified").empty());
    const auto rest = client.Get("/protect/files/update.zip", {{"Range", "bytes=65000-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    // Positions count from 0 and include both ends: 65000 to 69999 is 5000 bytes of 70000.
    EXPECT_EQ(rest->get_header_value("Content-Range"), "bytes 65000-69999/70000");
    EXPECT_EQ(QByteArray::fromStdString(rest->body), catalogue.mid(65000));
    const auto inf = client.Get("/protect/files/download.inf");
    ASSERT_TRUE(inf);
    EXPECT_EQ(QByteArray::fromStdString(inf->body), ReadBytes(site + "/download.inf"));
    // The first two files exist but must not be given out, and update.zip is served under
    // /protect/files/ and not at the root. All get the same 404 as a missing file.
    for (const char* refused : {"/protect/files/.hidden", "/protect/files/..%2Foutside",
                                "/protect/files/missing.zip", "/update.zip"}) {
        const auto r = client.Get(refused);
        // Tells a failed connection, which has no response at all, from a wrong status.
        ASSERT_TRUE(r) << refused;
        EXPECT_EQ(r->status, 404) << refused;
    }
    server.terminate(); // our own child, by its pid
    EXPECT_TRUE(server.waitForFinished(5000));
}

} // namespace

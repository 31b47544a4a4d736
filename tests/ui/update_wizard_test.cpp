// The update wizard driven as a user drives it, against sites on 127.0.0.1 that serve real
// packages made by vendra-supplier; the imports run on a real catalogue database.

#include "SupplierTool.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "datamodule_fixture.h"
#include "db/Win1251.h"
#include "support/TestSite.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/dialogs/PackageCommands.h"
#include "ui/dialogs/UpdateWizard.h"
#include "ui/shell/MainWindowParts.h"
#include "ui/shell/StatusPanel.h"
#include "update/ImportContext.h"
#include "update/SupplierSite.h"
#include "update/UpdateError.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace vendra::ui {
namespace {

// The Russian texts stand in the source as UTF-8 bytes and are decoded here, so that they can be
// compared with the widgets' texts.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// How the closing message of a completed update begins. The wizard appends what was and was not
// connected, each part after an empty line, so tests compare with Restart alone or with Restart
// plus those parts.
const QString Restart = u("Обновления подключены. Программа будет перезапущена!");

using test::supplierOutput;

// Packages of a small demo catalogue (with kit parts: an empty parts file fails its import),
// made once for all the tests, in the system's temporary folder.
const QString& packageFolder() {
    // A function-local static, so the folder is created at the first call and removed when the
    // program exits. That first call must come before a test redirects TMPDIR, or the packages
    // would land in a folder that goes with that test.
    static QTemporaryDir dir;
    // The initialiser of a static runs once, which makes the packages once. If the supplier tool
    // throws, the static stays uninitialised and the next call tries again.
    static const bool made = [] {
        supplierOutput({QStringLiteral("demo"), dir.path(), QStringLiteral("--products"),
                        QStringLiteral("200")});
        return true;
    }();
    (void)made;
    // Kept as a static because the function returns a reference to it.
    static const QString folder = dir.path();
    return folder;
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    // An exception rather than an empty string: a package that is not there must not be served as
    // an empty one.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll().toStdString();
}

// A manifest entry: four fields, each followed by "|".
QString entry(const QString& title, const QString& url, const QString& name) {
    // The arg call with several strings fills all the places in one pass, so a percent sign inside
    // an address is not taken for another place. The bar after the last field matters: without it
    // the wizard does not offer the entry.
    return QStringLiteral("File=%1|01.02.2026|%2|%3|\r\n").arg(title, url, name);
}

// Gives each test a program folder, a database, a temporary folder and a running site of its own.
// The wizard's requests reach the handlers below on the server's threads, while the test's thread
// clicks and checks; what both sides touch while requests run goes through the mutex. The data
// module, the program and the recorded messages come from DataModuleFixture.
class Wizard : public testing::Test, protected test::DataModuleFixture {
protected:
    // Before a test points TMPDIR at its own folder.
    static void SetUpTestSuite() { packageFolder(); }

    void SetUp() override {
        // The folder has to exist before TMPDIR names it.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        // Where the wizard is expected to put its files: user id 1000 gives "tmp/vendra-1000/".
        // The final slash stays, because tests append file names directly.
        tempFolder = dir.filePath(QStringLiteral("tmp/vendra-%1/").arg(::geteuid()));
        makeProgram();
        // Needs the program made just before, since the database path on the command line comes
        // from it.
        startDataModule();
        // A request to restart or to end the program is only recorded here; carried out for real,
        // it would take the test process with it.
        control = {[this](const QStringList& params) { restarted = params; },
                   [this] { ended = true; }};
        startSite();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so both variables are cleared lest a later
        // test inherits an address or a folder that is gone.
        qunsetenv(update::SiteOverrideVariable);
        qunsetenv("TMPDIR");
    }

    // As a restarted program starts: with the database named on its command line.
    void startDataModule() {
        // The qualified name is needed: this method hides the base's method of the same name and
        // would otherwise call itself.
        DataModuleFixture::startDataModule(
            {QStringLiteral("/DATABASE=") + program.defaultDatabase()});
    }

    qint64 count(const QString& table) {
        // A successful update leaves the database disconnected ahead of the restart. Counting
        // after it therefore starts the data module anew, which is also what the restarted program
        // would do.
        if (!dm->database().isConnected())
            startDataModule();
        return update::QueryValue(dm->database(), QStringLiteral("select count(*) from ") + table)
            .toInt64();
    }

    // The site: the manifest of the test (in Windows-1251, as a supplier writes it), the demo
    // packages and a package that comes in slowly and never ends, below /protect/files/; the
    // files seen in the temporary folder whenever something was requested.
    void startSite() {
        // A Get handler of the server also answers HEAD requests, and the wizard sends both, so
        // the handlers look at the method where the two must differ.
        site.server().Get("/protect/files/download.inf",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              // Called before the lock is taken: noteTempFolder locks the same
                              // mutex, which is not recursive, so the other order would deadlock.
                              noteTempFolder();
                              const std::lock_guard lock(mutex);
                              answerManifest(req, res);
                          });
        // The first group of the pattern is the package name without ".zip", the form in which the
        // failing list holds it.
        site.server().Get(R"(/protect/files/(update|nalquan|discount)\.zip)",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              noteTempFolder();
                              const QString name = QString::fromStdString(req.matches[1]);
                              if (failing.contains(name)) {
                                  // HEAD still succeeds for a failing package, so the failure
                                  // comes in the download proper and not in the request ahead of
                                  // it.
                                  res.status = req.method == "HEAD" ? 200 : 500;
                                  return;
                              }
                              res.set_content(fileBytes(packageFolder() + "/" + name + ".zip"),
                                              "application/zip");
                          });
        // Packages that a test writes into its own folder "site".
        site.server().Get(R"(/protect/files/own/([a-z]+\.zip))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              // The pattern admits lower-case letters only, so a test's own
                              // package needs a name such as "refused.zip". The file is read at
                              // each request and has to be written before the wizard asks for it.
                              res.set_content(fileBytes(dir.filePath(QStringLiteral("site/")) +
                                                        QString::fromStdString(req.matches[1])),
                                              "application/zip");
                          });
        site.server().Get("/protect/files/slow.zip",
                          [](const httplib::Request&, httplib::Response& res) {
                              // Chunked, so no length is announced. Each call waits 20 ms and
                              // sends 4096 bytes, and since the provider returns the result of the
                              // write, it stops only when the client has gone. A test thus has
                              // time to act during the download, but must abort it.
                              res.set_chunked_content_provider(
                                  "application/zip", [](std::size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                      const std::string chunk(4096, 'z');
                                      return sink.write(chunk.data(), chunk.size());
                                  });
                          });
        site.start();
        // Directs the program's own lookup of the supplier's address to this server, whose address
        // is taken once it runs.
        qputenv(update::SiteOverrideVariable, site.address().toLatin1());
    }
    // The manifest as the site's state says: whole, refused, cut short or trickling.
    void answerManifest(const httplib::Request& req, httplib::Response& res) {
        // The caller holds the mutex, as both the state and the bytes are read here.
        switch (manifestState) {
        case ManifestState::Whole:
            return res.set_content(manifestBytes, "text/plain");
        case ManifestState::ServerError:
            res.status = 500;
            return res.set_content("broken", "text/plain");
        case ManifestState::CutShort:
            // HEAD gets the ordinary answer, so the manifest looks sound until its body is
            // fetched.
            if (req.method == "HEAD")
                return res.set_content(manifestBytes, "text/plain");
            // Announces 1000 bytes more than it sends: a manifest of 80 bytes is promised as 1080.
            // The second call comes with an offset other than 0 and returns false, which breaks
            // the answer off. The provider owns a copy of the bytes because it runs after the
            // handler has returned and released the lock.
            return res.set_content_provider(
                manifestBytes.size() + 1000, "text/plain",
                [bytes = manifestBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return offset == 0 && sink.write(bytes.data(), bytes.size());
                });
        case ManifestState::Trickling:
            // Sends an empty line every 20 ms for as long as the client listens, so data keeps
            // arriving but the manifest does not finish.
            return res.set_chunked_content_provider(
                "text/plain", [](std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.write("\r\n", 2);
                });
        }
    }
    void serve(const QString& manifest) {
        const std::lock_guard lock(mutex);
        // Converted under the lock, because a server thread may be reading the bytes for an
        // answer.
        manifestBytes = db::toWin1251(manifest).toStdString();
    }
    QString url(const char* name) const {
        return site.address() + QStringLiteral("/protect/files/") + QString::fromLatin1(name);
    }
    void noteTempFolder() {
        const std::lock_guard lock(mutex);
        // Adds one string per noted request, the file names sorted and joined by commas, such as
        // "inf-0.inf,inf-1.inf". An empty folder adds an empty string.
        seenInTemp << QDir(tempFolder).entryList(QDir::Files, QDir::Name).join(u',');
    }

    static void next(TfUpdate& wizard) {
        // Some tests go straight to the first step, so the window is shown here if need be. The
        // click returns only when the requests it set off have finished or been aborted; that is
        // why tests can check the outcome on the very next line.
        if (!wizard.isVisible())
            wizard.show();
        QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    }
    static QStringList lines(const TfUpdate& wizard) {
        QStringList result;
        for (int i = 0; i < wizard.CheckListBox1->count(); ++i)
            result << wizard.CheckListBox1->item(i)->text();
        return result;
    }
    static void tick(TfUpdate& wizard, int line) {
        wizard.CheckListBox1->item(line)->setCheckState(Qt::Checked);
    }
    // To the list, tick these lines, on to the downloads.
    static void install(TfUpdate& wizard, std::initializer_list<int> ticked) {
        // The list is filled by this first step, so lines can be ticked only after it. The numbers
        // are positions in the list, counted from 0, not in the manifest.
        next(wizard);
        for (int line : ticked)
            tick(wizard, line);
        next(wizard);
    }
    QStringList messageTexts() const {
        QStringList texts;
        // Drops the kind of each message; tests that care whether it was a warning or an error
        // read messages.shown themselves.
        for (const auto& [kind, text] : messages.shown)
            texts << text;
        return texts;
    }

    // The order counts: ManifestFailureCase gives these states as plain numbers, 1 for ServerError
    // and 2 for CutShort.
    enum class ManifestState { Whole, ServerError, CutShort, Trickling };

    QString tempFolder;
    test::TestSite site;
    // Already in Windows-1251, and guarded by the mutex together with manifestState.
    std::string manifestBytes;
    ManifestState manifestState = ManifestState::Whole;
    // Package names without ".zip" whose download is answered with status 500. Tests fill it
    // before the wizard sends its first request.
    QStringList failing;
    std::mutex mutex;
    QStringList seenInTemp;
    ProgramControl control;
    // Empty as long as no restart was asked for, which differs from a restart asked for with an
    // empty list of switches.
    std::optional<QStringList> restarted;
    bool ended = false;
};

TEST_F(Wizard, PagesButtonsAndTexts) {
    // An empty manifest is a valid one: the list page opens with nothing on it and Next stays
    // enabled, unlike after a failed fetch.
    serve(QString());
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), u("Обновление данных..."));
    EXPECT_EQ(wizard.size(), QSize(688, 247));
    EXPECT_EQ(wizard.Label1->text(),
              u("Убедитесь, что у вас присутствует соединение \r\nс интернетом и нажмите "
                "кнопку \"Далее\""));
    EXPECT_EQ(wizard.btPrevios->text(), u("<Назад"));
    EXPECT_EQ(wizard.btNext->text(), u("Далее>"));
    EXPECT_FALSE(wizard.btPrevios->isEnabled());
    EXPECT_TRUE(wizard.btNext->isEnabled());
    next(wizard);
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_TRUE(wizard.btNext->isEnabled());
    QTest::mouseClick(wizard.btPrevios, Qt::LeftButton);
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::StartPage);
    // Arriving at the list again fetches the manifest again.
    next(wizard);
    // One GET for each of the two arrivals at the list page; HEAD requests are counted apart.
    EXPECT_EQ(site.count("GET"), 2);
}

// Manifests that differ only by their text: the lines of the update list.
struct ManifestCase {
    // Becomes part of the test's name, for which googletest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* manifest; // "URL" stands for a package's address
    // The expected lines in list order, each made of the entry's title and date; empty when
    // nothing may be offered.
    std::vector<const char*> offered;
};

class ManifestLines : public Wizard, public testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestLines, OfferTheKnownPackageNames) {
    serve(u(GetParam().manifest));
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    QStringList expected;
    for (const char* line : GetParam().offered)
        expected << u(line);
    EXPECT_EQ(lines(wizard), expected);
    // The fetched manifest is a file in the temporary folder too, and must be gone once the list
    // has been filled.
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

// Which entries are offered depends on section and file name. Update takes "UPDATE.ZIP" in any
// case of letters but not "prices.zip", while NetDirect takes names as different as "net.zip" and
// "NetStock.zip". The list follows a fixed order of sections: NetDirect, NalQuan, Update in the
// manifest come out as Update, NalQuan, NetDirect. Dates are shown as written, so "1" gives
// "Каталог от 1", and a field after the fourth, "abc", does no harm.
INSTANTIATE_TEST_SUITE_P(
    Wizard, ManifestLines,
    testing::Values(
        ManifestCase{"OnlyNalQuan",
                     "[NalQuan]\r\nFile=Наличие|01.02.2026|URL|nalquan.zip|\r\n",
                     {"Наличие от 01.02.2026"}},
        ManifestCase{"WithoutTheFinalBarNothingIsOffered",
                     "[NalQuan]\r\nFile=Наличие|01.02.2026|URL|nalquan.zip\r\n",
                     {}},
        ManifestCase{"CapitalsAndAnyNetName",
                     "[Update]\r\nFile=Каталог|02.02.2026|URL|UPDATE.ZIP|\r\n"
                     "[NetDirect]\r\nFile=Сеть|03.02.2026|URL|NetStock.zip|\r\n",
                     {"Каталог от 02.02.2026", "Сеть от 03.02.2026"}},
        ManifestCase{"SectionOrderNotFileOrder",
                     "[NetDirect]\r\nFile=Сеть|3|URL|net.zip|\r\n[NalQuan]\r\nFile=Наличие|2|URL|"
                     "nalquan.zip|\r\n[Update]\r\nFile=Каталог|1|URL|update.zip|abc|\r\n",
                     {"Каталог от 1", "Наличие от 2", "Сеть от 3"}},
        ManifestCase{"OtherNamesAreNotOffered",
                     "[Update]\r\nFile=Цены|1|URL|prices.zip|\r\n[NalQuan]\r\nFile=|||\r\n",
                     {}},
        ManifestCase{"NoManifestAtAll", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, TickedPackagesAreImportedAndTheProgramRestartsWithItsSwitches) {
    // The second entry names its package NetStock.zip but its address leads to nalquan.zip, so the
    // name in the manifest and the name in the address can be told apart.
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "UPDATE.ZIP") +
          QStringLiteral("[NetDirect]\r\n") + entry(u("Сеть"), url("nalquan.zip"), "NetStock.zip"));
    {
        TMain main(*dm, attachProductCatalogue);
        // The main window is the wizard's parent here, so that its status panel can be checked
        // after the import.
        TfUpdate wizard(*dm, &main, control);
        next(wizard);
        ASSERT_EQ(lines(wizard).size(), 2);
        tick(wizard, 0);
        tick(wizard, 1);
        next(wizard);

        ASSERT_FALSE(messageTexts().isEmpty());
        EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Каталог, Сеть"));
        ASSERT_TRUE(restarted.has_value());
        // The new program gets the switches the running one was started with, here the database
        // path, or it might open another database.
        EXPECT_EQ(*restarted,
                  QStringList{QStringLiteral("/DATABASE=") + program.defaultDatabase()});
        // The database is let go before the restart, so that the new program does not meet an open
        // connection of the old one.
        EXPECT_FALSE(dm->database().isConnected());
        // Stored under the first letter of the name as the manifest gives it.
        EXPECT_TRUE(seenInTemp.filter(QRegularExpression("(^|,)U-0(,|$)")).size() > 0)
            << seenInTemp.join(u' ').toStdString();
        EXPECT_TRUE(seenInTemp.filter(QRegularExpression("(^|,)N-0(,|$)")).size() > 0)
            << seenInTemp.join(u' ').toStdString();
        EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(ui::parts::statusPanel(main, 2)->text().startsWith(u("Наличие от: ")));
        // Seven is the length of the expected word; the text after it is left open.
        EXPECT_EQ(wizard.InfoLabel->text().left(7), u("Принято"));
    }
    // The restarted program (a data module started anew) finds the packages; the window
    // and the wizard of the old one are gone by then.
    EXPECT_GT(count(QStringLiteral("products")), 0);
    // The product cards come from the stock package, the products from the catalogue package, so
    // the two counts show that both were imported.
    EXPECT_GT(count(QStringLiteral("product_cards")), 0);
}

TEST_F(Wizard, NothingTickedStillRestarts) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    // Going on with no tick is not a failure: the message is the bare restart text, without any
    // list of packages, and the restart is still asked for.
    install(wizard, {});
    EXPECT_EQ(messageTexts(), QStringList{Restart});
    EXPECT_TRUE(restarted.has_value());
    // Each file fetched costs one HEAD, so a count of 1 shows that the offered package was not
    // even asked for.
    EXPECT_EQ(site.count("HEAD"), 1); // the manifest only
}

TEST_F(Wizard, AFailedDownloadIsNotImportedAndTheMessageSaysSo) {
    // Only the stock package fails; the catalogue package still comes through, and one success is
    // enough for the restart.
    failing << QStringLiteral("nalquan");
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "update.zip") +
          QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0, 1});
    EXPECT_EQ(messageTexts().back(),
              Restart + u("\n\nПодключены: Каталог\n\nНе подключены: Наличие (500 Internal "
                          "Server Error)"));
    EXPECT_TRUE(restarted.has_value());
    // The cards would have come from the stock package, so none may be there. The count first
    // starts the data module anew, as the update has disconnected it.
    EXPECT_EQ(count(QStringLiteral("product_cards")), 0);
}

TEST_F(Wizard, WhenEveryTickedPackageFailedThereIsNoRestart) {
    failing << QStringLiteral("nalquan");
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    // One package ticked and that one failed. This is not the same as nothing ticked, which does
    // restart.
    install(wizard, {0});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].second,
              u("Обновления не подключены.\n\nНе подключены: Наличие (500 Internal Server Error)"));
    EXPECT_FALSE(restarted.has_value());
    // With nothing imported the program keeps running, so its database must stay open.
    EXPECT_TRUE(dm->database().isConnected());
    // The wizard remains on the download page with Back enabled, so the user can return to the
    // list and try again.
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetFiles);
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(Wizard, ACustomerRefusedWithAction9EndsTheProgramWithoutFurtherPackages) {
    // Gives the customer the code that the BLACKLIST line of the package names; with another code
    // the line would not apply to this customer.
    ASSERT_TRUE(dm->database().executeDirect(QStringLiteral("update customer set code='77'")));
    const QString members = dir.filePath(QStringLiteral("refusal"));
    ASSERT_TRUE(QDir().mkpath(members));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    // The members of a stock package. The setup line carries the customer's code 77, the action 9
    // and the text "Stop", which returns at the end of the message checked below.
    const std::pair<const char*, QByteArray> files[] = {
        {"nalquan", "1|Store|1|5\r\n"},
        {"infon",
         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "\r\n3\r\n"},
        {"setup", "BLACKLIST|77|9|Stop\r\n"}};
    // Each QFile closes at the end of its pass, so the bytes are on disk before the supplier tool
    // packs the folder.
    for (const auto& [name, bytes] : files) {
        QFile file(members + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    supplierOutput(
        {QStringLiteral("pack-stock"), members, dir.filePath(QStringLiteral("site/refused.zip"))});
    // The refused package comes first, because NalQuan is listed before NetDirect. The second one
    // is a good package that would import if it were reached.
    serve(QStringLiteral("[NalQuan]\r\n") +
          entry(u("Наличие"), url("own/refused.zip"), "nalquan.zip") +
          QStringLiteral("[NetDirect]\r\n") + entry(u("Сеть"), url("nalquan.zip"), "net.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0, 1});
    EXPECT_TRUE(ended);
    EXPECT_FALSE(restarted.has_value());
    EXPECT_EQ(
        messageTexts(),
        QStringList{u("ВНИМАНИЕ! Импорт обновлений Вам запрещен! Цены из базы удалены!\n\rStop")});
    // The second package must not even be requested, which also shows that the first is imported
    // before the next download begins.
    for (const test::SeenRequest& request : site.requests())
        EXPECT_EQ(request.path.find("/protect/files/nalquan.zip"), std::string::npos);
}

TEST_F(Wizard, AnExistingInf0MakesTheManifestInf1) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    ASSERT_TRUE(QDir().mkpath(tempFolder));
    // An empty file will do: it is the name being taken that makes the wizard go on to the next
    // number.
    QFile old(tempFolder + QStringLiteral("inf-0.inf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    next(wizard);
    EXPECT_EQ(lines(wizard).size(), 1);
    ASSERT_FALSE(seenInTemp.isEmpty());
    // The last note was taken while the manifest was being fetched, so its file already exists at
    // that moment, beside the older one.
    EXPECT_EQ(seenInTemp.back(), QStringLiteral("inf-0.inf,inf-1.inf"));
    // The wizard removes only the file it made and leaves the one it found.
    EXPECT_EQ(QDir(tempFolder).entryList(QDir::Files), QStringList{QStringLiteral("inf-0.inf")});
}

TEST_F(Wizard, NavigationWaitsForTheRequestAndClosingAbortsIt) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("slow.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    next(wizard);
    tick(wizard, 0);
    bool checked = false;
    // Connected after the manifest has come, so the first data seen here belongs to the package.
    // The checks run inside the click on Next further down, while the download is under way.
    QObject::connect(&wizard.HttpCli().client(), &update::HttpClient::docData, &wizard, [&] {
        if (checked)
            return;
        // Data arrives again and again; the checks and the closing are meant for the first arrival
        // only.
        checked = true;
        EXPECT_TRUE(wizard.busy());
        EXPECT_FALSE(wizard.btNext->isEnabled());
        EXPECT_FALSE(wizard.btPrevios->isEnabled());
        EXPECT_EQ(QDir(tempFolder).entryList(QDir::Files), QStringList{QStringLiteral("n-0")});
        // Calls the handler directly, past the disabled button, to show that the handler itself
        // refuses while a request runs.
        wizard.btPreviosClick(); // a click that got through: nothing happens
        EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetFiles);
        // Closing from within the client's own signal has to abort the download. The package has
        // no end, so without the abort the click below would not return.
        wizard.close();
    });
    next(wizard);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(wizard.isVisible());
    // An abort by the user is not reported as a failure.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(restarted.has_value());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(wizard.busy());
}

// A manifest that did not come whole ends the list page with its failure: nothing offered,
// nothing restarted, and the update can be started again.
struct ManifestFailureCase {
    const char* name;
    // A number because the enumeration is protected in the fixture and cannot be named out here;
    // the test casts it back.
    int state; // a Wizard::ManifestState
    // How the reason begins in the message. An empty text accepts any reason, as startsWith is
    // then satisfied by the common beginning alone.
    const char* failure;
};

class ManifestFailures : public Wizard, public testing::WithParamInterface<ManifestFailureCase> {};

TEST_P(ManifestFailures, AreShownAndRestartNothing) {
    const ManifestFailureCase& c = GetParam();
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    {
        // The lock is confined to this block: held any longer, it would block the server's handler
        // and with it the click that waits for the answer.
        const std::lock_guard lock(mutex);
        manifestState = static_cast<ManifestState>(c.state);
    }
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
    EXPECT_TRUE(lines(wizard).isEmpty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Error);
    EXPECT_TRUE(
        messages.shown[0].second.startsWith(u("Перечень обновлений не получен: ") + u(c.failure)))
        << messages.shown[0].second.toStdString();
    EXPECT_FALSE(messageTexts().join(u' ').contains(Restart));
    // With no manifest there is nothing to go on with, so only Back is open. A manifest that
    // arrived but was empty leaves Next enabled.
    EXPECT_FALSE(wizard.btNext->isEnabled());
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_FALSE(restarted.has_value());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());

    // The site mends; back and on again fetches the manifest anew.
    {
        const std::lock_guard lock(mutex);
        manifestState = ManifestState::Whole;
    }
    QTest::mouseClick(wizard.btPrevios, Qt::LeftButton);
    next(wizard);
    ASSERT_EQ(lines(wizard), QStringList{u("Наличие от 01.02.2026")});
    tick(wizard, 0);
    // The retry goes through to the restart, so the earlier failure leaves nothing behind that
    // hinders a later update.
    next(wizard);
    EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Наличие"));
    EXPECT_TRUE(restarted.has_value());
}

INSTANTIATE_TEST_SUITE_P(Wizard, ManifestFailures,
                         testing::Values(ManifestFailureCase{"ServerError", 1,
                                                             "500 Internal Server Error"},
                                         ManifestFailureCase{"CutShort", 2, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the wizard at any point, by its button or by closing the window.
struct LeaveCase {
    const char* name;
    // Stages 1 and 3 leave from inside a running request, 0 and 2 from a page at rest; the test
    // takes different paths for the two kinds.
    int steps;     // 0 start page, 1 during the manifest, 2 the list, 3 during a download
    bool byCancel; // the Cancel button, otherwise the window's close
};

class Leaving : public Wizard, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, RestartsNothingAndLeavesNoFile) {
    const LeaveCase& c = GetParam();
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("slow.zip"), "nalquan.zip"));
    // An ordinary manifest could be complete before the test gets to leave; the trickling one
    // keeps the request open until it is aborted.
    if (c.steps == 1) {
        const std::lock_guard lock(mutex);
        manifestState = ManifestState::Trickling;
    }
    // Taken before the wizard exists, to be compared with the count at the end.
    const qint64 cardsBefore = count(QStringLiteral("product_cards"));
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    auto leave = [&] {
        if (c.byCancel)
            QTest::mouseClick(wizard.btCancel, Qt::LeftButton);
        else
            wizard.close();
    };
    bool leftDuringRequest = false;
    // Leaves at the first data that arrives on the page meant. In stage 3 the manifest's data
    // passes here first and is ignored, because the list page is then current.
    QObject::connect(&wizard.HttpCli().client(), &update::HttpClient::docData, &wizard, [&] {
        const int page = wizard.Notebook1->currentIndex();
        if (((c.steps == 1 && page == TfUpdate::GetInf) ||
             (c.steps == 3 && page == TfUpdate::GetFiles)) &&
            !leftDuringRequest) {
            // Set before leaving, so that data delivered while the wizard closes does not make it
            // leave twice.
            leftDuringRequest = true;
            EXPECT_TRUE(wizard.btCancel->isEnabled());
            leave();
        }
    });
    EXPECT_EQ(wizard.btCancel->text(), u("Отмена"));
    // In stage 1 the wizard is left during this click, which returns once the request has been
    // aborted.
    if (c.steps >= 1)
        next(wizard);
    if (c.steps >= 3) {
        ASSERT_EQ(lines(wizard).size(), 1);
        tick(wizard, 0);
        next(wizard);
    }
    if (c.steps == 0 || c.steps == 2)
        leave();
    // Makes sure that the leaving really happened inside a request in stages 1 and 3, and not in
    // the others.
    EXPECT_EQ(leftDuringRequest, c.steps == 1 || c.steps == 3);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_FALSE(wizard.busy());
    EXPECT_TRUE(messages.shown.empty()) << messageTexts().join(u'|').toStdString();
    EXPECT_FALSE(restarted.has_value());
    EXPECT_FALSE(ended);
    // Leaving must not touch the running program: the database stays connected, and neither a
    // restart nor an end is asked for.
    EXPECT_TRUE(dm->database().isConnected());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(count(QStringLiteral("product_cards")), cardsBefore);
}

// Each of the four stages is left in both ways, which makes eight cases.
INSTANTIATE_TEST_SUITE_P(Wizard, Leaving,
                         testing::Values(LeaveCase{"CancelOnTheStartPage", 0, true},
                                         LeaveCase{"CloseOnTheStartPage", 0, false},
                                         LeaveCase{"CancelDuringTheManifest", 1, true},
                                         LeaveCase{"CloseDuringTheManifest", 1, false},
                                         LeaveCase{"CancelOnTheList", 2, true},
                                         LeaveCase{"CloseOnTheList", 2, false},
                                         LeaveCase{"CancelDuringADownload", 3, true},
                                         LeaveCase{"CloseDuringADownload", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, ADamagedPackageDoesNotStopTheNextOne) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    QFile damaged(dir.filePath(QStringLiteral("site/damaged.zip")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 5000 equal bytes are no zip archive, yet they download without error, so the failure comes
    // only when the package is opened.
    damaged.write(QByteArray(5000, 'd'));
    // Closed before the wizard starts, so that the server reads all the bytes and not an unflushed
    // part.
    damaged.close();
    serve(QStringLiteral("[Update]\r\n") +
          entry(u("Каталог"), url("own/damaged.zip"), "update.zip") +
          QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    const qint64 productsBefore = count(QStringLiteral("products"));
    ASSERT_EQ(count(QStringLiteral("product_cards")), 0);
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0, 1});
    ASSERT_FALSE(messageTexts().isEmpty());
    const QString last = messageTexts().back();
    // The successes come first in the message although the damaged package stood first in the
    // list. Only the start of the reason is compared.
    EXPECT_TRUE(last.startsWith(Restart + u("\n\nПодключены: Наличие\n\nНе подключены: Каталог "
                                            "(The package ")))
        << last.toStdString();
    EXPECT_TRUE(restarted.has_value());
    // The damaged package was the catalogue, so the number of products must not change, while the
    // stock package after it still brings its cards.
    EXPECT_EQ(count(QStringLiteral("products")), productsBefore);
    EXPECT_GT(count(QStringLiteral("product_cards")), 0);
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(Wizard, AnErrorInAPageIsTheWizardsFailureAndItGoesOn) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    // Replaces the address set by the fixture with one that the lookup refuses by throwing, so the
    // error arises in the page itself and not in an answer from a site.
    qputenv(update::SiteOverrideVariable, "http://www.example.com");
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].second.contains(QStringLiteral("VENDRA_SUPPLIER_SITE")))
        << messages.shown[0].second.toStdString();
    // The same text appears twice, in the message and in the label, where a prefix marks it as an
    // error.
    EXPECT_EQ(wizard.InfoLabel->text(), u("Ошибка : ") + messages.shown[0].second);
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
    EXPECT_FALSE(wizard.busy());
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_FALSE(restarted.has_value());

    // The address is looked up at each arrival at the page, so putting the variable right is
    // enough and the same wizard can go on.
    qputenv(update::SiteOverrideVariable, site.address().toLatin1());
    QTest::mouseClick(wizard.btPrevios, Qt::LeftButton);
    next(wizard);
    EXPECT_EQ(lines(wizard), QStringList{u("Наличие от 01.02.2026")});
}

TEST_F(Wizard, SiteOverrideIsOnlyForThisComputer) {
    // The three spellings of the local machine, each with a port, are accepted and returned
    // unchanged.
    for (const char* address :
         {"http://127.0.0.1:8080", "https://localhost:9", "http://[::1]:80"}) {
        qputenv(update::SiteOverrideVariable, address);
        EXPECT_EQ(update::SupplierSiteAddress(), QString::fromLatin1(address));
    }
    // Refused in turn: another host, a host name that merely begins with the local address,
    // another protocol, an address with a path, and one with a user name. Comparing only the
    // beginning of the text would let the second through.
    for (const char* address :
         {"http://www.example.com", "http://127.0.0.1.example.com", "ftp://127.0.0.1",
          "http://127.0.0.1/path", "http://user@127.0.0.1"}) {
        qputenv(update::SiteOverrideVariable, address);
        EXPECT_THROW(update::SupplierSiteAddress(), update::UpdateError) << address;
    }
}

TEST_F(Wizard, DiscountCommandInstallsThePackageChosen) {
    TMain main(*dm, attachProductCatalogue);
    QString askedTitle, askedFilter;
    // Stands in for the file dialog, which would wait for a user; it keeps the title and filter it
    // was called with and returns the demo discount package.
    main.openFileChooser = [&](QWidget*, const QString& title, const QString& filter) {
        askedTitle = title;
        askedFilter = filter;
        return packageFolder() + QStringLiteral("/discount.zip");
    };
    // The command runs to its end within trigger, so the results can be checked at once.
    ui::parts::discountPackageCommand(main)->trigger();
    EXPECT_EQ(askedTitle, u("Выберите файл"));
    EXPECT_EQ(askedFilter, u("Файл спецпредложений (*.zip)"));
    EXPECT_EQ(messageTexts(), QStringList{u("Спец.предложение подключенно!")});
    EXPECT_TRUE(ui::parts::discountSwitch(main)->isChecked());
    EXPECT_TRUE(ui::parts::discountSwitch(main)->isVisible());
}

// The discount package command on its window's interface alone.
class DiscountWindow : public DiscountPackageWindow {
public:
    // An empty name stands for a file dialog that the user cancelled.
    DiscountWindow(app::TDM& dm, QString chosen) : dm_(dm), chosen_(std::move(chosen)) {}
    app::TDM& dataModule() const override { return dm_; }
    QWidget* dialogParent() override { return &parent; }
    // Counts the calls, so a test can tell a cancelled choice from a dialog that was not opened at
    // all.
    QString chooseFile(const QString&, const QString&) override {
        ++asked;
        return chosen_;
    }
    QLabel* importStatusPanel() override { return &status; }
    void discountApplies() override { ++applied; }

    QWidget parent;
    QLabel status;
    int asked = 0;
    int applied = 0;

private:
    app::TDM& dm_;
    QString chosen_;
};

TEST_F(Wizard, DiscountCommandTellsItsWindowOnlyOfAnInstalledDiscount) {
    // The two outcomes of the choice: a cancelled one must pass without a message and without word
    // to the window, an installed one gives one message and one call of discountApplies.
    const struct {
        const char* name;
        QString chosen;
        QStringList messages;
        int applied;
    } cases[] = {
        {"Cancelled", QString(), {}, 0},
        {"Installed",
         packageFolder() + QStringLiteral("/discount.zip"),
         {u("Спец.предложение подключенно!")},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder of messages is shared by both cases, so what an earlier case left must go
        // first. The window is made anew for each case, and its counters start at 0.
        messages.shown.clear();
        DiscountWindow window(*dm, c.chosen);
        InstallDiscountFromMenu(window);
        EXPECT_EQ(window.asked, 1);
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_EQ(window.applied, c.applied);
    }
}

} // namespace
} // namespace vendra::ui

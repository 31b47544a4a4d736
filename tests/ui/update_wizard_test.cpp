// The update wizard driven as a user drives it, against sites on 127.0.0.1 that serve real
// packages made by vendra-supplier; the imports run on a real catalogue database.

#include "../update/PackageFiles.h"
#include "FailureChecks.h"
#include "SupplierTool.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "app/IniFile.h"
#include "common/UserMessages.h"
#include "datamodule_fixture.h"
#include "db/ImportLock.h"
#include "db/Win1251.h"
#include "support/CatalogueTemplate.h"
#include "support/FirebirdServer.h"
#include "support/TestSite.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/dialogs/PackageCommands.h"
#include "ui/dialogs/UpdateWizard.h"
#include "ui/dialogs/WaitWindow.h"
#include "ui/shell/MainWindowParts.h"
#include "ui/shell/StatusPanel.h"
#include "ui/support/WindowImportProgress.h"
#include "update/ImportContext.h"
#include "update/SupplierSite.h"
#include "update/UpdateError.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace vendra::ui {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const QString Restart = u("Обновления подключены. Программа будет перезапущена!");
const QString Later = u("Повторите обновление позже; если не поможет, сообщите поставщику.");

using test::supplierOutput;

// Packages of a small demo catalogue (with kit parts: an empty parts file fails its import),
// made once for all the tests, in the system's temporary folder.
const QString& packageFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        supplierOutput({QStringLiteral("demo"), dir.path(), QStringLiteral("--products"),
                        QStringLiteral("200")});
        return true;
    }();
    (void)made;
    static const QString folder = dir.path();
    return folder;
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll().toStdString();
}

// A manifest entry: four fields, each followed by "|".
QString entry(const QString& title, const QString& url, const QString& name) {
    return QStringLiteral("File=%1|01.02.2026|%2|%3|\r\n").arg(title, url, name);
}

// What the wizard's information label said: on each piece of a download and whenever the
// label was painted (an import paints it at once, outside the event loop).
class InfoTexts : public QObject {
public:
    explicit InfoTexts(TfUpdate& wizard) : label_(wizard.InfoLabel) {
        label_->installEventFilter(this);
        QObject::connect(&wizard.HttpCli().client(), &update::HttpClient::docData, this,
                         [this] { note(); });
    }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            note();
        return false;
    }

private:
    void note() {
        if (texts.isEmpty() || texts.back() != label_->text())
            texts << label_->text();
    }
    QLabel* label_;
};

class Wizard : public testing::Test, protected test::DataModuleFixture {
protected:
    // Before a test points TMPDIR at its own folder.
    static void SetUpTestSuite() { packageFolder(); }

    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        tempFolder = dir.filePath(QStringLiteral("tmp/vendra-%1/").arg(::geteuid()));
        makeProgram();
        startDataModule();
        control = {[this](const QStringList& params) { restarted = params; },
                   [this] { ended = true; }};
        startSite();
    }
    void TearDown() override {
        qunsetenv(update::SiteOverrideVariable);
        qunsetenv("TMPDIR");
    }

    // As a restarted program starts: with the database named on its command line.
    void startDataModule() {
        DataModuleFixture::startDataModule(
            {QStringLiteral("/DATABASE=") + program.defaultDatabase()});
    }

    qint64 count(const QString& table) {
        if (!dm->database().isConnected())
            startDataModule();
        return update::QueryValue(dm->database(), QStringLiteral("select count(*) from ") + table)
            .toInt64();
    }

    // The site: the manifest of the test (in Windows-1251, as a supplier writes it), the demo
    // packages and a package that comes in slowly and never ends, below /protect/files/; the
    // files seen in the temporary folder whenever something was requested.
    void startSite() {
        site.server().Get("/protect/files/download.inf",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              noteTempFolder();
                              const std::lock_guard lock(mutex);
                              answerManifest(req, res);
                          });
        site.server().Get(R"(/protect/files/(update|nalquan|discount)\.zip)",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              noteTempFolder();
                              const QString name = QString::fromStdString(req.matches[1]);
                              if (failing.contains(name)) {
                                  res.status = req.method == "HEAD" ? 200 : 500;
                                  return;
                              }
                              res.set_content(fileBytes(packageFolder() + "/" + name + ".zip"),
                                              "application/zip");
                          });
        // Packages that a test writes into its own folder "site".
        site.server().Get(R"(/protect/files/own/([a-z]+\.zip))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              res.set_content(fileBytes(dir.filePath(QStringLiteral("site/")) +
                                                        QString::fromStdString(req.matches[1])),
                                              "application/zip");
                          });
        site.server().Get("/protect/files/slow.zip",
                          [](const httplib::Request&, httplib::Response& res) {
                              res.set_chunked_content_provider(
                                  "application/zip", [](std::size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                      const std::string chunk(4096, 'z');
                                      return sink.write(chunk.data(), chunk.size());
                                  });
                          });
        site.start();
        qputenv(update::SiteOverrideVariable, site.address().toLatin1());
    }
    // The manifest as the site's state says: whole, refused, cut short or trickling.
    void answerManifest(const httplib::Request& req, httplib::Response& res) {
        switch (manifestState) {
        case ManifestState::Whole:
            return res.set_content(manifestBytes, "text/plain");
        case ManifestState::ServerError:
            res.status = 500;
            return res.set_content("broken", "text/plain");
        case ManifestState::CutShort:
            if (req.method == "HEAD")
                return res.set_content(manifestBytes, "text/plain");
            return res.set_content_provider(
                manifestBytes.size() + 1000, "text/plain",
                [bytes = manifestBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return offset == 0 && sink.write(bytes.data(), bytes.size());
                });
        case ManifestState::Trickling:
            return res.set_chunked_content_provider(
                "text/plain", [](std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.write("\r\n", 2);
                });
        }
    }
    void serve(const QString& manifest) {
        const std::lock_guard lock(mutex);
        manifestBytes = db::toWin1251(manifest).toStdString();
    }
    QString url(const char* name) const {
        return site.address() + QStringLiteral("/protect/files/") + QString::fromLatin1(name);
    }
    void noteTempFolder() {
        const std::lock_guard lock(mutex);
        seenInTemp << QDir(tempFolder).entryList(QDir::Files, QDir::Name).join(u',');
    }

    static void next(TfUpdate& wizard) {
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
    // To the list, tick these lines and only these, on to the downloads.
    static void install(TfUpdate& wizard, std::initializer_list<int> ticked) {
        next(wizard);
        for (int i = 0; i < wizard.CheckListBox1->count(); ++i)
            wizard.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        for (int line : ticked)
            tick(wizard, line);
        next(wizard);
    }
    static QList<Qt::CheckState> ticks(const TfUpdate& wizard) {
        QList<Qt::CheckState> result;
        for (int i = 0; i < wizard.CheckListBox1->count(); ++i)
            result << wizard.CheckListBox1->item(i)->checkState();
        return result;
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& [kind, text] : messages.shown)
            texts << text;
        return texts;
    }

    enum class ManifestState { Whole, ServerError, CutShort, Trickling };

    QString tempFolder;
    test::TestSite site;
    std::string manifestBytes;
    ManifestState manifestState = ManifestState::Whole;
    QStringList failing;
    std::mutex mutex;
    QStringList seenInTemp;
    ProgramControl control;
    std::optional<QStringList> restarted;
    bool ended = false;
};

TEST_F(Wizard, PagesButtonsAndTexts) {
    serve(QString());
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), u("Обновление данных..."));
    EXPECT_EQ(wizard.size(), QSize(688, 247));
    EXPECT_EQ(wizard.Label1->text(),
              u("Убедитесь, что у вас присутствует соединение \r\nс интернетом и нажмите "
                "кнопку \"Далее\""));
    EXPECT_EQ(wizard.btPrevios->text().remove('&'), u("<Назад"));
    EXPECT_EQ(wizard.btNext->text().remove('&'), u("Далее>"));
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
    EXPECT_EQ(site.count("GET"), 2);
}

// The wizard goes on from the keyboard: "Далее>" is the default button, so Enter moves to the
// list; there the focus is on the list (Space ticks a line), never on "Отмена", and Enter
// goes on to the downloads. Each button has its own Alt letter.
TEST_F(Wizard, EnterGoesOnAndEachButtonHasItsLetter) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    QApplication::setActiveWindow(&wizard);
    EXPECT_TRUE(wizard.btNext->isDefault());
    QSet<QChar> letters;
    for (QPushButton* button : {wizard.btPrevios, wizard.btNext, wizard.btCancel}) {
        const QString caption = button->text();
        const qsizetype amp = caption.indexOf('&');
        ASSERT_GE(amp, 0) << caption.toStdString();
        ASSERT_LT(amp + 1, caption.size());
        letters.insert(caption.at(amp + 1).toLower());
    }
    EXPECT_EQ(letters.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), wizard.btNext);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
    ASSERT_EQ(lines(wizard).size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), wizard.CheckListBox1);
    // Space ticks and unticks the line (on the first day it starts ticked).
    const Qt::CheckState offered = wizard.CheckListBox1->item(0)->checkState();
    QTest::keyClick(wizard.CheckListBox1, Qt::Key_Space);
    EXPECT_NE(wizard.CheckListBox1->item(0)->checkState(), offered);
    if (wizard.CheckListBox1->item(0)->checkState() == Qt::Checked)
        QTest::keyClick(wizard.CheckListBox1, Qt::Key_Space); // nothing to download here
    EXPECT_EQ(wizard.CheckListBox1->item(0)->checkState(), Qt::Unchecked);
    // Enter is "Далее>": with nothing ticked it says so and stays on the list.
    QTest::keyClick(wizard.CheckListBox1, Qt::Key_Return);
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_TRUE(messageTexts().back().startsWith(u("Ни одно обновление не выбрано")))
        << messageTexts().back().toStdString();
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
}

// Manifests that differ only by their text: the lines of the update list.
struct ManifestCase {
    const char* name;
    const char* manifest; // "URL" stands for a package's address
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
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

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
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "UPDATE.ZIP") +
          QStringLiteral("[NetDirect]\r\n") + entry(u("Сеть"), url("nalquan.zip"), "NetStock.zip"));
    QStringList shown;
    {
        TMain main(*dm, attachProductCatalogue);
        TfUpdate wizard(*dm, &main, control);
        const InfoTexts info(wizard);
        next(wizard);
        ASSERT_EQ(lines(wizard).size(), 2);
        tick(wizard, 0);
        tick(wizard, 1);
        next(wizard);

        ASSERT_FALSE(messageTexts().isEmpty());
        EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Каталог, Сеть"));
        ASSERT_TRUE(restarted.has_value());
        EXPECT_EQ(*restarted,
                  QStringList{QStringLiteral("/DATABASE=") + program.defaultDatabase()});
        EXPECT_FALSE(dm->database().isConnected());
        // Stored under the first letter of the name as the manifest gives it.
        EXPECT_TRUE(seenInTemp.filter(QRegularExpression("(^|,)U-0(,|$)")).size() > 0)
            << seenInTemp.join(u' ').toStdString();
        EXPECT_TRUE(seenInTemp.filter(QRegularExpression("(^|,)N-0(,|$)")).size() > 0)
            << seenInTemp.join(u' ').toStdString();
        EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(ui::parts::statusPanel(main, 2)->text().startsWith(u("Наличие от: ")));
        shown = info.texts;
        shown << wizard.InfoLabel->text(); // the last one shown
    }
    // Counted by a data module started anew, as the restarted program's, once the window
    // that worked on the old one is gone.
    const qint64 products = count(QStringLiteral("products"));
    const qint64 stock = count(QStringLiteral("product_cards"));
    EXPECT_GT(products, 0);
    EXPECT_GT(stock, 0);
    // The progress names the package: its bytes as they come in, then its records.
    const QString all = shown.join(u'|');
    const QRegularExpression received(u("^Каталог: принято \\d+ КБ из \\d+ КБ$"));
    EXPECT_FALSE(shown.filter(received).isEmpty()) << all.toStdString();
    for (const QString& text : {u("Каталог: загружаем список позиций: %1 из %1").arg(products),
                                u("Сеть: загружаем наличие на складах: %1 из %1").arg(stock)})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " in " << all.toStdString();
    EXPECT_EQ(shown.last(), u("Сеть: загружаем наличие на складах: %1 из %1").arg(stock));
    EXPECT_FALSE(all.contains(u("Принято"))) << all.toStdString();
}

// Another seat's import holds the catalogue when the wizard installs: the label over the
// install bar says so whole, with the time left, and the bar moves as a busy indicator (the
// window keeps painting: a timer fires); once the other import ends, the package goes in and
// the label and the bar are as before.
TEST_F(Wizard, WaitingForAnotherSeatsImportIsShownWholeOverAMovingBar) {
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "update.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    const QString before = wizard.Label5->text();
    db::CatalogueDb otherSeat;
    otherSeat.attach(dm->database().params());
    QString shown;
    bool busyBar = false;
    bool whole = false;
    otherSeat.write([&](db::WriteWork& held) {
        db::TakeImportLock(held, 0);
        // Looks at the window while events come in: once the label shows anything else, the
        // wait is on; the other seat's import then ends.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (wizard.Label5->text() == before)
                return;
            look.stop();
            shown = wizard.Label5->text();
            busyBar = wizard.pbInstall->minimum() == 0 && wizard.pbInstall->maximum() == 0;
            whole = wizard.Label5->isVisible() &&
                    wizard.Label5->fontMetrics().horizontalAdvance(shown) <=
                        wizard.Label5->contentsRect().width();
            held.commitSoFar();
        });
        look.start(20);
        install(wizard, {0});
    });
    EXPECT_TRUE(shown == update::ImportWaitText(60) || shown == update::ImportWaitText(59))
        << shown.toStdString();
    EXPECT_TRUE(busyBar);
    EXPECT_TRUE(whole) << wizard.Label5->fontMetrics().horizontalAdvance(shown);
    EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Каталог"));
    EXPECT_EQ(wizard.Label5->text(), before);
    EXPECT_GT(wizard.pbInstall->maximum(), 0);
}

// A seat of an office: the server goes away while the wizard installs, and comes back; the
// next try from the wizard (back to the list, on again) installs the package on a new
// attachment, without closing the wizard or refreshing the main window first.
TEST_F(Wizard, ATryAfterTheServerCameBackInstallsWithoutClosingTheWizard) {
    test::FirebirdServer server{VENDRAFN_PLUGINS_CONFIG};
    ASSERT_TRUE(server.isRunning());
    const QString file = dir.filePath(QStringLiteral("office.fdb"));
    test::copyCatalogueTemplate(file);
    {
        app::IniFile ini(program.configFileName);
        ini.writeString("Connect", "DataBase", server.connectionTo(file));
        ini.writeString("Connect", "SQLUserName", "SYSDBA");
        ini.writeString("Connect", "SQLPassword", test::FirebirdServer::sysdbaPassword());
    }
    ASSERT_NO_FATAL_FAILURE(DataModuleFixture::startDataModule());
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "update.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    tick(wizard, 0);
    ASSERT_TRUE(server.stop());
    next(wizard);
    EXPECT_FALSE(restarted.has_value());
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_TRUE(messageTexts().back().startsWith(u("Обновления не подключены.")))
        << messageTexts().back().toStdString();

    ASSERT_TRUE(server.start());
    messages.shown.clear();
    wizard.btPreviosClick();
    tick(wizard, 0);
    next(wizard);
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Каталог"));
    EXPECT_TRUE(restarted.has_value());
    db::CatalogueDb seat;
    db::ConnectParams params;
    params.database = server.connectionTo(file);
    params.password = test::FirebirdServer::sysdbaPassword();
    seat.attach(params);
    EXPECT_GT(update::QueryValue(seat, QStringLiteral("select count(*) from products")).toInt64(),
              0);
}

// The wait window (a discount package from the menu) shows the whole text of a wait, growing
// as the text needs, and is its small self again afterwards.
TEST(WaitWindow, AWaitIsShownWholeAndTheWindowShrinksBackAfterwards) {
    TfWait& wait = fWait();
    const auto destroy = qScopeGuard(destroyWait);
    wait.startProgress(0);
    const QSize size = wait.size();
    const QString idle = wait.Panel1->text();
    {
        WindowImportProgress progress(nullptr, wait.progress, wait.Panel1);
        progress.setProgressMax(5);
        progress.setProgressPosition(2);
        for (int secondsLeft : {60, 59}) {
            SCOPED_TRACE(secondsLeft);
            progress.showWaiting(update::ImportWaitText(secondsLeft));
            EXPECT_EQ(wait.Panel1->text(), update::ImportWaitText(secondsLeft));
            EXPECT_GE(wait.Panel1->height(), wait.Panel1->heightForWidth(wait.Panel1->width()));
            EXPECT_EQ(wait.progress->maximum(), 0);
        }
        progress.endWaiting();
    }
    EXPECT_EQ(wait.size(), size);
    EXPECT_EQ(wait.Panel1->text(), idle);
    EXPECT_EQ(wait.progress->maximum(), 5);
    EXPECT_EQ(wait.progress->value(), 2);
}

// "Далее>" with nothing to install says so and stays on the list: nothing is announced, nothing
// fetched, nothing restarted.
TEST_F(Wizard, NothingTickedIsToldAndTheListStays) {
    const struct {
        const char* name;
        QString manifest;
        QString told;
    } cases[] = {
        {"NothingTicked",
         QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"),
         u("Ни одно обновление не выбрано. Отметьте в списке обновления, которые нужно "
           "загрузить, и нажмите «Далее>».")},
        {"NothingOffered", QString(),
         u("Поставщик сейчас не предлагает обновлений. Нажмите «Отмена», чтобы закрыть окно.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        serve(c.manifest);
        const int headsBefore = site.count("HEAD");
        TfUpdate wizard(*dm, nullptr, control);
        install(wizard, {});
        EXPECT_EQ(messageTexts(), QStringList{c.told});
        EXPECT_FALSE(messageTexts().join(u' ').contains(Restart));
        EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
        EXPECT_TRUE(wizard.btNext->isEnabled());
        EXPECT_FALSE(restarted.has_value());
        EXPECT_EQ(site.count("HEAD"), headsBefore + 1); // the manifest only
        EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(test::CustomerTextFaults(messageTexts().join(u' ')), QStringList());
    }
}

// On the first day (no product yet) the offered packages start ticked; afterwards none does.
// The first catalogue's import offers no list of changes: every product in it is new.
TEST_F(Wizard, TheFirstDayTicksTheOfferedPackagesAndOffersNoChanges) {
    serve(QStringLiteral("[Update]\r\n") +
          entry(u("Каталог и цены"), url("update.zip"), "update.zip") +
          QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    ASSERT_EQ(count(QStringLiteral("products")), 0);
    {
        TfUpdate wizard(*dm, nullptr, control);
        next(wizard);
        EXPECT_EQ(ticks(wizard), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
        next(wizard);
        EXPECT_EQ(messageTexts(),
                  QStringList{Restart + u("\n\nПодключены: Каталог и цены, Наличие")});
        EXPECT_TRUE(messages.asked.empty());
        EXPECT_TRUE(restarted.has_value());
    }
    startDataModule();
    ASSERT_GT(count(QStringLiteral("products")), 0);
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    EXPECT_EQ(ticks(wizard), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked}));
}

TEST_F(Wizard, AFailedDownloadIsNotImportedAndTheMessageSaysSo) {
    failing << QStringLiteral("nalquan");
    serve(QStringLiteral("[Update]\r\n") + entry(u("Каталог"), url("update.zip"), "update.zip") +
          QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0, 1});
    EXPECT_EQ(messageTexts().back(),
              Restart +
                  u("\n\nПодключены: Каталог\n\nНе подключены:\nНаличие: на сайте "
                    "поставщика сбой. ") +
                  Later);
    EXPECT_TRUE(restarted.has_value());
    EXPECT_EQ(count(QStringLiteral("product_cards")), 0);
}

TEST_F(Wizard, WhenEveryTickedPackageFailedThereIsNoRestart) {
    failing << QStringLiteral("nalquan");
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].second,
              u("Обновления не подключены.\n\nНе подключены:\nНаличие: на сайте поставщика "
                "сбой. ") +
                  Later);
    EXPECT_FALSE(restarted.has_value());
    EXPECT_TRUE(dm->database().isConnected());
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetFiles);
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(Wizard, ACustomerRefusedWithAction9EndsTheProgramWithoutFurtherPackages) {
    ASSERT_TRUE(dm->database().executeDirect(QStringLiteral("update customer set code='77'")));
    const QString members = dir.filePath(QStringLiteral("refusal"));
    ASSERT_TRUE(QDir().mkpath(members));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    const std::pair<const char*, QByteArray> files[] = {
        {"nalquan", "1|Store|1|5\r\n"},
        {"infon",
         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "\r\n3\r\n"},
        {"setup", "BLACKLIST|77|9|Stop\r\n"}};
    for (const auto& [name, bytes] : files) {
        QFile file(members + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    supplierOutput(
        {QStringLiteral("pack-stock"), members, dir.filePath(QStringLiteral("site/refused.zip"))});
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
    for (const test::SeenRequest& request : site.requests())
        EXPECT_EQ(request.path.find("/protect/files/nalquan.zip"), std::string::npos);
}

TEST_F(Wizard, AnExistingInf0MakesTheManifestInf1) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    ASSERT_TRUE(QDir().mkpath(tempFolder));
    QFile old(tempFolder + QStringLiteral("inf-0.inf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    next(wizard);
    EXPECT_EQ(lines(wizard).size(), 1);
    ASSERT_FALSE(seenInTemp.isEmpty());
    EXPECT_EQ(seenInTemp.back(), QStringLiteral("inf-0.inf,inf-1.inf"));
    EXPECT_EQ(QDir(tempFolder).entryList(QDir::Files), QStringList{QStringLiteral("inf-0.inf")});
}

TEST_F(Wizard, NavigationWaitsForTheRequestAndClosingAbortsIt) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("slow.zip"), "nalquan.zip"));
    TfUpdate wizard(*dm, nullptr, control);
    wizard.show();
    next(wizard);
    tick(wizard, 0);
    bool checked = false;
    QObject::connect(&wizard.HttpCli().client(), &update::HttpClient::docData, &wizard, [&] {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(wizard.busy());
        EXPECT_FALSE(wizard.btNext->isEnabled());
        EXPECT_FALSE(wizard.btPrevios->isEnabled());
        EXPECT_EQ(QDir(tempFolder).entryList(QDir::Files), QStringList{QStringLiteral("n-0")});
        // A file of no announced size: what came in so far, by the package's title.
        EXPECT_TRUE(
            wizard.InfoLabel->text().contains(QRegularExpression(u("^Наличие: принято \\d+ КБ$"))))
            << wizard.InfoLabel->text().toStdString();
        wizard.btPreviosClick(); // a click that got through: nothing happens
        EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetFiles);
        wizard.close();
    });
    next(wizard);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(restarted.has_value());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(wizard.busy());
}

// A manifest that did not come whole ends the list page with its failure: nothing offered,
// nothing restarted, and the update can be started again.
struct ManifestFailureCase {
    const char* name;
    int state; // a Wizard::ManifestState
    const char* failure;
};

class ManifestFailures : public Wizard, public testing::WithParamInterface<ManifestFailureCase> {};

TEST_P(ManifestFailures, AreShownAndRestartNothing) {
    const ManifestFailureCase& c = GetParam();
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    {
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
    next(wizard);
    EXPECT_EQ(messageTexts().back(), Restart + u("\n\nПодключены: Наличие"));
    EXPECT_TRUE(restarted.has_value());
}

INSTANTIATE_TEST_SUITE_P(Wizard, ManifestFailures,
                         testing::Values(ManifestFailureCase{"ServerError", 1,
                                                             "на сайте поставщика сбой."},
                                         ManifestFailureCase{"CutShort", 2, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the wizard at any point, by its button or by closing the window.
struct LeaveCase {
    const char* name;
    int steps;     // 0 start page, 1 during the manifest, 2 the list, 3 during a download
    bool byCancel; // the Cancel button, otherwise the window's close
};

class Leaving : public Wizard, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, RestartsNothingAndLeavesNoFile) {
    const LeaveCase& c = GetParam();
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("slow.zip"), "nalquan.zip"));
    if (c.steps == 1) {
        const std::lock_guard lock(mutex);
        manifestState = ManifestState::Trickling;
    }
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
    QObject::connect(&wizard.HttpCli().client(), &update::HttpClient::docData, &wizard, [&] {
        const int page = wizard.Notebook1->currentIndex();
        if (((c.steps == 1 && page == TfUpdate::GetInf) ||
             (c.steps == 3 && page == TfUpdate::GetFiles)) &&
            !leftDuringRequest) {
            leftDuringRequest = true;
            EXPECT_TRUE(wizard.btCancel->isEnabled());
            leave();
        }
    });
    EXPECT_EQ(wizard.btCancel->text().remove('&'), u("Отмена"));
    if (c.steps >= 1)
        next(wizard);
    if (c.steps >= 3) {
        ASSERT_EQ(lines(wizard).size(), 1);
        tick(wizard, 0);
        next(wizard);
    }
    if (c.steps == 0 || c.steps == 2)
        leave();
    EXPECT_EQ(leftDuringRequest, c.steps == 1 || c.steps == 3);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_FALSE(wizard.busy());
    EXPECT_TRUE(messages.shown.empty()) << messageTexts().join(u'|').toStdString();
    EXPECT_FALSE(restarted.has_value());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(dm->database().isConnected());
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(count(QStringLiteral("product_cards")), cardsBefore);
}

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
    damaged.write(QByteArray(5000, 'd'));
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
    EXPECT_TRUE(last.startsWith(Restart + u("\n\nПодключены: Наличие\n\nНе подключены:\n"
                                            "Каталог: пакет повреждён")))
        << last.toStdString();
    EXPECT_EQ(test::CustomerTextFaults(last), QStringList()) << last.toStdString();
    EXPECT_TRUE(restarted.has_value());
    EXPECT_EQ(count(QStringLiteral("products")), productsBefore);
    EXPECT_GT(count(QStringLiteral("product_cards")), 0);
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

// Failures met on the way, told in the summary by the package's title, in Russian, with what
// to do: no English, no temporary path, no code; nothing imported, nothing restarted.
TEST_F(Wizard, FailuresAreToldInTheCustomersWords) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    test::packWithWriter({{"DATA/units", {"|1|шт"}},
                          {"DATA/groups", {"|10|-1|Двигатель"}},
                          {"DATA/products",
                           {"|100|10|ABC-100|SC-1|Поршень|Поршень двигателя|1|12.5|0|4|76 мм|",
                            "|101|10|ABC-101|SC-2|Кольцо|Кольца|1|3.25|0.0000|1|76 мм|"}},
                          {"DATA/parts", {"|100|101"}},
                          {"DATA/info", {"15.03.2030", "4"}},
                          {"DATA/setup", {"BLACKLIST|C-99|1|не вам"}}},
                         QByteArray(build::CataloguePackagePassword),
                         dir.filePath(QStringLiteral("site/badfield.zip")));
    failing << QStringLiteral("nalquan");
    serve(QStringLiteral("[Update]\r\n") +
          entry(u("Каталог и цены"), url("own/badfield.zip"), "update.zip") +
          QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    const qint64 productsBefore = count(QStringLiteral("products"));
    TfUpdate wizard(*dm, nullptr, control);
    install(wizard, {0, 1});
    ASSERT_FALSE(messageTexts().isEmpty());
    const QString last = messageTexts().back();
    const QStringList expected = {
        u("Каталог и цены: список позиций, строка 2, поле 10: «0.0000» — не целое число."),
        u("Наличие: на сайте поставщика сбой."),
    };
    for (const QString& part : expected)
        EXPECT_TRUE(last.contains(part)) << last.toStdString();
    EXPECT_TRUE(last.startsWith(u("Обновления не подключены."))) << last.toStdString();
    EXPECT_EQ(test::CustomerTextFaults(last), QStringList()) << last.toStdString();
    EXPECT_FALSE(restarted.has_value());
    EXPECT_EQ(count(QStringLiteral("products")), productsBefore);
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
}

// The status bar after an import through the wizard, failed or not: the customer number
// panel shows the number again, not the last record's progress; what the program does next
// (restart or not) and the files it leaves follow the outcome.
TEST_F(Wizard, TheStatusBarIsRestoredAfterEveryImport) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    test::packWithWriter({{"DATA/units", {"|1|шт"}},
                          {"DATA/groups", {"|10|-1|Двигатель"}},
                          {"DATA/products",
                           {"|100|10|EL-000007|SC-1|Поршень|Поршень|1|12.5|0|4|76 мм|",
                            "|101|10|EL-000008|SC-2|Кольцо|Кольца|1|12,50|0|1|76 мм|"}},
                          {"DATA/parts", {"|100|101"}},
                          {"DATA/info", {"15.03.2030", "4"}},
                          {"DATA/setup", {"BLACKLIST|C-99|1|не вам"}}},
                         QByteArray(build::CataloguePackagePassword),
                         dir.filePath(QStringLiteral("site/badprice.zip")));
    const struct {
        const char* name;
        const char* url;
        const char* fileName;
        bool restarts;
        const char* told;
    } cases[] = {
        {"FailedImport", "own/badprice.zip", "update.zip", false,
         "Каталог и цены: список позиций, строка 2, поле 9: «12,50» — не число с точкой перед "
         "дробной частью."},
        {"FailedDownload", "missing.zip", "update.zip", false,
         "Каталог и цены: файла нет на сайте поставщика."},
        {"Imported", "update.zip", "update.zip", true, "Подключены: Каталог и цены"},
    };
    exec(QStringLiteral("update customer set code = '4711'"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        restarted.reset();
        if (!dm->database().isConnected())
            startDataModule();
        reopenShared();
        serve(QStringLiteral("[Update]\r\n") +
              entry(u("Каталог и цены"), url(c.url), QString::fromLatin1(c.fileName)));
        TMain main(*dm, attachProductCatalogue);
        const QString before = ui::parts::statusPanel(main, 0)->text();
        ASSERT_EQ(before, u("Ваш № клиента: 4711"));
        TfUpdate wizard(*dm, &main, control);
        install(wizard, {0});
        ASSERT_FALSE(messageTexts().isEmpty());
        const QString last = messageTexts().back();
        EXPECT_TRUE(last.contains(u(c.told))) << last.toStdString();
        EXPECT_EQ(test::CustomerTextFaults(last), QStringList()) << last.toStdString();
        EXPECT_EQ(ui::parts::statusPanel(main, 0)->text(), before);
        EXPECT_EQ(restarted.has_value(), c.restarts);
        EXPECT_EQ(dm->database().isConnected(), !c.restarts);
        EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(Wizard, AnErrorInAPageIsTheWizardsFailureAndItGoesOn) {
    serve(QStringLiteral("[NalQuan]\r\n") + entry(u("Наличие"), url("nalquan.zip"), "nalquan.zip"));
    qputenv(update::SiteOverrideVariable, "http://www.example.com");
    TfUpdate wizard(*dm, nullptr, control);
    next(wizard);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].second.contains(QStringLiteral("VENDRA_SUPPLIER_SITE")))
        << messages.shown[0].second.toStdString();
    // The label tells the reason on one line; its tooltip and the box tell it whole.
    EXPECT_TRUE(wizard.InfoLabel->text().startsWith(u("Ошибка: адрес сайта поставщика")))
        << wizard.InfoLabel->text().toStdString();
    EXPECT_TRUE(wizard.InfoLabel->toolTip().endsWith(u("указывает не на этот компьютер")))
        << wizard.InfoLabel->toolTip().toStdString();
    EXPECT_TRUE(messages.shown[0].second.contains(u("указывает не на этот компьютер")));
    EXPECT_EQ(wizard.Notebook1->currentIndex(), TfUpdate::GetInf);
    EXPECT_FALSE(wizard.busy());
    EXPECT_TRUE(wizard.btPrevios->isEnabled());
    EXPECT_FALSE(restarted.has_value());

    qputenv(update::SiteOverrideVariable, site.address().toLatin1());
    QTest::mouseClick(wizard.btPrevios, Qt::LeftButton);
    next(wizard);
    EXPECT_EQ(lines(wizard), QStringList{u("Наличие от 01.02.2026")});
}

TEST_F(Wizard, SiteOverrideIsOnlyForThisComputer) {
    for (const char* address :
         {"http://127.0.0.1:8080", "https://localhost:9", "http://[::1]:80"}) {
        qputenv(update::SiteOverrideVariable, address);
        EXPECT_EQ(update::SupplierSiteAddress(), QString::fromLatin1(address));
    }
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
    main.openFileChooser = [&](QWidget*, const QString& title, const QString& filter) {
        askedTitle = title;
        askedFilter = filter;
        return packageFolder() + QStringLiteral("/discount.zip");
    };
    ui::parts::discountPackageCommand(main)->trigger();
    EXPECT_EQ(askedTitle, u("Выберите файл"));
    EXPECT_EQ(askedFilter, u("Файл спецпредложений (*.zip)"));
    EXPECT_EQ(messageTexts(), QStringList{u("Спец.предложение подключенно!")});
    EXPECT_TRUE(ui::parts::discountSwitch(main)->isChecked());
    EXPECT_TRUE(ui::parts::discountSwitch(main)->isVisible());
}

// After the package is installed the keys go to the product list again, not to a box of the
// tool rows: typing searches, Ctrl+A opens the offers.
TEST_F(Wizard, AfterTheDiscountPackageTheFocusIsInTheProductList) {
    TMain main(*dm, attachProductCatalogue);
    main.openFileChooser = [&](QWidget*, const QString&, const QString&) {
        return packageFolder() + QStringLiteral("/discount.zip");
    };
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(&main);
    ui::parts::searchBox(main)->setFocus();
    ui::parts::discountPackageCommand(main)->trigger();
    ASSERT_EQ(messageTexts(), QStringList{u("Спец.предложение подключенно!")});
    EXPECT_EQ(main.focusWidget(), ui::parts::productGrid(main));
}

// The discount package command on its window's interface alone.
class DiscountWindow : public DiscountPackageWindow {
public:
    DiscountWindow(app::TDM& dm, QString chosen) : dm_(dm), chosen_(std::move(chosen)) {}
    app::TDM& dataModule() const override { return dm_; }
    QWidget* dialogParent() override { return &parent; }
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

// A new customer's first day, offscreen: an empty catalogue, the first-day dialog, the update
// wizard against a supplier's site served by vendra-supplier on 127.0.0.1, the import, the
// restart and the priced catalogue.

#include "SupplierTool.h"
#include "app/BuildSettings.h"
#include "app/DataModule.h"
#include "datamodule_fixture.h"
#include "db/Prices.h"
#include "support/TestSite.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/dialogs/FirstDayDialog.h"
#include "ui/dialogs/UpdateWizard.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowParts.h"
#include "update/ImportContext.h"
#include "update/SupplierSite.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include <csignal>

namespace vendra::ui {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The demo packages are made for this number, and the tests type the same one into the dialog.
const QString Customer = QStringLiteral("C-1042");

// The supplier's site as the supplier runs it: vendra-supplier's demo packages for the
// customer, their manifest, and "vendra-supplier serve" on a free port of 127.0.0.1.
class SupplierSiteProcess {
public:
    // The order matters: the server picks its own port and prints it, and the manifest needs that
    // address as its base. It can therefore be written only once the server is running.
    SupplierSiteProcess() {
        test::supplierOutput({"demo", dir_.path(), "--products", "120", "--customer", Customer});
        process_.start(QStringLiteral(VENDRA_SUPPLIER_PROGRAM),
                       {"serve", dir_.path(), "--port", "0"});
        QString line;
        // Output may arrive in pieces, so it is collected up to the end of the line. A piece
        // ending in ":80" of a port 8081 would otherwise match as port 80. Each wait is limited to
        // 30 seconds.
        while (process_.waitForReadyRead(30000)) {
            line += QString::fromLocal8Bit(process_.readAllStandardOutput());
            if (line.contains(u'\n'))
                break;
        }
        const auto match = QRegularExpression("(http://127\\.0\\.0\\.1:\\d+)").match(line);
        // A constructor cannot use ASSERT, so a failed start is thrown. The destructor below does
        // not run in that case; the QProcess member ends the child when it is destroyed.
        if (!match.hasMatch())
            throw std::runtime_error("vendra-supplier serve did not start: " + line.toStdString());
        address_ = match.captured(1);
        test::supplierOutput({"manifest", dir_.path(), "--base", address_});
    }
    // Asks the server to end and gives it ten seconds before killing it. It has finished by the
    // time the members, and with them the served folder, go away.
    ~SupplierSiteProcess() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }
    const QString& address() const { return address_; }

private:
    // Declared before the process, so the folder is removed after it.
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
};

// Acts on whatever modal window is up, as the user would, until the test stops it.
class ModalDriver {
public:
    // A modal dialog blocks the code that opened it but runs an event loop of its own, so this
    // timer still fires every 20 ms. The action is called again at each tick while a modal window
    // is up; it must therefore look at the window's present state and not count on being called
    // once.
    explicit ModalDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                act_(modal);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> act_;
    // Declared last and so destroyed first: no tick can reach an action that is already gone.
    QTimer timer_;
};

// Starts each test with a new program folder and an empty catalogue. A restart is recorded instead
// of carried out, so a test can start the data module again itself with the parameters it was
// given.
class FirstDay : public testing::Test, protected test::DataModuleFixture {
protected:
    void SetUp() override {
        // The folder must exist before TMPDIR names it. Temporary files then land in the test's
        // own folder and vanish with it.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        makeProgram();
        start();
        // Set up after the data module has started; a test passes it to each window it lets run an
        // update.
        control = {[this](const QStringList& params) { restarted = params; }, [] {}};
    }
    void TearDown() override {
        // The environment belongs to the whole process, so values left here would reach the tests
        // that follow.
        qunsetenv(update::SiteOverrideVariable);
        qunsetenv("TMPDIR");
    }
    // As the program starts, and as it starts again after an update: the database named.
    void start() { startDataModule({QStringLiteral("/DATABASE=") + program.defaultDatabase()}); }

    // The first-day dialog filled in and saved.
    static void fillIn(TfFirstDay& dialog, const QString& code, const QString& rate) {
        // Types as a user does, after clearing whatever the dialog filled in. If the values were
        // not accepted, the click on the disabled button would do nothing and the dialog would
        // stay open.
        dialog.edCustomerCode->clear();
        QTest::keyClicks(dialog.edCustomerCode, code);
        dialog.edRate->clear();
        QTest::keyClicks(dialog.edRate, rate);
        QTest::mouseClick(dialog.btSave, Qt::LeftButton);
    }

    ProgramControl control;
    // Empty until a restart is asked for, which also tells the driver that the update is through.
    std::optional<QStringList> restarted;
};

TEST_F(FirstDay, FromAnEmptyCatalogueToPricesOfTheSuppliersPackages) {
    const SupplierSiteProcess site;
    qputenv(update::SiteOverrideVariable, site.address().toLatin1());
    ASSERT_EQ(update::QueryValue(dm->database(), "select count(*) from products").toInt64(), 0);
    ASSERT_TRUE(TfFirstDay::Needed(*dm));

    QStringList seen;
    {
        TMain window(*dm, attachProductCatalogue);
        window.programControl = control;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(ui::parts::rateMissingNote(window)->isVisible());
        const ModalDriver user([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<TfFirstDay*>(modal)) {
                seen << "first day";
                fillIn(*dialog, Customer, "41.25");
            } else if (auto* wizard = qobject_cast<TfUpdate*>(modal)) {
                if (wizard->busy())
                    return;
                if (restarted) {
                    wizard->reject(); // the program would have ended here
                } else if (wizard->Notebook1->currentIndex() == TfUpdate::StartPage) {
                    seen << "wizard";
                    QTest::mouseClick(wizard->btNext, Qt::LeftButton);
                } else if (wizard->Notebook1->currentIndex() == TfUpdate::GetInf &&
                           wizard->CheckListBox1->count() > 0) {
                    for (int i = 0; i < wizard->CheckListBox1->count(); ++i)
                        wizard->CheckListBox1->item(i)->setCheckState(Qt::Checked);
                    QTest::mouseClick(wizard->btNext, Qt::LeftButton);
                }
            }
        });
        OfferFirstDay(window, true);
    }
    EXPECT_EQ(seen, (QStringList{"first day", "wizard"}));
    ASSERT_TRUE(restarted.has_value());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_TRUE(messages.shown.back().second.startsWith(
        u("Обновления подключены. Программа будет перезапущена!")))
        << messages.shown.back().second.toStdString();

    // The program as it starts again.
    startDataModule(*restarted);
    EXPECT_FALSE(TfFirstDay::Needed(*dm));
    EXPECT_EQ(dm->CustomerCode(), Customer);
    EXPECT_EQ(dm->CurrentRate(), *db::Fixed4::parse("41.25"));
    {
        TMain window(*dm, attachProductCatalogue);
        window.programControl = control;
        EXPECT_FALSE(ui::parts::rateMissingNote(window)->isVisibleTo(&window));
    }
    const qint64 products =
        update::QueryValue(dm->database(), "select count(*) from products").toInt64();
    EXPECT_EQ(products, 120);
    // Every price against the reference: the stored price turned back with the build's
    // factor of ID_PRODUCT mod 3 (remainder 1 divides), times the rate, to four places; the
    // euro price is the local one over the rate.
    const long double rate = 41.25L;
    dm->OpenProducts(db::ProductQuery{});
    db::Dataset& list = dm->qryProducts;
    list.fetchAll(); // the list reads its rows as they are needed: every one here
    ASSERT_EQ(list.recordCount(), products);
    for (int r = 0; r < list.recordCount(); ++r) {
        list.moveTo(r);
        const qint64 id = list.value("ID_PRODUCT").toInt64();
        const long double factor = build::PriceFactorTenths[id % 3] / 10.0L;
        const long double stored = list.value("PRICE_RETAIL").toFixed().toLongDouble();
        const std::optional<db::Fixed4> local =
            db::roundHalfEven(id % 3 == 1 ? stored * rate / factor : stored * rate * factor, 4);
        ASSERT_TRUE(local.has_value()) << id;
        EXPECT_GT(local->units, 0) << id;
        EXPECT_EQ(list.value("PRICE_RETAIL_GRN").toFixed(), *local) << id;
        EXPECT_EQ(list.value("PRICE_RETAIL_EURO").toFixed(),
                  *db::roundHalfEven(local->toLongDouble() / rate, 4))
            << id;
    }
}

// A site whose manifest fails: whatever the wizard says, the customer's values stay stored
// and the update command leads to the wizard again.
TEST_F(FirstDay, AfterAFailedManifestTheUpdateCommandStillLeadsToTheWizard) {
    test::TestSite site;
    site.server().Get("/protect/files/download.inf",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    site.start();
    qputenv(update::SiteOverrideVariable, site.address().toLatin1());

    TMain window(*dm, attachProductCatalogue);

    window.programControl = control;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int wizards = 0;
    const ModalDriver user([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<TfFirstDay*>(modal)) {
            fillIn(*dialog, Customer, "40");
        } else if (auto* wizard = qobject_cast<TfUpdate*>(modal)) {
            if (wizard->busy())
                return;
            if (wizard->Notebook1->currentIndex() == TfUpdate::StartPage) {
                ++wizards;
                QTest::mouseClick(wizard->btNext, Qt::LeftButton);
            } else {
                wizard->reject();
            }
        } else if (auto* box = qobject_cast<QDialog*>(modal)) {
            box->reject();
        }
    });
    OfferFirstDay(window, true);
    EXPECT_EQ(wizards, 1);
    EXPECT_FALSE(restarted.has_value());
    EXPECT_EQ(dm->CustomerCode(), Customer);
    EXPECT_FALSE(TfFirstDay::Needed(*dm));

    emit ui::parts::settingsMenu(window)->aboutToShow();
    EXPECT_TRUE(ui::parts::updateCommand(window)->isEnabled());
    EXPECT_EQ(ui::parts::updateCommand(window)->text(), u("Проверить наличие обновлений..."));
    ui::parts::updateCommand(window)->trigger();
    EXPECT_EQ(wizards, 2);
    EXPECT_FALSE(restarted.has_value());
}

// The dialog can be left: nothing is stored, no wizard opens, and it is needed again.
TEST_F(FirstDay, LeftTheDialogStoresNothingAndComesBack) {
    int dialogs = 0;
    int wizards = 0;
    {
        TMain window(*dm, attachProductCatalogue);
        window.programControl = control;
        const ModalDriver user([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<TfFirstDay*>(modal)) {
                ++dialogs;
                QTest::keyClicks(dialog->edCustomerCode, Customer);
                // The number is typed but the rate is not, so there is something to lose when the
                // dialog is left.
                EXPECT_FALSE(dialog->btSave->isEnabled()) << "no rate yet";
                QTest::mouseClick(dialog->btLater, Qt::LeftButton);
            } else if (auto* wizard = qobject_cast<TfUpdate*>(modal)) {
                ++wizards;
                wizard->reject();
            }
        });
        OfferFirstDay(window, true);
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(wizards, 0);
    // Checked twice: in the running data module and, after start, in a new one that reads the
    // database afresh.
    EXPECT_TRUE(TfFirstDay::Needed(*dm));
    EXPECT_TRUE(dm->CustomerCode().isEmpty());
    EXPECT_EQ(dm->CurrentRate(), db::Fixed4{});
    start();
    EXPECT_TRUE(TfFirstDay::Needed(*dm));
}

// Each field says what keeps "Сохранить" disabled.
TEST_F(FirstDay, SaveWaitsForACustomerNumberAndAPositiveRate) {
    const struct {
        const char* code;
        const char* rate;
        const char* problem; // empty: the values can be saved
    } cases[] = {
        {"", "41.25", "Введите № клиента."},
        {"   ", "41.25", "Введите № клиента."},
        {"C-1", "", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "0", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "-3", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "41,2,5", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "41,2.5", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "0,0", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "41,25", ""}, // the decimal comma of a Russian keyboard
        {"C-1", "abc", "Курс должен быть положительным числом, например 41.25."},
        {"C-1", "41.25", ""},
        {" C-1 ", "7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.rate);
        TfFirstDay dialog(*dm);
        dialog.edCustomerCode->setText(QString::fromUtf8(c.code));
        dialog.edRate->setText(QString::fromUtf8(c.rate));
        EXPECT_EQ(dialog.lbProblem->text(), u(c.problem));
        EXPECT_EQ(dialog.btSave->isEnabled(), *c.problem == 0);
    }
    EXPECT_EQ(dm->qryCustomer.value("CODE").toString(), QString());
}

// Opened on an empty catalogue the dialog says nothing yet: the empty fields and the disabled
// "Сохранить" say enough. A message appears once the user types, without the dialog growing,
// on the normal font and on one twice its size (a screen at 200 %).
TEST_F(FirstDay, SaysNothingBeforeTypingAndKeepsItsWidth) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        TfFirstDay dialog(*dm);
        QFont font = dialog.font();
        font.setPointSizeF(font.pointSizeF() * scale);
        dialog.setFont(font);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.lbProblem->text(), QString());
        EXPECT_FALSE(dialog.btSave->isEnabled());
        const QSize opened = dialog.size();
        const struct {
            const char* code;
            const char* rate;
            const char* problem;
        } typed[] = {{"", "4", "Введите № клиента."},
                     {"C-1", "abc", "Курс должен быть положительным числом, например 41.25."},
                     {"C-1", "41,25", ""}};
        for (const auto& t : typed) {
            dialog.edCustomerCode->setText(QString::fromUtf8(t.code));
            dialog.edRate->setText(QString::fromUtf8(t.rate));
            QTest::qWait(20);
            EXPECT_EQ(dialog.lbProblem->text(), u(t.problem));
            EXPECT_EQ(dialog.size(), opened) << t.problem;
            EXPECT_TRUE(dialog.lbProblem->text().isEmpty() ||
                        dialog.lbProblem->fontMetrics().horizontalAdvance(
                            dialog.lbProblem->text()) <= dialog.lbProblem->width());
        }
    }
}

} // namespace
} // namespace vendra::ui

/*
 * Leads the user through three pages in one dialog: a start page, a tickable list of offered
 * packages, and a page that downloads and imports the ticked ones. Both navigation buttons go
 * through moveTo, which switches the page and then runs that page's work inside the same click
 * handler, with busy_ blocking further navigation until it ends. The update session first supplies
 * the list and later takes the ticked row numbers, while the dialog itself displays download
 * progress and WizardImportProgress displays import progress. An update that imported something
 * normally ends in finish, which reports the outcome, detaches the database and restarts the
 * program.
 */
#include "ui/dialogs/UpdateWizard.h"

#include "app/DataModule.h"
#include "app/IniFile.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "ui/catalogue/ChangesFilter.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StatusPanel.h"
#include "ui/support/FailureText.h"
#include "ui/support/WindowImportProgress.h"
#include "update/ImportContext.h"
#include "update/PackageImport.h"
#include "update/SlotGuard.h"
#include "update/SupplierSite.h"
#include "update/TempFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>

namespace vendra::ui {

namespace {

QLabel* titleLabel(const char* name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    return label;
}

// The range of 0 to 1 with value 0 gives an empty, motionless bar until real limits are known.
QProgressBar* smoothBar(const char* name, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

// A size as the customer reads it: "12 КБ" below a megabyte, "1,2 МБ" above.
QString sizeText(qint64 bytes) {
    // Kilobytes are rounded up, so a single byte reads as 1 КБ and 1025 bytes as 2 КБ; only 0
    // bytes gives 0. Just below a megabyte, 1048575 bytes still reads as 1024 КБ. From there on
    // one decimal is kept, so 1572864 bytes becomes "1,5 МБ".
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = KiB * KiB;
    const QLocale russian(QLocale::Russian);
    if (bytes < MiB)
        return text("%1 КБ").arg(russian.toString((bytes + KiB - 1) / KiB));
    return text("%1 МБ").arg(russian.toString(static_cast<double>(bytes) / MiB, 'f', 1));
}

// An import's progress in the main window's status bar and the wizard's install bar, and on
// the wizard's information label by the package's title: "Каталог и цены: загружаем список
// позиций: 40 000 из 100 000".
class WizardImportProgress : public WindowImportProgress {
public:
    // message: where a wait for another seat's import is told; info: the package's progress.
    WizardImportProgress(QLabel* statusPanel, QProgressBar* bar, QLabel* message, QLabel* info,
                         const QString& package)
        : WindowImportProgress(statusPanel, bar, message), info_(info), package_(package) {}

    // Clearing the total silences setProgressPosition until setProgressMax announces the new
    // member's size, so a position is not shown against the previous member's total.
    void startFile(const QString& member) override {
        file_ = PackageMemberTitle(member);
        total_ = 0;
    }
    // Positions count from 0, so the highest position is one less than the number of items. A max
    // of 99999 gives total_ 100000 and step_ 1000; position 39999 is then the 40000th item and
    // gets a line. Totals below 100 would give a step of 0, and a division by zero in the modulo,
    // hence the lower bound of 1. The sum is done in 64 bits so that the largest int does not
    // overflow.
    void setProgressMax(int max) override {
        WindowImportProgress::setProgressMax(max);
        total_ = qint64{max} + 1;
        step_ = std::max<qint64>(total_ / 100, 1);
        show(0);
    }
    void setProgressPosition(int position) override {
        WindowImportProgress::setProgressPosition(position);
        // One line for each hundredth: the label is painted at once, outside the event loop.
        if (total_ > 0 && ((position + 1) % step_ == 0 || position + 1 == total_))
            show(position + 1);
    }

private:
    // Without a member title there is nothing meaningful to say, so calls made before startFile
    // leave the label as it was.
    void show(qint64 done) {
        if (file_.isEmpty())
            return;
        const QLocale russian(QLocale::Russian);
        info_->setText(text("%1: загружаем %2: %3 из %4")
                           .arg(package_, file_, russian.toString(done), russian.toString(total_)));
        // setText only schedules a paint, which would wait for the event loop while the import
        // occupies this thread.
        info_->repaint();
    }

    QLabel* info_;
    // A reference, not a copy: the wizard changes its package_ as each package begins, and the
    // next line shown here picks up the new title. The string must therefore outlive this object.
    const QString& package_;
    QString file_;
    qint64 total_ = 0;
    qint64 step_ = 1;
};

} // namespace

// The order matters: buildPages creates the widgets that the later steps use, download_ must exist
// before FormCreate sets its proxy, and updateButtons needs both the pages and the buttons.
TfUpdate::TfUpdate(app::TDM& dm, ImportWindow* main, ProgramControl control, QWidget* parent)
    : QDialog(parent), dm_(dm), main_(main), control_(std::move(control)) {
    setObjectName(QStringLiteral("fUpdate"));
    setWindowTitle(text("Обновление данных..."));
    setFixedSize(688, 247);
    buildPages();
    // DownloadDisplay is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not do it from outside.
    download_ = std::make_unique<update::UpdateDownload>(static_cast<DownloadDisplay&>(*this));
    FormCreate();
    connect(btNext, &QPushButton::clicked, this, &TfUpdate::btNextClick);
    connect(btPrevios, &QPushButton::clicked, this, &TfUpdate::btPreviosClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TfUpdate::~TfUpdate() = default;

// The pages must be added in the order of the Page enum, because the stack's index is compared
// directly with StartPage, GetInf and GetFiles. The page widgets are created without a parent, and
// addWidget hands their ownership to the stack.
void TfUpdate::buildPages() {
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(16, 8, 657, 189);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = titleLabel("Label1",
                        text("Убедитесь, что у вас присутствует соединение \r\nс интернетом и "
                             "нажмите кнопку \"Далее\""),
                        Panel1);
    Label1->setGeometry(96, 64, 480, 48);
    Notebook1->addWidget(Panel1);

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label2 = titleLabel("Label2", text("Перечень имеющихся обновлений"), Panel2);
    Label2->setGeometry(86, 8, 485, 20);
    CheckListBox1 = new QListWidget(Panel2);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setGeometry(86, 36, 485, 141);
    Notebook1->addWidget(Panel2);

    auto* files = new QWidget;
    files->setObjectName(QStringLiteral("GetFilesPage"));
    Label3 = titleLabel("Label3", text("Закачка и установка обновлений"), files);
    Label3->setGeometry(94, 8, 469, 20);
    InfoLabel = new QLabel(files);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(94, 40, 469, 20);
    pbDownload = smoothBar("pbDownload", files);
    pbDownload->setGeometry(94, 64, 469, 16);
    Label5 = new QLabel(text("Установка обновления"), files);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(94, 100, 469, 20);
    pbInstall = smoothBar("pbInstall", files);
    pbInstall->setGeometry(94, 124, 469, 16);
    lbfile = new QLabel(files);
    lbfile->setObjectName(QStringLiteral("lbfile"));
    // An explicit hide keeps the label invisible when its page is shown; it only carries the name
    // of the package being processed.
    lbfile->hide();
    Notebook1->addWidget(files);

    // Enter moves on ("Далее>" is the default button); each button has its Alt letter.
    btPrevios = new QPushButton(text("<&Назад"), this);
    btPrevios->setObjectName(QStringLiteral("btPrevios"));
    btPrevios->setGeometry(428, 212, 75, 25);
    // Push buttons in a dialog are auto-default, which lets the focused one take Enter. Switching
    // that off on all three keeps Enter on btNext even when another button has the focus.
    btPrevios->setAutoDefault(false);
    btNext = new QPushButton(text("&Далее>"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setGeometry(512, 212, 75, 25);
    btNext->setAutoDefault(false);
    btNext->setDefault(true);
    btCancel = new QPushButton(text("&Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(596, 212, 75, 25);
    btCancel->setAutoDefault(false);
    // Set only now because Qt needs both widgets of a pair to be in the same window, and the list
    // joins the dialog when its page enters the stack.
    setTabOrder(CheckListBox1, btPrevios);
    setTabOrder(btPrevios, btNext);
    setTabOrder(btNext, btCancel);
}

// The proxy settings are read once per dialog, before any request can start, so the list and the
// packages are fetched through the same proxy.
void TfUpdate::FormCreate() {
    app::IniFile ini = dm_.program().openConfiguration();
    download_->client().setProxy(update::ReadProxySettings(ini));
}

QString TfUpdate::infoText() const {
    return InfoLabel->text();
}

void TfUpdate::setInfoText(const QString& value) {
    InfoLabel->setText(value);
}

void TfUpdate::setDownloadMaximum(int maximum) {
    // A maximum of 0 would turn the bar into a busy indicator; without a size it stays still.
    pbDownload->setMaximum(std::max(maximum, 1));
}

void TfUpdate::setDownloadPosition(int position) {
    pbDownload->setValue(position);
}

// An announced size of 0 or less means the total is unknown and is left out, as is a resume point
// of 0. For example, 1572864 received of 3145728, resumed at 524288, reads "принято 1,5 МБ из 3,0
// МБ (продолжено с 512 КБ)" after the package title.
void TfUpdate::showReceived(qint64 received, qint64 announced, qint64 resumedAt) {
    QString shown = text("%1: принято %2").arg(package_, sizeText(received));
    if (announced > 0)
        shown += text(" из ") + sizeText(announced);
    if (resumedAt > 0)
        shown += text(" (продолжено с %1)").arg(sizeText(resumedAt));
    InfoLabel->setText(shown);
}

void TfUpdate::showDownloaded(qint64 bytes) {
    InfoLabel->setText(text("%1: принято %2").arg(package_, sizeText(bytes)));
}

// Derives the buttons' state from the page, busy_ and manifestFailed_, so it has to be called
// again after a change to any of them. "Далее" is off on the last page and on a list page whose
// list did not arrive; "Назад" stays available there, and coming forward again repeats the
// request.
void TfUpdate::updateButtons() {
    const int page = Notebook1->currentIndex();
    btPrevios->setEnabled(!busy_ && page > StartPage);
    btNext->setEnabled(!busy_ && page < GetFiles && !(page == GetInf && manifestFailed_));
    // The focus stays on the page's own control or on the way on, never on "Отмена" alone.
    if (busy_)
        return;
    if (page == GetInf && CheckListBox1->count() > 0) {
        if (CheckListBox1->currentRow() < 0)
            CheckListBox1->setCurrentRow(0); // Space ticks it
        CheckListBox1->setFocus();
    } else if (btNext->isEnabled())
        btNext->setFocus();
}

bool TfUpdate::anythingTicked() const {
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

// A false answer on failure means the boxes start unticked and the import's changes are offered as
// usual.
bool TfUpdate::catalogueEmpty() {
    try {
        return update::QueryValue(dm_.database(), QStringLiteral("select count(*) from products"))
                   .toInt64() == 0;
    } catch (const std::exception&) {
        // Not known now (the server gone, say): an ordinary day; the import tells the rest.
        return false;
    }
}

void TfUpdate::btNextClick() {
    // Nothing to install is no update: the list stays, and says why.
    if (!busy_ && Notebook1->currentIndex() == GetInf && !anythingTicked()) {
        vendra::userMessages().show(
            vendra::MessageKind::Information,
            CheckListBox1->count() == 0
                ? text("Поставщик сейчас не предлагает обновлений. Нажмите «Отмена», чтобы "
                       "закрыть окно.")
                : text("Ни одно обновление не выбрано. Отметьте в списке обновления, которые "
                       "нужно загрузить, и нажмите «Далее>»."));
        return;
    }
    // An exception from the page's work arrives at pageFailed as a Failure. The scope guard in
    // PageManager1PageChanged has already run by then, so the buttons work again while the message
    // box is open.
    update::RunGuarded([this] { moveTo(Notebook1->currentIndex() + 1); },
                       [this](const update::Failure& failure) { pageFailed(failure); });
}

void TfUpdate::btPreviosClick() {
    update::RunGuarded([this] { moveTo(Notebook1->currentIndex() - 1); },
                       [this](const update::Failure& failure) { pageFailed(failure); });
}

void TfUpdate::showFailure(const update::Failure& failure) {
    // The label holds one line: the reason, cut to its width; the whole in its tooltip.
    const QString shown = text("Ошибка: ") + FailureReason(failure);
    InfoLabel->setText(
        InfoLabel->fontMetrics().elidedText(shown, Qt::ElideRight, InfoLabel->width()));
    InfoLabel->setToolTip(shown);
}

void TfUpdate::pageFailed(const update::Failure& failure) {
    showFailure(failure);
    vendra::userMessages().show(vendra::MessageKind::Error, FailureText(failure));
}

// Out-of-range pages are ignored, so the callers can simply add or subtract 1 from the current
// index. The closing_ test keeps a dialog that is being closed from starting new work.
void TfUpdate::moveTo(int page) {
    // A click that reached us while a page's work runs must not start a second one inside it.
    if (busy_ || closing_ || page < StartPage || page > GetFiles)
        return;
    Notebook1->setCurrentIndex(page);
    PageManager1PageChanged();
}

// Runs the work of whichever page is current. It also runs on a return to an earlier page, so
// going back from the download page fetches the list anew and resets the ticks.
void TfUpdate::PageManager1PageChanged() {
    // The navigation stays disabled while the page's work runs, whatever way it ends.
    busy_ = true;
    updateButtons();
    // The guard acts on a normal return and on an exception alike; without it a failed page would
    // leave the navigation disabled for good.
    const auto idle = qScopeGuard([this] {
        busy_ = false;
        updateButtons();
    });
    // The folder and the session are created on the first page change and then kept, so the
    // session that fetched the list is the one that later receives the ticked rows. Creating them
    // here rather than in the constructor also lets an exception reach pageFailed.
    if (tempFolder_.isEmpty())
        tempFolder_ = update::PackageTempFolder();
    if (!session_)
        session_ = std::make_unique<update::UpdateSession>(*download_, tempFolder_);
    if (Notebook1->currentIndex() == GetInf)
        arriveAtGetInf();
    else if (Notebook1->currentIndex() == GetFiles)
        arriveAtGetFiles();
}

void TfUpdate::arriveAtGetInf() {
    CheckListBox1->clear();
    // Assumed failed until the list has arrived, so that an early return or an exception leaves
    // "Далее" disabled when the guard calls updateButtons.
    manifestFailed_ = true;
    const update::InfOutcome outcome = session_->GetInf(update::SupplierSiteAddress());
    if (outcome.failure.failed()) {
        // A cancelled request or a closing window is the user's own doing and gets no error box.
        if (!outcome.cancelled && !closing_)
            vendra::userMessages().show(
                vendra::MessageKind::Error,
                FailureText(text("Перечень обновлений не получен"), outcome.failure));
        return;
    }
    manifestFailed_ = false;
    // On the first day every offered package is wanted: the catalogue and the stock.
    firstDay_ = catalogueEmpty();
    const Qt::CheckState ticked = firstDay_ ? Qt::Checked : Qt::Unchecked;
    // Rows are added in the order of the session's lines, and arriveAtGetFiles passes row numbers
    // back to it. Sorting or filtering this list would make those numbers point at other packages.
    for (const QString& line : outcome.lines) {
        auto* item = new QListWidgetItem(line, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn only once an item has a check state, so it is set even when unticked.
        item->setCheckState(ticked);
    }
}

void TfUpdate::arriveAtGetFiles() {
    std::vector<int> checked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            checked.push_back(i);
    // Progress and importer live only for this call, and the importer uses progress, so progress
    // is declared first and destroyed last. Without a main window there is no status panel or
    // stock view to pass on.
    WizardImportProgress progress(main_ ? main_->importStatusPanel() : nullptr, pbInstall, Label5,
                                  InfoLabel, package_);
    update::PackageImporter importer(update::catalogueDataOf(dm_), progress, tempFolder_,
                                     main_ ? &main_->stockView() : nullptr);
    // The changes of the first catalogue are the whole catalogue: nothing to show.
    const bool firstCatalogue = firstDay_;
    const update::FilesOutcome outcome =
        session_->GetFiles(checked, importer, [this](const QString& title, const QString& name) {
            // This one assignment renames the package for both the download lines in showReceived
            // and the import lines in WizardImportProgress.
            package_ = title;
            lbfile->setText(name);
        });
    // The changes are read from the importer only after GetFiles has returned. On the first day an
    // empty set is passed instead, which keeps finish from offering them.
    finish(outcome, !checked.empty(),
           firstCatalogue ? update::CatalogueChanges{} : importer.changes());
}

// Decides between five endings: silence, program end, a warning that leaves the wizard open, a
// plain restart, and a restart that will show the changes. The tests are ordered, so an end
// request is honoured before any message is built.
void TfUpdate::finish(const update::FilesOutcome& outcome, bool anythingChecked,
                      const update::CatalogueChanges& changes) {
    // Stopped by the user: the program starts anew only for what was already imported.
    if ((outcome.cancelled || closing_) && outcome.imported.isEmpty())
        return;
    if (outcome.endRequested) {
        control_.end();
        return;
    }
    QString details;
    if (!outcome.imported.isEmpty())
        details += text("\n\nПодключены: ") + outcome.imported.join(QStringLiteral(", "));
    // Packages that failed are listed even when others succeeded, so a partial update shows both
    // lists in one message and still restarts.
    if (!outcome.notImported.empty()) {
        details += text("\n\nНе подключены:");
        for (const update::Failure& failure : outcome.notImported)
            details += u'\n' + FailureText(failure);
    }
    // With nothing imported there is no reason to restart, so the user stays in the wizard and can
    // go back to choose again.
    if (!anythingChecked || outcome.imported.isEmpty()) {
        vendra::userMessages().show(vendra::MessageKind::Warning,
                                    text("Обновления не подключены.") + details);
        return;
    }
    vendra::userMessages().show(vendra::MessageKind::Information,
                                text("Обновления подключены. Программа будет перезапущена!") +
                                    details);
    // What the catalogue package changed, offered to be shown after the restart.
    if (const QString summary = ChangesSummary(changes);
        !summary.isEmpty() &&
        vendra::userMessages().askYesNo(summary + text("\n\nПоказать их после перезапуска?")))
        AskToShowChangesAtStart(dm_);
    // The database is let go before the restart is requested, so this must remain the last use of
    // the connection here.
    dm_.database().detach();
    RestartProgram();
}

void TfUpdate::RestartProgram() {
    control_.restart(dm_.params());
}

// Cancel, Escape and the window's close button all arrive here through reject, so this one
// override covers each way of closing.
void TfUpdate::done(int result) {
    // Closing while a file comes in ends its request; the page's work then stops and its
    // partial file is deleted.
    if (busy_) {
        // Set before the abort, so that code woken by it already sees the window as closing and
        // neither reports an error nor moves to another page. Packages imported by then still lead
        // to the restart in finish.
        closing_ = true;
        download_->client().abort();
    }
    QDialog::done(result);
}

void RunUpdateWizard(app::TDM& dm, ImportWindow& main, const ProgramControl& control,
                     QWidget* parent) {
    // The wizard lives on the stack and exec blocks until it closes. A page's work started from a
    // click runs inside exec, so it has to unwind before the wizard is destroyed.
    TfUpdate wizard(dm, &main, control, parent);
    wizard.exec();
}

} // namespace vendra::ui

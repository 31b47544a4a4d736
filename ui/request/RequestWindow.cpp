/*
 * Shows one request at a time and lets the user edit a draft, print it, export it or send it. The
 * cart's book holds the data; request_ is the id on screen and lines_ is the grid's model.
 * showRequest is where every switch of request ends: it brings a draft's prices up to date,
 * refills the choice, loads the lines and sets what may be edited. Changes go straight to the
 * book, after which the totals are read from it again. Pasted lists, list files and typed codes
 * meet in addItems, while the PDF, the printer and the accounting file start from document().
 */
#include "ui/request/RequestWindow.h"

#include "app/BuildSettings.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "db/DisplayFormat.h"
#include "output/AmountInWords.h"
#include "output/RequestAccounting.h"
#include "output/RequestExport.h"
#include "output/RequestPrint.h"
#include "ui/grid/GridExportCommand.h"
#include "ui/request/OrderListDialog.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestLinesModel.h"
#include "ui/request/RequestSending.h"
#include "ui/support/FileOpener.h"
#include "update/OrderListFile.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace vendra::ui {
namespace {

using vendra::MessageKind;
using vendra::userMessages;

// A reference to the output module's mask, so a change of the mask there also changes the totals
// shown in this window.
const QString& Money = output::RequestMoneyMask;

// The switch has no default, so a compiler can warn about a state added later without its text. A
// value outside the three states gives an empty label.
QString stateText(const db::RequestHeader& h) {
    switch (h.state) {
    case db::RequestState::Draft:
        return text("черновик");
    case db::RequestState::ToSend:
        return text("к отправке");
    case db::RequestState::Sent:
        return text("отправлена %1, квитанция № %2")
            .arg(h.sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), h.receipt);
    }
    return {};
}

QPushButton* button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
    // would then press one of them. The code box needs Enter for itself, to add a product.
    b->setAutoDefault(false);
    return b;
}

} // namespace

RequestWindow::RequestWindow(RequestCart& cart, QWidget* parent, std::optional<int> request)
    : QDialog(parent), cart_(cart), lines_(new RequestLinesModel(cart.book(), this)) {
    setObjectName(QStringLiteral("fRequest"));
    setWindowTitle(text("Заявка"));
    resize(860, 520);

    cbRequest = new QComboBox(this);
    cbRequest->setObjectName(QStringLiteral("cbRequest"));
    cbRequest->setMinimumContentsLength(28);
    lbState = new QLabel(this);
    lbState->setObjectName(QStringLiteral("lbState"));
    btNew = button("Новая", "btNew", this);
    btDelete = button("Удалить заявку", "btDelete", this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(text("Заявка:"), this));
    top->addWidget(cbRequest);
    top->addWidget(lbState, 1);
    top->addWidget(btNew);
    top->addWidget(btDelete);

    grLines = new QTableView(this);
    grLines->setObjectName(QStringLiteral("grLines"));
    grLines->setModel(lines_);
    grLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    grLines->setSelectionMode(QAbstractItemView::SingleSelection);
    grLines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // The row height follows the font: text 16 pixels high gives rows of 22.
    grLines->verticalHeader()->setDefaultSectionSize(grLines->fontMetrics().height() + 6);
    // Must come after setModel: before it the header has no sections, and a resize mode can't be
    // set for a single column.
    grLines->horizontalHeader()->setSectionResizeMode(RequestLinesModel::Name,
                                                      QHeaderView::Stretch);
    // The other columns are as wide as their titles and values, also after an edit that made
    // a quantity or a sum longer: the name has the rest.
    const auto fitColumns = [this] {
        for (int c = 0; c < RequestLinesModel::ColumnCount; ++c)
            if (c != RequestLinesModel::Name)
                grLines->resizeColumnToContents(c);
    };
    // Connected before the showRequest at the end of the constructor, so a reset during the first
    // load fits the columns too.
    connect(lines_, &QAbstractItemModel::modelReset, grLines, fitColumns);
    connect(lines_, &QAbstractItemModel::dataChanged, grLines, fitColumns);

    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setStyleSheet(QStringLiteral("color: #a04000"));
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    QFont bold = lbTotal->font();
    bold.setBold(true);
    lbTotal->setFont(bold);
    lbTotal->setAlignment(Qt::AlignRight);
    lbWords = new QLabel(this);
    lbWords->setObjectName(QStringLiteral("lbWords"));
    lbWords->setAlignment(Qt::AlignRight);
    lbWords->setWordWrap(true); // the words of a large total do not widen the window
    edNote = new QLineEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setMaxLength(150);
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setPlaceholderText(text("код товара (и количество), Enter — в заявку"));
    suggestions_ = new QStandardItemModel(this);
    auto* completer = new QCompleter(suggestions_, this);
    // suggestCodes has already chosen the rows, so the popup shows them as they are. A filtering
    // mode would compare the typed text with the code again and hide products found in another
    // way.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The popup shows each row's display text, code and name, but the text put into the box comes
    // from this role, which holds the code alone.
    completer->setCompletionRole(Qt::UserRole);
    edCode->setCompleter(completer);
    btPasteList = button("Вставить список...", "btPasteList", this);
    btOpenList = button("Загрузить из файла...", "btOpenList", this);
    auto* byCode = new QHBoxLayout;
    byCode->addWidget(new QLabel(text("Добавить по коду:"), this));
    byCode->addWidget(edCode, 1);
    byCode->addWidget(btPasteList);
    byCode->addWidget(btOpenList);

    auto* note = new QHBoxLayout;
    note->addWidget(new QLabel(text("Примечание:"), this));
    note->addWidget(edNote);

    btRemoveLine = button("Удалить строку", "btRemoveLine", this);
    btPrint = button("Печать", "btPrint", this);
    btPrinter = button("На принтер...", "btPrinter", this);
    btExport = button("В Excel...", "btExport", this);
    btAccounting = button("Для учёта...", "btAccounting", this);
    btSend = button("Отправить поставщику", "btSend", this);
    auto* close = button("Закрыть", "btClose", this);
    btPrint->setShortcut(QKeySequence::Print);
    btSend->setShortcut(Qt::CTRL | Qt::Key_Return);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btRemoveLine, btPrint, btPrinter, btExport, btAccounting})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btSend);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(byCode);
    layout->addWidget(grLines, 1);
    layout->addWidget(lbHint);
    layout->addWidget(lbTotal);
    layout->addWidget(lbWords);
    layout->addLayout(note);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(btNew, &QPushButton::clicked, this, &RequestWindow::newDraft);
    connect(btDelete, &QPushButton::clicked, this, &RequestWindow::deleteDraft);
    connect(btRemoveLine, &QPushButton::clicked, this, &RequestWindow::removeCurrentLine);
    connect(btPrint, &QPushButton::clicked, this, &RequestWindow::printToPdf);
    connect(btPrinter, &QPushButton::clicked, this, &RequestWindow::printOnPrinter);
    connect(btExport, &QPushButton::clicked, this, &RequestWindow::exportToWorkbook);
    connect(btSend, &QPushButton::clicked, this, &RequestWindow::sendToSupplier);
    connect(btAccounting, &QPushButton::clicked, this, &RequestWindow::askAccountingFile);
    // A lambda, because clicked passes a bool that pasteList can't take, and its default argument
    // doesn't apply through a member pointer. The empty text opens an empty list box to type in.
    connect(btPasteList, &QPushButton::clicked, this, [this] { pasteList(); });
    connect(btOpenList, &QPushButton::clicked, this, &RequestWindow::askListFile);
    connect(edCode, &QLineEdit::returnPressed, this, &RequestWindow::addByCode);
    // textEdited is emitted only for the user's own typing, so the clear() in addByCode does not
    // start a search.
    connect(edCode, &QLineEdit::textEdited, this, &RequestWindow::suggestCodes);
    // Ctrl+V outside a text box pastes a list.
    // (a text box keeps Ctrl+V for itself).
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    paste->setContext(Qt::WindowShortcut);
    // A clipboard without text gives an empty string, which opens the same empty list box as the
    // button does.
    connect(paste, &QShortcut::activated, this,
            [this] { pasteList(QApplication::clipboard()->text()); });
    // A new quantity changes the sums kept in the request's header, so showTotals reads them from
    // the book again and the cart is refreshed.
    connect(lines_, &RequestLinesModel::quantityWritten, this, [this](const QString& hint) {
        lbHint->setText(hint);
        showTotals();
        cart_.refresh();
    });
    connect(lines_, &RequestLinesModel::failed, lbHint, &QLabel::setText);
    // editingFinished comes both on Enter and when the box loses focus, with or without a change.
    // isModified is set by typing and reset by setText, so a note that was only loaded is not
    // written back. Resetting the flag after the write keeps Enter followed by a loss of focus
    // from writing the same note twice.
    connect(edNote, &QLineEdit::editingFinished, this, [this] {
        if (request_ && edNote->isModified()) {
            cart_.book().setNote(*request_, edNote->text());
            edNote->setModified(false);
        }
    });
    // activated is emitted only for a choice the user makes, so setCurrentIndex in fillChoice
    // can't lead back into showRequest. The item's data is the request's id.
    connect(cbRequest, &QComboBox::activated, this,
            [this](int index) { showRequest(cbRequest->itemData(index).toInt()); });

    // Must be set before showRequest, whose fillChoice adds this request to the choice next to
    // those the book lists.
    if (request && !cart_.book().header(*request).editable())
        extra_ = request;
    // Without a request to show, the window opens a new empty draft.
    showRequest(request ? *request : cart_.draft());
}

// The widgets, the model and the completer are children of the window, so QObject deletes them and
// nothing is left to do here.
RequestWindow::~RequestWindow() = default;

// Rebuilds the choice from the book and selects request_, so request_ must already be set when
// this is called.
void RequestWindow::fillChoice() {
    // Clearing and filling move the combo box's current index; the blocker keeps those passing
    // changes from anyone who listens.
    const QSignalBlocker block(cbRequest);
    cbRequest->clear();
    auto add = [this](const db::RequestHeader& h) {
        cbRequest->addItem(output::requestTitle(h), h.id);
    };
    for (const db::RequestHeader& h : cart_.book().requests(false))
        add(h);
    if (extra_)
        add(cart_.book().header(*extra_));
    // findData looks for the id stored with each title. Without a request the index is -1, which
    // leaves the box with nothing chosen.
    cbRequest->setCurrentIndex(request_ ? cbRequest->findData(*request_) : -1);
}

// Takes nullopt for "no request": the grid and the note are emptied and the buttons that need a
// request are disabled. The order matters: prices first, then the choice, the lines and the
// totals, because all of these show what the repricing may have changed.
void RequestWindow::showRequest(std::optional<int> request) {
    request_ = request;
    db::RequestBook& book = cart_.book();
    if (request_) {
        const db::RequestHeader h = book.header(*request_);
        // A draft saved at a rate of 41.20 is repriced when today's rate is 41.50; with equal
        // rates only its totals are settled. A request that is no longer editable passes both
        // branches and keeps the rate it was sent with.
        if (h.editable() && h.rate != cart_.dataModule().CurrentRate())
            book.reprice(*request_);
        else if (h.editable())
            book.settleTotals(*request_);
        // The draft on screen becomes the cart's current one. A sent request is not made current
        // here, since nothing more can be added to it.
        if (h.editable())
            cart_.setCurrentDraft(*request_);
    }
    fillChoice();
    lbHint->clear();
    // The header is read again because the copy above was taken before the repricing.
    const bool editable = request_ && book.header(*request_).editable();
    if (request_) {
        lines_->load(*request_);
        edNote->setText(book.header(*request_).note);
    } else {
        lines_->load(0);
        edNote->clear();
    }
    edNote->setReadOnly(!editable);
    // Changing and sending need an editable draft. Printing and exporting, further down, need only
    // a request, so they stay enabled for a sent one.
    for (QPushButton* b : {btDelete, btRemoveLine, btSend, btPasteList, btOpenList})
        b->setEnabled(editable);
    edCode->setEnabled(editable);
    for (QPushButton* b : {btPrint, btPrinter, btExport, btAccounting})
        b->setEnabled(request_.has_value());
    showTotals();
}

// Reads the header from the book on each call and keeps no sums of its own, so a caller must write
// its change to the book first.
void RequestWindow::showTotals() {
    if (!request_) {
        lbState->setText(text("нет заявки: добавьте товар (Insert) или нажмите \"Новая\""));
        lbTotal->clear();
        lbWords->clear();
        return;
    }
    const db::RequestHeader h = cart_.book().header(*request_);
    lbState->setText(stateText(h));
    // One arg call fills all three places in a single pass, so text already put in is not searched
    // for further markers.
    lbTotal->setText(text("Итого: %1 грн.    В евро: %2 (курс %3)")
                         .arg(db::formatFixed(h.total, Money), db::formatFixed(h.totalEuro, Money),
                              output::requestRateText(h.rate)));
    // The words are made from the hryvnia total, not from the one in euro.
    lbWords->setText(output::AmountInWordsRus(h.total.toDouble()));
}

void RequestWindow::newDraft() {
    // The new draft takes the same path as any other request, so it also becomes the cart's
    // current draft and appears in the choice.
    showRequest(cart_.book().createDraft(QDate::currentDate()));
}

void RequestWindow::deleteDraft() {
    if (!request_ || !userMessages().askYesNo(text("Удалить заявку со всеми строками?")))
        return;
    // From here until showRequest, request_ still holds the id of the deleted draft, so nothing
    // that reads its header may be put in between. currentDraft is asked only after the deletion;
    // if it has no draft to give, the window shows its empty state.
    cart_.book().deleteDraft(*request_);
    cart_.refresh();
    showRequest(cart_.currentDraft());
}

void RequestWindow::removeCurrentLine() {
    const QModelIndex current = grLines->currentIndex();
    if (!request_ || !current.isValid())
        return;
    // The grid's row is the index into lines(): row 2 is the third line. The book removes by
    // product id, so the id has to be taken before the lines are loaded again.
    cart_.book().removeLine(*request_,
                            lines_->lines().at(static_cast<std::size_t>(current.row())).productId);
    lines_->load(*request_);
    showTotals();
    cart_.refresh();
}

// Gathers what the printed and saved forms need: the header from the book, the lines from the
// model as the grid shows them, and the names from the data module. Without a request the header
// and lines keep their default values.
output::RequestDocument RequestWindow::document() const {
    app::TDM& dm = cart_.dataModule();
    output::RequestDocument d;
    d.supplier =
        dm.qryMainInfo.isOpen() ? dm.qryMainInfo.value("NAME").toString().trimmed() : QString();
    // The catalogue's reference data may not name the supplier: its site does.
    if (d.supplier.isEmpty())
        d.supplier = QUrl(QString::fromLatin1(build::SupplierSiteAddress)).host();
    d.customer = dm.qryCustomer.isOpen() ? dm.qryCustomer.value("NAME").toString() : QString();
    d.customerCode = dm.CustomerCode();
    if (request_) {
        d.header = cart_.book().header(*request_);
        d.lines = lines_->lines();
    }
    return d;
}

QString RequestWindow::printFolder() {
    // Qt may name a folder that does not exist yet, which is why printToPdf creates it before
    // writing.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

namespace {

// Why the request's file was not written: `failed` is what did not happen ("Не удалось
// напечатать заявку").
QString fileFailure(const QString& failed, const output::PrintError& e) {
    // The path and the message are put in by one arg call below, so a file name that contains "%2"
    // is shown as it is.
    const QString file = QDir::toNativeSeparators(e.path());
    switch (e.reason()) {
    case output::PrintError::Reason::FileExists:
        return text("%1: файл\n%2\nуже есть и оставлен как был.").arg(failed, file);
    case output::PrintError::Reason::CannotCreate:
        return text("%1: файл\n%2\nне создаётся. Проверьте, что в эту папку можно записывать.")
            .arg(failed, file);
    case output::PrintError::Reason::CannotWrite:
        return text("%1: файл\n%2\nне записан. Возможно, на диске нет места.").arg(failed, file);
    // This reason has no file to name, so the text stays empty; printFailure answers it before it
    // would call this function.
    case output::PrintError::Reason::CannotPaint:
        break;
    }
    return {};
}

QString printFailure(const output::PrintError& e) {
    if (e.reason() != output::PrintError::Reason::CannotPaint)
        return fileFailure(text("Не удалось напечатать заявку"), e);
    return text("Не удалось напечатать заявку: принтер не принял её.");
}

} // namespace

QString RequestWindow::printToPdf() {
    if (!request_)
        return {};
    const output::RequestDocument d = document();
    const QString folder = printFolder();
    QString path;
    try {
        // mkpath also succeeds when the folder is already there. Its failure is thrown as a
        // PrintError so that the catch below reports it in the same way as a failed write.
        if (!QDir().mkpath(folder))
            throw output::PrintError(output::PrintError::Reason::CannotCreate, folder);
        path = output::writeRequestPdfInto(d, folder);
    } catch (const output::PrintError& e) {
        userMessages().show(MessageKind::Error, printFailure(e));
        return {};
    }
    const QString shown = QDir::toNativeSeparators(path);
    lbHint->setText(text("Заявка сохранена в файл %1").arg(shown));
    OpenOrTellWhere(path, text("Заявка сохранена в файл\n%1\nПрограмма, которая открывает "
                               "файлы PDF, не найдена.")
                              .arg(shown));
    return path;
}

void RequestWindow::printOnPrinter() {
    if (!request_)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so A4 is where the user starts and can still choose another
    // size.
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        output::paintRequest(printer, document());
    } catch (const output::PrintError& e) {
        userMessages().show(MessageKind::Error, printFailure(e));
    }
}

void RequestWindow::exportToWorkbook() {
    if (request_)
        ExportTableToExcel(grLines, output::RequestLinesExport(lines_->lines()));
}

// The request is shown again whether or not it was delivered, because a failed sending can change
// its state as well.
void RequestWindow::sendToSupplier() {
    if (!request_)
        return;
    // A delivered request is kept in extra_ so that it stays in the choice, with its receipt on
    // screen. This must precede showRequest. There is room for one: the next delivered request
    // takes its place.
    if (sendRequest(cart_, *request_).delivered)
        extra_ = request_;
    showRequest(request_);
}

namespace {

// Some of these texts promise that the request is unchanged. That holds because openListFile reads
// the whole file before anything is added.
QString listFileFailure(const update::ListFileError& e) {
    const QString file = QDir::toNativeSeparators(e.path());
    switch (e.reason()) {
    case update::ListFileError::Reason::CannotOpen:
        return text("Не удалось открыть файл\n%1\nПроверьте, что он есть и его можно читать.")
            .arg(file);
    case update::ListFileError::Reason::Damaged:
        return text("Файл\n%1\nне читается: он повреждён или это не таблица. Заявка не "
                    "изменена.")
            .arg(file);
    case update::ListFileError::Reason::Protected:
        return text("Файл\n%1\nзащищён паролем. Откройте его в Excel, снимите пароль "
                    "(или сохраните копию без пароля) и загрузите снова. Заявка не изменена.")
            .arg(file);
    case update::ListFileError::Reason::Unsupported:
        return text("Файл\n%1\nне список: загрузить можно таблицу Excel (.xlsx, .xls), "
                    "OpenDocument (.ods) или текст (.csv, .txt).")
            .arg(file);
    case update::ListFileError::Reason::TooLarge:
        return text("Файл\n%1\nслишком велик для списка заявки.").arg(file);
    }
    return {};
}

} // namespace

bool RequestWindow::runList(OrderListDialog& dialog) {
    // confirmList, when set, answers in place of the user and the dialog is not run. The dialog's
    // items are taken only after a confirmation, so a cancelled review adds nothing.
    const bool confirmed = confirmList ? confirmList(dialog) : dialog.exec() == QDialog::Accepted;
    return confirmed && addItems(dialog.items());
}

// The common end of pasted lists, list files and typed codes. It checks for an editable draft
// itself, as its callers do before they open a dialog. True means that the book took the items and
// the window shows them.
bool RequestWindow::addItems(const std::vector<std::pair<int, db::Fixed4>>& items) {
    if (items.empty() || !request_ || !cart_.book().header(*request_).editable())
        return false;
    std::vector<db::PackFit> fits;
    try {
        // The whole list goes to the book in one call, not line by line, since the message below
        // tells the user that a refused list has changed nothing.
        fits = cart_.book().addQuantities(*request_, items);
    } catch (const db::RequestError& e) {
        userMessages().show(MessageKind::Error,
                            text("Список не добавлен, заявка не изменена: %1").arg(e.text()));
        return false;
    }
    // For five items of which two were brought up to whole packs, the hint says that 5 lines were
    // added and 2 were rounded.
    const auto rounded =
        std::count_if(fits.begin(), fits.end(), [](const db::PackFit& f) { return f.rounded; });
    lines_->load(*request_);
    showTotals();
    cart_.refresh();
    QString hint = text("Добавлено строк: %1.").arg(items.size());
    if (rounded)
        hint += text(" Количество округлено до целых упаковок в строках: %1.").arg(rounded);
    lbHint->setText(hint);
    return true;
}

bool RequestWindow::pasteList(const QString& pasted) {
    if (!request_ || !cart_.book().header(*request_).editable())
        return false;
    OrderListDialog dialog(cart_.dataModule().database().readTransaction(), this);
    // Text of blanks only counts as none: the list box is left empty for typing. Other text is
    // reviewed at once.
    if (!pasted.trimmed().isEmpty()) {
        dialog.edList->setPlainText(pasted);
        dialog.reviewPasted();
    }
    return runList(dialog);
}

bool RequestWindow::openListFile(const QString& path) {
    if (!request_ || !cart_.book().header(*request_).editable())
        return false;
    std::vector<update::ListRow> rows;
    try {
        // The file is read before the dialog is made, so an unreadable one ends with a message and
        // no empty review window.
        rows = update::readListFile(path);
    } catch (const update::ListFileError& e) {
        userMessages().show(MessageKind::Error, listFileFailure(e));
        return false;
    }
    OrderListDialog dialog(cart_.dataModule().database().readTransaction(), this);
    dialog.setWindowTitle(text("Список товаров: %1").arg(QFileInfo(path).fileName()));
    dialog.review(std::move(rows));
    return runList(dialog);
}

void RequestWindow::askListFile() {
    // Qt expects the patterns of one filter separated by spaces and the filters by ";;". A
    // cancelled dialog returns an empty path.
    const QString path = QFileDialog::getOpenFileName(
        this, text("Загрузить список из файла"), printFolder(),
        text("Списки (%1);;Все файлы (*)").arg(update::listFilePatterns().join(u' ')));
    if (!path.isEmpty())
        openListFile(path);
}

void RequestWindow::addByCode() {
    const QString typed = edCode->text().trimmed();
    if (typed.isEmpty() || !request_ || !cart_.book().header(*request_).editable())
        return;
    db::Transaction& read = cart_.dataModule().database().readTransaction();
    // The typed text becomes a list of one row, numbered 1, so a code from the box is resolved by
    // the same rules as the rows of a list.
    const std::vector<update::ListRow> rows{{1, {typed}, typed}};
    const std::vector<update::ListLine> lines = update::resolveList(read, rows, {});
    bool added = false;
    int productId = 0;
    // A single line that can be placed is added without questions. Anything else opens the review
    // with the same row, where the user can settle it.
    if (lines.size() == 1 && lines.front().placeable()) {
        productId = lines.front().product->id;
        added = addItems({{productId, lines.front().wanted}});
    } else {
        OrderListDialog dialog(read, this);
        dialog.review(rows);
        added = runList(dialog);
        if (added && !dialog.items().empty())
            productId = dialog.items().front().first;
    }
    // When nothing was added, the typed text stays in the box to be corrected.
    if (!added)
        return;
    edCode->clear();
    // The quantity of the line follows, to be changed at once.
    const std::vector<db::RequestLine>& shown = lines_->lines();
    // addItems has loaded the lines again, so the row is looked up by product id. After a review
    // of several items this is the first of them.
    for (std::size_t r = 0; r < shown.size(); ++r)
        if (shown[r].productId == productId) {
            const QModelIndex quantity = lines_->index(int(r), RequestLinesModel::Quantity);
            grLines->setFocus();
            grLines->setCurrentIndex(quantity);
            // Comes last: the editor it opens takes the focus, and moving the focus to the grid
            // afterwards would take it away again.
            grLines->edit(quantity);
            break;
        }
}

void RequestWindow::suggestCodes(const QString& typed) {
    suggestions_->clear();
    // One letter would match too much: "S" only empties the suggestions, "SU" starts the search.
    // At most 12 products are asked for.
    if (typed.trimmed().size() < 2)
        return;
    for (const update::ListProduct& p :
         update::suggestProducts(cart_.dataModule().database().readTransaction(), typed, 12)) {
        auto* item = new QStandardItem(QStringLiteral("%1  %2").arg(p.code, p.name));
        item->setData(p.code, Qt::UserRole);
        suggestions_->appendRow(item);
    }
}

bool RequestWindow::saveForAccounting(const QString& path) {
    if (!request_)
        return false;
    const output::RequestDocument d = document();
    // The suffix alone chooses the format, in either case of letters: "order.CSV" becomes a table,
    // and any other name, even one without a suffix, a CommerceML document.
    const bool csv = QFileInfo(path).suffix().compare(u"csv", Qt::CaseInsensitive) == 0;
    try {
        output::writeRequestFile(path,
                                 csv ? output::requestCsv(d)
                                     : output::requestCommerceMl(d, QDateTime::currentDateTime()));
    } catch (const output::PrintError& e) {
        userMessages().show(MessageKind::Error,
                            fileFailure(text("Не удалось сохранить заявку"), e));
        return false;
    }
    lbHint->setText(text("Заявка сохранена в файл %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void RequestWindow::askAccountingFile() {
    if (!request_)
        return;
    const QString xml = text("Документ для учёта, CommerceML (*.xml)");
    const QString csv = text("Таблица для Excel, CSV (*.csv)");
    // Preselects the XML filter; the dialog then writes the user's choice back into this variable.
    QString filter = xml;
    QString name = output::requestPdfName(cart_.book().header(*request_));
    name.chop(4); // ".pdf"
    QString path =
        QFileDialog::getSaveFileName(this, text("Сохранить заявку для учёта"),
                                     QDir(printFolder()).filePath(name + QStringLiteral(".xml")),
                                     xml + QStringLiteral(";;") + csv, &filter);
    if (path.isEmpty())
        return;
    const QString suffix = filter == csv ? QStringLiteral(".csv") : QStringLiteral(".xml");
    // A suffix typed by the user wins over the filter. "order" with the CSV filter becomes
    // "order.csv", but "order.xml" keeps its name and is written as CommerceML.
    if (QFileInfo(path).suffix().isEmpty())
        path += suffix;
    saveForAccounting(path);
}

} // namespace vendra::ui

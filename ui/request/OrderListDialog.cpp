/*
 * Lets the user paste a list of codes and quantities, check what each line resolves to and accept
 * the lines that can be added. Pasted text becomes rows_, review() guesses columns_, and resolve()
 * looks the rows up to give lines_, from which the table, the summary, items() and the copied text
 * are made. Changing a column choice resolves the rows again; picking a product changes just one
 * entry of lines_. The dialog itself only gathers the result: after it is accepted, the caller
 * takes it from items().
 */
#include "ui/request/OrderListDialog.h"

#include "common/SourceText.h"
#include "db/DisplayFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendra::ui {
namespace {

using update::ListLine;
using update::ListOutcome;

// A list longer than this resolves under a progress window.
constexpr std::size_t ProgressRows = 2000;

QString quantityText(db::Fixed4 q) {
    return db::formatFixed(q, QStringLiteral("#,##0.####"));
}

QString productText(const update::ListProduct& p) {
    return QStringLiteral("%1  %2").arg(p.code, p.name);
}

// The order must match the header labels set in the constructor; ColumnCount comes last so that it
// equals the number of columns.
enum Column { LineNo, Source, Product, Quantity, Outcome, ColumnCount };

} // namespace

// The Rounded case reads the line's product, so a line with that outcome must have one. Candidates
// in choices turn the "not found" text into an invitation to pick, in step with the combo box that
// fillReview places in such rows.
QString listOutcomeText(const ListLine& line) {
    switch (line.outcome) {
    case ListOutcome::Added:
        return text("добавится");
    case ListOutcome::Rounded:
        return text("добавится: %1 округлено до целых упаковок (по %2)")
            .arg(quantityText(line.wanted), quantityText(line.product->inPack));
    case ListOutcome::Several:
        return text("этот код у нескольких товаров: выберите один");
    case ListOutcome::NotFound:
        return line.choices.empty() ? text("не найден")
                                    : text("не найден: выберите похожий или оставьте без него");
    case ListOutcome::BadQuantity:
        return line.quantityText.isEmpty()
                   ? text("количество не указано")
                   : text("количество \"%1\" — не число").arg(line.quantityText);
    case ListOutcome::Skipped:
        return line.source.trimmed().isEmpty() ? text("пустая строка") : text("строка заголовка");
    }
    // Reached only for a value outside the listed outcomes. The switch has no default, so
    // compilers can warn when a new outcome is left out.
    return {};
}

OrderListDialog::OrderListDialog(db::Transaction& read, QWidget* parent)
    : QDialog(parent), read_(read) {
    setObjectName(QStringLiteral("fOrderList"));
    setWindowTitle(text("Список товаров"));
    resize(820, 520);

    // The input page is added first and the review page second; review() switches by the index 1,
    // so the order matters.
    pages_ = new QStackedWidget(this);
    auto* input = new QWidget(pages_);
    edList = new QPlainTextEdit(input);
    edList->setObjectName(QStringLiteral("edList"));
    edList->setPlaceholderText(text("Вставьте сюда список: в каждой строке код и количество, "
                                    "например\nSU-000001 4\nOC-000002;3\nили ячейки из Excel"));
    btRead = new QPushButton(text("Разобрать"), input);
    btRead->setObjectName(QStringLiteral("btRead"));
    auto* inputLayout = new QVBoxLayout(input);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->addWidget(new QLabel(text("Список (код и количество в каждой строке):"), input));
    inputLayout->addWidget(edList, 1);
    inputLayout->addWidget(btRead, 0, Qt::AlignRight);
    pages_->addWidget(input);

    auto* reviewPage = new QWidget(pages_);
    columnsBox_ = new QWidget(reviewPage);
    cbCodeColumn = new QComboBox(columnsBox_);
    cbCodeColumn->setObjectName(QStringLiteral("cbCodeColumn"));
    cbQuantityColumn = new QComboBox(columnsBox_);
    cbQuantityColumn->setObjectName(QStringLiteral("cbQuantityColumn"));
    chTitleRow = new QCheckBox(text("Первая строка — заголовок"), columnsBox_);
    chTitleRow->setObjectName(QStringLiteral("chTitleRow"));
    auto* columnsLayout = new QHBoxLayout(columnsBox_);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    columnsLayout->addWidget(new QLabel(text("Код в столбце:"), columnsBox_));
    columnsLayout->addWidget(cbCodeColumn);
    columnsLayout->addWidget(new QLabel(text("Количество в столбце:"), columnsBox_));
    columnsLayout->addWidget(cbQuantityColumn);
    columnsLayout->addWidget(chTitleRow);
    columnsLayout->addStretch(1);

    grReview = new QTableWidget(reviewPage);
    grReview->setObjectName(QStringLiteral("grReview"));
    grReview->setColumnCount(ColumnCount);
    grReview->setHorizontalHeaderLabels(
        {text("Строка"), text("В списке"), text("Товар"), text("Кол-во"), text("Что будет")});
    grReview->verticalHeader()->hide();
    grReview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grReview->setSelectionBehavior(QAbstractItemView::SelectRows);
    grReview->horizontalHeader()->setSectionResizeMode(Product, QHeaderView::Stretch);
    grReview->horizontalHeader()->setSectionResizeMode(Outcome, QHeaderView::Stretch);
    lbSummary = new QLabel(reviewPage);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    auto* reviewLayout = new QVBoxLayout(reviewPage);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    reviewLayout->addWidget(columnsBox_);
    reviewLayout->addWidget(grReview, 1);
    reviewLayout->addWidget(lbSummary);
    pages_->addWidget(reviewPage);

    btCopy = new QPushButton(text("Копировать ненайденные"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btAdd = new QPushButton(text("Добавить в заявку"), this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    auto* cancel = new QPushButton(text("Отмена"), this);
    // Without autoDefault, pressing Enter elsewhere in the dialog does not set off one of these
    // buttons.
    for (QPushButton* b : {btCopy, btAdd, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCopy);
    buttons->addStretch(1);
    buttons->addWidget(btAdd);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    // Nothing is resolved yet; showSummary enables them once there are lines to add or to copy.
    btCopy->setEnabled(false);
    btAdd->setEnabled(false);

    connect(btRead, &QPushButton::clicked, this, &OrderListDialog::reviewPasted);
    connect(btCopy, &QPushButton::clicked, this, &OrderListDialog::copyUnplaced);
    connect(btAdd, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A combo box index serves directly as a column number, because review() adds one item for
    // each column, in order.
    const auto columnsChanged = [this] {
        columns_.code = cbCodeColumn->currentIndex();
        columns_.quantity = cbQuantityColumn->currentIndex();
        columns_.titleRow = chTitleRow->isChecked();
        resolve();
    };
    // activated comes only from the user's choice, but toggled also comes from setChecked, which
    // is why review() blocks signals while it fills these controls.
    connect(cbCodeColumn, &QComboBox::activated, this, columnsChanged);
    connect(cbQuantityColumn, &QComboBox::activated, this, columnsChanged);
    connect(chTitleRow, &QCheckBox::toggled, this, columnsChanged);
}

OrderListDialog::~OrderListDialog() = default;

void OrderListDialog::reviewPasted() {
    review(update::rowsOfText(edList->toPlainText()));
}

void OrderListDialog::review(std::vector<update::ListRow> rows) {
    rows_ = std::move(rows);
    columns_ = update::guessColumns(rows_);
    const int width = update::columnCount(rows_);
    // The column choice is offered only when there is more than one column and a quantity column
    // was guessed; a negative index means there is none.
    columnsBox_->setVisible(width > 1 && columns_.quantity >= 0);
    {
        // Without the blockers, ticking the title box below would run resolve() here and again at
        // the end, searching the whole list twice.
        const QSignalBlocker b1(cbCodeColumn);
        const QSignalBlocker b2(cbQuantityColumn);
        const QSignalBlocker b3(chTitleRow);
        cbCodeColumn->clear();
        cbQuantityColumn->clear();
        // Each column by its number and its first row's text: the guess shown to confirm.
        const update::ListRow* first = nullptr;
        // The sample comes from the first row with at least two cells, so a single-cell heading
        // above the table is passed over.
        for (const update::ListRow& row : rows_)
            if (!row.blank() && row.cells.size() > 1) {
                first = &row;
                break;
            }
        for (int c = 0; c < width; ++c) {
            // value() gives an empty text where the sample row is shorter than the widest one. A
            // first cell "SU-000001" is listed as "1: SU-000001"; longer samples are cut to 24
            // characters.
            const QString sample = first ? first->cells.value(c).left(24) : QString();
            const QString item = text("%1: %2").arg(c + 1).arg(sample);
            cbCodeColumn->addItem(item);
            cbQuantityColumn->addItem(item);
        }
        cbCodeColumn->setCurrentIndex(columns_.code);
        cbQuantityColumn->setCurrentIndex(columns_.quantity);
        chTitleRow->setChecked(columns_.titleRow);
    }
    pages_->setCurrentIndex(1);
    resolve();
}

// Starts again from rows_ and replaces lines_, so products the user had picked in the table are
// lost when a column choice changes.
void OrderListDialog::resolve() {
    std::function<bool(int)> progress;
    std::unique_ptr<QProgressDialog> wait;
    // At 2000 rows progress stays an empty function; from 2001 on it drives the window.
    if (rows_.size() > ProgressRows) {
        wait = std::make_unique<QProgressDialog>(text("Поиск товаров списка..."), text("Прервать"),
                                                 0, int(rows_.size()), this);
        // setValue on a modal progress dialog processes events, so the modality keeps the user
        // from changing the columns and entering resolve() again during the search.
        wait->setWindowModality(Qt::WindowModal);
        wait->setMinimumDuration(300);
        // Returns false once the user has cancelled. It holds wait by reference, which is fine
        // because it is called only while resolveList runs.
        progress = [&wait](int done) {
            wait->setValue(done);
            return !wait->wasCanceled();
        };
    }
    lines_ = update::resolveList(read_, rows_, columns_, progress);
    fillReview();
}

void OrderListDialog::fillReview() {
    // Painting is held back while the rows are filled and must be switched on again at the end, or
    // the table would stay frozen.
    grReview->setUpdatesEnabled(false);
    grReview->clearContents();
    grReview->setRowCount(int(lines_.size()));
    for (int r = 0; r < int(lines_.size()); ++r) {
        const ListLine& line = lines_[std::size_t(r)];
        auto cell = [this, r](int column, const QString& value) {
            grReview->setItem(r, column, new QTableWidgetItem(value));
        };
        cell(LineNo, QString::number(line.lineNo));
        cell(Source, line.source);
        cell(Quantity, line.placeable() ? quantityText(line.placed) : QString());
        cell(Outcome, listOutcomeText(line));
        // A line without candidates gets plain text in the product column; the others go on to a
        // combo box.
        if (line.choices.empty()) {
            cell(Product, line.product ? productText(*line.product) : QString());
            continue;
        }
        auto* pick = new QComboBox(grReview);
        // Entry 0 stands for no product, which shifts the candidates by one: choices[0] is entry
        // 1, and picking entry 2 calls choose() with 1.
        pick->addItem(line.outcome == ListOutcome::NotFound ? text("— без него —")
                                                            : text("— выберите товар —"));
        for (const update::ListProduct& p : line.choices)
            pick->addItem(productText(p));
        // The line's product is matched to the candidates by id, so a product already found is
        // shown as picked.
        if (line.product)
            for (std::size_t i = 0; i < line.choices.size(); ++i)
                if (line.choices[i].id == line.product->id)
                    pick->setCurrentIndex(int(i) + 1);
        // The row number captured here is also the index into lines_, so the table's rows must
        // keep the order of lines_; enabling sorting would break this.
        connect(pick, &QComboBox::activated, this, [this, r](int index) { choose(r, index - 1); });
        grReview->setCellWidget(r, Product, pick);
    }
    grReview->resizeColumnToContents(LineNo);
    grReview->resizeColumnToContents(Quantity);
    grReview->setUpdatesEnabled(true);
    showSummary();
}

// Called with -1 for the "no product" entry, which clears the product and the placed quantity. The
// row's cells are then updated in place, without a new search or a refill of the table.
void OrderListDialog::choose(int line, int choice) {
    ListLine& l = lines_.at(std::size_t(line));
    if (choice >= 0 && std::size_t(choice) < l.choices.size()) {
        l.choose(l.choices[std::size_t(choice)]);
    } else {
        l.product.reset();
        l.placed = {};
        // Without this change a line that had been added or rounded would keep that outcome after
        // losing its product, and listOutcomeText reads the product of a rounded line.
        if (l.outcome == ListOutcome::Added || l.outcome == ListOutcome::Rounded)
            l.outcome = ListOutcome::NotFound; // left out as one not found
    }
    // Both items exist because fillReview creates them for each row, including those with a combo
    // box.
    grReview->item(line, Quantity)->setText(l.placeable() ? quantityText(l.placed) : QString());
    grReview->item(line, Outcome)
        ->setText(l.placeable() ? listOutcomeText(l) : text("не добавится"));
    showSummary();
}

// Skipped lines count neither as added nor as left over, and rounded lines are a part of the added
// ones. Three placeable lines, one of them rounded, with one not found and one skipped give placed
// 3, rounded 1 and left 1.
void OrderListDialog::showSummary() {
    int placed = 0;
    int rounded = 0;
    int left = 0;
    for (const ListLine& line : lines_) {
        if (line.placeable()) {
            ++placed;
            rounded += line.outcome == ListOutcome::Rounded;
        } else if (line.outcome != ListOutcome::Skipped) {
            ++left;
        }
    }
    QString summary = text("Добавится строк: %1.").arg(placed);
    if (rounded)
        summary += text(" Количество округлено до целых упаковок в строках: %1.").arg(rounded);
    if (left)
        summary += text(" Не добавится строк: %1 — их можно скопировать кнопкой "
                        "\"Копировать ненайденные\".")
                       .arg(left);
    lbSummary->setText(summary);
    // At least one placeable line is needed to accept, so an accepted dialog has something in
    // items().
    btAdd->setEnabled(placed > 0);
    btCopy->setEnabled(left > 0);
}

// Pairs each placeable line's product id with wanted, the quantity asked for, whereas the table
// shows placed. Lines naming the same product stay separate pairs, in list order.
std::vector<std::pair<int, db::Fixed4>> OrderListDialog::items() const {
    std::vector<std::pair<int, db::Fixed4>> result;
    for (const ListLine& line : lines_)
        if (line.placeable())
            result.emplace_back(line.product->id, line.wanted);
    return result;
}

void OrderListDialog::copyUnplaced() {
    // Works from lines_ as they stand now, so products picked or dropped in the table are taken
    // into account.
    QApplication::clipboard()->setText(update::unplacedText(lines_));
}

} // namespace vendra::ui

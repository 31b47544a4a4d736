/*
 * Finds products in two ways: Enter in the search edit runs a full search, while typing in the
 * product grid fills a small box and, after a pause, narrows the list by its first column. Grid
 * keys go through eventFilter to grProductKeyPress, which restarts Timer2, and Timer2Timer does
 * the lookup. SearchBusy is held during both, so that row changes they cause do not hide the box
 * through ProductsBeforeScroll.
 */
#include "ui/catalogue/CatalogueSearch.h"

#include "common/UserMessages.h"
#include "db/ProductColumns.h"
#include "db/SearchTerms.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace vendra::ui {

namespace {

// eventFilter passes these two keys on as control characters; grProductKeyPress exempts them from
// its limit of 32.
constexpr char16_t Backspace = 8;
constexpr char16_t CtrlV = 22;

} // namespace

CatalogueSearch::CatalogueSearch(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                                 QObject* parent)
    : QObject(parent), w_(widgets), dm_(dm), list_(list) {
    w_.edSearch->installEventFilter(this);
    w_.grProduct->installEventFilter(this);
    // Each typed key starts the timer afresh, so the lookup runs once, after the pause, and not
    // for every character.
    w_.Timer2->setSingleShot(true);
    w_.Timer2->setInterval(dm_.typeAheadPauseMs());
    connect(w_.Timer2, &QTimer::timeout, this, &CatalogueSearch::Timer2Timer);
    connect(&list_, &ProductList::currentRowReread, this, &CatalogueSearch::HideGridSearch);
}

bool CatalogueSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == w_.edSearch) {
        if (isEnterKey(key->key()) || key->key() == Qt::Key_Escape) {
            edSearchKeyDown(key->key());
            return true;
        }
        // Other keys go on to the edit, which types them itself.
        return false;
    }
    if (watched != w_.grProduct)
        return false;
    if (isEnterKey(key->key()) || key->key() == Qt::Key_Escape) {
        // Enter's character is not typed into the edit: the key-down did all of its work.
        grProductKeyDown(key->key());
        return true;
    }
    if (key->key() == Qt::Key_Backspace) {
        grProductKeyPress(QChar(Backspace));
        return true;
    }
    if (key->matches(QKeySequence::Paste)) {
        grProductKeyPress(QChar(CtrlV));
        return true;
    }
    const QString text = key->text();
    // Takes printable characters only; combinations with Ctrl or Alt, like the arrow keys, are
    // left to the grid.
    if (text.size() == 1 && text[0].unicode() >= 32 &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        grProductKeyPress(text[0]);
        return true;
    }
    return false;
}

void CatalogueSearch::edSearchKeyDown(int key) {
    if (key == Qt::Key_Escape) {
        w_.edSearch->clear();
        return;
    }
    if (!isEnterKey(key) || w_.edSearch->text().isEmpty())
        return;
    if (list_.selectedBelowTopLevel())
        list_.selectTopGroup();
    WaitScope wait(*w_.wait);
    list_.presenter().search(w_.edSearch->text());
    // When nothing was found the focus stays in the edit, ready for a correction.
    if (!dm_.qryProducts.isEmpty())
        w_.grProduct->setFocus();
}

void CatalogueSearch::grProductKeyPress(QChar key) {
    w_.grProduct->setToolTip(QString());
    if (key.unicode() < 32 && key != QChar(Backspace) && key != QChar(CtrlV))
        return;
    SearchBusy = true;
    // Resets the flag on every way out, exceptions included.
    const auto busy = qScopeGuard([this] { SearchBusy = false; });
    QLineEdit* edit = w_.edSearchgrProduct;
    if (key == QChar(Backspace))
        edit->setText(edit->text().left(std::max<qsizetype>(0, edit->text().size() - 1)));
    else if (key == QChar(CtrlV))
        edit->setText(QApplication::clipboard()->text());
    else
        edit->setText(edit->text() + key);
    placeTypeAheadBox();
    edit->show();
    w_.Timer1->start();
    w_.Timer2->start();
}

void CatalogueSearch::placeTypeAheadBox() {
    // Beside the code of the current row (the one found), as wide as the code's column, so
    // that the code it found stays in view; over the last rows before the list has one.
    QLineEdit* edit = w_.edSearchgrProduct;
    const QTableView* grid = w_.grProduct;
    const QHeaderView* header = grid->horizontalHeader();
    // The column shown first, which is not column 0 of the model once the user has moved columns.
    const int first = header->logicalIndex(0);
    const QRect rows = grid->viewport()->geometry();
    const int width = header->sectionSize(first);
    const int height = edit->height();
    const int x = rows.left() + header->sectionViewportPosition(first) + width;
    int y = rows.bottom() - height;
    const QModelIndex current = grid->currentIndex();
    if (current.isValid()) {
        // Centres the box on the row: a cell at 40, 20 high, with a box of 24 gives 40 + (20 - 24)
        // / 2 = 38 below the top of the rows. A row scrolled out of view is passed over.
        const QRect cell = grid->visualRect(current.siblingAtColumn(first));
        if (cell.isValid() && grid->viewport()->rect().intersects(cell))
            y = rows.top() + cell.top() + (cell.height() - height) / 2;
    }
    // Keeps the box inside the rows when the column is wide or the row lies at an edge.
    edit->setGeometry(std::min(x, rows.right() - width),
                      std::clamp(y, rows.top(), rows.bottom() - height), width, height);
}

QString CatalogueSearch::firstColumnField(QString* title) const {
    const int column = w_.grProduct->horizontalHeader()->logicalIndex(0);
    const GridColumn& col = list_.products().column(column);
    if (title)
        *title = col.title;
    // In upper case because the names read from the database by productColumns() are compared with
    // it.
    return col.field.toUpper();
}

const QSet<QString>& CatalogueSearch::productColumns() {
    // Read from the database at the first lookup and kept; trim removes the blanks that pad the
    // system table's names.
    if (productColumns_.isEmpty()) {
        db::Statement columns(dm_.database().readTransaction(),
                              QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                             "where rdb$relation_name = 'PRODUCTS'"));
        columns.execute();
        while (columns.fetch())
            productColumns_.insert(columns.value(0).toString());
    }
    return productColumns_;
}

void CatalogueSearch::Timer2Timer() {
    // Enter calls this directly while the timer may still be running; stopping it prevents a
    // second lookup.
    w_.Timer2->stop();
    if (w_.grProduct->window()->focusWidget() != w_.grProduct)
        return;
    SearchBusy = true;
    const auto busy = qScopeGuard([this] { SearchBusy = false; });
    QString title;
    const QString field = firstColumnField(&title);
    const QString typed = w_.edSearchgrProduct->text();
    if (typed.size() < 2)
        return;
    // The prefix is matched in the database, so a column whose field PRODUCTS lacks cannot be
    // searched.
    if (!productColumns().contains(field)) {
        vendra::userMessages().show(
            vendra::MessageKind::Warning,
            QString::fromUtf8("Поиск по столбцу \"%1\" невозможен: первым должен стоять столбец "
                              "с данными товара (например, \"Код\").")
                .arg(title));
        return;
    }
    // The lookup may move the current row, so the box follows on each way out from here. It only
    // changes position: a box hidden by notFound stays hidden.
    const auto place = qScopeGuard([this] { placeTypeAheadBox(); });
    const auto notFound = [&] {
        // The box goes with the warning: one Escape closes the warning and nothing stays.
        HideGridSearch();
        QApplication::beep();
        QApplication::beep();
        vendra::userMessages().show(vendra::MessageKind::Warning,
                                    QString::fromUtf8("Позиция, начинающаяся на '") + typed +
                                        QString::fromUtf8("' не найдена!"));
    };
    const db::ProductColumn* column = db::findProductColumn(field);
    if (column && column->code) {
        // A code is read as the search reads it, and the list narrows to the whole of it as
        // the buyer types on; when nothing starts with it, to its first four characters.
        const QString key = db::search::normalized(db::search::withoutSeparators(typed));
        db::Transaction& read = dm_.database().readTransaction();
        list_.presenter().setTypeAhead(db::codePrefix(read, field, key));
        // If nothing starts with AB1234, the list shows what starts with AB12 and the buyer is
        // warned. A key of up to four characters has no shorter one to fall back on, so its empty
        // list comes without a warning.
        if (key.size() > 4 && dm_.qryProducts.isEmpty()) {
            list_.presenter().setTypeAhead(db::codePrefix(read, field, key.left(4)));
            notFound();
        }
        return;
    }
    // For other columns the list is narrowed by four characters at most and the full text is then
    // sought in it: "filter" narrows to FILT, then moves to the first row that starts with
    // "filter".
    list_.presenter().setTypeAhead(
        db::ProductQuery::Prefix{field, QLocale::system().toUpper(typed.left(4))});
    if (typed.size() <= 4)
        return;
    if (!list_.presenter().moveToStart(field, typed))
        notFound();
}

void CatalogueSearch::grProductKeyDown(int key) {
    if (isEnterKey(key)) {
        // Looks up at once instead of waiting for the pause, so that the double-click action meets
        // the row just typed for.
        Timer2Timer();
        list_.grProductDblClick();
    }
    HideGridSearch();
}

void CatalogueSearch::HideGridSearch() {
    w_.edSearchgrProduct->hide();
    // Cleared as well as hidden, so the next key starts a new text.
    w_.edSearchgrProduct->clear();
}

void CatalogueSearch::ProductsBeforeScroll() {
    // A row change during a lookup comes from the search itself, and the box must survive it.
    if (!SearchBusy)
        HideGridSearch();
}

} // namespace vendra::ui

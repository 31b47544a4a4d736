/*
 * Gives table views shared behaviour: a column that takes up spare width, two-line titles, a menu
 * for hiding columns, copying rows as text and a hint over an empty grid. The helpers attach to a
 * view through child objects, event filters and signal connections, so what they install goes away
 * with the view. leadingWidth looks among the view's children for a StretchingColumn to learn its
 * widths. Copying and counting rows both start from selectedRuns, so they agree on which rows are
 * meant.
 */
#include "ui/grid/GridHabits.h"

#include "common/UserMessages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace vendra::ui {

// The column's width at this moment becomes its own width, so the view needs its model and
// starting widths before this object is made. The view is the parent and deletes it; leadingWidth
// also finds it through that parentage.
StretchingColumn::StretchingColumn(QTableView& view, int column, int shrinkTo, int leading)
    : QObject(&view), view_(view), column_(column), shrinkTo_(shrinkTo), leading_(leading) {
    QHeaderView* header = view.horizontalHeader();
    ownWidth_ = header->sectionSize(column);
    view.viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (fitting_)
            return;
        // Only a width the user drags is the column's own; stored layouts and the fitting
        // itself are not.
        if (logical == column_) {
            if (QApplication::mouseButtons() & Qt::LeftButton)
                ownWidth_ = size;
            return;
        }
        // Another column changed its width, so the room left for this one changed too.
        fit();
    });
    connect(header, &QHeaderView::sectionCountChanged, this, &StretchingColumn::fit);
}

bool StretchingColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.viewport() && event->type() == QEvent::Resize)
        fit();
    // The event is passed on, so the view still handles its own resize.
    return QObject::eventFilter(watched, event);
}

// With shrinkTo_ 80 and an own width of 200 the column may go down to 80; with an own width of 60
// it stays at 60, since shrinking must not widen it.
int StretchingColumn::leastWidth() const {
    return shrinkTo_ > 0 ? std::min(shrinkTo_, ownWidth_) : ownWidth_;
}

void StretchingColumn::fit() {
    QHeaderView* header = view_.horizontalHeader();
    // The column may be missing while the header has fewer sections, for example without a model.
    // The flag stops a nested call while a fit is under way.
    if (fitting_ || column_ >= header->count() || header->isSectionHidden(column_))
        return;
    const int room = view_.viewport()->width();
    const int least = leastWidth();
    // The viewport's width less all the other columns. With 600 pixels of room, others of 350 and
    // an own width of 200, the column widens to 250 and the branch below is skipped.
    int width = room - (header->length() - header->sectionSize(column_));
    if (width < ownWidth_) {
        // Not all in view: the column keeps its own width, less what reveals the leading
        // columns after it, one by one, as long as it stays at least `least` wide.
        width = ownWidth_;
        // Example: room 400, own width 200, least 100, followed by columns of 120, 150 and 50.
        // After the first, 280 is left and the width stays 200; after the second, 130 is left and
        // becomes the width; after the third, 80 would be under the least, so the loop stops at
        // 130.
        const int own = header->visualIndex(column_);
        const int last = leading_ > 0 ? std::min(leading_, header->count()) : header->count();
        int used = 0;
        for (int visual = 0; visual < last; ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical == column_ || header->isSectionHidden(logical))
                continue;
            used += header->sectionSize(logical);
            // Columns before this one take up room but give no reason to shrink, as they come into
            // view first.
            if (visual < own)
                continue;
            if (room - used < least)
                break;
            width = std::min(ownWidth_, room - used);
        }
    }
    if (width == header->sectionSize(column_))
        return;
    // resizeSection emits sectionResized at once. Without the flag, a fit caused by dragging
    // another column or the window's edge, with the left button down, would be stored as the
    // column's own width.
    fitting_ = true;
    header->resizeSection(column_, width);
    fitting_ = false;
}

int leadingWidth(const QTableView& view, int columns, bool narrowest) {
    const QHeaderView* header = view.horizontalHeader();
    const StretchingColumn* stretching = nullptr;
    for (QObject* child : view.children())
        if (auto* s = dynamic_cast<const StretchingColumn*>(child))
            stretching = s;
    // The row titles mark the current row, also while the grid is still empty.
    const QHeaderView* rows = view.verticalHeader();
    const int rowTitles = std::max(rows->width(), rows->sizeHint().width());
    int width = 2 * view.frameWidth() +
                view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view) +
                (rows->isHidden() ? 0 : rowTitles);
    for (int visual = 0; visual < header->count() && columns > 0; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        // Only shown columns use up the count: with columns = 2 and the second column hidden, the
        // first and the third are measured.
        --columns;
        if (stretching && logical == stretching->column())
            width += narrowest ? stretching->leastWidth() : stretching->ownWidth();
        else
            width += header->sectionSize(logical);
    }
    return width;
}

void wrapTitles(QTableView& view) {
    view.horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    makeTitlesTwoLinesTall(view);
}

// Measured in bold, so that titles in bold fit as well. With a line spacing of 15 and a margin of
// 4 the minimum is 2 * 15 + 2 * 4 + 2 = 40 pixels; it is a minimum, so the header may still grow
// taller.
void makeTitlesTwoLinesTall(QTableView& view) {
    QHeaderView* header = view.horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    header->setMinimumHeight(2 * QFontMetrics(bold).lineSpacing() + 2 * margin + 2);
}

void addColumnChooser(QTableView& view) {
    QHeaderView* header = view.horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew at each opening, so its titles, order, ticks and the count of shown
    // columns are current.
    QObject::connect(header, &QWidget::customContextMenuRequested, header, [&view](QPoint at) {
        QHeaderView* header = view.horizontalHeader();
        QAbstractItemModel* model = view.model();
        if (!model)
            return;
        QMenu menu(header);
        menu.setObjectName("mnuColumns");
        int shown = 0;
        for (int c = 0; c < header->count(); ++c)
            shown += header->isSectionHidden(c) ? 0 : 1;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            QVariant title = model->headerData(logical, Qt::Horizontal, PlainTitleRole);
            if (!title.isValid())
                title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole);
            QAction* item = menu.addAction(title.toString());
            item->setCheckable(true);
            // Set before toggled is connected, so that filling the menu does not itself show or
            // hide a column.
            item->setChecked(!header->isSectionHidden(logical));
            // The only shown column cannot be unticked; otherwise no title would be left to open
            // this menu from.
            item->setEnabled(!(item->isChecked() && shown == 1));
            QObject::connect(item, &QAction::toggled, header, [header, logical](bool on) {
                header->setSectionHidden(logical, !on);
            });
        }
        menu.exec(header->mapToGlobal(at));
    });
}

namespace {

// The selected rows as sorted, separate runs of row numbers: a selection of a million rows
// is a few runs, not a million indexes.
std::vector<std::pair<int, int>> selectedRuns(const QTableView& view) {
    std::vector<std::pair<int, int>> runs;
    if (view.selectionModel())
        for (const QItemSelectionRange& range : view.selectionModel()->selection())
            runs.emplace_back(range.top(), range.bottom() + 1);
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        // Sorting by start means only the last merged run can overlap the next. Rows 0-4, 3-6 and
        // 5-9 arrive as [0,5), [3,7), [5,10) and leave as [0,10), so a row selected through
        // several cells is counted once.
        if (!merged.empty() && run.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    if (merged.empty() && view.currentIndex().isValid())
        merged.emplace_back(view.currentIndex().row(), view.currentIndex().row() + 1);
    return merged;
}

} // namespace

int selectedRowCount(const QTableView& view) {
    int count = 0;
    for (const auto& [from, to] : selectedRuns(view))
        count += to - from;
    return count;
}

QString copyCutNotice(int copied, int selected) {
    const QLocale russian(QLocale::Russian);
    return QString::fromUtf8(
               "Скопированы первые %1 строк из %2: больше строк буфер обмена не "
               "вместит.\nВесь список можно сохранить командой «Экспорт данных в Excel».")
        .arg(russian.toString(copied), russian.toString(selected));
}

QString selectedRowsText(const QTableView& view, int atMostRows) {
    const QAbstractItemModel* model = view.model();
    const QHeaderView* header = view.horizontalHeader();
    if (!model)
        return {};
    std::vector<int> rows;
    // The limit is checked before each row is added, so a huge selection does not fill the vector
    // beyond atMostRows.
    for (const auto& [from, to] : selectedRuns(view))
        for (int row = from; row < to && static_cast<int>(rows.size()) < atMostRows; ++row)
            rows.push_back(row);
    if (rows.empty())
        return {};
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            columns.push_back(header->logicalIndex(visual));
    // A tab or a line break inside a value would split it into two cells.
    auto cell = [](QString text) {
        // Each character is replaced one for one, so a Windows line break becomes two spaces.
        return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    // One text written line by line: a list of the lines joined at the end would hold the
    // copy of many rows twice over.
    QString text;
    auto addLine = [&text](const QStringList& cells) {
        text += cells.join(QLatin1Char('\t'));
        text += QLatin1Char('\n');
    };
    QStringList titles;
    for (int c : columns) {
        QVariant title = model->headerData(c, Qt::Horizontal, PlainTitleRole);
        if (!title.isValid())
            title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        titles << cell(title.toString());
    }
    addLine(titles);
    for (int row : rows) {
        QStringList cells;
        for (int c : columns)
            cells << cell(model->index(row, c).data().toString());
        addLine(cells);
    }
    return text;
}

void addRowCopy(QTableView& view) {
    auto* copy = new QAction(QString::fromUtf8("Копировать"), &view);
    copy->setObjectName("miCopyRows");
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the grid itself has the focus, so Ctrl+C in other controls
    // keeps its own meaning.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, &view, [&view] {
        const QString text = selectedRowsText(view);
        // With nothing to copy, the clipboard keeps what it held.
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        if (const int selected = selectedRowCount(view); selected > CopiedRowsAtMost)
            userMessages().show(MessageKind::Information,
                                copyCutNotice(CopiedRowsAtMost, selected));
    });
    // Adding the action makes the shortcut work; it appears in a context menu only under the
    // ActionsContextMenu policy, which addExportCommand sets and this function does not.
    view.addAction(copy);
}

namespace {

// The hint follows the grid's size.
class EmptyHint : public QLabel {
public:
    EmptyHint(QTableView& view, std::function<QString()> hint)
        : QLabel(view.viewport()), view_(view), hint_(std::move(hint)) {
        setObjectName("lbEmptyHint");
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        // The label covers the viewport, so clicks have to pass through it to reach the grid.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, QColor(Qt::darkGray));
        setPalette(palette);
        view.viewport()->installEventFilter(this);
        hide();
    }
    void refresh() {
        const QAbstractItemModel* model = view_.model();
        // The hint function is called afresh on each refresh with an empty model, so whatever it
        // captures must live as long as the label. Without a model, or with rows present, the text
        // is empty and the label hides.
        const QString text = model && model->rowCount() == 0 ? hint_() : QString();
        setText(text);
        setGeometry(view_.viewport()->rect().adjusted(8, 8, -8, -8));
        setVisible(!text.isEmpty());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_.viewport() && event->type() == QEvent::Resize)
            setGeometry(view_.viewport()->rect().adjusted(8, 8, -8, -8));
        return QLabel::eventFilter(watched, event);
    }

private:
    QTableView& view_;
    std::function<QString()> hint_;
};

} // namespace

// The model must already be set on the view, because its signals are connected only here. The
// label belongs to the viewport; the caller must not delete it as its own.
QLabel* addEmptyHint(QTableView& view, std::function<QString()> hint) {
    auto* label = new EmptyHint(view, std::move(hint));
    if (QAbstractItemModel* model = view.model()) {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, label, [label] { label->refresh(); });
        // Connected apart from the loop because modelReset has a different signature from the two
        // row signals.
        QObject::connect(model, &QAbstractItemModel::modelReset, label,
                         [label] { label->refresh(); });
    }
    label->refresh();
    return label;
}

} // namespace vendra::ui

#include "ui/grid/DatasetTableModel.h"

#include "common/UserMessages.h"
#include "db/FbError.h"
#include "db/ServerErrorText.h"
#include "ui/grid/GridHabits.h"
#include "ui/grid/RowMarkerHeader.h"
#include "ui/shell/DesignScale.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <limits>
#include <utility>

namespace vendra::ui {

namespace {

// The font of a bold column; no value (the view's own font) otherwise.
QVariant boldFont(bool bold) {
    if (!bold)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

// On the current row the grid keeps a cell's own colours (a promoted row stays red, a
// warned code stays silver) instead of the selection's; the selection then marks the row
// with a pale tint of its colour, so that the row's own text colour stays readable. A cell
// whose text is cut shows the whole text as its tooltip.
class CurrentRowColoursDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        const QString text = shown.text;
        const int room =
            option.rect.width() -
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        if (text.isEmpty() || QFontMetrics(shown.font).horizontalAdvance(text) <= room)
            return QStyledItemDelegate::helpEvent(event, view, option, index); // the grid's own
        QToolTip::showText(event->globalPos(), text, view, option.rect);
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            return;
        const QVariant font = index.data(Qt::ForegroundRole);
        const QVariant back = index.data(CurrentRowBackgroundRole);
        if (back.isValid()) {
            option->palette.setColor(QPalette::Highlight, back.value<QColor>());
            option->palette.setColor(QPalette::HighlightedText,
                                     font.isValid() ? font.value<QColor>() : QColor(Qt::black));
        } else if (font.isValid()) {
            const QColor highlight = option->palette.color(QPalette::Highlight);
            const QColor base = option->palette.color(QPalette::Base);
            option->palette.setColor(QPalette::Highlight,
                                     QColor((highlight.red() + 3 * base.red()) / 4,
                                            (highlight.green() + 3 * base.green()) / 4,
                                            (highlight.blue() + 3 * base.blue()) / 4));
            option->palette.setColor(QPalette::HighlightedText, font.value<QColor>());
        }
    }

public:
    static constexpr int CurrentRowBackgroundRole = Qt::UserRole + 1;
};

bool isNumber(db::FieldKind kind) {
    using db::FieldKind;
    return kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Float ||
           kind == FieldKind::Currency;
}

// A grid's column titles apart from its rows: the header keeps its titles, their size and
// their paint when a list is read anew, and follows only a title or a sort marker that
// changes.
class ColumnTitles : public QAbstractTableModel {
public:
    explicit ColumnTitles(DatasetTableModel& rows) : QAbstractTableModel(&rows), rows_(rows) {
        connect(&rows, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation == Qt::Horizontal)
                        emit headerDataChanged(orientation, first, last);
                });
    }
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex& parent) const override { return rows_.columnCount(parent); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return rows_.headerData(section, orientation, role);
    }

private:
    const DatasetTableModel& rows_;
};

// Reads more of a list for the view; a read that fails is told, and the rows read so far stay.
void readTelling(const std::function<void()>& read) {
    try {
        read();
    } catch (const db::FbError& e) {
        vendra::userMessages().show(vendra::MessageKind::Error, db::ServerErrorText(e, false));
    }
}

QString markerText(bool ascending) {
    return ascending ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2");
}

} // namespace

DatasetTableModel::DatasetTableModel(db::Dataset& dataset, std::vector<GridColumn> columns,
                                     QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), columns_(std::move(columns)) {
    connect(&dataset_, &db::Dataset::afterOpen, this, [this] {
        std::vector<SortMark> marks = openedOrder_ ? openedOrder_() : std::vector<SortMark>{};
        const bool marksChanged = marks != marks_;
        marks_ = std::move(marks);
        resetRows();
        if (marksChanged)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
    connect(&dataset_, &db::Dataset::afterClose, this, [this] { resetRows(); });
    connect(&dataset_, &db::Dataset::rowsFetched, this,
            [this](db::Dataset&, int first, int) { rowsFetched(first); });
    shownRows_ = dataset_.isOpen() ? dataset_.recordCount() : 0;
    connect(&dataset_, &db::Dataset::afterScroll, this, [this](db::Dataset& d) {
        // The row marker leaves the row it was on for the current one: those two change, not
        // every row of a long list.
        const int marked = std::exchange(markedRow_, d.recNo());
        for (const int row : {marked, markedRow_})
            if (row >= 0 && row < rowCount())
                emit headerDataChanged(Qt::Vertical, row, row);
        showCurrentRow();
    });
}

void DatasetTableModel::showCurrentRow() {
    const int row = dataset_.recNo();
    if (!view_ || row < 0 || row >= shownRows_)
        return;
    QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.row() != row) {
        selection->setCurrentIndex(index(row, current.isValid() ? current.column() : 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    highlightCurrentRow(false);
}

void DatasetTableModel::highlightCurrentRow(bool keepOthers) {
    const int row = dataset_.recNo();
    if (!view_ || row < 0)
        return;
    // Only the row the view has moved to (the dataset follows it at once); a click selects
    // by its own rule (Ctrl adds a row, Shift a range) once it is done.
    QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.row() != row || pointerSelecting_ || selection->isRowSelected(row))
        return;
    selection->select(
        current, (keepOthers ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                     QItemSelectionModel::Rows);
}

void DatasetTableModel::goToLastRow() {
    // The rest of the list in one read, not a batch per key press.
    readTelling([this] {
        BusyCursor busy;
        dataset_.fetchMore(std::numeric_limits<int>::max());
    });
    if (shownRows_ > 0)
        dataset_.moveTo(shownRows_ - 1);
}

bool DatasetTableModel::eventFilter(QObject* watched, QEvent* event) {
    if (!view_)
        return false;
    if (watched == view_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pointerSelecting_ = true;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu: // the menu takes the release
            if (pointerSelecting_) {
                pointerSelecting_ = false;
                highlightCurrentRow(true);
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == view_.data() && event->type() == QEvent::KeyPress) {
        pointerSelecting_ = false; // a release that went elsewhere (a menu, a dialog)
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))
            return false;
        if (key->key() == Qt::Key_End) {
            readTelling([this] { toLast_ ? toLast_() : goToLastRow(); });
            return true;
        }
        if (key->key() == Qt::Key_Home && (key->modifiers() & Qt::ControlModifier) && toFirst_) {
            readTelling(toFirst_);
            return true;
        }
    }
    return false;
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

bool DatasetTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataset_.canFetchMore();
}

void DatasetTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    // The view asks while scrolling: after a failed read the list ends where it got to.
    readTelling([this] { dataset_.fetchMore(); });
}

void DatasetTableModel::rowsFetched(int first) {
    const int rows = dataset_.recordCount();
    if (first != shownRows_) {
        resetRows();
        return;
    }
    beginInsertRows({}, shownRows_, rows - 1);
    shownRows_ = rows;
    endInsertRows();
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int DatasetTableModel::columnOfField(const QString& field) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

int DatasetTableModel::fieldIndexOfColumn(int column) const {
    return dataset_.fieldIndex(columns_.at(column).field);
}

void DatasetTableModel::setColumnTitle(int index, const QString& title) {
    columns_.at(index).title = title;
    emit headerDataChanged(Qt::Horizontal, index, index);
    if (view_ && view_->columnWidth(index) < titleWidth(index, title))
        view_->setColumnWidth(index, titleWidth(index, title));
}

void DatasetTableModel::rowsChanged() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool DatasetTableModel::titlesWrap() const {
    return titlesWrapped_ || view_->horizontalHeader()->defaultAlignment() & Qt::TextWordWrap;
}

int DatasetTableModel::titleWidth(int column, const QString& title) const {
    const GridColumn& col = columns_.at(column);
    const QHeaderView* header = view_->horizontalHeader();
    QFont font = header->font();
    font.setBold(col.bold);
    // Room for the marker that a sort column shows after its title; the number of a mark
    // among several widens its column when it is shown (fitMarkedTitles). A header that wraps
    // its titles keeps no room for it: its narrow panes give that room to the name and the
    // prices, and a marked column widens when its marker needs more.
    const bool wraps = titlesWrap();
    const QString shown =
        col.titleButton && !wraps ? title + QLatin1Char(' ') + markerText(true) : title;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(shown);
    // A header that wraps its titles shows a long one on two lines, broken at the blank
    // that leaves the shorter longest line.
    if (wraps) {
        for (qsizetype at = shown.indexOf(QLatin1Char(' ')); at > 0;
             at = shown.indexOf(QLatin1Char(' '), at + 1))
            width = std::min(width, std::max(metrics.horizontalAdvance(shown.left(at)),
                                             metrics.horizontalAdvance(shown.mid(at + 1))));
    }
    return width + 2 * margin + 2;
}

int DatasetTableModel::fittingWidth(int column) const {
    const GridColumn& col = columns_.at(column);
    const QFont viewFont = view_->font();
    int width = col.width > 0 ? scaled(col.width, viewFont)
                              : view_->horizontalHeader()->defaultSectionSize();
    width = std::max(width, titleWidth(column, col.title));
    if (!col.widestText.isEmpty()) {
        QFont font = viewFont;
        font.setBold(col.bold);
        const int margin =
            view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        width =
            std::max(width, QFontMetrics(font).horizontalAdvance(col.widestText) + 2 * margin + 2);
    }
    return width;
}

void DatasetTableModel::setTextHandler(const QString& field, TextHandler handler) {
    textHandlers_.emplace_back(field.toUpper(), std::move(handler));
}

CellParams DatasetTableModel::cellParams(int row, int column) const {
    CellParams params;
    params.background = columns_.at(column).background;
    if (cellParams_)
        cellParams_(row, columns_[column].field.toUpper(), params);
    return params;
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_.isOpen())
        return {};
    const int row = index.row();
    const int column = index.column();
    const GridColumn& col = columns_.at(column);
    if (!dataset_.holds(row))
        readTelling([this, row] { dataset_.hold(row); });
    if (!dataset_.holds(row))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int f = fieldIndexOfColumn(column);
        if (f < 0)
            return {};
        for (const auto& [field, handler] : textHandlers_) {
            if (field == dataset_.field(f).name) {
                if (auto text = handler(dataset_.value(row, f)))
                    return *text;
            }
        }
        return dataset_.displayText(row, f);
    }
    case Qt::FontRole:
        return boldFont(col.bold);
    case Qt::TextAlignmentRole: {
        if (col.alignment)
            return int((col.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        // Money and quantities line up on the right.
        const int f = fieldIndexOfColumn(column);
        if (f >= 0 && isNumber(dataset_.field(f).kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    case Qt::BackgroundRole: {
        const QColor c = cellParams(row, column).background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case CurrentRowColoursDelegate::CurrentRowBackgroundRole: {
        // Only a colour the row itself asks for carries over to the current row.
        const CellParams p = cellParams(row, column);
        return p.background.isValid() && p.background != col.background ? QVariant(p.background)
                                                                        : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = cellParams(row, column).font;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::DecorationRole: {
        const QIcon icon = cellParams(row, column).image;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return {};
    }
}

QString DatasetTableModel::headerText(int section) const {
    const GridColumn& col = columns_.at(section);
    for (size_t i = 0; i < marks_.size(); ++i) {
        if (marks_[i].field.compare(col.field, Qt::CaseInsensitive) != 0)
            continue;
        QString text = col.title + QLatin1Char(' ') + markerText(marks_[i].ascending);
        if (marks_.size() > 1)
            text += QString::number(i + 1);
        return text;
    }
    return col.title;
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The row indicator: a mark on the current record.
        if (role == Qt::DisplayRole)
            return section == dataset_.recNo() ? currentRowMark() : QString();
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const GridColumn& col = columns_[section];
    switch (role) {
    case Qt::DisplayRole:
        return headerText(section);
    case PlainTitleRole:
        return col.title;
    case FieldNameRole:
        return col.field.toUpper();
    case Qt::ToolTipRole:
        return col.titleHint.isEmpty() ? QVariant() : QVariant(col.titleHint);
    case Qt::TextAlignmentRole:
        return titlesWrapped_ ? QVariant(int(Qt::AlignCenter | Qt::TextWordWrap)) : QVariant();
    case Qt::BackgroundRole:
        return col.background.isValid() ? QVariant(col.background) : QVariant();
    case Qt::FontRole:
        return boldFont(col.bold);
    default:
        return {};
    }
}

void DatasetTableModel::markSortColumn(int column, bool keepOthers) {
    const GridColumn& col = columns_.at(column);
    if (!col.titleButton)
        return;
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const SortMark& m) {
        return m.field.compare(col.field, Qt::CaseInsensitive) == 0;
    });
    const bool ascending = it == marks_.end() || !it->ascending;
    if (!keepOthers) {
        marks_.clear();
        it = marks_.end();
    }
    if (it == marks_.end())
        marks_.push_back({col.field.toUpper(), ascending});
    else
        it->ascending = ascending;
    if (!sortHandler_ || !sortHandler_(marks_))
        sortLoadedRows();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    fitMarkedTitles();
}

void DatasetTableModel::fitMarkedTitles() {
    if (!view_ || (marks_.size() < 2 && !titlesWrap()))
        return;
    for (int c = 0; c < columnCount(); ++c) {
        const QString shown = headerText(c);
        if (shown != columns_[c].title && view_->columnWidth(c) < titleWidth(c, shown))
            view_->setColumnWidth(c, titleWidth(c, shown));
    }
}

void DatasetTableModel::sortLoadedRows() {
    if (!dataset_.isOpen())
        return;
    std::vector<std::pair<int, bool>> order;
    for (const SortMark& m : marks_) {
        const int f = dataset_.fieldIndex(m.field);
        if (f >= 0)
            order.emplace_back(f, m.ascending);
    }
    BusyCursor busy;
    if (!order.empty())
        dataset_.fetchAll();
    dataset_.sortRows(order);
    beginResetModel();
    endResetModel();
}

void DatasetTableModel::resetRows() {
    beginResetModel();
    shownRows_ = dataset_.isOpen() ? dataset_.recordCount() : 0;
    endResetModel();
}

void DatasetTableModel::attach(QTableView& view) {
    view_ = &view;
    view.setModel(this);
    view.setItemDelegate(new CurrentRowColoursDelegate(&view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Shift and Ctrl extend the selection for a copy; the current row stays the record.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    useRowMarkerHeader(view);
    if (titlesWrapped_)
        makeTitlesTwoLinesTall(view);
    QHeaderView* header = view.horizontalHeader();
    header->setModel(new ColumnTitles(*this));
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    for (int c = 0; c < columnCount(); ++c)
        view.setColumnWidth(c, fittingWidth(c));
    for (int i = 0; i < leadingFields_.size(); ++i) {
        const int c = columnOfField(leadingFields_[i]);
        if (c >= 0)
            header->moveSection(header->visualIndex(c), i);
    }
    for (int c = 0; c < columnCount(); ++c)
        if (columns_[c].stretch)
            // It gives way down to its design's least width, never below its title's.
            new StretchingColumn(view, c,
                                 std::max(scaled(columns_[c].shrinkTo, view.font()),
                                          titleWidth(c, columns_[c].title)),
                                 static_cast<int>(leadingFields_.size()));
    addColumnChooser(view);
    addRowCopy(view);
    // Select all takes every row of the list, also those not read yet, so that a copy gets
    // the whole list. No key: Ctrl+A is the main window's special offers.
    auto* selectAll = new QAction(QString::fromUtf8("Выделить все"), &view);
    selectAll->setObjectName("miSelectAllRows");
    connect(selectAll, &QAction::triggered, &view, [this, &view] {
        readTelling([this] {
            BusyCursor busy;
            dataset_.fetchAll();
        });
        view.selectAll();
    });
    view.addAction(selectAll);
    // A move in the view asks the dataset to move; where the dataset stays (a post that
    // failed) the view goes back to it.
    connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != dataset_.recNo())
                    dataset_.moveTo(current.row());
                showCurrentRow();
            });
    // The view lays out the new rows first: its scroll range is then the new list's, and a
    // current row at the end of it scrolls into view instead of stopping at the old end.
    connect(this, &QAbstractItemModel::modelReset, &view, [this] {
        if (view_)
            view_->doItemsLayout();
        showCurrentRow();
    });
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
}

} // namespace vendra::ui

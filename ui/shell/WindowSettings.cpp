/*
 * Stores grid layouts and window placements per user and puts them back on a grid or a screen that
 * may have changed since. The save and restore functions open a settings group and close it again
 * before they return, so the caller's QSettings object stays at its own level. A grid layout goes
 * back in one piece through the header's own state, or column by column when the field names
 * differ. A restored window passes through keepOnScreen, which counts the frame with the help of
 * frameAllowance.
 */
#include "ui/shell/WindowSettings.h"

#include "app/DataModule.h"
#include "ui/grid/GridHabits.h"

#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <optional>
#include <vector>

namespace vendra::ui {

std::unique_ptr<QSettings> programSettings(const app::TDM& dm) {
    const QString name = dm.program().programBaseName;
    // The base name takes the place of the organisation and no application is given, so the values
    // lie directly under that name. The caller owns the object.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name);
}

namespace {

// The fields of the grid's columns in their logical order; empty unless every column names one.
QStringList columnFields(const QHeaderView* header) {
    QStringList fields;
    const QAbstractItemModel* model = header->model();
    for (int c = 0; model && c < header->count(); ++c) {
        const QString field = model->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        // A single column without a field name empties the whole list, because a partial list
        // could no longer be matched with the columns by index. The layout is then handled by
        // position.
        if (field.isEmpty())
            return {};
        fields << field;
    }
    return fields;
}

// One column of a stored layout.
struct StoredColumn {
    int visual = 0;
    int width = 0;
    bool hidden = false;
};

// The stored layout read by the header's own reader, on a header of the stored columns.
std::optional<std::vector<StoredColumn>> storedColumns(const QByteArray& state, int count) {
    QStandardItemModel columns(0, count);
    QHeaderView stored(Qt::Horizontal);
    stored.setModel(&columns);
    // A state that does not parse, or that holds another number of columns than there are stored
    // field names, is refused: its columns could not be paired with the names.
    if (!stored.restoreState(state) || stored.count() != count)
        return std::nullopt;
    std::vector<StoredColumn> result(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        // The index is the logical column at the time of saving, the same index as in the stored
        // list of fields.
        StoredColumn& column = result[static_cast<std::size_t>(c)];
        column.visual = stored.visualIndex(c);
        column.hidden = stored.isSectionHidden(c);
        stored.showSection(c); // a hidden column's width is the one it had when shown
        column.width = stored.sectionSize(c);
    }
    return result;
}

// Puts the stored columns that the grid still has in their stored order, widths and
// visibility; each column the layout does not know follows its neighbour in the design.
void restoreByField(QHeaderView* header, const QStringList& now, const QStringList& fields,
                    const std::vector<StoredColumn>& stored) {
    // Example: the grid now has A, X, B and the layout knew B, A in that order. The pairs sorted
    // by stored position give the columns 2, 0; X, unknown to the layout, goes in after A, so the
    // order becomes 2, 0, 1 and the grid shows B, A, X.
    std::vector<std::pair<int, int>> known; // stored visual index, logical column now
    for (int c = 0; c < now.size(); ++c) {
        const qsizetype s = fields.indexOf(now[c]);
        if (s < 0)
            continue;
        const StoredColumn& column = stored[static_cast<std::size_t>(s)];
        known.emplace_back(column.visual, c);
        header->resizeSection(c, column.width);
        header->setSectionHidden(c, column.hidden);
    }
    std::sort(known.begin(), known.end());
    std::vector<int> order;
    for (const auto& [visual, c] : known)
        order.push_back(c);
    for (int c = 0; c < now.size(); ++c) {
        if (fields.contains(now[c]))
            continue;
        // Columns are taken in rising order, so column c - 1 is already in the list, either known
        // or just inserted. The search fails for column 0 alone, which goes to the front.
        const auto before = std::find(order.begin(), order.end(), c - 1);
        order.insert(before == order.end() ? order.begin() : before + 1, c);
    }
    // Going from left to right, each move takes a column from its present place to `visual` and
    // leaves those already placed to its left alone. The present place has to be asked for anew
    // each time, as earlier moves shift the rest.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual)
        header->moveSection(header->visualIndex(order[static_cast<std::size_t>(visual)]), visual);
}

} // namespace

void saveGrid(QSettings& settings, const QString& group, const QTableView* grid) {
    settings.beginGroup(group);
    settings.setValue("Columns", grid->horizontalHeader()->saveState());
    const QStringList fields = columnFields(grid->horizontalHeader());
    // Names left from an earlier save would be paired with the new state, so they go when the grid
    // has none to give.
    if (fields.isEmpty())
        settings.remove("Fields");
    else
        settings.setValue("Fields", fields);
    settings.setValue("RowHeight", grid->verticalHeader()->defaultSectionSize());
    settings.endGroup();
}

void restoreGrid(QSettings& settings, const QString& group, QTableView* grid) {
    settings.beginGroup(group);
    const QByteArray columns = settings.value("Columns").toByteArray();
    if (!columns.isEmpty()) {
        QHeaderView* header = grid->horizontalHeader();
        // The header's saved state contains the sort indicator too, so restoreState would
        // overwrite the current one. It is noted here and put back below; the section is a logical
        // index and stays right when columns move.
        const bool sortShown = header->isSortIndicatorShown();
        const int sortSection = header->sortIndicatorSection();
        const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
        const QStringList fields = settings.value("Fields").toStringList();
        const QStringList now = columnFields(header);
        // By position when either side lacks names or when nothing has changed. If the names
        // differ and the stored state cannot be read, the columns keep the layout they have.
        if (fields.isEmpty() || now.isEmpty() || fields == now) {
            header->restoreState(columns);
        } else if (const auto stored = storedColumns(columns, static_cast<int>(fields.size()))) {
            restoreByField(header, now, fields, *stored);
        }
        // Sort markers are the list's own state, not part of the stored layout.
        header->setSortIndicatorShown(sortShown);
        header->setSortIndicator(sortSection, sortOrder);
    }
    // Stored apart from the columns, so it is applied even without a column layout; a missing or
    // unreadable value gives 0 and leaves the grid's own height.
    const int rowHeight = settings.value("RowHeight", 0).toInt();
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    settings.endGroup();
}

void saveWindowPlacement(QSettings& settings, const QString& group, const QWidget* window) {
    settings.beginGroup(group);
    settings.setValue("Placement", window->saveGeometry());
    settings.endGroup();
}

bool restoreWindowPlacement(QSettings& settings, const QString& group, QWidget* window,
                            bool* fitted) {
    settings.beginGroup(group);
    const QByteArray geometry = settings.value("Placement").toByteArray();
    settings.endGroup();
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    // Taken after restoreGeometry and before the fitting, so that the comparison shows only what
    // keepOnScreen changed. When false is returned above, `fitted` is not written.
    const QSize stored = window->size();
    keepOnScreen(window);
    if (fitted)
        *fitted = window->size() != stored;
    return true;
}

// Example: 800 x 600 designed, 1920 x 1040 available from (0, 0), a frame of 0 x 30. Growing to 85
// % gives 1632 x 884, which fits under 1920 x 1010; with the frame it is 1632 x 914, so the corner
// is (144, 63). The result pairs the frame's corner with the size without the frame.
QRect firstPlacement(QSize designed, const QRect& available, QSize frame) {
    const QSize size =
        designed.expandedTo(available.size() * 0.85).boundedTo(available.size() - frame);
    const QSize outer = size + frame;
    const QPoint at(available.x() + (available.width() - outer.width()) / 2,
                    available.y() + (available.height() - outer.height()) / 2);
    return {at, size};
}

QSize frameAllowance(const QWidget* window) {
    if (window->isVisible())
        return window->frameGeometry().size() - window->geometry().size();
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)};
}

void keepOnScreen(QWidget* window) {
    // A maximised or full-screen window gets its rectangle from the window system, and without a
    // screen there is no area to measure against.
    if (window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect available = window->screen()->availableGeometry();
    const QSize frameExtra = frameAllowance(window);
    // Shrinks the window where it must and never enlarges it here. The minimum size has the last
    // word below, so a window may still be larger than the area.
    const QSize fits = (available.size() - frameExtra).boundedTo(window->size());
    if (fits != window->size())
        window->resize(fits.expandedTo(window->minimumSize()));
    // A window not yet shown knows its inner rectangle alone: its title bar goes above it.
    const bool shown = window->isVisible();
    QRect placed = shown ? QRect(window->pos(), window->size() + frameExtra)
                         : QRect(window->geometry().topLeft() - QPoint(0, frameExtra.height()),
                                 window->size() + frameExtra);
    // Right and bottom are corrected first, left and top last: a window too large for the area
    // then shows its top left corner, title bar included. Example: the area ends at x = 1919 and a
    // window 400 wide stands at 1800; its right edge is 2199, so it shifts by -280 to 1520.
    QPoint shift;
    if (placed.right() > available.right())
        shift.rx() = available.right() - placed.right();
    if (placed.bottom() > available.bottom())
        shift.ry() = available.bottom() - placed.bottom();
    placed.translate(shift);
    if (placed.left() < available.left())
        shift.rx() += available.left() - placed.left();
    if (placed.top() < available.top())
        shift.ry() += available.top() - placed.top();
    if (shift.isNull())
        return;
    // pos() and move() count from the frame's corner, geometry() from the inner rectangle. The
    // shift is a difference, so it suits both.
    if (shown)
        window->move(window->pos() + shift);
    else
        window->setGeometry(window->geometry().translated(shift));
}

} // namespace vendra::ui

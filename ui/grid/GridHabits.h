#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTableView;

namespace vendra::ui {

// The header's title without its sort marker, for copies of the grid's rows.
constexpr int PlainTitleRole = Qt::UserRole + 7;
// The dataset field a column shows, by which a stored column layout finds its columns again.
constexpr int FieldNameRole = Qt::UserRole + 8;

// The column that takes the grid's free width: as the grid grows it widens beyond its own
// width; when the grid is too narrow for all columns, it gives way down to `shrinkTo` pixels
// (never below its own width when `shrinkTo` is 0), so that as many as it can of the columns
// that follow it among the first `leading` (all when 0) are whole in view. A width the user
// drags becomes its own width for the rest of the run.
class StretchingColumn : public QObject {
public:
    StretchingColumn(QTableView& view, int column, int shrinkTo, int leading);
    // Fits the column to the grid now.
    void fit();
    int column() const { return column_; }
    // The narrowest and the own width of the column.
    int leastWidth() const;
    int ownWidth() const { return ownWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& view_;
    int column_;
    int shrinkTo_;
    int leading_;
    int ownWidth_ = -1;
    bool fitting_ = false;
};

// The header breaks a long title onto a second line instead of widening its column; it is
// two lines tall. Set before the columns get their widths.
void wrapTitles(QTableView& view);
// The header is two lines tall, for titles that break onto a second line.
void makeTitlesTwoLinesTall(QTableView& view);

// The width a grid needs to show its first `columns` shown columns whole, with its frame, row
// titles and a vertical scroll bar: its stretching column (if any) at its narrowest when
// `narrowest`, else at its own width.
int leadingWidth(const QTableView& view, int columns, bool narrowest);

// The header's context menu: one checked item per column title; unchecking hides the
// column (the last shown column stays). The choice is part of the stored column layout.
void addColumnChooser(QTableView& view);

// Ctrl+C (and the grid's context menu item "Копировать"): the selected rows, or the current
// row, as tab-separated lines of the shown columns in their order, under a line of titles;
// of a larger selection its first CopiedRowsAtMost rows.
void addRowCopy(QTableView& view);
// A copy takes at most this many rows (with the titles about 20 MB of text, twice over on
// the clipboard); a larger selection copies its first ones and says so (copyCutNotice).
inline constexpr int CopiedRowsAtMost = 50000;
// The text that the copy puts on the clipboard: the first `atMostRows` selected rows.
QString selectedRowsText(const QTableView& view, int atMostRows = CopiedRowsAtMost);
// The rows selected (the current row when none are); what copyCutNotice tells of.
int selectedRowCount(const QTableView& view);
QString copyCutNotice(int copied, int selected);

// A line of text over an empty grid telling why it is empty; `hint` gives the text for the
// moment (empty: nothing shown).
QLabel* addEmptyHint(QTableView& view, std::function<QString()> hint);

} // namespace vendra::ui

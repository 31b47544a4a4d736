#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTableView;

namespace vendra::ui {

// The header's title without its sort marker, for copies of the grid's rows.
constexpr int PlainTitleRole = Qt::UserRole + 7;

// The column that takes the grid's free width: as the grid grows it widens beyond its own
// width; when it alone keeps the other columns out of view it gives way down to `shrinkTo`
// pixels (never below its own width when `shrinkTo` is 0). A width the user drags becomes
// its own width for the rest of the run.
class StretchingColumn : public QObject {
public:
    StretchingColumn(QTableView& view, int column, int shrinkTo);
    // Fits the column to the grid now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& view_;
    int column_;
    int shrinkTo_;
    int ownWidth_ = -1;
    bool fitting_ = false;
};

// The header's context menu: one checked item per column title; unchecking hides the
// column (the last shown column stays). The choice is part of the stored column layout.
void addColumnChooser(QTableView& view);

// Ctrl+C (and the grid's context menu item "Копировать"): the selected rows, or the current
// row, as tab-separated lines of the shown columns in their order, under a line of titles.
void addRowCopy(QTableView& view);
// The text that the copy puts on the clipboard.
QString selectedRowsText(const QTableView& view);

// A line of text over an empty grid telling why it is empty; `hint` gives the text for the
// moment (empty: nothing shown).
QLabel* addEmptyHint(QTableView& view, std::function<QString()> hint);

} // namespace vendra::ui

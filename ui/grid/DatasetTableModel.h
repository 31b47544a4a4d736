#pragma once

#include "db/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QTableView;

namespace vendra::ui {

// One grid column bound to a dataset field.
struct GridColumn {
    GridColumn(QString fieldName, QString columnTitle, int columnWidth = 0,
               bool hasTitleButton = false, bool isBold = false, QColor colour = {},
               QString hint = {})
        : field(std::move(fieldName)), title(std::move(columnTitle)), width(columnWidth),
          titleButton(hasTitleButton), bold(isBold), background(colour),
          titleHint(std::move(hint)) {}

    QString field;
    QString title;
    int width = 0; // 0: the view's default width
    bool titleButton = false;
    bool bold = false;
    QColor background; // cells and title; invalid: the grid's own
    QString titleHint;
    QString widestText; // a value the column shows whole at its first width
    // The column takes the grid's free width; when it alone keeps other columns out of view
    // it gives way down to `shrinkTo` design pixels (0: never below its own width).
    bool stretch = false;
    int shrinkTo = 0;
    // How the cells line up; empty: numbers on the right, the rest on the left.
    Qt::Alignment alignment = {};

    // This column takes the grid's free width, giving way down to `leastWidth`.
    GridColumn& stretching(int leastWidth = 0) {
        stretch = true;
        shrinkTo = leastWidth;
        return *this;
    }
};

// What a grid asks for each cell before drawing it (GetCellParams).
struct CellParams {
    QColor background;
    QColor font;
    QIcon image;
};

struct SortMark {
    QString field;
    bool ascending = true;
    bool operator==(const SortMark&) const = default;
};

// A table model over a buffered dataset: one row per loaded dataset row, the columns named
// by field; the view asks for more rows as it scrolls (canFetchMore/fetchMore) and the
// dataset reads them from its open cursor. Texts are the fields' display texts unless a
// text handler supplies its own; colours come from the cell-params handler. Title clicks
// mark sort columns; without a sort handler they re-sort the rows in memory.
class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetTableModel(db::Dataset& dataset, std::vector<GridColumn> columns,
                      QObject* parent = nullptr);

    db::Dataset& dataset() const { return dataset_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const GridColumn& column(int index) const { return columns_.at(index); }
    int columnOfField(const QString& field) const; // -1 when no column shows it
    // A title that no longer fits widens its column.
    void setColumnTitle(int index, const QString& title);

    using CellParamsHandler = std::function<void(int row, const QString& field, CellParams&)>;
    void setCellParamsHandler(CellParamsHandler handler) { cellParams_ = std::move(handler); }
    // A field's own text (GetText): nullopt leaves the display text.
    using TextHandler = std::function<std::optional<QString>(const db::DbValue& value)>;
    void setTextHandler(const QString& field, TextHandler handler);
    CellParams cellParams(int row, int column) const;

    // Title click: without `keepOthers` the column becomes the only sort column; a marked
    // column changes direction. The sort handler then reopens the dataset in that order; a
    // list without one (or one the handler declines) reads all its rows and sorts them.
    void markSortColumn(int column, bool keepOthers);
    using SortHandler = std::function<bool(const std::vector<SortMark>& marks)>;
    void setSortHandler(SortHandler handler) { sortHandler_ = std::move(handler); }
    const std::vector<SortMark>& sortMarks() const { return marks_; }
    // The order in which an opening of the dataset delivers its rows, as sort marks; the
    // marks become these at every opening. Without it an opening clears the marks: the rows
    // then come in no order that a marker could describe.
    void setOpenedOrder(std::function<std::vector<SortMark>()> order) {
        openedOrder_ = std::move(order);
    }
    // The rows' values changed in place (prices recomputed): the view repaints them.
    void rowsChanged();

    // How Ctrl+Home and End (or Ctrl+End) reach the first and the last row of the whole
    // list; without them Ctrl+Home is the view's own and End reads the rest at once.
    void setEndKeys(std::function<void()> toFirst, std::function<void()> toLast) {
        toFirst_ = std::move(toFirst);
        toLast_ = std::move(toLast);
    }
    // The titles break onto a second line instead of widening their columns, the header two
    // lines tall (each title's own alignment: a stored column layout, which keeps the
    // header's, stays readable by older programs). Set before attach().
    void setTitlesWrapped(bool on) { titlesWrapped_ = on; }

    // The columns that a grid without a stored layout shows first, in this order.
    void setLeadingFields(QStringList fields) { leadingFields_ = std::move(fields); }

    // Shows the model in the view, with the column widths. The dataset's current record is
    // the view's current row, always highlighted: a move in the view (keys, clicks) asks the
    // dataset to move, and the view shows where the dataset is. End and Ctrl+End go to the
    // last row of the whole list, read at once. The designed widths are scaled to the view's
    // font; every column is wide enough for its title (with room for a sort marker) and for
    // its widest text.
    void attach(QTableView& view);
    int fittingWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the dataset's current record the view's current, highlighted row.
    void showCurrentRow();
    // Highlights the view's current row where the dataset is; keepOthers leaves other rows
    // selected for a copy.
    void highlightCurrentRow(bool keepOthers);
    void goToLastRow();
    void resetRows();
    void rowsFetched(int first);
    void sortLoadedRows();
    // Widens the columns whose title with its mark number no longer fits.
    void fitMarkedTitles();
    int titleWidth(int column, const QString& title) const;
    // Whether the view's header breaks long titles onto a second line.
    bool titlesWrap() const;
    int fieldIndexOfColumn(int column) const;
    QString headerText(int section) const;

    db::Dataset& dataset_;
    std::vector<GridColumn> columns_;
    CellParamsHandler cellParams_;
    std::vector<std::pair<QString, TextHandler>> textHandlers_;
    std::vector<SortMark> marks_;
    std::function<std::vector<SortMark>()> openedOrder_;
    SortHandler sortHandler_;
    std::function<void()> toFirst_, toLast_;
    int markedRow_ = -1; // the row the row marker was last shown on
    int shownRows_ = 0;  // the dataset's rows the view has been told of
    QStringList leadingFields_;
    QPointer<QTableView> view_;
    bool pointerSelecting_ = false; // a mouse button is down on the rows: the click selects
    bool titlesWrapped_ = false;
};

} // namespace vendra::ui

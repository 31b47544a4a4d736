#pragma once

#include <QHeaderView>
#include <QString>

class QTableView;

namespace vendra::ui {

// The title of the current record's row in a dataset grid; the other rows have none.
QString currentRowMark();

// The row titles of a dataset grid: the mark on the current record and nothing else. The
// column is as wide as the mark whatever the rows, so neither a new list nor a move of the
// current record has the header measure the title of each row.
class RowMarkerHeader : public QHeaderView {
public:
    explicit RowMarkerHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// Gives the view a RowMarkerHeader with the row height and the visibility of its present one.
void useRowMarkerHeader(QTableView& view);

} // namespace vendra::ui

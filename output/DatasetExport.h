#pragma once

#include "GridExport.h"
#include "db/Dataset.h"

namespace vendra::output {

// A grid column as the export sees it: its title and the dataset field it shows.
struct GridField {
    QString title;
    QString field;
};

// The rows of an open dataset through the columns of a grid. A dataset that has read its
// whole list gives the rows it holds, in the order it holds them (a list sorted in memory
// keeps that order); one that has more to read runs its select anew and streams the rows,
// so that a long list is never held whole. A column of the product column table that
// speaks in words (the change mark) is written as those words.
class DatasetExport : public ExportTable {
public:
    DatasetExport(db::Dataset& dataset, std::vector<GridField> columns);

    std::vector<ExportColumn> columns() const override;
    // The rows loaded so far.
    int rowCount() const override { return dataset_.recordCount(); }
    db::DbValue value(int row, int column) const override;
    void readRows(const RowSink& row) const override;

private:
    // The value as the workbook gets it: the column's words, if it has them.
    db::DbValue exported(int column, const db::DbValue& value) const;

    db::Dataset& dataset_;
    std::vector<GridField> columns_;
    std::vector<int> fields_; // field index of each column; -1 when the dataset lacks it
    // The words of each column's values (db::ProductColumn::words); null: the value itself.
    std::vector<QString (*)(const db::DbValue&)> words_;
};

} // namespace vendra::output

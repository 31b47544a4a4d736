#pragma once

#include "GridExport.h"
#include "db/Dataset.h"

namespace vendra::output {

// A grid column as the export sees it: its title and the dataset field it shows.
struct GridField {
    QString title;
    QString field;
};

// The rows of an open dataset through the columns of a grid, read by row number: the
// dataset's current record does not move.
class DatasetExport : public ExportTable {
public:
    DatasetExport(const db::Dataset& dataset, std::vector<GridField> columns);

    std::vector<ExportColumn> columns() const override;
    int rowCount() const override { return dataset_.recordCount(); }
    db::DbValue value(int row, int column) const override;

private:
    const db::Dataset& dataset_;
    std::vector<GridField> columns_;
    std::vector<int> fields_; // field index of each column; -1 when the dataset lacks it
};

} // namespace vendra::output

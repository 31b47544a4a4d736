/*
 * Adapts an open dataset to the export's table interface: the constructor resolves the column
 * names to field indexes once, and columns() and value() then work by those indexes.
 */
#include "DatasetExport.h"

namespace vendra::output {

DatasetExport::DatasetExport(const db::Dataset& dataset, std::vector<GridField> columns)
    : dataset_(dataset), columns_(std::move(columns)) {
    for (const GridField& column : columns_)
        fields_.push_back(dataset_.fieldIndex(column.field));
}

std::vector<ExportColumn> DatasetExport::columns() const {
    std::vector<ExportColumn> out;
    for (size_t c = 0; c < columns_.size(); ++c) {
        ExportColumn column{columns_[c].title};
        // A column without a field keeps its title, and value() gives a default DbValue for its
        // cells.
        if (fields_[c] >= 0) {
            const db::FieldDef& field = dataset_.field(fields_[c]);
            column.kind = field.kind;
            column.displayWidth = field.displayWidth;
        }
        out.push_back(column);
    }
    return out;
}

db::DbValue DatasetExport::value(int row, int column) const {
    const int field = fields_.at(column);
    return field < 0 ? db::DbValue() : dataset_.value(row, field);
}

} // namespace vendra::output

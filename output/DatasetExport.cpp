/*
 * Maps grid columns onto dataset fields once, at construction, then serves cells either singly by
 * row number or as a stream of whole rows. Both ways pass values through the same word conversion,
 * so a cell reads alike whichever is used.
 */
#include "DatasetExport.h"

#include "db/ProductColumns.h"

namespace vendra::output {

DatasetExport::DatasetExport(db::Dataset& dataset, std::vector<GridField> columns)
    : dataset_(dataset), columns_(std::move(columns)) {
    // Keeps fields_ and words_ parallel to columns_: one index serves all three.
    for (const GridField& column : columns_) {
        fields_.push_back(dataset_.fieldIndex(column.field));
        const db::ProductColumn* entry = db::findProductColumn(column.field);
        words_.push_back(entry ? entry->words : nullptr);
    }
}

std::vector<ExportColumn> DatasetExport::columns() const {
    std::vector<ExportColumn> out;
    for (size_t c = 0; c < columns_.size(); ++c) {
        ExportColumn column{columns_[c].title};
        if (fields_[c] >= 0) {
            const db::FieldDef& field = dataset_.field(fields_[c]);
            // Words replace the value in the cells, so the column must be declared as text
            // whatever the field's own kind.
            column.kind = words_[c] ? db::FieldKind::Text : field.kind;
            column.displayWidth = field.displayWidth;
        }
        out.push_back(column);
    }
    return out;
}

// Empty words become a null value, not an empty text.
db::DbValue DatasetExport::exported(int column, const db::DbValue& value) const {
    if (!words_.at(column))
        return value;
    const QString text = words_[column](value);
    return text.isEmpty() ? db::DbValue() : db::DbValue(text);
}

db::DbValue DatasetExport::value(int row, int column) const {
    const int field = fields_.at(column);
    return field < 0 ? db::DbValue() : exported(column, dataset_.value(row, field));
}

void DatasetExport::readRows(const RowSink& row) const {
    if (!dataset_.canFetchMore()) {
        ExportTable::readRows(row);
        return;
    }
    // One buffer is refilled for every row, so a sink must copy whatever it keeps after returning.
    std::vector<db::DbValue> values(columns_.size());
    dataset_.forEachRow([&](const std::vector<db::DbValue>& fields) {
        // The test for -1 must come before fields is indexed.
        for (size_t c = 0; c < columns_.size(); ++c)
            values[c] =
                fields_[c] < 0 ? db::DbValue() : exported(static_cast<int>(c), fields[fields_[c]]);
        row(values);
    });
}

} // namespace vendra::output

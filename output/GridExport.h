#pragma once

#include "db/DbValue.h"
#include "db/FieldKind.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vendra::output {

// One column of an exported grid: its title, what its field holds and the field's display
// width in characters.
struct ExportColumn {
    QString title;
    db::FieldKind kind = db::FieldKind::Text;
    int displayWidth = 10;
};

// The rows of a grid as the export reads them.
class ExportTable {
public:
    virtual ~ExportTable() = default;
    virtual std::vector<ExportColumn> columns() const = 0;
    virtual int rowCount() const = 0;
    virtual db::DbValue value(int row, int column) const = 0;
    // Hands every row to `row`, in order, as one value per column. A table read from the
    // database streams its rows here instead of holding them; by default, rowCount() rows
    // of value().
    using RowSink = std::function<void(const std::vector<db::DbValue>& values)>;
    virtual void readRows(const RowSink& row) const;
};

// The workbook could not be written: the file the user chose, and the library's or the
// system's own reason (plain text, for logs).
class ExportError : public std::runtime_error {
public:
    ExportError(const QString& path, const QString& reason);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The number format of a column in the workbook's own notation ("." for decimals, "," for
// groups), which every spreadsheet program shows in its user's locale: "@" for text, "0" for
// integers, "#,##0.00" for floating point and money, "DD.MM.YYYY" for dates and times, empty
// (general) otherwise.
QString ExcelNumberFormat(db::FieldKind kind);

// Writes the table into a new workbook at `path`: bold titles in row 1, column widths of the
// display widths + 1, the rows from row 2 as typed cells (texts as text, numbers as numbers,
// dates as dates) with each column's number format. Rows are streamed to the file, so memory
// stays bounded by one row. Throws ExportError when the file cannot be written.
void ExportGridToExcel(const ExportTable& table, const QString& path);

} // namespace vendra::output

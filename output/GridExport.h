#pragma once

#include "db/DbValue.h"
#include "db/FieldKind.h"

#include <QString>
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
};

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The number format of a column as the user's spreadsheet program writes it with the given
// decimal separator: "@" for text, "#" for integers, "# ##0.00" (or "# ##0,00") for floating
// point and money, "DD.MM.YYYY" for dates and times, empty (general) otherwise.
QString ExcelNumberFormat(db::FieldKind kind, QChar decimalSeparator);

// A workbook file stores number formats in one notation ("." for decimals, "," for groups),
// which the spreadsheet program shows in the user's own; this turns a format written with
// the given decimal separator into that notation.
QString WorkbookNumberFormat(const QString& format, QChar decimalSeparator);

// Writes the table into a new workbook at `path`: bold titles in row 1, column widths of the
// display widths + 1, the rows from row 2 as typed cells (texts as text, numbers as numbers,
// dates as dates) with each column's number format. Rows are streamed to the file, so memory
// stays bounded by one row. Throws ExportError when the file cannot be written.
void ExportGridToExcel(const ExportTable& table, const QString& path, QChar decimalSeparator);

} // namespace vendra::output

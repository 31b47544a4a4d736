#pragma once

#include "GridExport.h"
#include "db/RequestBook.h"

#include <vector>

namespace vendra::output {

// A request's lines as the workbook export reads them: the request window's columns, numbers
// as numbers.
class RequestLinesExport : public ExportTable {
public:
    explicit RequestLinesExport(std::vector<db::RequestLine> lines) : lines_(std::move(lines)) {}

    std::vector<ExportColumn> columns() const override;
    int rowCount() const override { return static_cast<int>(lines_.size()); }
    db::DbValue value(int row, int column) const override;

private:
    std::vector<db::RequestLine> lines_;
};

} // namespace vendra::output

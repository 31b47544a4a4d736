#pragma once

#include "ui/grid/DatasetTableModel.h"

#include <vector>

namespace vendra::db {
struct ProductColumn;
}

namespace vendra::ui {

// A column of the product column table (db/ProductColumns.h) as a grid shows it.
GridColumn productGridColumn(const db::ProductColumn& column);
// The product list's grid: every column of the table, in the table's order.
std::vector<GridColumn> productGridColumns();
// The columns of another grid over product rows that show a column of the table in the
// table's look (a price's colour and width) get that look, found by field name; the grid
// keeps its own titles and widths.
void giveProductLooks(std::vector<GridColumn>& columns);

} // namespace vendra::ui

/*
 * Turns entries of the product column table into grid columns, with their alignment, title hints
 * and price look. productGridColumns builds the full set through productGridColumn, while
 * giveProductLooks only adds the look to columns another grid has made; both rely on giveLook.
 */
#include "ui/grid/ProductGridColumns.h"

#include "db/ProductColumns.h"
#include "ui/shell/Colours.h"
#include "ui/shell/DesignScale.h"

#include <QToolTip>

namespace vendra::ui {

namespace {

// A plain look returns early, leaving the background and widest text the column already had. Both
// price looks differ only in background and share the widest price as their measure.
void giveLook(GridColumn& column, db::ProductColumnLook look) {
    switch (look) {
    case db::ProductColumnLook::Plain:
        return;
    case db::ProductColumnLook::Price:
        column.background = QToolTip::palette().color(QPalette::ToolTipBase);
        break;
    case db::ProductColumnLook::EuroPrice:
        column.background = MoneyGreen;
        break;
    }
    column.widestText = widestPrice();
}

} // namespace

GridColumn productGridColumn(const db::ProductColumn& column) {
    GridColumn shown(column.name(), column.caption(), column.width, column.sortable, column.bold);
    shown.alignment = column.alignment;
    shown.stretch = column.stretch;
    // A title that does nothing when clicked says so.
    if (!column.sortable)
        shown.titleHint = QString::fromUtf8("По этому столбцу список не сортируется");
    else if (column.priceOrder)
        shown.titleHint = QString::fromUtf8(
            "Сортирует по полной цене, без скидки: в одной группе порядок тот же, что у "
            "показанных цен, кроме спецпредложений, на которые скидка не действует");
    giveLook(shown, column.look);
    return shown;
}

std::vector<GridColumn> productGridColumns() {
    std::vector<GridColumn> columns;
    for (const db::ProductColumn& column : db::productColumns())
        columns.push_back(productGridColumn(column));
    return columns;
}

void giveProductLooks(std::vector<GridColumn>& columns) {
    for (GridColumn& column : columns)
        if (const db::ProductColumn* entry = db::findProductColumn(column.field))
            giveLook(column, entry->look);
}

} // namespace vendra::ui

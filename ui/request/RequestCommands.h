#pragma once

class QTableView;

namespace vendra::ui {

class TMain;

// The request commands of the main window: the menu "Заявка" with the request window and the
// history, the toolbar button, and "В заявку" (Insert) on the product, analog and kit-part
// grids. After a change of the draft the product lists show the new quantities.
void attachRequestCommands(TMain& window);

// Adds "В заявку" with the Insert key to a grid of products (a DatasetTableModel whose
// dataset has ID_PRODUCT): adds the current row's product to the current draft.
void addRequestCommand(QTableView* grid);

} // namespace vendra::ui

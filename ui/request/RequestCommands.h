#pragma once

#include <vector>

class QAction;
class QMenuBar;
class QTableView;
class QToolBar;
class QWidget;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

class RequestCart;

// Where the main window takes the request commands. None is owned.
struct RequestCommandPlaces {
    QWidget* window = nullptr;        // the request windows' parent
    QMenuBar* menuBar = nullptr;      // the menu "Заявка" goes in before menuBefore
    QAction* menuBefore = nullptr;
    QToolBar* toolbar = nullptr;      // the button of the request window
    std::vector<QTableView*> productGrids; // "В заявку" on each
    QAction* updateCommand = nullptr; // the waiting requests are offered after it
};

// The request commands of the main window: the menu "Заявка" with the request window and the
// history, the toolbar button, and "В заявку" (Insert) on the product, analog and kit-part
// grids. Returns the draft they add to (a child of the window); after a change of it
// (RequestCart::changed) the product lists show the new quantities.
RequestCart* attachRequestCommands(const RequestCommandPlaces& places, app::TDM& dm);

// Adds "В заявку" with the Insert key to a grid of products (a DatasetTableModel whose
// dataset has ID_PRODUCT): adds the current row's product to the current draft.
void addRequestCommand(QTableView* grid);

} // namespace vendra::ui

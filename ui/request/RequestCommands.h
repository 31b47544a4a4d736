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
    // The request windows' parent.
    QWidget* window = nullptr;
    // The menu "Заявка" goes in before menuBefore.
    QMenuBar* menuBar = nullptr;
    QAction* menuBefore = nullptr;
    // Takes the button of the request window.
    QToolBar* toolbar = nullptr;
    // Each gets "В заявку".
    std::vector<QTableView*> productGrids;
    // The waiting requests are offered again after it.
    QAction* updateCommand = nullptr;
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

/*
 * Puts the request actions into the main window's menu, toolbar and product grids, all working on
 * the one cart created here. Insert on a grid hands the current record's product id to that cart,
 * and the menu actions open modal dialogs on it.
 */
#include "ui/request/RequestCommands.h"

#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestHistory.h"
#include "ui/request/RequestSending.h"
#include "ui/request/RequestWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>

namespace vendra::ui {
namespace {

// Without a cart, an open dataset with records or a product id the key does nothing. A refusal by
// the book is caught here and shown, because Qt does not support exceptions leaving a slot.
void addCurrentProduct(QTableView* grid) {
    auto* model = qobject_cast<DatasetTableModel*>(grid->model());
    RequestCart* cart = RequestCart::of(grid);
    if (!model || !cart || !model->dataset().isOpen() || model->dataset().isEmpty())
        return;
    const db::DbValue id = model->dataset().value(QStringLiteral("ID_PRODUCT"));
    if (id.isNull())
        return;
    try {
        cart->add(id.toInt());
    } catch (const db::RequestError& e) {
        vendra::userMessages().show(vendra::MessageKind::Warning, e.text());
    }
}

} // namespace

void addRequestCommand(QTableView* grid) {
    auto* command = new QAction(text("В заявку"), grid);
    command->setObjectName(QStringLiteral("miAddToRequest"));
    command->setShortcut(Qt::Key_Insert);
    // Several grids carry this key. Limiting it to the grid with the focus keeps the shortcuts
    // from becoming ambiguous.
    command->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(command, &QAction::triggered, grid, [grid] { addCurrentProduct(grid); });
    grid->addAction(command);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The update command's own handler must be connected before this call: Qt runs slots in connection
// order, and the waiting requests are to be offered after it.
RequestCart* attachRequestCommands(const RequestCommandPlaces& places, app::TDM& dm) {
    QWidget* window = places.window;
    auto* cart = new RequestCart(dm, window);
    QMenu* menu = new QMenu(text("&Заявка"), window);
    menu->setObjectName(QStringLiteral("miRequests"));
    places.menuBar->insertMenu(places.menuBefore, menu);
    QAction* open = menu->addAction(text("Заявка..."));
    // The toolbar button takes this text, without the menu's ellipsis.
    open->setIconText(text("Заявка"));
    open->setShortcut(Qt::Key_F9);
    open->setObjectName(QStringLiteral("miRequest"));
    QAction* history = menu->addAction(text("История заявок..."));
    history->setObjectName(QStringLiteral("miRequestHistory"));
    history->setShortcut(Qt::CTRL | Qt::Key_F9);
    QObject::connect(open, &QAction::triggered, window, [window, cart] {
        RequestWindow dialog(*cart, window);
        dialog.exec();
    });
    QObject::connect(history, &QAction::triggered, window, [window, cart] {
        RequestHistory dialog(*cart, window);
        dialog.exec();
    });
    places.toolbar->addAction(open);
    for (QTableView* grid : places.productGrids)
        addRequestCommand(grid);
    // After the update wizard closed (when the update did not restart the program).
    QObject::connect(places.updateCommand, &QAction::triggered, cart,
                     [cart] { offerWaitingRequests(*cart); });
    return cart;
}

} // namespace vendra::ui

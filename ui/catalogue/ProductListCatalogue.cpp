/*
 * Joins the product list, the searches and the detail panes into one object and connects it to the
 * main window. attachProductCatalogue copies the window's control pointers into a
 * CatalogueWidgets, builds the parts from it, and fills the window's hooks with lambdas that
 * forward to them. The hooks hold plain pointers, so they may be called only while the Catalogue
 * exists.
 */
#include "ui/catalogue/ProductListCatalogue.h"

#include "ui/catalogue/ChangesFilter.h"
#include "ui/shell/MainWindow.h"
#include "ui/request/RequestCommands.h"
#include "ui/dialogs/WaitWindow.h"

#include <QToolButton>

namespace vendra::ui {

namespace {

class MainWaitWindow : public WaitIndicator {
public:
    void show() override { fWait().showNow(); }
    void startProgress(int maximum) override { fWait().startProgress(maximum); }
    void setProgress(int position) override { fWait().setProgress(position); }
    void close() override {
        // Closing asks first whether the wait window exists, so a close without an earlier show
        // does not reach for it.
        if (fWaitExists())
            fWait().close();
    }
};

} // namespace

// The search and the details take a reference to the list, so it must stay declared before them:
// members are built in that order and destroyed in reverse. They are members and get no QObject
// parent, which would try to delete them.
Catalogue::Catalogue(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent)
    : QObject(parent), list(widgets, dm), search(widgets, dm, list), details(widgets, dm, list),
      dm_(dm) {}

void Catalogue::installProductsBeforeScroll() {
    // The unique connection makes a repeated call harmless; otherwise the handler would run twice
    // for each move.
    connect(&dm_.qryProducts, &db::Dataset::beforeScroll, &search,
            &CatalogueSearch::ProductsBeforeScroll, Qt::UniqueConnection);
}

QObject* attachProductCatalogue(TMain& window) {
    // Static because the widgets keep its address beyond this function; all catalogues share it.
    static MainWaitWindow wait;
    CatalogueWidgets w;
    w.window = &window;
    w.DBTree1 = window.DBTree1;
    w.grProduct = window.grProduct;
    w.edSearchgrProduct = window.edSearchgrProduct;
    w.edSearch = window.edSearch;
    w.grProduct_Cards = window.grProduct_Cards;
    w.Page2 = window.Page2;
    w.tsAnalog = window.tsAnalog;
    w.DBGridEh1 = window.DBGridEh1;
    w.grAnalogs = window.grAnalogs;
    w.btGotoAnalog = window.btGotoAnalog;
    w.btGotoPart = window.btGotoPart;
    w.miShowDiscount = window.miShowDiscount;
    w.Timer1 = window.Timer1;
    w.Timer2 = window.Timer2;
    w.wait = &wait;
    // The window owns the catalogue and the catalogue owns the changes filter, so neither is
    // deleted here.
    auto* catalogue = new Catalogue(w, window.dataModule(), &window);
    auto* changes = new ChangesFilter(w, window.dataModule(), catalogue->list, catalogue);
    CatalogueHooks& hooks = window.hooks;
    hooks.fillTree = [catalogue, changes] {
        // Selecting a node opens a list, so the filter of changes has its turn only afterwards.
        catalogue->list.fillTree();
        changes->showIfAsked();
    };
    hooks.productsBeforeScroll = [catalogue] { catalogue->search.ProductsBeforeScroll(); };
    hooks.expandCurrentGroup = [catalogue] { catalogue->list.expandCurrentGroup(); };
    hooks.rebuildPictureIndex = [catalogue] { catalogue->details.rebuildPictureIndex(); };
    hooks.updatePriceCaptions = [catalogue] { catalogue->details.UpdatePriceCaptions(); };
    hooks.discountSwitched = [catalogue] { catalogue->details.discountSwitched(); };
    hooks.pricesChanged = [catalogue] { catalogue->details.pricesChanged(); };
    hooks.reopenStockCards = [catalogue] { catalogue->details.qryProduct_Cards.reopen(); };
    // Calls the timer's handler directly, so the panes do not wait for a timeout.
    hooks.refreshDetails = [catalogue] { catalogue->details.Timer1Timer(); };
    hooks.gridLayoutsRestored = [changes] { changes->followInColumns(); };
    attachRequestCommands(window);
    return catalogue;
}

} // namespace vendra::ui

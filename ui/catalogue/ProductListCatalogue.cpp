#include "ui/catalogue/ProductListCatalogue.h"

#include "ui/catalogue/ChangesFilter.h"
#include "ui/dialogs/WaitWindow.h"
#include "ui/request/RequestCart.h"
#include "ui/request/RequestCommands.h"
#include "ui/shell/MainWindow.h"

namespace vendra::ui {

namespace {

class MainWaitWindow : public WaitIndicator {
public:
    void show() override { fWait().showNow(); }
    void startProgress(int maximum) override { fWait().startProgress(maximum); }
    void setProgress(int position) override { fWait().setProgress(position); }
    void close() override {
        if (fWaitExists())
            fWait().close();
    }
};

} // namespace

Catalogue::Catalogue(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent)
    : QObject(parent), list(widgets, dm), search(widgets, dm, list), details(widgets, dm, list),
      dm_(dm) {}

void Catalogue::installProductsBeforeScroll() {
    connect(&dm_.qryProducts, &db::Dataset::beforeScroll, &search,
            &CatalogueSearch::ProductsBeforeScroll, Qt::UniqueConnection);
}

void Catalogue::fillTree() {
    list.fillTree();
    if (changes)
        changes->showIfAsked();
}

void Catalogue::expandCurrentGroup() {
    list.expandCurrentGroup();
}

void Catalogue::rebuildPictureIndex() {
    details.rebuildPictureIndex();
}

void Catalogue::updatePriceCaptions() {
    details.UpdatePriceCaptions();
}

void Catalogue::discountSwitched() {
    details.discountSwitched();
}

void Catalogue::pricesChanged() {
    details.pricesChanged();
}

void Catalogue::reopenStockCards() {
    details.qryProduct_Cards.reopen();
}

void Catalogue::refreshDetails() {
    details.Timer1Timer();
}

void Catalogue::gridLayoutsRestored() {
    if (changes)
        changes->followInColumns();
}

CatalogueView* attachProductCatalogue(TMain& window) {
    static MainWaitWindow wait;
    CatalogueWidgets w = window.catalogueWidgets();
    w.wait = &wait;
    auto* catalogue = new Catalogue(w, window.dataModule(), &window);
    catalogue->changes = new ChangesFilter(w, window.dataModule(), catalogue->list, catalogue);
    RequestCart* cart = attachRequestCommands(window.requestCommandPlaces(), window.dataModule());
    QObject::connect(cart, &RequestCart::changed, catalogue, &Catalogue::pricesChanged);
    catalogue->installProductsBeforeScroll();
    return catalogue;
}

} // namespace vendra::ui

#pragma once

#include "ui/catalogue/CatalogueSearch.h"
#include "ui/catalogue/DetailPanes.h"
#include "ui/catalogue/ProductList.h"
#include "ui/shell/CatalogueView.h"

#include <QObject>

namespace vendra::ui {

class ChangesFilter;
class TMain;

// The catalogue behaviour of the main window: the product list, the searches and the detail
// panes, linked to each other; the window reaches it as its CatalogueView.
class Catalogue : public QObject, public CatalogueView {
    Q_OBJECT
public:
    Catalogue(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent = nullptr);

    // Makes ProductsBeforeScroll the before-scroll handler of DM.qryProducts.
    void installProductsBeforeScroll();

    // CatalogueView
    void fillTree() override;
    void expandCurrentGroup() override;
    void rebuildPictureIndex() override;
    void updatePriceCaptions() override;
    void discountSwitched() override;
    void pricesChanged() override;
    void reopenStockCards() override;
    void refreshDetails() override;
    void gridLayoutsRestored() override;

    ProductList list;
    CatalogueSearch search;
    DetailPanes details;
    // The filter of the last package's changes, where the window offers it (a child).
    ChangesFilter* changes = nullptr;

private:
    app::TDM& dm_;
};

// Attaches the catalogue behaviour and the request commands to the window's controls and
// returns the behaviour, a child of the window. The behaviour follows the list's moves at once
// (ProductsBeforeScroll).
CatalogueView* attachProductCatalogue(TMain& window);

} // namespace vendra::ui

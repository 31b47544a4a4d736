#pragma once

#include "ui/catalogue/CatalogueSearch.h"
#include "ui/catalogue/DetailPanes.h"
#include "ui/catalogue/ProductList.h"

#include <QObject>

namespace vendra::ui {

class TMain;

// The catalogue behaviour of the main window: the product list, the searches and the detail
// panes, linked to each other.
class Catalogue : public QObject {
    Q_OBJECT
public:
    Catalogue(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent = nullptr);

    // Makes ProductsBeforeScroll the before-scroll handler of DM.qryProducts.
    void installProductsBeforeScroll();

    ProductList list;
    CatalogueSearch search;
    DetailPanes details;

private:
    app::TDM& dm_;
};

// Attaches the catalogue behaviour to the window's controls and sets its hooks (the window
// itself calls the before-scroll hook from DM.qryProducts).
QObject* attachProductCatalogue(TMain& window);

} // namespace vendra::ui

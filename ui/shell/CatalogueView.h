#pragma once

namespace vendra::ui {

// What the main window asks of its catalogue behaviour (group tree, product list, searches,
// detail panes), at the steps of its own start-up and commands. The catalogue behaviour
// implements it (ui/catalogue/ProductListCatalogue.h); the window owns it.
class CatalogueView {
public:
    virtual ~CatalogueView() = default;

    // FormCreate step 2, and after the catalogue was read anew: fills DBTree1 from
    // DM->qryGroups and selects the current group, which opens the product list; adds
    // "Группы товара" on an empty group table.
    virtual void fillTree() = 0;
    // FormShow step 1: expands the node of the current group one level.
    virtual void expandCurrentGroup() = 0;
    // FormShow step 3: re-indexes the picture marks when the marker file asks for it.
    virtual void rebuildPictureIndex() = 0;
    // FormShow step 5, and after a discount package: the price column titles.
    virtual void updatePriceCaptions() = 0;
    // miShowDiscountClick, after the check mark was inverted: keep the current product,
    // update the captions, recompute the list and reopen the detail panes.
    virtual void discountSwitched() = 0;
    // After a new exchange rate was posted: every open product list computes its prices anew.
    virtual void pricesChanged() = 0;
    // After a stock package: reopens the current product's stock by store, all rows fetched.
    virtual void reopenStockCards() = 0;
    // Timer1Timer at once: reloads the stock of the current product and the detail pages.
    virtual void refreshDetails() = 0;
    // After the stored column layouts came back: the columns that follow a list's state
    // (the changes' mark and percent) are shown or hidden as that state asks.
    virtual void gridLayoutsRestored() = 0;
};

} // namespace vendra::ui

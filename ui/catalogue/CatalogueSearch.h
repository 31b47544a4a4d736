#pragma once

#include "ui/catalogue/ProductList.h"

#include <QObject>
#include <QSet>

namespace vendra::ui {

// The whole-catalogue search of edSearch and the type-ahead search over grProduct.
class CatalogueSearch : public QObject {
    Q_OBJECT
public:
    CatalogueSearch(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                    QObject* parent = nullptr);

    void edSearchKeyDown(int key);
    void grProductKeyPress(QChar key);
    void grProductKeyDown(int key);
    void Timer2Timer();
    void HideGridSearch();
    void ProductsBeforeScroll();

    bool SearchBusy = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTypeAheadBox();
    // The column names of the PRODUCTS table, read once.
    const QSet<QString>& productColumns();
    QString firstColumnField(QString* title) const;

    CatalogueWidgets w_;
    app::TDM& dm_;
    ProductList& list_;
    QSet<QString> productColumns_;
};

} // namespace vendra::ui

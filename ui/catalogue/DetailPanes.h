#pragma once

#include "ui/catalogue/ProductList.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace vendra::ui {

// Stock, analogs and kit parts of the current product, the cell colours and picture marks of
// the product grids, the picture folder and the discount switch.
class DetailPanes : public QObject {
    Q_OBJECT
public:
    DetailPanes(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                QObject* parent = nullptr);
    ~DetailPanes() override;

    static QString MakePictureName(const QString& name);
    QString pictureFile(const QString& name) const;
    // The stock text rule: 1 "1...2", 2 "3...10", 3 "11...", other values nothing; with
    // ShowAllQty the quantity itself ("#,###0.##").
    std::optional<QString> qryProduct_CardsRESTGetText(const db::DbValue& rest) const;
    // The cell colours of grProduct, DBGridEh1 and grAnalogs.
    void grProductGetCellParams(const db::Dataset& dataset, int row, const QString& field,
                                CellParams& params) const;

    void Timer1Timer();
    void Page2Change();
    void btGotoAnalogClick();
    void btGotoPartClick();
    void miShowPictureClick();
    void rebuildPictureIndex();
    void UpdatePriceCaptions();
    // The discount switch after its check mark was inverted: the same product stays current
    // and every price is computed anew.
    void discountSwitched();
    // A setting of the prices changed: the list is read anew with the same product current,
    // and the detail panes follow.
    void pricesChanged();
    static bool SetColumnCaption(DatasetTableModel& grid, const QString& fieldName,
                                 const QString& caption);

    db::Dataset qryProduct_Cards;
    db::Dataset qryAnalogs;
    db::Dataset qryProductParts;

    DatasetTableModel& cards() { return *cards_; }
    DatasetTableModel& analogs() { return *analogs_; }
    DatasetTableModel& parts() { return *parts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpProductShaped(db::Dataset& dataset, const QString& procedure);
    DatasetTableModel* makeLowerGrid(db::Dataset& dataset, const QString& codeTitle,
                                     QTableView& view);
    void gotoItem(db::Dataset& items);
    void reopenProductsKeepingCurrent();
    void reopenLowerLists();

    CatalogueWidgets w_;
    app::TDM& dm_;
    ProductList& list_;
    DatasetTableModel* cards_ = nullptr;
    DatasetTableModel* analogs_ = nullptr;
    DatasetTableModel* parts_ = nullptr;
    QTimer listStopped_; // the analog and kit-part lists follow once the list stops moving
    QIcon pictureMark_;
};

} // namespace vendra::ui

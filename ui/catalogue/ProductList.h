#pragma once

#include "app/DataModule.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/catalogue/ProductListPresenter.h"
#include "ui/catalogue/ProductListWidgets.h"
#include "ui/grid/DatasetTableModel.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <memory>
#include <optional>

class QAction;

namespace vendra::ui {

// The group tree and the product grid over the list's presenter: a selected group, a title
// click and a jump to a product by name become the presenter's; shows a product's group path.
class ProductList : public QObject {
    Q_OBJECT
public:
    ProductList(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent = nullptr);
    ~ProductList() override;

    // Fills DBTree1 from the group rows and selects the node of the current group row,
    // which opens the list; an empty group table gives the one node "Группы товара".
    void fillTree();
    void expandCurrentGroup();

    // Shows the node's group; from another sender than the tree the type-ahead stays.
    void DBTree1Change(QObject* sender, const QModelIndex& node);
    QString GetGroupPath(int groupId);
    bool GotoProductByName(const QString& name);
    void grProductTitleBtnClick(int column, bool keepOtherMarks);
    void grProductMouseUp();
    void grProductDblClick();
    void miExpandTreeClick();
    void miCollapseTreeClick();

    // Whether the tree's selected node lies below the top level.
    bool selectedBelowTopLevel() const;
    // Selects the group with ID_GROUP 0, the top of the catalogue (or, without such a
    // group, the first top-level node); the tree's change event rebuilds the list.
    void selectTopGroup();

    DatasetTableModel& products() { return *products_; }
    GroupTreeModel& groups() { return *groups_; }
    // What the list shows and its current product.
    ProductListPresenter& presenter() { return presenter_; }
    const ProductListPresenter& presenter() const { return presenter_; }

    QPersistentModelIndex LastGroupNode;

signals:
    // grProductDblClick re-read the current row: the detail panes follow at once and the
    // type-ahead edit is hidden.
    void currentRowReread();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyGridBackground(bool wholeCatalogue);

    CatalogueWidgets w_;
    app::TDM& dm_;
    ProductListPresenter presenter_;
    std::unique_ptr<GroupTreeModel> groups_;
    DatasetTableModel* products_ = nullptr;
    std::unique_ptr<db::Dataset> qryRecursGroups_;
    QAction* miExpandTree_ = nullptr;
    QAction* miCollapseTree_ = nullptr;
};

} // namespace vendra::ui

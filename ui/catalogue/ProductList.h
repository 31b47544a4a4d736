#pragma once

#include "app/DataModule.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/catalogue/ProductListWidgets.h"
#include "ui/grid/DatasetTableModel.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <memory>
#include <optional>

class QAction;

namespace vendra::ui {

// The group tree and the product list: composes and opens DM.qryProducts for the selected
// group, sorts it, shows a product's group path, jumps to a product by name.
class ProductList : public QObject {
    Q_OBJECT
public:
    ProductList(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent = nullptr);
    ~ProductList() override;

    // Fills DBTree1 from the group rows and selects the node of the current group row,
    // which opens the list; an empty group table gives the one node "Группы товара".
    void fillTree();
    void expandCurrentGroup();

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

    QString ProductsOrderBy = QStringLiteral("name"); // the column the next rebuild orders by
    QPersistentModelIndex LastGroupNode;
    // The type-ahead's condition; empty when none.
    std::optional<db::ProductQuery::Prefix> SearchCondition;

signals:
    // grProductDblClick re-read the current row: the detail panes follow at once and the
    // type-ahead edit is hidden.
    void currentRowReread();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyGridBackground(bool wholeCatalogue);
    // Whether the list shows all of the selected group (or the top of the catalogue), not a
    // search, a type-ahead or one product.
    bool shownWholeGroup() const;
    // A title click: the list read anew in the marked order, through the database's
    // indexes; false when the database cannot order it so.
    bool reopenOrdered(const std::vector<SortMark>& marks);
    // Whether the server orders the list by the field (a price by its full price); the
    // list's other calculated fields are sorted in memory.
    bool serverOrders(const QString& field) const;
    // Why the list is empty, shown over the grid.
    QString emptyListHint() const;

    CatalogueWidgets w_;
    app::TDM& dm_;
    std::unique_ptr<GroupTreeModel> groups_;
    DatasetTableModel* products_ = nullptr;
    std::unique_ptr<db::Dataset> qryRecursGroups_;
    QAction* miExpandTree_ = nullptr;
    QAction* miCollapseTree_ = nullptr;
};

} // namespace vendra::ui

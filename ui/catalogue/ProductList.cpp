/*
 * Drives the group tree and the product grid and turns what the user does in them into requests to
 * the presenter, which opens dm_.qryProducts. A change of the tree's current node runs
 * DBTree1Change, which asks the presenter for that group's list; its listOpened signal then clears
 * the grid's tooltip and starts Timer1. Code that selects a node therefore needs no call of its
 * own to open the list. Title clicks set the order of later openings and mark the sort, while
 * mouse releases and double clicks work on the current record of dm_.qryProducts.
 */
#include "ui/catalogue/ProductList.h"

#include "common/UserMessages.h"
#include "db/ProductColumns.h"
#include "ui/grid/GridHabits.h"
#include "ui/grid/ProductGridColumns.h"
#include "ui/shell/DesignScale.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

namespace vendra::ui {

namespace {

const QColor WholeCatalogueBackground(240, 251, 255);

} // namespace

ProductList::ProductList(const CatalogueWidgets& widgets, app::TDM& dm, QObject* parent)
    : QObject(parent), w_(widgets), dm_(dm), presenter_(dm),
      groups_(std::make_unique<GroupTreeModel>(dm.qryGroups)),
      qryRecursGroups_(std::make_unique<db::Dataset>("qryRecursGroups", dm.database())) {
    QStyle* style = QApplication::style();
    groups_->setImages(style->standardIcon(QStyle::SP_DirClosedIcon),
                       style->standardIcon(QStyle::SP_DirOpenIcon));
    // Must come before the connection to selectionModel() below: setModel() gives the view a new
    // selection model, and a connection made to an earlier one would no longer hear the tree.
    w_.DBTree1->setModel(groups_.get());
    w_.DBTree1->setHeaderHidden(true);
    w_.DBTree1->setIndentation(19);
    w_.DBTree1->setRootIsDecorated(false);
    w_.DBTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_.DBTree1->setMouseTracking(true); // hot-tracks the node under the mouse
    connect(w_.DBTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The group dataset moves to the node's row before the list is opened. The node
                // that stands for an empty group table has no id, so the dataset stays where it
                // is, but the list is still opened.
                if (const auto id = groups_->groupId(current))
                    dm_.qryGroups.locate(QStringLiteral("ID_GROUP"), *id);
                DBTree1Change(w_.DBTree1, current);
            });
    // A click on the selected group shows its whole list again, also after the list was
    // narrowed to one product or to a search.
    connect(w_.DBTree1, &QAbstractItemView::clicked, this, [this](const QModelIndex& node) {
        // A click on another node has already changed the current node and opened its list, so
        // showsWholeGroup() is true by now and the list is not read twice.
        if (node == w_.DBTree1->currentIndex() && node == QModelIndex(LastGroupNode) &&
            !presenter_.showsWholeGroup())
            DBTree1Change(w_.DBTree1, node);
    });

    miExpandTree_ = new QAction(QString::fromUtf8("&Раскрыть все ветви"), w_.DBTree1);
    miExpandTree_->setObjectName("miExpandTree");
    connect(miExpandTree_, &QAction::triggered, this, &ProductList::miExpandTreeClick);
    miCollapseTree_ = new QAction(QString::fromUtf8("&Свернуть все ветви"), w_.DBTree1);
    miCollapseTree_->setObjectName("miCollapseTree");
    connect(miCollapseTree_, &QAction::triggered, this, &ProductList::miCollapseTreeClick);
    w_.DBTree1->addActions({miExpandTree_, miCollapseTree_});
    // With this policy Qt builds the context menu from the actions added to the tree, so no menu
    // object or slot is needed.
    w_.DBTree1->setContextMenuPolicy(Qt::ActionsContextMenu);

    products_ = new DatasetTableModel(dm_.qryProducts, productGridColumns(), this);
    // The list's statement orders its rows by ProductsOrderBy (or the columns of a title
    // click), or not at all.
    products_->setOpenedOrder([this]() -> std::vector<SortMark> {
        const db::ProductQuery& shown = dm_.productsQuery();
        if (shown.orderBy.isEmpty())
            return {};
        // SortMark holds "ascending" where the query holds "descending", hence the negation. An
        // order by "name", not descending, gives the one mark NAME, ascending; the thenBy columns
        // follow in their order of precedence.
        std::vector<SortMark> marks{{shown.orderBy.toUpper(), !shown.orderDescending}};
        for (const auto& then : shown.thenBy)
            marks.push_back({then.column.toUpper(), then.ascending});
        return marks;
    });
    // The presenter returns false when the database cannot give the marked order, for instance
    // with a calculated column among the marks; the loaded rows are then sorted in memory.
    products_->setSortHandler(
        [this](const std::vector<SortMark>& marks) { return presenter_.reorder(marks); });
    // The code, the name and the prices come first, so that a narrow window shows them.
    products_->setLeadingFields({"NAME", "FULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"});
    products_->setEndKeys([this] { presenter_.moveToFirst(); },
                          [this] { presenter_.moveToLast(); });

    // Long titles (the prices', with room for a sort marker) take two lines, so that the
    // free width goes to the name.
    products_->setTitlesWrapped(true);
    products_->attach(*w_.grProduct);
    // Qt's own sorting stays off, or the view would also call the model's sort at a title click,
    // beside grProductTitleBtnClick.
    w_.grProduct->setSortingEnabled(false);
    addEmptyHint(*w_.grProduct, [this] { return presenter_.emptyListHint(); });
    // The tooltip holds the group path of a product of the previous list, so it goes with that
    // list. Starting a running QTimer restarts it, so quick openings in a row end in one timeout.
    connect(&presenter_, &ProductListPresenter::listOpened, this, [this] {
        w_.grProduct->setToolTip(QString());
        w_.Timer1->start();
    });
    connect(
        w_.grProduct->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            grProductTitleBtnClick(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
        });
    connect(w_.grProduct, &QAbstractItemView::doubleClicked, this, [this] { grProductDblClick(); });
    // Mouse events of a scroll area arrive at its viewport, so a filter on the grid itself would
    // miss the releases.
    w_.grProduct->viewport()->installEventFilter(this);
}

ProductList::~ProductList() = default;

// The filter only listens: it passes on the base class's result, so the grid still gets the
// release.
bool ProductList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_.grProduct->viewport() && event->type() == QEvent::MouseButtonRelease)
        grProductMouseUp();
    return QObject::eventFilter(watched, event);
}

void ProductList::fillTree() {
    groups_->fill(QString::fromUtf8("Группы товара"));
    QModelIndex node;
    // Without a current record there is no ID_GROUP to read, and the first top-level node is taken
    // below.
    if (dm_.qryGroups.isOpen() && dm_.qryGroups.recNo() >= 0)
        node = groups_->indexOfGroup(dm_.qryGroups.value(QStringLiteral("ID_GROUP")).toInt());
    if (!node.isValid())
        node = groups_->index(0, 0);
    w_.DBTree1->setCurrentIndex(node);
    // Top-level nodes have no expand arrow (setRootIsDecorated), so the selected one is opened
    // here to show its subgroups.
    w_.DBTree1->expand(node);
}

void ProductList::expandCurrentGroup() {
    w_.DBTree1->expand(w_.DBTree1->currentIndex());
}

bool ProductList::selectedBelowTopLevel() const {
    const QModelIndex selected = w_.DBTree1->currentIndex();
    return selected.isValid() && GroupTreeModel::level(selected) > 0;
}

// Only the Base colour of the grid's own palette is replaced; its other colours stay. A group's
// list takes the tooltip background of the current style.
void ProductList::applyGridBackground(bool wholeCatalogue) {
    QPalette palette = w_.grProduct->palette();
    palette.setColor(QPalette::Base, wholeCatalogue
                                         ? WholeCatalogueBackground
                                         : QToolTip::palette().color(QPalette::ToolTipBase));
    w_.grProduct->setPalette(palette);
}

// The sender decides about the type-ahead: a change from the tree itself ends it, any other sender
// keeps it. The node passed must be the tree's current one, because the level is read from the
// tree and the id from the node.
void ProductList::DBTree1Change(QObject* sender, const QModelIndex& node) {
    LastGroupNode = node;
    const auto groupId = groups_->groupId(node);
    const bool belowTop = selectedBelowTopLevel() && groupId;
    applyGridBackground(!belowTop);
    // A top-level node counts as the whole catalogue even when it has an id. A group 7 below the
    // top gives showGroup(7); a top-level group 0 gives showGroup(nullopt), which the presenter
    // limits to 40 rows when no type-ahead is set.
    presenter_.showGroup(belowTop ? groupId : std::nullopt, sender != w_.DBTree1);
}

void ProductList::grProductTitleBtnClick(int column, bool keepOtherMarks) {
    const GridColumn& col = products_->column(column);
    if (!col.titleButton)
        return;
    // A calculated column sorts the loaded rows only: the server knows no such column.
    if (dm_.qryProducts.fieldIndex(col.field) < 0 || presenter_.serverOrders(col.field))
        presenter_.setOrderBy(col.field);
    // Only the column's name was remembered above, for later openings; the marks and their
    // directions for the list now shown are set here. While the query has no such field,
    // serverOrders() is false, so the missing field is tested first and the column is remembered
    // all the same.
    products_->markSortColumn(column, keepOtherMarks);
}

// Runs a query at each call and gives an empty text when it returns no rows.
QString ProductList::GetGroupPath(int groupId) {
    QString path;
    qryRecursGroups_->close();
    qryRecursGroups_->setSelectSql(QStringLiteral("select name from scan_tree1(:ID_GROUP)"));
    qryRecursGroups_->setParam(QStringLiteral("ID_GROUP"), groupId);
    qryRecursGroups_->open();
    qryRecursGroups_->fetchAll();
    const int fName = qryRecursGroups_->fieldIndex(QStringLiteral("NAME"));
    // The rows are joined from the last to the first, which is why all of them are fetched before.
    // Rows "Bolts", "Hardware" give " - Hardware - Bolts"; the separator also stands before the
    // first name.
    for (int r = qryRecursGroups_->recordCount() - 1; r >= 0; --r)
        path += QStringLiteral(" - ") + qryRecursGroups_->value(r, fName).toString();
    qryRecursGroups_->close();
    return path;
}

void ProductList::grProductMouseUp() {
    if (!dm_.qryProducts.isOpen() || dm_.qryProducts.recNo() < 0)
        return;
    const db::DbValue group = dm_.qryProducts.value(QStringLiteral("ID_GROUP"));
    // A product without a group clears the tooltip, so the path of the product clicked before does
    // not remain.
    w_.grProduct->setToolTip(group.isNull() ? QString() : GetGroupPath(group.toInt()));
}

// Reads the current record again and has the grid repaint the whole row, since any of its columns
// may have changed. The signal goes out even when there is no current row.
void ProductList::grProductDblClick() {
    dm_.qryProducts.refreshCurrent();
    const int row = dm_.qryProducts.recNo();
    if (row >= 0)
        emit products_->dataChanged(products_->index(row, 0),
                                    products_->index(row, products_->columnCount() - 1));
    emit currentRowReread();
}

// The presenter opens the products whose name starts with the first four letters, then looks for
// the full text among them: "12345" lists those starting with "1234" and looks for "12345". On
// failure that narrowed list stays open, and a click on the selected group brings its whole list
// back.
bool ProductList::GotoProductByName(const QString& name) {
    if (presenter_.showCode(name))
        return true;
    QApplication::beep();
    QApplication::beep();
    vendra::userMessages().show(vendra::MessageKind::Warning,
                                QString::fromUtf8("Позиция, начинающаяся на '") + name +
                                    QString::fromUtf8("' не найдена!"));
    return false;
}

void ProductList::selectTopGroup() {
    QModelIndex top = groups_->indexOfGroup(0);
    if (!top.isValid())
        top = groups_->index(0, 0);
    // Qt reports a change only when the current node really changes, so nothing is reopened if
    // this node is already current.
    w_.DBTree1->setCurrentIndex(top);
}

void ProductList::miExpandTreeClick() {
    w_.DBTree1->expandAll();
}

void ProductList::miCollapseTreeClick() {
    // The current node stays the same even when its branch closes over it, so the list is not
    // reopened.
    w_.DBTree1->collapseAll();
}

} // namespace vendra::ui

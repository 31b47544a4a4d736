/*
 * Presents the flat group dataset as a one-column tree for Qt's views. fill copies the rows into
 * nodes_ and links them by position, and the index methods then work on that copy without touching
 * the dataset. An index carries its node's position in nodes_ as internal id, so indexes from
 * before a fill must not be used after it. Changes in the dataset show up after another fill.
 */
#include "ui/catalogue/GroupTreeModel.h"

#include <QHash>

namespace vendra::ui {

GroupTreeModel::GroupTreeModel(db::Dataset& groups, QObject* parent)
    : QAbstractItemModel(parent), groups_(groups) {}

// Both image sets go into one icon under different modes, so the view picks the selected image by
// itself. Starting from an empty icon drops the images of an earlier call.
void GroupTreeModel::setImages(const QIcon& normal, const QIcon& selected) {
    icon_ = QIcon();
    for (const QSize& size : normal.availableSizes())
        icon_.addPixmap(normal.pixmap(size), QIcon::Normal);
    for (const QSize& size : selected.availableSizes())
        icon_.addPixmap(selected.pixmap(size), QIcon::Selected);
}

void GroupTreeModel::fill(const QString& emptyText) {
    if (groups_.isOpen())
        groups_.fetchAll(); // the tree needs every group
    beginResetModel();
    nodes_.clear();
    topLevel_.clear();
    const int rows = groups_.isOpen() ? groups_.recordCount() : 0;
    // A closed or empty dataset gives a single node showing emptyText. It has no id, which lets
    // callers tell it from a real group.
    if (rows == 0) {
        nodes_.push_back(Node{std::nullopt, emptyText, -1, 0, {}});
        topLevel_.push_back(0);
        endResetModel();
        return;
    }
    const int fId = groups_.fieldIndex(QStringLiteral("ID_GROUP"));
    const int fParent = groups_.fieldIndex(QStringLiteral("ID_PARENT"));
    const int fName = groups_.fieldIndex(QStringLiteral("NAME"));
    // Rows become nodes in the same order, so a row number is also a node number. If an id occurs
    // twice, children attach to the later row.
    QHash<int, int> nodeOfId;
    for (int r = 0; r < rows; ++r) {
        const int id = groups_.value(r, fId).toInt();
        nodes_.push_back(Node{id, groups_.value(r, fName).toString(), -1, 0, {}});
        nodeOfId.insert(id, r);
    }
    std::vector<int> wantedParent(rows, -1);
    for (int r = 0; r < rows; ++r) {
        const db::DbValue parent = groups_.value(r, fParent);
        // A null parent, the value -1 and an id that is not found all leave -1 here, which means
        // top level.
        if (!parent.isNull() && parent.toInt() != -1)
            wantedParent[r] = nodeOfId.value(parent.toInt(), -1);
    }
    // Links from the top level down; a node that is not reached this way (its parent is
    // missing, or it lies on a cycle of parents) becomes a top-level node.
    std::vector<std::vector<int>> childrenWanted(rows);
    for (int r = 0; r < rows; ++r)
        if (wantedParent[r] >= 0)
            childrenWanted[wantedParent[r]].push_back(r);
    std::vector<bool> placed(rows, false);
    // Hangs everything reachable from root below it, using its own stack instead of recursion. The
    // placed marks give a node one parent at most and end the walk on a cycle.
    auto place = [&](int root) {
        std::vector<int> stack{root};
        placed[root] = true;
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            for (int c : childrenWanted[n]) {
                if (placed[c])
                    continue;
                placed[c] = true;
                nodes_[c].parent = n;
                // The row is the count of siblings before the node is appended, so it matches the
                // node's position in children.
                nodes_[c].row = static_cast<int>(nodes_[n].children.size());
                nodes_[n].children.push_back(c);
                stack.push_back(c);
            }
        }
    };
    auto addTopLevel = [&](int r) {
        nodes_[r].row = static_cast<int>(topLevel_.size());
        topLevel_.push_back(r);
        place(r);
    };
    for (int r = 0; r < rows; ++r)
        if (wantedParent[r] < 0)
            addTopLevel(r);
    // What is left lies on a cycle or below one. If row 0 names row 1 as parent and row 1 names
    // row 0, then row 0 becomes top level, row 1 its child, and the link back is skipped.
    for (int r = 0; r < rows; ++r)
        if (!placed[r])
            addTopLevel(r);
    endResetModel();
}

// A negative node stands for the invisible root, whose children are the top-level nodes.
const std::vector<int>& GroupTreeModel::childrenOf(int node) const {
    return node < 0 ? topLevel_ : nodes_[node].children;
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const int p = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    const auto& children = childrenOf(p);
    // Out-of-range requests get an invalid index, as Qt expects of a model.
    if (column != 0 || row < 0 || row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex GroupTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int p = nodes_[child.internalId()].parent;
    // createIndex needs the parent's own row among its siblings, which fill stored in the node.
    return p < 0 ? QModelIndex() : createIndex(nodes_[p].row, 0, static_cast<quintptr>(p));
}

int GroupTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(
        childrenOf(parent.isValid() ? static_cast<int>(parent.internalId()) : -1).size());
}

int GroupTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node& node = nodes_[index.internalId()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node.name;
    case Qt::DecorationRole:
        return icon_.isNull() ? QVariant() : QVariant(icon_);
    case GroupIdRole:
        return node.id ? QVariant(*node.id) : QVariant();
    default:
        return {};
    }
}

std::optional<int> GroupTreeModel::groupId(const QModelIndex& index) const {
    if (!index.isValid())
        return std::nullopt;
    return nodes_[index.internalId()].id;
}

QModelIndex GroupTreeModel::indexOfGroup(int groupId) const {
    // A linear search that returns the first match. The node without an id equals no number, so it
    // is not found.
    for (size_t n = 0; n < nodes_.size(); ++n)
        if (nodes_[n].id == groupId)
            return createIndex(nodes_[n].row, 0, static_cast<quintptr>(n));
    return {};
}

// Counts the ancestors: 0 for a top-level group, 1 for its child. An invalid index also gives 0.
int GroupTreeModel::level(const QModelIndex& index) {
    int level = 0;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        ++level;
    return level;
}

} // namespace vendra::ui

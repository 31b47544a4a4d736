#pragma once

#include "db/Dataset.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <optional>
#include <vector>

namespace vendra::ui {

// The group tree over the group dataset (ID_GROUP, ID_PARENT, NAME): rows whose ID_PARENT is
// -1 are the top-level nodes; a row whose parent is missing is shown at the top level too.
// Read only; filled by fill() from the rows loaded at that moment.
class GroupTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int GroupIdRole = Qt::UserRole + 1;

    explicit GroupTreeModel(db::Dataset& groups, QObject* parent = nullptr);

    // Rebuilds the nodes from the dataset's rows. With no rows the tree holds one
    // top-level node with the text `emptyText` and no group behind it.
    void fill(const QString& emptyText);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The group of a node; empty for the node that stands for an empty group table.
    std::optional<int> groupId(const QModelIndex& index) const;
    QModelIndex indexOfGroup(int groupId) const;
    // 0 for the top-level nodes.
    static int level(const QModelIndex& index);

    // Image of every node (DBTree1AddNewItem, DBTree1GetSelectedIndex): the first image,
    // the second when selected.
    void setImages(const QIcon& normal, const QIcon& selected);

private:
    struct Node {
        std::optional<int> id;
        QString name;
        int parent = -1; // index into nodes_, -1 for the top level
        int row = 0;     // position among its siblings
        std::vector<int> children;
    };
    const std::vector<int>& childrenOf(int node) const;

    db::Dataset& groups_;
    std::vector<Node> nodes_;
    std::vector<int> topLevel_;
    QIcon icon_;
};

} // namespace vendra::ui

#pragma once

#include "app/DataModule.h"
#include "db/ProductQuery.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace vendra::ui {

struct SortMark;

// The product list as one thing: what it shows (the group, a search, the type-ahead, the
// list of changes, the order) and which product is current. It is the only one that opens
// DM.qryProducts for the list; the current product is the list's current record, which it
// alone moves for the windows, and it tells the grid and the detail panes when the list was
// read anew (listOpened) and when the current product changed (currentChanged). The grid
// shows that record as its current, highlighted row and asks the presenter to move it.
class ProductListPresenter : public QObject {
    Q_OBJECT
public:
    explicit ProductListPresenter(app::TDM& dm, QObject* parent = nullptr);

    // A group of the tree: below the top level its products, otherwise the first rows of the
    // whole catalogue (std::nullopt). The type-ahead ends unless kept.
    void showGroup(std::optional<int> group, bool keepTypeAhead = false);
    // The type-ahead: the shown group narrowed to the products whose column starts with the
    // value; nullopt ends it. The one place where the type-ahead's condition is set.
    void setTypeAhead(std::optional<db::ProductQuery::Prefix> condition);
    const std::optional<db::ProductQuery::Prefix>& typeAhead() const { return typeAhead_; }
    // The whole-catalogue search for what the user typed. The one place where the search's
    // condition is set.
    void search(const QString& typed);
    // The products that the catalogue package of `priceDate` changed.
    void showChanges(const QDate& priceDate);
    // The products whose code starts with the first letters of `code`, the one with that
    // code current; false when there is none (the list stays open).
    bool showCode(const QString& code);

    // The column the next opening orders by.
    const QString& orderBy() const { return orderBy_; }
    void setOrderBy(const QString& column) { orderBy_ = column; }
    // The list read anew in the marked order, the current product kept when it lies among as
    // many rows as the list had read; false when the database cannot order it so (a
    // calculated column).
    bool reorder(const std::vector<SortMark>& marks);
    // Whether the server orders the list by the field (a price by its full price); the
    // list's other calculated fields are sorted in memory.
    bool serverOrders(const QString& field) const;
    // The list read anew (prices or stock changed), the same product current.
    void reopenKeepingCurrent();

    // Whether the list shows all of the shown group (or the top of the catalogue), not a
    // search, a type-ahead or one product.
    bool showsWholeGroup() const;
    // Why the open list is empty; empty text when it is not.
    QString emptyListHint() const;

    // The current product: its row in the list (-1: none) and its ID_PRODUCT.
    int currentRow() const;
    std::optional<int> currentProductId() const;
    // Moves the current product to a row of the list (reading on as far as it needs).
    void moveTo(int row);
    // The first and the last product of the whole list, each in one read: an ordered list
    // not read to its end is read anew at its end (a count and a read in the opposite
    // order), and at its start again from the end.
    void moveToFirst();
    void moveToLast();
    // Moves to the first product whose column starts with the text, in any case; false (the
    // current product unchanged) when there is none.
    bool moveToStart(const QString& field, const QString& text);
    // Moves to the product; false (the current product unchanged) when the list, read no
    // further than `withinRows` (0: to its end), does not hold it.
    bool moveToProduct(int productId, int withinRows = 0);

signals:
    // The list was read anew: a new query, order or the same one again.
    void listOpened();
    // The current product changed (also to none, or by a reading anew of the list).
    void currentChanged();

private:
    void open(const db::ProductQuery& query);

    app::TDM& dm_;
    std::optional<int> group_;
    std::optional<db::ProductQuery::Prefix> typeAhead_;
    QString orderBy_ = QStringLiteral("name");
};

} // namespace vendra::ui

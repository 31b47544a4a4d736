#pragma once

#include "Fixed4.h"
#include "SearchIndex.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vendra::db {

class Dataset;
class Statement;
class Transaction;

// What the product list shows, as one value; productQuerySql() is the only place that turns
// it into the list's statement. Every value travels as a bound parameter.
struct ProductQuery {
    // Type-ahead: the upper-cased text that the first grid column starts with.
    struct Prefix {
        QString field; // a column of PRODUCTS, e.g. "NAME"
        QString value;
        // A code: the column is read as the search reads codes, without its separators and
        // upper-cased (Ё as Е); the value is given so.
        bool code = false;
        // For a code, the range of the column in its list collation that holds every code of
        // the value (codePrefix): the list reads along the column's index from there rather
        // than from its first row. Empty: from the first, to the last.
        QString from, to;
    };
    std::optional<Prefix> typeAhead;
    std::optional<int> groupId;
    QString namePrefix; // products whose code starts with it
    // What the word index found (searchProducts): the list is its products in the order of
    // the hits, whatever else the query holds. A select block reads them one by one as the
    // list reads on, so that the first rows of many hits come as fast as those of a few.
    // With an order (orderBy, of hits that hitsOrderedAlongColumns takes) the block reads
    // along the order's index instead and keeps the hits, which a map of their ids tells.
    struct Hits {
        std::shared_ptr<const SearchHits> found;
        QStringList columns; // of PRODUCTS, in the table's order (productTableColumns)
        bool operator==(const Hits&) const = default;
    };
    std::optional<Hits> searchHits;
    std::optional<int> productId;
    // Only the products that the catalogue package of changesOf changed (ProductChanges.h).
    bool changedOnly = false;
    QDate changesOf;
    QString orderBy; // a column of PRODUCTS; empty: no order
    bool orderDescending = false;
    // Further columns of the order, after orderBy.
    struct OrderColumn {
        QString column;
        bool ascending = true;
        bool operator==(const OrderColumn&) const = default;
    };
    std::vector<OrderColumn> thenBy;
    int first = 0; // at most this many rows; 0: all
    // The price factors a price column is ordered by (ProductColumn::priceOrder); a price
    // order without them orders by nothing.
    std::array<Fixed4, 3> priceFactors{};

    bool operator==(const ProductQuery&) const = default;
};

// The type-ahead's condition on a code column for the key (without separators, normalized),
// with the range of the column, in its list collation, that its codes lie in: of the key's
// first characters before the first separator that one of its codes has among them (a code
// with a separator there sorts apart); none when a code of the key begins with one.
ProductQuery::Prefix codePrefix(Transaction& read, const QString& field, const QString& key);

// Whether a title click orders these hits along the column's index, keeping the hits, rather
// than in memory among themselves: many hits (searchProducts orders them from the kept order
// of the catalogue too), their ids close enough together for a map of one character an id.
bool hitsOrderedAlongColumns(const SearchHits& hits);

// The statement with named parameters (:SEARCH_PREFIX, :PREFIX_FROM, :PREFIX_TO, :ID_GROUP,
// :NAME_PREFIX, :ID_PRODUCT, :CHANGE_DATE; :HIT_IDS and :HIT_WIDTH for search hits, :HIT_MAP
// and :HIT_FIRST for ordered ones). Throws FbError for a column name that is not a plain
// identifier.
QString productQuerySql(const ProductQuery& query);

// A term of an order clause over "products p", in the column's collation (ProductColumns.h):
// "p.name collate pxw_cyrl", descending "... desc"; a price column is ordered by the full euro
// price of those factors (priceOrderExpression). Throws FbError for a column name that is
// not a plain identifier.
QString productOrderTerm(const QString& column, bool ascending = true,
                         const std::array<Fixed4, 3>& priceFactors = {});

// The list's columns of the products whose ID_PRODUCT is one of the parameters :KEY_1 ..
// :KEY_<count>, in no order: how a list reads again the rows it let go (Dataset::setRowKey).
QString productsByIdSql(int count);

// The columns of the PRODUCTS table, in the table's order (for ProductQuery::Hits).
QStringList productTableColumns(Transaction& transaction);

// Gives the closed dataset the statement and binds its parameters.
void setProductQuery(Dataset& dataset, const ProductQuery& query);
// Binds the query's parameters to a statement of productQuerySql(query) (a plain read of the
// list's rows).
void bindProductQuery(Statement& statement, const ProductQuery& query);

// How many products the query's conditions select (its order and row limit aside), counted
// no further than atMost: the database stops reading there.
std::int64_t countProducts(Transaction& transaction, const ProductQuery& query,
                           std::int64_t atMost);

} // namespace vendra::db

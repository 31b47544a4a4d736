#pragma once

#include "DbValue.h"
#include "Fixed4.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <Qt>
#include <array>
#include <vector>

namespace vendra::db {

class CatalogueDb;
class Dataset;

// How a grid sets a column off from the others; the grids pick the colours.
enum class ProductColumnLook {
    Plain,
    Price,     // the local price: the grid's hint colour, as wide as the widest price
    EuroPrice, // the euro price: money green, as wide as the widest price
};

// One column of the product list, declared once: the grids, the list's order clause, the
// export (which takes the grid's columns) and the indexes a title click reads along are made
// from it. A new column shown, sortable and exported is one entry of productColumns(); a
// column with `indexed` set needs its two indexes in an upgrade block (upd.txt) as well,
// in the form orderIndexSql() gives.
struct ProductColumn {
    const char* field; // a column of PRODUCTS (or of the list's joins), or a calculated field
    const char* title; // UTF-8, as the header shows it
    int width = 0;     // design pixels; 0: the grid's default width
    Qt::Alignment alignment = Qt::AlignLeft;
    const char* format = ""; // the display format ("#,###0.00"); empty: the field's own text
    bool sortable = false;   // a title click orders the list by it
    // The collation of the order ("PXW_CYRL": as a Russian reader expects, Ё beside Е,
    // capitals beside small letters); empty: the column's own.
    const char* collation = "";
    // The order is read along an ascending and a descending index (orderIndexName) instead
    // of sorting the catalogue; a column without them is sorted as it is read.
    bool indexed = false;
    // Computed for every row by the data module (no column of PRODUCTS): a title click
    // sorts the rows read so far, unless priceOrder says how the server orders it.
    bool calculated = false;
    // A price: the server orders it by the product's full euro price (PRICE_RETAIL with its
    // factor undone, priceOrderExpression), which the shown prices follow wherever one
    // discount applies, along the price order indexes (keepPriceOrderIndexes).
    bool priceOrder = false;
    // A code (the product's or the original one): the type-ahead reads it as the search
    // does, without separators and in any case.
    bool code = false;
    bool bold = false;
    ProductColumnLook look = ProductColumnLook::Plain;
    bool stretch = false; // takes the grid's free width
    // The value in words, as a workbook gets it (the change mark: "дороже"); null: the value.
    QString (*words)(const DbValue& value) = nullptr;

    QString name() const { return QString::fromLatin1(field); }
    QString caption() const { return QString::fromUtf8(title); }
};

// The product list's columns, in the order the grid shows them to a user without a stored
// layout (before its leading columns are moved to the front).
const std::vector<ProductColumn>& productColumns();
// The column of that field (any case); nullptr when the list has none.
const ProductColumn* findProductColumn(QStringView field);

// Gives a dataset of product rows the table's calculated fields (for its calculated-fields
// handler to fill) and display formats: of the columns named, or of every column when none
// is named.
void addProductColumns(Dataset& dataset, const QStringList& fields = {});

// The name of the index that serves the column's order ("IX_PRODUCTS_NAME_ORDER", for a
// descending order "IX_PRODUCTS_NAME_DESC": with _ORDER_DESC the longer names would pass
// the engine's 31 characters).
QString orderIndexName(const ProductColumn& column, bool descending);
// What the index is computed by, as the engine keeps its source: "(NAME COLLATE PXW_CYRL)";
// for a column without a collation, the column itself: "(DATE_APPEARED)".
QString orderIndexExpression(const ProductColumn& column);
// The statement that creates the index, for the upgrade block that brings it.
QString orderIndexSql(const ProductColumn& column, bool descending);

// The price factors by ID_PRODUCT mod 3 (PriceSettings::factors): 0 and 2 multiply, 1 divides.
using PriceFactors = std::array<Fixed4, 3>;

// The full euro price of a product row, as the engine orders by it, in double precision so
// that no stored price overflows it: "(CASE MOD(ID_PRODUCT, 3) WHEN 0 THEN PRICE_RETAIL *
// 1.2E0 ...)"; with an alias, its columns are named through it ("p.ID_PRODUCT").
QString priceOrderExpression(const PriceFactors& factors, const QString& alias = {});
// The indexes the price order is read along: IX_PRODUCTS_PRICE_ORDER, IX_PRODUCTS_PRICE_DESC.
QString priceOrderIndexName(bool descending);
QString priceOrderIndexSql(const PriceFactors& factors, bool descending);
// Makes the two price order indexes for the program's factors where they are missing or were
// made for other factors; returns whether it made any. Throws FbError when the catalogue
// refuses (a seat without the right to change it): the price order then works, unindexed.
bool keepPriceOrderIndexes(CatalogueDb& database, const PriceFactors& factors);

} // namespace vendra::db

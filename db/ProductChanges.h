#pragma once

#include "DbValue.h"

#include <QDate>
#include <QString>
#include <optional>

namespace vendra::db {

class Dataset;

// What a catalogue package did to a product, as the import's history columns of PRODUCTS
// tell it against the package's date. A product withdrawn by the package counts as withdrawn
// and a new one as new, whatever else changed.
enum class ProductChange { None = 0, New = 1, PriceUp = 2, PriceDown = 3, Withdrawn = 4 };

// The history columns of one product row.
struct ProductHistory {
    DbValue withdrawn;    // DATE_WITHDRAWN
    DbValue appeared;     // DATE_APPEARED
    DbValue priceChanged; // DATE_PRICE_CHANGED
    DbValue price;        // PRICE_RETAIL
    DbValue previous;     // PRICE_PREV
};

ProductChange productChange(const ProductHistory& row, const QDate& packageDate);
// The change in a word: "новинка", "дороже", "дешевле", "снят"; empty for none.
QString productChangeWord(ProductChange change);
// The same for a CHANGE_KIND value (a ProductChange code, or null).
QString productChangeWord(const DbValue& changeKind);
// The price change in percent of the previous price, rounded to two places; none for a
// product whose price the package did not change.
std::optional<Fixed4> priceChangePercent(const ProductHistory& row, const QDate& packageDate);

// The condition (over the product row of alias `p`) that keeps the products a package
// changed, against the named parameter :CHANGE_DATE; productChange() sorts them.
QString productChangedSql();

// The calculated fields CHANGE_KIND (a ProductChange code) and CHANGE_PERCENT of a product
// row, against the date of the last catalogue package.
void calculateProductChange(Dataset& dataset, const QDate& packageDate);

} // namespace vendra::db

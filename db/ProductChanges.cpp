/*
 * Tells what a catalogue package did to a product by matching the row's history dates with the
 * package's date. productChange classifies the change, priceChangePercent measures a price change,
 * and calculateProductChange writes both results into the dataset's row. The first two share
 * priceChangedOn, so they agree on what counts as a changed price.
 */
#include "ProductChanges.h"

#include "Dataset.h"

#include <cmath>

namespace vendra::db {
namespace {

bool on(const DbValue& date, const QDate& packageDate) {
    return !date.isNull() && date.toDate() == packageDate;
}

// A matching date is not enough: both prices must be known and differ, so a row with the package's
// date but equal prices counts as unchanged.
bool priceChangedOn(const ProductHistory& row, const QDate& packageDate) {
    return on(row.priceChanged, packageDate) && !row.previous.isNull() && !row.price.isNull() &&
           row.previous.toFixed() != row.price.toFixed();
}

} // namespace

ProductChange productChange(const ProductHistory& row, const QDate& packageDate) {
    if (on(row.withdrawn, packageDate))
        return ProductChange::Withdrawn;
    if (on(row.appeared, packageDate))
        return ProductChange::New;
    if (!priceChangedOn(row, packageDate))
        return ProductChange::None;
    return row.price.toFixed() > row.previous.toFixed() ? ProductChange::PriceUp
                                                        : ProductChange::PriceDown;
}

QString productChangeWord(ProductChange change) {
    switch (change) {
    case ProductChange::New:
        return QString::fromUtf8("новинка");
    case ProductChange::PriceUp:
        return QString::fromUtf8("дороже");
    case ProductChange::PriceDown:
        return QString::fromUtf8("дешевле");
    case ProductChange::Withdrawn:
        return QString::fromUtf8("снят");
    case ProductChange::None:
        break;
    }
    // None, and any code outside the enum that the overload below casts from a number, give an
    // empty string.
    return {};
}

QString productChangeWord(const DbValue& changeKind) {
    return changeKind.isNull()
               ? QString()
               : productChangeWord(static_cast<ProductChange>(changeKind.toInt64()));
}

std::optional<Fixed4> priceChangePercent(const ProductHistory& row, const QDate& packageDate) {
    // A previous price of 0 has no percent, though productChange still reports a rise from it as
    // PriceUp.
    if (!priceChangedOn(row, packageDate) || row.previous.toFixed().units == 0)
        return std::nullopt;
    // Both prices are in the same units, so the scale cancels: from 30 to 40, 100000 * 10000 /
    // 300000 rounds to 3333 hundredths, stored as 333300 units, which is 33.33.
    const long double previous = row.previous.toFixed().units;
    const long double change = row.price.toFixed().units - previous;
    // Hundredths of a percent, as units of four decimal places.
    const long double hundredths = std::nearbyint(change * 10000.0L / previous);
    return Fixed4::fromUnits(static_cast<std::int64_t>(hundredths) * 100);
}

QString productChangedSql() {
    return QStringLiteral("(p.date_withdrawn = :CHANGE_DATE or p.date_appeared = :CHANGE_DATE"
                          " or p.date_price_changed = :CHANGE_DATE)");
}

namespace {

const FieldName DateWithdrawn(QStringLiteral("DATE_WITHDRAWN"));
const FieldName DateAppeared(QStringLiteral("DATE_APPEARED"));
const FieldName DatePriceChanged(QStringLiteral("DATE_PRICE_CHANGED"));
const FieldName PriceRetail(QStringLiteral("PRICE_RETAIL"));
const FieldName PricePrev(QStringLiteral("PRICE_PREV"));
const FieldName ChangeKind(QStringLiteral("CHANGE_KIND"));
const FieldName ChangePercent(QStringLiteral("CHANGE_PERCENT"));

} // namespace

void calculateProductChange(Dataset& dataset, const QDate& packageDate) {
    // The values must follow the member order of ProductHistory; all are DbValue, so a swapped
    // pair would still compile.
    const ProductHistory row{dataset.value(DateWithdrawn), dataset.value(DateAppeared),
                             dataset.value(DatePriceChanged), dataset.value(PriceRetail),
                             dataset.value(PricePrev)};
    const ProductChange change =
        packageDate.isValid() ? productChange(row, packageDate) : ProductChange::None;
    dataset.setValue(ChangeKind,
                     change == ProductChange::None ? DbValue() : DbValue(std::int64_t(change)));
    // Worked out apart from the kind, so a withdrawn product whose price changed on the same date
    // still has a percent.
    const auto percent =
        packageDate.isValid() ? priceChangePercent(row, packageDate) : std::optional<Fixed4>();
    dataset.setValue(ChangePercent, percent ? DbValue(*percent) : DbValue());
}

} // namespace vendra::db

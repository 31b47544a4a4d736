/*
 * Works out a product's local and euro price from its stored retail price, the rate, a factor
 * chosen by its id and a discount. calculateProductRow reads the row's fields,
 * computeProductPrices does the arithmetic, and each rounding goes through roundHalfEven. An empty
 * local price leaves the euro price empty too, and the row then gets nulls.
 */
#include "Prices.h"

#include "Dataset.h"

#include <cfenv>
#include <cmath>

namespace vendra::db {

namespace {
long double exact(Fixed4 v) {
    return static_cast<long double>(v.units) / Fixed4::Scale;
}
} // namespace

// places must be 0 to 4. With 2, 0.125 becomes 12.5, rounds to 12 and is scaled by 100 to 1200
// units, which is 0.1200.
std::optional<Fixed4> roundHalfEven(long double value, int places) {
    long double scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    // rintl rounds ties to even in the default rounding mode.
    long double toUnits = 1;
    for (int i = places; i < 4; ++i)
        toUnits *= 10;
    const long double units = std::rintl(value * scale) * toUnits;
    // 2^63 is exact in long double; every value below it converts without overflow.
    constexpr long double limit = 9223372036854775808.0L;
    // Negated so that a NaN fails as well, as when a zero price is divided by a zero factor.
    if (!(units > -limit && units < limit))
        return std::nullopt;
    return Fixed4::fromUnits(static_cast<std::int64_t>(units));
}

std::optional<Fixed4> appliedDiscount(const DbValue& groupDiscount, const DbValue& flagAction,
                                      const PriceSettings& settings) {
    if (!settings.discountView || flagAction.toInt64() == 1)
        return std::nullopt;
    const Fixed4 group = groupDiscount.isNull() ? Fixed4{} : groupDiscount.toFixed();
    // The group's percent replaces the customer's even when it is lower: group 3 and customer 5
    // give 3.
    return group.units > 0 ? group : settings.customerDiscount;
}

ProductPrices computeProductPrices(std::int64_t idProduct, Fixed4 priceRetail,
                                   const DbValue& groupDiscount, const DbValue& flagAction,
                                   const PriceSettings& settings) {
    const long double rate = exact(settings.rate);
    // C++ keeps the dividend's sign: -2 % 3 is -2, which this turns into 1, a valid index.
    const int remainder = static_cast<int>(((idProduct % 3) + 3) % 3);
    const long double factor = exact(settings.factors[remainder]);
    const long double base = exact(priceRetail) * rate;
    ProductPrices prices;
    // With price 10, rate 40, factor 1.2 and discount 5, id 4 gives 400 / 1.2 = 333.3333; less
    // 16.67 that is 316.6633, and the euro price is 7.9166.
    prices.local = roundHalfEven(remainder == 1 ? base / factor : base * factor, 4);
    const std::optional<Fixed4> discount = appliedDiscount(groupDiscount, flagAction, settings);
    if (prices.local && discount) {
        const std::optional<Fixed4> amount =
            roundHalfEven(exact(*prices.local) * exact(*discount) / 100, 2);
        std::int64_t lowered = 0;
        if (amount && !__builtin_sub_overflow(prices.local->units, amount->units, &lowered))
            prices.local = Fixed4::fromUnits(lowered);
        else
            prices.local.reset();
    }
    if (prices.local && rate > 0)
        prices.euro = roundHalfEven(exact(*prices.local) / rate, 4);
    return prices;
}

namespace {

const FieldName IdProduct(QStringLiteral("ID_PRODUCT"));
const FieldName PriceRetail(QStringLiteral("PRICE_RETAIL"));
const FieldName GroupDiscount(QStringLiteral("DISCOUNT"));
const FieldName FlagAction(QStringLiteral("FLAG_ACTION"));
const FieldName LocalPrice(QStringLiteral("PRICE_RETAIL_GRN"));
const FieldName EuroPrice(QStringLiteral("PRICE_RETAIL_EURO"));

} // namespace

void calculateProductRow(Dataset& dataset, const PriceSettings& settings) {
    const ProductPrices prices = computeProductPrices(
        dataset.value(IdProduct).toInt64(), dataset.value(PriceRetail).toFixed(),
        dataset.value(GroupDiscount), dataset.value(FlagAction), settings);
    // Both fields are written each time, so a price that has become empty does not leave the old
    // one behind.
    dataset.setValue(LocalPrice, prices.local ? DbValue(*prices.local) : DbValue());
    dataset.setValue(EuroPrice, prices.euro ? DbValue(*prices.euro) : DbValue());
}

} // namespace vendra::db

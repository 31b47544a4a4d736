#pragma once

#include "DbValue.h"
#include "Fixed4.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vendra::db {

class Dataset;

// What a product's prices depend on besides its own row.
struct PriceSettings {
    // Factors by ID_PRODUCT mod 3: remainders 0 and 2 multiply, remainder 1 divides.
    std::array<Fixed4, 3> factors;
    Fixed4 rate;               // CurrentRate: local currency per euro
    Fixed4 customerDiscount;   // CUSTOMER.DISCOUNT, percent
    bool discountView = false; // the main window exists and shows discounted prices
};

// A price that a four-decimal value cannot hold (a stored price, rate or discount near the
// columns' limits) is empty rather than wrong.
struct ProductPrices {
    std::optional<Fixed4> local; // PRICE_RETAIL_GRN
    // PRICE_RETAIL_EURO; also empty when the rate is not positive
    std::optional<Fixed4> euro;
};

// Rounds to `places` decimals, half to even, into a four-decimal value; empty when the
// result is beyond a four-decimal value's range.
std::optional<Fixed4> roundHalfEven(long double value, int places);

// The discount percent that lowers a product's price: none with the discount view off or for
// a special offer (FLAG_ACTION 1); otherwise the group's when it is above 0, else the
// customer's.
std::optional<Fixed4> appliedDiscount(const DbValue& groupDiscount, const DbValue& flagAction,
                                      const PriceSettings& settings);

// The price of one product row. groupDiscount and flagAction may be null.
ProductPrices computeProductPrices(std::int64_t idProduct, Fixed4 priceRetail,
                                   const DbValue& groupDiscount, const DbValue& flagAction,
                                   const PriceSettings& settings);

// qryProductsCalcFields: fills PRICE_RETAIL_GRN and PRICE_RETAIL_EURO of the dataset's row
// being calculated from its ID_PRODUCT, PRICE_RETAIL, DISCOUNT and FLAG_ACTION.
void calculateProductRow(Dataset& dataset, const PriceSettings& settings);

} // namespace vendra::db

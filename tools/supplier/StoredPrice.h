#pragma once

#include "db/Fixed4.h"

#include <array>
#include <cstdint>

namespace vendra::supplier {

// A product's euro price and the form in which PRICE_RETAIL holds it. The program turns the
// stored form back with the price factor of ID_PRODUCT mod 3: remainders 0 and 2 multiply,
// remainder 1 divides. `euro` is exactly what that gives back, with no rounding.
struct ProductPrice {
    db::Fixed4 euro;
    db::Fixed4 stored;
};

// For a list price in euro cents. Under a dividing factor the stored form is the list price
// times the factor, exact. Under a multiplying factor only the multiples of
// factor / gcd(factor, 1.0) ten-thousandths can be stored exactly (0.0006 for 1.2, 0.0007 for
// 1.4), so the euro price is the nearest of those to the list price: it differs from it by
// half that step at the most, less than half a cent for every factor below 10.0.
// `factorTenths` are the factors in tenths, by remainder.
ProductPrice PriceInStoredForm(std::int64_t listCents, std::int64_t idProduct,
                               const std::array<int, 3>& factorTenths);

} // namespace vendra::supplier

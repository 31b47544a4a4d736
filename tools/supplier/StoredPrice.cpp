#include "StoredPrice.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vendra::supplier {

ProductPrice PriceInStoredForm(std::int64_t listCents, std::int64_t idProduct,
                               const std::array<int, 3>& factorTenths) {
    if (listCents <= 0 || idProduct < 0)
        throw std::invalid_argument("a demo price needs a positive list price and product id");
    const std::int64_t tenths = factorTenths[static_cast<std::size_t>(idProduct % 3)];
    const std::int64_t listUnits = listCents * (db::Fixed4::Scale / 100);
    if (idProduct % 3 == 1) // euro = stored / factor
        return {db::Fixed4::fromUnits(listUnits), db::Fixed4::fromUnits(listUnits * tenths / 10)};
    // euro = stored * tenths / 10 is exact when stored is a multiple of 10 / g units; euro is
    // then the same multiple of tenths / g units.
    const std::int64_t g = std::gcd(tenths, std::int64_t{10});
    const std::int64_t euroStep = tenths / g;
    const std::int64_t multiple = std::max<std::int64_t>(1, (listUnits + euroStep / 2) / euroStep);
    return {db::Fixed4::fromUnits(multiple * euroStep), db::Fixed4::fromUnits(multiple * (10 / g))};
}

} // namespace vendra::supplier

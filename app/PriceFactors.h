#pragma once

#include "app/BuildSettings.h"
#include "db/Fixed4.h"

#include <array>

namespace vendra::app {

// The build setting's price factors, indexed by ID_PRODUCT mod 3: exact, from whole tenths.
constexpr std::array<db::Fixed4, 3> PriceFactors() {
    std::array<db::Fixed4, 3> factors{};
    for (std::size_t i = 0; i < factors.size(); ++i)
        factors[i] = db::Fixed4::fromUnits(build::PriceFactorTenths[i] * (db::Fixed4::Scale / 10));
    return factors;
}

} // namespace vendra::app

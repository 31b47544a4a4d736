#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace vendra::db {

// An exact fixed-point number with four decimal places, stored as a count of 1/10000.
// Money, quantities, rates and discounts travel through the program in this form.
struct Fixed4 {
    static constexpr std::int64_t Scale = 10000;
    std::int64_t units = 0;

    static constexpr Fixed4 fromUnits(std::int64_t u) { return Fixed4{u}; }
    static constexpr Fixed4 fromInt(std::int64_t whole) { return Fixed4{whole * Scale}; }

    // Parses "-12.3456" style text with "." as decimal separator, whatever the locale.
    // Surrounding blanks are ignored; more than four decimals round half away from zero.
    // Digits are ASCII only. A value whose magnitude is beyond 922337203685477.5807 (after
    // rounding) gives no value.
    static std::optional<Fixed4> parse(const QString& text);

    // The value rounded to `places` decimals (0 to 4), half away from zero, as an invoice
    // rounds its prices and sums to kopecks. A value within half a unit of the limits may
    // not round outwards; it is then returned cut to the places instead.
    Fixed4 rounded(int places) const;

    // "-12.3456" with trailing zeros of the fraction removed ("12.5", "3").
    QString toString() const;
    long double toLongDouble() const { return static_cast<long double>(units) / Scale; }
    double toDouble() const { return static_cast<double>(units) / Scale; }

    auto operator<=>(const Fixed4&) const = default;
};

} // namespace vendra::db

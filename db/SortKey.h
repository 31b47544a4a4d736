#pragma once

#include "DbValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vendra::db {

// A value as the sort of loaded rows compares it, in the order that the product lists'
// ORDER BY gives: null first, numbers and dates by value, texts as compareRussian orders
// their Windows-1251 bytes.
struct SortKey {
    enum class Kind : std::uint8_t { Null, Number, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t number = 0; // integers, fixed-point units, Julian days, milliseconds
    double real = 0;
    std::string text; // Windows-1251 bytes
};

SortKey sortKeyOf(const DbValue& value);

// Texts compared as the WIN1251 collation does: byte by byte, blanks at the end ignored.
int compareWin1251(std::string_view a, std::string_view b);

// Texts compared as the PXW_CYRL collation orders them, the order of the product lists:
// first by letters alone (a small letter as its capital, Ё between Е and Ж; digits and signs
// before the Latin letters, those before the Cyrillic ones), then a small letter before its
// capital; blanks at the end ignored.
int compareRussian(std::string_view a, std::string_view b);

// Negative, zero or positive as a sorts before, with or after b.
int compareSortKeys(const SortKey& a, const SortKey& b);

} // namespace vendra::db

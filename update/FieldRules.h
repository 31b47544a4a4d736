#pragma once

#include "db/Fixed4.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace vendra::update {

// How a field of a package file is checked before it reaches a statement. The database's own
// conversion is looser than the package format ("1.5" or "1e1" for an integer, "0x1A" for a
// number), so numbers are parsed here and bound in their plain form.
enum class FieldKind {
    Text,
    Integer, // an optional sign and digits, within a 32-bit integer
    Amount,  // an optional sign, digits and a decimal point: a NUMERIC(18,4) value
    Price,   // an amount below MaxPackagePrice in magnitude
};

// Prices from this value up are refused: far above any real catalogue, and low enough that
// the price calculation holds every local price for rates up to 922337203685477 divided by
// (this value times the largest price factor), 658,000 with a factor of 1.4. Beyond that the
// calculation shows no price rather than a wrong one.
inline constexpr db::Fixed4 MaxPackagePrice = db::Fixed4::fromInt(1'000'000'000);

std::optional<std::int32_t> ParseStrictInteger(QStringView text);
std::optional<db::Fixed4> ParseStrictAmount(QStringView text);

// The text to bind for a trimmed field of a package file: a text as it is, a number in its
// plain form, an empty field empty (the import procedures decide about missing values).
// Anything else is an ImportError that names the field (its position in the line, from 0)
// and the value.
QString CheckedField(const QString& value, FieldKind kind, int field);

} // namespace vendra::update

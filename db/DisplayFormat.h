#pragma once

#include "DbValue.h"

#include <QString>

namespace vendra::db {

// The thousands separator of displayed numbers: a no-break space, so grid cells never wrap.
inline constexpr char16_t ThousandsSeparator = u'\u00A0';

// The euro rate wherever it is shown: two decimals, the rare third and fourth only when set
// ("45.50", "41.2575"); the same without grouping where it is typed.
inline const QString RateDisplayFormat = QStringLiteral("#,##0.00##");
inline const QString RateEditFormat = QStringLiteral("0.00##");

// Formats a value by a display mask in the style the program's masks are written:
// numbers "#,###0.00" (grouped, two decimals), "#,###0.##" (up to two decimals), "0.00";
// dates "dd.mm.yyyy"; times "HH:mm". Numbers round half away from zero and always use
// "." as decimal separator. Null gives an empty text; an empty mask gives toString().
QString formatValue(const DbValue& value, const QString& mask);

// The number part of formatValue, for an exact fixed-point value.
QString formatFixed(Fixed4 value, const QString& mask);

} // namespace vendra::db

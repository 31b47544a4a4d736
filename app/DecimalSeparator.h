#pragma once

#include "db/Fixed4.h"

#include <QString>
#include <optional>

namespace vendra::app {

// Numbers and text convert with "." as the decimal separator for the whole run, whatever
// the user's locale says. Qt's own conversions (QString::number, QString::toDouble,
// db::Fixed4) never follow the locale; this switches the C library's conversions (printf,
// scanf, strtod), which QCoreApplication sets from the environment, back to ".".
void UseDotDecimalSeparator();

// The decimal separator of the C library's number conversions now.
char CurrentDecimalSeparator();

// A number as the user types it into any box: with the decimal comma of a Russian keyboard or
// with a point ("41,25", "41.25"), with blanks around it and blanks or no-break spaces between
// groups of thousands ("1 712,45"). No value for anything else, two separators included.
std::optional<db::Fixed4> ParseTypedNumber(const QString& text);

} // namespace vendra::app

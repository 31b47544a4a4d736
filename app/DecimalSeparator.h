#pragma once

namespace vendra::app {

// Numbers and text convert with "." as the decimal separator for the whole run, whatever
// the user's locale says. Qt's own conversions (QString::number, QString::toDouble,
// db::Fixed4) never follow the locale; this switches the C library's conversions (printf,
// scanf, strtod), which QCoreApplication sets from the environment, back to ".".
void UseDotDecimalSeparator();

// The decimal separator of the C library's number conversions now.
char CurrentDecimalSeparator();

} // namespace vendra::app

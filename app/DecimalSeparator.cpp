/*
 * Switches only the C library's numeric category, for the whole process, and reports its current
 * separator.
 */
#include "DecimalSeparator.h"

#include <clocale>

namespace vendra::app {

void UseDotDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
}

char CurrentDecimalSeparator() {
    return *std::localeconv()->decimal_point;
}

} // namespace vendra::app

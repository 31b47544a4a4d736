#include "DecimalSeparator.h"

#include <clocale>

namespace vendra::app {

void UseDotDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace vendra::app

#pragma once

#include <QColor>

namespace vendra::ui {

// Named colours of the program's windows.
inline const QColor MoneyGreen(192, 220, 192);
inline const QColor Navy(0, 0, 128);

} // namespace vendra::ui

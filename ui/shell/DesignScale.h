#pragma once

#include <QSize>
#include <QString>

class QFont;
class QWidget;

namespace vendra::ui {

// The window's pixel sizes (grid columns, panels, the window itself) are designed for an
// 8-point "MS Sans Serif", 13 pixels high. On another font or resolution they grow or
// shrink with the font's height, so that the layout keeps its proportions.
int scaled(int designPixels, const QFont& font);
QSize scaled(QSize designSize, const QFont& font);

// The group tree's width in a fresh window, in design pixels: narrow enough that the analog
// and kit-part grids beside it show both prices in the first window on a 1024 x 768 screen
// (a long group name scrolls the tree sideways).
constexpr int TreeDesignWidth = 140;

// The widest price the price columns leave room for, as the grids show it.
QString widestPrice();

// Shows the busy cursor for the lifetime of the scope, also when it is left by an exception:
// around work that may keep the user waiting for more than a moment.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace vendra::ui

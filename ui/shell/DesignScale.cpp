/*
 * Converts sizes drawn for a font 13 pixels high to the font in use, and shows a wait cursor for
 * as long as an object lives.
 */
#include "ui/shell/DesignScale.h"

#include "db/DisplayFormat.h"
#include "db/Fixed4.h"

#include <QApplication>
#include <QFontMetrics>
#include <cmath>

namespace vendra::ui {

namespace {

constexpr int DesignFontHeight = 13;

} // namespace

int scaled(int designPixels, const QFont& font) {
    // With a font 26 pixels high, 10 design pixels become 10 * 26 / 13 = 20.
    return static_cast<int>(
        std::lround(designPixels * QFontMetricsF(font).height() / DesignFontHeight));
}

QSize scaled(QSize designSize, const QFont& font) {
    return {scaled(designSize.width(), font), scaled(designSize.height(), font)};
}

QString widestPrice() {
    return db::formatFixed(db::Fixed4::fromUnits(999999 * db::Fixed4::Scale + 9900),
                           QStringLiteral("#,###0.00"));
}

BusyCursor::BusyCursor() {
    // Qt stacks override cursors, so nested objects each undo their own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace vendra::ui

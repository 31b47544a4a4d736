/*
 * Measures and draws a label that gives way in steps when the status bar runs short of room. The
 * two size hints tell the layout how wide the panel would like to be and how narrow it may get,
 * and paintEvent draws what shownText picks for the room it was given. Both sides go through
 * textRoom, so frame and margin count alike in measuring and drawing. The setters call
 * updateGeometry because the layout would otherwise go on using the earlier hints.
 */
#include "ui/shell/StatusPanel.h"

#include "ui/shell/DesignScale.h"

#include <QPainter>
#include <QStyle>

namespace vendra::ui {

namespace {

QRect textRoom(const QLabel& label) {
    const int m = label.margin();
    return label.contentsRect().adjusted(m, m, -m, -m);
}

} // namespace

void StatusPanel::setDesignWidth(int pixels) {
    designWidth_ = pixels;
    updateGeometry();
}

void StatusPanel::setKeepsTextWhole(bool on) {
    keepsTextWhole_ = on;
    updateGeometry();
}

void StatusPanel::setText(const QString& text, const QString& shortText) {
    shortText_ = shortText;
    shortened_ = text;
    QLabel::setText(text);
    updateGeometry();
}

bool StatusPanel::shortens() const {
    // The one-argument setText leaves shortText_ in place, so this comparison is what keeps an old
    // short form from standing in for a newer text.
    return !shortText_.isEmpty() && text() == shortened_;
}

int StatusPanel::extraWidth() const {
    return width() - textRoom(*this).width();
}

int StatusPanel::textWidth(const QString& text) const {
    // A pixel to spare: a text measured to its last pixel is sometimes drawn cut.
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 1;
}

QSize StatusPanel::sizeHint() const {
    const QSize label = QLabel::sizeHint();
    return {std::max(scaled(designWidth_, font()), textWidth(text()) + extraWidth()),
            label.height()};
}

QSize StatusPanel::minimumSizeHint() const {
    // Short of room, the panels give up their design width first: their texts stay whole.
    const QSize label = QLabel::minimumSizeHint();
    // With a scaled design width of 100, a text of 130 and 8 of frame and margins, sizeHint gives
    // 138 and this minimum 100; a short form of 61 makes it 69, and keepsTextWhole_ makes it 138.
    // The short form wins where both apply.
    int width = std::min(scaled(designWidth_, font()), textWidth(text()) + extraWidth());
    if (shortens())
        width = textWidth(shortText_) + extraWidth();
    else if (keepsTextWhole_)
        width = textWidth(text()) + extraWidth();
    return {width, label.height()};
}

QString StatusPanel::shownText() const {
    const int room = textRoom(*this).width();
    const QString& whole = text();
    if (!shortens() || fontMetrics().horizontalAdvance(whole) <= room)
        return fontMetrics().elidedText(whole, Qt::ElideRight, room);
    return fontMetrics().elidedText(shortText_, Qt::ElideRight, room);
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRoom(*this),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace vendra::ui

#include "ui/shell/StatusPanel.h"

#include <QPainter>
#include <QStyle>

namespace vendra::ui {

namespace {

QRect textRoom(const QLabel& label) {
    const int m = label.margin();
    return label.contentsRect().adjusted(m, m, -m, -m);
}

} // namespace

QString StatusPanel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom(*this).width());
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRoom(*this),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace vendra::ui

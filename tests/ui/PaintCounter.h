#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vendra::test {

// Counts the paint events a widget gets from its construction on.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

} // namespace vendra::test

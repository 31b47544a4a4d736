#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace vendra::ui {

// A status bar panel that reports a left click. A panel narrower than its text shows the text
// cut at the end with "…".
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as the panel shows it.
    QString shownText() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vendra::ui

#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace vendra::ui {

// A status bar panel that reports a left click. It asks for its design width, or for its text's
// where that is wider. A panel that keeps its text whole (a date, the site) never gets
// narrower than the text; one with a short text (the version alone) gives way down to that
// text, shown whole; the others show their text cut at the end with "…" where the bar is
// short of room.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The width of the design, on the design font (it grows with the font).
    void setDesignWidth(int pixels);
    int designWidth() const { return designWidth_; }
    void setKeepsTextWhole(bool on);
    // Sets the text together with a shorter form, shown instead where the panel has no room
    // for all of it (until another text is set).
    void setText(const QString& text, const QString& shortText);
    using QLabel::setText;

    // The text as the panel shows it.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override;

private:
    int extraWidth() const; // frame and margins around the text
    int textWidth(const QString& text) const;
    bool shortens() const; // the text shown is the one the short form stands for

    int designWidth_ = 0;
    bool keepsTextWhole_ = false;
    QString shortText_;
    QString shortened_; // the text shortText_ stands for
};

} // namespace vendra::ui

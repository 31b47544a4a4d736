#include "ui/support/WindowImportProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace vendra::ui {

WindowImportProgress::WindowImportProgress(QLabel* statusPanel, QProgressBar* bar, QLabel* message)
    : panel_(statusPanel), bar_(bar), message_(message) {}

QString WindowImportProgress::statusText() const {
    return panel_ ? panel_->text() : text_;
}

void WindowImportProgress::showStatus(const QString& text) {
    text_ = text;
    if (!panel_)
        return;
    panel_->setText(text);
    // The import runs without returning to the event loop: paint the bar now.
    if (QWidget* bar = panel_->parentWidget())
        bar->repaint();
    else
        panel_->repaint();
}

void WindowImportProgress::setProgressMax(int max) {
    // A maximum of 0 (a file of one record) would turn the bar into a busy indicator.
    if (bar_)
        bar_->setMaximum(std::max(max, 1));
}

void WindowImportProgress::setProgressPosition(int position) {
    if (bar_)
        bar_->setValue(position);
}

void WindowImportProgress::showWaiting(const QString& text) {
    if (!waiting_) {
        Before before;
        if (bar_) {
            before.barMax = bar_->maximum();
            before.barValue = bar_->value();
            bar_->setRange(0, 0);
        }
        if (message_) {
            before.message = message_->text();
            before.wordWrap = message_->wordWrap();
            before.windowSize = message_->window()->size();
            message_->setWordWrap(true);
        }
        waiting_ = before;
    }
    showStatus(text);
    if (message_) {
        message_->setText(text);
        // A page laid out by hand keeps the label's height; a label in a layout (the wait
        // window's) grows its window instead.
        const int needed = message_->heightForWidth(message_->width());
        QWidget* window = message_->window();
        if (needed > message_->height() && message_->parentWidget() == window && window->layout())
            window->setFixedSize(window->width(), window->height() + needed - message_->height());
        message_->repaint();
    }
    stillWaiting();
}

void WindowImportProgress::stillWaiting() {
    // The busy bar moves on the event loop's timers.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowImportProgress::endWaiting() {
    if (!waiting_)
        return;
    if (bar_) {
        bar_->setRange(0, waiting_->barMax);
        bar_->setValue(waiting_->barValue);
    }
    if (message_) {
        message_->setText(waiting_->message);
        message_->setWordWrap(waiting_->wordWrap);
        if (message_->window()->size() != waiting_->windowSize)
            message_->window()->setFixedSize(waiting_->windowSize);
    }
    waiting_.reset();
}

} // namespace vendra::ui

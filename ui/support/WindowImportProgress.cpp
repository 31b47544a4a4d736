#include "ui/support/WindowImportProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace vendra::ui {

WindowImportProgress::WindowImportProgress(QLabel* statusPanel, QProgressBar* bar)
    : panel_(statusPanel), bar_(bar) {}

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

} // namespace vendra::ui

#pragma once

#include "update/ImportProgress.h"

class QLabel;
class QProgressBar;

namespace vendra::ui {

// An import's progress in the windows: the text in the main window's status panel 0 (held
// here when there is no main window) and a progress bar (the wizard's install bar or the
// wait window's bar).
class WindowImportProgress : public update::ImportProgress {
public:
    WindowImportProgress(QLabel* statusPanel, QProgressBar* bar);

    QString statusText() const override;
    void showStatus(const QString& text) override;
    void setProgressMax(int max) override;
    void setProgressPosition(int position) override;

private:
    QLabel* panel_;
    QProgressBar* bar_;
    QString text_;
};

// The main window as an import run from a dialog uses it: the status panel that shows the
// import's progress, and the stock pane and stock date panel that follow a stock package.
class ImportWindow {
public:
    virtual ~ImportWindow() = default;
    virtual QLabel* importStatusPanel() = 0;
    virtual update::StockView& stockView() = 0;
};

} // namespace vendra::ui

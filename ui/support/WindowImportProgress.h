#pragma once

#include "update/ImportProgress.h"

#include <QSize>
#include <optional>

class QLabel;
class QProgressBar;

namespace vendra::ui {

// An import's progress in the windows: the text in the main window's status panel 0 (held
// here when there is no main window) and a progress bar (the wizard's install bar or the
// wait window's bar). While the import waits for another seat's, `message` (the wizard's
// label over the bar, the wait window's text) says so whole, growing its window when the
// text needs more lines, and the bar is a busy indicator that keeps moving; both are as
// before once the wait is over.
class WindowImportProgress : public update::ImportProgress {
public:
    WindowImportProgress(QLabel* statusPanel, QProgressBar* bar, QLabel* message = nullptr);

    QString statusText() const override;
    void showStatus(const QString& text) override;
    void setProgressMax(int max) override;
    void setProgressPosition(int position) override;
    void showWaiting(const QString& text) override;
    void stillWaiting() override;
    void endWaiting() override;

private:
    QLabel* panel_;
    QProgressBar* bar_;
    QLabel* message_;
    QString text_;
    // What the wait changed, to be put back.
    struct Before {
        int barMax = 0;
        int barValue = 0;
        QString message;
        bool wordWrap = false;
        QSize windowSize;
    };
    std::optional<Before> waiting_;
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

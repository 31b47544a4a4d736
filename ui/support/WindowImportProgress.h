#pragma once

#include "update/ImportProgress.h"

class QLabel;
class QProgressBar;

namespace vendra::ui {

class TMain;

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

// The main window after a stock package: its stock pane and its stock date panel.
class MainStockView : public update::StockView {
public:
    explicit MainStockView(TMain& window) : window_(window) {}
    void reopenStockCards() override;
    void showStockDate(const QString& text) override;
    void refreshCurrentProduct() override;

private:
    TMain& window_;
};

} // namespace vendra::ui

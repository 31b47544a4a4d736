#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QStatusBar;

namespace vendra::ui {

// The "please wait" window: borderless, centred, with an optional progress bar. Shown
// without being modal; closing it hides the progress bar again.
class TfWait : public QDialog {
    Q_OBJECT
public:
    explicit TfWait(QWidget* parent = nullptr);

    // Shows the progress bar at position 0 of the given maximum.
    void startProgress(int maximum);
    void setProgress(int position);
    // Shows the window and paints it at once.
    void showNow();

    QLabel* Panel1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* progress = nullptr;

protected:
    void showEvent(QShowEvent* event) override;   // FormActivate
    void closeEvent(QCloseEvent* event) override; // FormClose
    void hideEvent(QHideEvent* event) override;
};

// The one wait window, created on first use and kept until the end of the program (or until
// destroyWait()).
TfWait& fWait();
bool fWaitExists();
void destroyWait();

} // namespace vendra::ui

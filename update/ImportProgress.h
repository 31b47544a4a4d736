#pragma once

#include <QString>

namespace vendra::update {

// Where an import shows its progress: the first panel of the main window's status bar
// (which normally holds the customer number) and a progress bar (the wizard's install bar,
// the wait window's bar, or a bar on the terminal).
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual QString statusText() const = 0;
    // Shows the text at once (the window repaints the status bar before returning).
    virtual void showStatus(const QString& text) = 0;
    virtual void setProgressMax(int max) = 0;
    virtual void setProgressPosition(int position) = 0;

    // A wait for another seat's import: `text` says so whole, with the time left; shown again
    // whenever the text changes. stillWaiting() comes between two tries (several a second),
    // so that a window keeps painting; endWaiting() once the wait is over, either way.
    virtual void showWaiting(const QString& text) { showStatus(text); }
    virtual void stillWaiting() {}
    virtual void endWaiting() {}

    // A file of the package (its member name, such as "DATA/products") starts its records;
    // the bar then runs over them.
    virtual void startFile(const QString& member) { (void)member; }
};

// What the main window does after a stock package, imported or refused.
class StockView {
public:
    virtual ~StockView() = default;
    // Reopens the stock by store of the current product, with all its rows fetched.
    virtual void reopenStockCards() = 0;
    // The stock date panel of the status bar: "Наличие от: " and the date.
    virtual void showStockDate(const QString& text) = 0;
    // Reloads the stock of the current product and refreshes the detail pages.
    virtual void refreshCurrentProduct() = 0;
};

} // namespace vendra::update

#pragma once

#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

// How the package commands ask for a file: the main window's chooser, the open-file dialog
// unless a test puts another in its place. Returns the chosen path, or an empty text when the
// user cancels.
using OpenFileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
// The open-file dialog (dlgZipOpen).
QString ChooseWithDialog(QWidget* parent, const QString& title, const QString& filter);

// The main window as the discount package command uses it.
class DiscountPackageWindow {
public:
    virtual ~DiscountPackageWindow() = default;
    virtual app::TDM& dataModule() const = 0;
    virtual QWidget* dialogParent() = 0;
    // The window's file chooser (OpenFileChooser) on the window.
    virtual QString chooseFile(const QString& title, const QString& filter) = 0;
    // The status panel that shows an import's progress.
    virtual QLabel* importStatusPanel() = 0;
    // A discount applies now: the discount switch is shown and on, the price titles follow.
    virtual void discountApplies() = 0;
};

// miInstallDiscountClick: picks a discount package, installs it, and turns the discount
// switch on when a discount now applies.
void InstallDiscountFromMenu(DiscountPackageWindow& window);

} // namespace vendra::ui

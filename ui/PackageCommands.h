#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vendra::ui {

class TMain;

// The open-file dialog of the package commands (dlgZipOpen); tests put a chooser in its
// place. Returns the chosen path, or an empty text when the user cancels.
using OpenFileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
OpenFileChooser& openFileChooser();

// miInstallDiscountClick: picks a discount package, installs it, and turns the discount
// switch on when a discount now applies.
void InstallDiscountFromMenu(TMain& window);

} // namespace vendra::ui

#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vendra::ui {

class TMain;

// How the package commands ask for a file: the main window's chooser, the open-file dialog
// unless a test puts another in its place. Returns the chosen path, or an empty text when the
// user cancels.
using OpenFileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
// The open-file dialog (dlgZipOpen).
QString ChooseWithDialog(QWidget* parent, const QString& title, const QString& filter);

// miInstallDiscountClick: picks a discount package, installs it, and turns the discount
// switch on when a discount now applies.
void InstallDiscountFromMenu(TMain& window);

} // namespace vendra::ui

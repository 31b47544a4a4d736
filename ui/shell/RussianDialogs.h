#pragma once

class QCoreApplication;
class QFileDialog;

namespace vendra::ui {

// Loads Qt's own Russian texts (the buttons of message boxes, the file dialogs, the context
// menus of edit boxes) into the application; false when the translation files are missing,
// and the standard texts then stay English.
bool installRussianQtTexts(QCoreApplication& application);

// The program's file dialogs name the types of files and folders in Russian and show
// modification dates as dd.mm.yyyy, whatever the system's locale.
void useRussianFileColumns(QFileDialog& dialog);

} // namespace vendra::ui

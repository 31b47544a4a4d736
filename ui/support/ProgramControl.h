#pragma once

#include <QStringList>
#include <functional>

namespace vendra::ui {

// How the program starts anew and how it ends. The main window keeps the program's own and
// hands it to the windows that restart or end the program; tests put observers in its place.
struct ProgramControl {
    // Starts the program's own executable with these parameters, then asks the running
    // application to end.
    std::function<void(const QStringList& params)> restart;
    std::function<void()> end;

    // The running program's: its executable, and the application's quit.
    static ProgramControl ofThisProgram();
};

} // namespace vendra::ui

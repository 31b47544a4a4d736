/*
 * Restarts or ends the running program through Qt; the new copy is launched detached, so it
 * outlives the process that quits.
 */
#include "ui/support/ProgramControl.h"

#include <QCoreApplication>
#include <QProcess>

namespace vendra::ui {

ProgramControl ProgramControl::ofThisProgram() {
    return {[](const QStringList& params) {
                QProcess::startDetached(QCoreApplication::applicationFilePath(), params);
                QCoreApplication::quit();
            },
            [] { QCoreApplication::quit(); }};
}

} // namespace vendra::ui

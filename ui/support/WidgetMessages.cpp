#include "ui/support/WidgetMessages.h"

#include "app/ProgramFiles.h"
#include "ui/dialogs/WaitWindow.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace vendra::ui {

namespace {

// Unattended runs (scripted checks of the start-up) name a file in VENDRA_MESSAGE_LOG: each
// entry is appended to it as "<kind>\t<text>" and a line holding only the byte 0x1E.
bool logEntry(const char* kind, const QString& text) {
    const QString path = qEnvironmentVariable("VENDRA_MESSAGE_LOG");
    if (path.isEmpty())
        return false;
    QFile log(path);
    if (!log.open(QIODevice::Append))
        return false;
    log.write(QByteArray(kind) + '\t' + text.toUtf8() + "\n\x1e\n");
    return true;
}

// A message is logged instead of waiting for a click on its box.
bool logMessage(vendra::MessageKind kind, const QString& text) {
    const char* kinds[] = {"warning", "information", "error"};
    return logEntry(kinds[static_cast<int>(kind)], text);
}

// The wait window stays on top of every window: a box that asks for a click must not open
// under it, its button hidden. A wait that goes on after the box shows it again (showNow).
void hideWaitWindow() {
    if (fWaitExists())
        fWait().hide();
}

void showBox(vendra::MessageKind kind, const QString& text, QMessageBox::StandardButton button) {
    if (logMessage(kind, text))
        return;
    hideWaitWindow();
    const QMessageBox::Icon icon = kind == vendra::MessageKind::Warning ? QMessageBox::Warning
                                   : kind == vendra::MessageKind::Error ? QMessageBox::Critical
                                                                        : QMessageBox::Information;
    QMessageBox box(icon, QString::fromUtf8(app::ApplicationTitle), text, button,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void LogWindowShown() {
    logEntry("shown", QString::fromUtf8(app::ApplicationTitle));
}

void WidgetMessages::show(vendra::MessageKind kind, const QString& text) {
    showBox(kind, text, QMessageBox::Ok);
}

void WidgetMessages::showWithNoButton(vendra::MessageKind kind, const QString& text) {
    showBox(kind, text, QMessageBox::No);
}

bool WidgetMessages::askYesNo(const QString& question) {
    hideWaitWindow();
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(app::ApplicationTitle), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

} // namespace vendra::ui

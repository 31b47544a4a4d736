/*
 * Shows the program's messages as modal boxes or, in unattended runs, writes them to a log. Both
 * message methods go through showBox, which tries the log first; askYesNo opens its box directly
 * because its caller needs an answer.
 */
#include "WidgetMessages.h"

#include "app/ProgramFiles.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace vendra::ui {

namespace {

// Unattended runs (scripted checks of the start-up) name a file in VENDRA_MESSAGE_LOG: each
// message is appended to it as "<kind>\t<text>" instead of waiting for a click on its box.
bool logMessage(db::MessageKind kind, const QString& text) {
    const QString path = qEnvironmentVariable("VENDRA_MESSAGE_LOG");
    if (path.isEmpty())
        return false;
    QFile log(path);
    // If the log cannot be opened, the caller falls back to the box, so the message is not lost.
    if (!log.open(QIODevice::Append))
        return false;
    // Indexed by the kind's number, so the order must follow the values of db::MessageKind.
    const char* kinds[] = {"warning", "information", "error"};
    // A text may span several lines; the line with the character 0x1e marks where the message
    // ends.
    log.write(QByteArray(kinds[static_cast<int>(kind)]) + '\t' + text.toUtf8() + "\n\x1e\n");
    return true;
}

void showBox(db::MessageKind kind, const QString& text, QMessageBox::StandardButton button) {
    if (logMessage(kind, text))
        return;
    const QMessageBox::Icon icon = kind == db::MessageKind::Warning ? QMessageBox::Warning
                                   : kind == db::MessageKind::Error ? QMessageBox::Critical
                                                                    : QMessageBox::Information;
    // Without an active window, as during start-up, the parent is null and the box stands alone.
    QMessageBox box(icon, QString::fromUtf8(app::ApplicationTitle), text, button,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void WidgetMessages::show(db::MessageKind kind, const QString& text) {
    showBox(kind, text, QMessageBox::Ok);
}

void WidgetMessages::showWithNoButton(db::MessageKind kind, const QString& text) {
    showBox(kind, text, QMessageBox::No);
}

bool WidgetMessages::askYesNo(const QString& question) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(app::ApplicationTitle), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Escape and closing the box count as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace vendra::ui

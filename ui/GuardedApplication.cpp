/*
 * Turns an exception that escapes an event handler into an error message, so that the event loop
 * goes on; the event then counts as not handled.
 */
#include "GuardedApplication.h"

#include "db/UserMessages.h"

#include <exception>

namespace vendra::ui {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        db::userMessages().show(db::MessageKind::Error, QString::fromUtf8(e.what()));
    } catch (...) {
        db::userMessages().show(db::MessageKind::Error, QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace vendra::ui

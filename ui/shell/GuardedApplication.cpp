#include "ui/shell/GuardedApplication.h"

#include "app/CmdLine.h"
#include "db/FbError.h"
#include "db/ServerErrorText.h"
#include "common/UserMessages.h"

#include <exception>

namespace vendra::ui {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const db::FbError& e) {
        // A server's error by its meaning, the server's own (English) text only under the
        // technical information of /TM; the access layer's own errors carry their text.
        const bool technical = app::HasCmdLineSwitch(arguments().mid(1), QStringLiteral("TM"));
        vendra::userMessages().show(vendra::MessageKind::Error,
                                e.codes().empty() ? e.text() : db::ServerErrorText(e, technical));
    } catch (const std::exception& e) {
        vendra::userMessages().show(vendra::MessageKind::Error, QString::fromUtf8(e.what()));
    } catch (...) {
        vendra::userMessages().show(vendra::MessageKind::Error, QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace vendra::ui

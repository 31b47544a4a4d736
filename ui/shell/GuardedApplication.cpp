#include "ui/shell/GuardedApplication.h"

#include "app/CmdLine.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "db/FbError.h"
#include "db/ServerErrorText.h"
#include "ui/support/FailureText.h"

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
                                    e.codes().empty() ? e.text()
                                                      : db::ServerErrorText(e, technical));
    } catch (const std::exception& e) {
        // Any other failure in the customer's words; its own text under /TM.
        QString shown = CaughtText(e);
        if (app::HasCmdLineSwitch(arguments().mid(1), QStringLiteral("TM")))
            shown +=
                text("\n\rТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r") + update::PlainText(update::FailureOf(e));
        vendra::userMessages().show(vendra::MessageKind::Error, shown);
    } catch (...) {
        vendra::userMessages().show(
            vendra::MessageKind::Error,
            FailureText(update::Failure{.kind = update::FailureKind::Unexpected}));
    }
    return false;
}

} // namespace vendra::ui

/*
 * Rereads the catalogue on F5 and when the window becomes active. Both ways lead to refresh(),
 * which emits readAnew only when the data module reports a change. On the focus route a database
 * error is caught and shown here; on F5 it travels on to the caller.
 */
#include "ui/catalogue/CatalogueRefresh.h"

#include "app/CmdLine.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbError.h"
#include "db/ServerErrorText.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vendra::ui {

CatalogueRefresh::CatalogueRefresh(QWidget& window, app::TDM& dm)
    : QObject(&window), window_(window), dm_(dm) {
    miRefresh_ = new QAction(QString::fromUtf8("Обновить"), &window);
    miRefresh_->setObjectName(QStringLiteral("miRefresh"));
    miRefresh_->setShortcut(Qt::Key_F5);
    miRefresh_->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action belongs to a widget.
    window.addAction(miRefresh_);
    connect(miRefresh_, &QAction::triggered, this, &CatalogueRefresh::refresh);
    window.installEventFilter(this);
}

void CatalogueRefresh::refresh() {
    if (dm_.RefreshAfterImports())
        emit readAnew();
    // Reached only when nothing was thrown, so the next failure is shown again even if there was
    // nothing new to read.
    failureShown_ = false;
}

void CatalogueRefresh::refreshOnFocus() {
    try {
        refresh();
    } catch (const db::FbError& e) {
        // The box takes the focus and gives it back: once until a refresh succeeds.
        if (failureShown_)
            return;
        // Set before the box opens, because closing it activates the window and leads back here.
        failureShown_ = true;
        const bool technical =
            app::HasCmdLineSwitch(QCoreApplication::arguments().mid(1), QStringLiteral("TM"));
        vendra::userMessages().show(vendra::MessageKind::Error, db::ServerErrorText(e, technical));
    }
}

bool CatalogueRefresh::eventFilter(QObject* watched, QEvent* event) {
    // The event also comes when the window loses activation, hence the second test.
    if (watched == &window_ && event->type() == QEvent::ActivationChange &&
        window_.isActiveWindow())
        refreshOnFocus();
    return QObject::eventFilter(watched, event);
}

} // namespace vendra::ui

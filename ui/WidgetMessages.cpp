#include "WidgetMessages.h"

#include "app/ProgramFiles.h"

#include <QApplication>
#include <QMessageBox>

namespace vendra::ui {

void WidgetMessages::show(db::MessageKind kind, const QString& text) {
    const QMessageBox::Icon icon = kind == db::MessageKind::Warning ? QMessageBox::Warning
                                   : kind == db::MessageKind::Error ? QMessageBox::Critical
                                                                    : QMessageBox::Information;
    QMessageBox box(icon, QString::fromUtf8(app::ApplicationTitle), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace vendra::ui

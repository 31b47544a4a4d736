#pragma once

#include <QApplication>

namespace vendra::ui {

// The application object with the program's general error handler: an exception that no
// handler took is shown with its text, and the program goes on. A server's error is shown by
// what it means (db::ServerErrorText).
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vendra::ui

#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace vendra::app {
class TDM;
}

namespace vendra::ui {

// Reads the catalogue anew once another seat's import has ended (app::TDM::RefreshAfterImports):
// when the window regains the focus, and on F5 (the action miRefresh). Then it tells
// readAnew(), on which the window rebuilds the group tree, the product list and the package
// dates of the status bar. A server that went
// away is told once while the window keeps coming back to the focus; F5 tells it every time
// and is the user's way to retry, which reconnects once the server is back.
class CatalogueRefresh : public QObject {
    Q_OBJECT
public:
    CatalogueRefresh(QWidget& window, app::TDM& dm);

    // F5. A failure goes to the application's error handler.
    void refresh();

signals:
    void readAnew();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshOnFocus();

    QWidget& window_;
    app::TDM& dm_;
    QAction* miRefresh_ = nullptr;
    bool failureShown_ = false;
};

} // namespace vendra::ui

#pragma once

#include <QObject>

class QAction;

namespace vendra::ui {

class TMain;

// Reads the catalogue anew once another seat's import has ended (app::TDM::RefreshAfterImports):
// when the window regains the focus, and on F5 (the action miRefresh). Then the group tree,
// the product list and the package dates of the status bar are rebuilt. A server that went
// away is told once while the window keeps coming back to the focus; F5 tells it every time
// and is the user's way to retry, which reconnects once the server is back.
class CatalogueRefresh : public QObject {
    Q_OBJECT
public:
    explicit CatalogueRefresh(TMain& window);

    // F5. A failure goes to the application's error handler.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshOnFocus();

    TMain& window_;
    QAction* miRefresh_ = nullptr;
    bool failureShown_ = false;
};

} // namespace vendra::ui

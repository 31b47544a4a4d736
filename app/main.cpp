#include "app/DataModule.h"
#include "app/DecimalSeparator.h"
#include "app/ProgramFiles.h"
#include "app/TerminationSignals.h"
#include "db/FbClient.h"
#include "output/Functions.h"
#include "ui/GuardedApplication.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"
#include "ui/WidgetMessages.h"

#include <QApplication>

using namespace vendra;

int main(int argc, char* argv[]) {
    ui::GuardedApplication application(argc, argv);
    // Declared first so that it ends last: the embedded engine must be shut down after the
    // data module has closed its connection, or the process does not end.
    db::FbClientScope client;
    app::UseDotDecimalSeparator();
    const app::ProgramFiles program =
        app::ProgramFiles::fromExecutable(QCoreApplication::applicationFilePath());
    ui::WidgetMessages messages;
    db::ScopedUserMessages messagesScope(messages);
    output::registerFunctionModule<output::TFunctions>();

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    app::TDM dataModule(program, params);
    dataModule.setHidePopups([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    });
    dataModule.DataBankCreate();
    if (!dataModule.mainWindowAllowed() || dataModule.endRequested())
        return 0;

    ui::TMain window(ui::attachProductCatalogue);
    app::HandleTerminationSignals([] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

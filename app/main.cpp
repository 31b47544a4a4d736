#include "app/DataModule.h"
#include "app/DecimalSeparator.h"
#include "app/ProgramFiles.h"
#include "app/TerminationSignals.h"
#include "db/FbClient.h"
#include "output/Functions.h"
#include "ui/FontDatabaseWarmUp.h"
#include "ui/GuardedApplication.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"
#include "ui/RussianDialogs.h"
#include "ui/WidgetMessages.h"

#include <QApplication>
#include <QTimer>

using namespace vendra;

namespace {

constexpr int ExitStartupFailed = 1;

// An installed program starts the first time on an empty catalogue of its own: it offers the
// supplier's catalogue at once through the update command of the window.
void offerFirstUpdate(ui::TMain& window) {
    window.miUpdateClick();
}

} // namespace

int main(int argc, char* argv[]) {
    ui::GuardedApplication application(argc, argv);
    ui::installRussianQtTexts(application);
    const ui::FontDatabaseWarmUp fonts;
    // Declared before the data module so that it ends after it: the embedded engine must be
    // shut down after the data module has closed its connection, or the process does not end.
    db::FbClientScope client;
    app::UseDotDecimalSeparator();
    const app::ProgramFiles& program = app::Program();
    ui::WidgetMessages messages;
    db::ScopedUserMessages messagesScope(messages);
    output::registerFunctionModule<output::TFunctions>();

    // A logout or a kill ends the program also while a start-up message box waits: its boxes
    // close, and so does the main window later.
    app::HandleTerminationSignals([] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    const std::unique_ptr<app::TDM> dataModule = app::StartUp(program, params, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    });
    if (!dataModule || app::TerminationRequested())
        return ExitStartupFailed; // every failure has been shown

    try {
        ui::TMain window(*dataModule, ui::attachProductCatalogue);
        window.show();
        if (dataModule->firstRun())
            QTimer::singleShot(0, &window, [&window] { offerFirstUpdate(window); });
        QTimer::singleShot(0, &window, &ui::LogWindowShown);
        return QApplication::exec();
    } catch (const std::exception& e) {
        db::userMessages().show(db::MessageKind::Error, QString::fromUtf8(e.what()));
        return ExitStartupFailed;
    }
}

#include "app/DataModule.h"
#include "app/DecimalSeparator.h"
#include "app/ProgramFiles.h"
#include "app/StartupSequence.h"
#include "app/TerminationSignals.h"
#include "db/FbClient.h"
#include "output/Functions.h"
#include "ui/FontDatabaseWarmUp.h"
#include "ui/GuardedApplication.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"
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
    // What the steps keep ends in reverse order: the data module closes its connection before
    // the embedded engine shuts down (or the process does not end), and the application
    // object goes last.
    app::StartupSequence start;
    start.keep<ui::GuardedApplication>(argc, argv);
    start.keep<ui::FontDatabaseWarmUp>();
    start.keep<db::FbClientScope>();
    app::UseDotDecimalSeparator();
    const app::ProgramFiles program = app::RunningProgramFiles();
    start.keep<db::ScopedUserMessages>(start.keep<ui::WidgetMessages>());
    output::registerFunctionModule<output::TFunctions>();

    // A logout or a kill ends the program also while a start-up message box waits: its boxes
    // close, and so does the main window later.
    app::HandleTerminationSignals([] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    std::unique_ptr<app::TDM> started = app::StartUp(program, params, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    });
    if (!started || app::TerminationRequested())
        return ExitStartupFailed; // every failure has been shown
    app::TDM& dataModule = start.keep(std::move(started));

    try {
        ui::TMain window(dataModule, ui::attachProductCatalogue);
        window.show();
        if (dataModule.firstRun())
            QTimer::singleShot(0, &window, [&window] { offerFirstUpdate(window); });
        QTimer::singleShot(0, &window, &ui::LogWindowShown);
        return QApplication::exec();
    } catch (const std::exception& e) {
        db::userMessages().show(db::MessageKind::Error, QString::fromUtf8(e.what()));
        return ExitStartupFailed;
    }
}

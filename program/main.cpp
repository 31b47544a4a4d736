#include "app/DataModule.h"
#include "app/DecimalSeparator.h"
#include "app/ProgramFiles.h"
#include "app/RunningInstance.h"
#include "app/StartupSequence.h"
#include "app/TerminationSignals.h"
#include "db/FbClient.h"
#include "output/Functions.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/dialogs/FirstDayDialog.h"
#include "ui/shell/FontDatabaseWarmUp.h"
#include "ui/shell/GuardedApplication.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RussianDialogs.h"
#include "ui/support/FailureText.h"
#include "ui/support/WidgetMessages.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace vendra;

namespace {

constexpr int ExitStartupFailed = 1;

constexpr char Usage[] =
    "Usage: vendra [/DATABASE=CONNECTION] [/TM]\n"
    "The supplier's price catalogue: groups, prices, stock, analogs and special offers.\n\n"
    "  /DATABASE=CONNECTION  open this database (a local path or host:path) instead of\n"
    "                        the configured one\n"
    "  /TM                   after a failed connection, also show the server's error text\n"
    "  --help, -h            print this text and exit\n\n"
    "Files: ~/.config/vendra/vendra.ini, ~/.local/share/vendra/DB/price.fdb,\n"
    "the guide /usr/share/vendra/vendra.html. See vendra(1).\n";

bool helpAsked(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before anything starts: no window, no database.
    if (helpAsked(argc, argv)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // What the steps keep ends in reverse order: the data module closes its connection before
    // the embedded engine shuts down (or the process does not end), and the application
    // object goes last.
    app::StartupSequence start;
    ui::installRussianQtTexts(start.keep<ui::GuardedApplication>(argc, argv));
    start.keep<ui::FontDatabaseWarmUp>();
    start.keep<db::FbClientScope>();
    app::UseDotDecimalSeparator();
    const app::ProgramFiles program = app::RunningProgramFiles();
    start.keep<vendra::ScopedUserMessages>(start.keep<ui::WidgetMessages>());
    output::registerFunctionModule<output::TFunctions>();

    // A logout or a kill ends the program also while a start-up message box waits: its boxes
    // close, and so does the main window later.
    app::HandleTerminationSignals([] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    // A second start on the same catalogue brings the running window forward and ends.
    std::unique_ptr<app::RunningInstance> instance =
        app::RunningInstance::claim(app::RunningInstance::catalogueKey(program, params));
    if (!instance)
        return 0;
    app::TDM& dataModule = start.keep<app::TDM>(program, params);
    dataModule.setHidePopups([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    });
    // The embedded engine attaches on a thread of its own while the window's controls are
    // built; the window reads nothing of the data module before its start-up has ended.
    dataModule.beginDataBankCreate();
    try {
        ui::TMain window(dataModule, ui::TMain::ControlsOnly{});
        dataModule.finishDataBankCreate();
        if (!dataModule.mayShowMainWindow() || app::TerminationRequested())
            return ExitStartupFailed; // every failure has been shown
        window.attachData(ui::attachProductCatalogue);
        QObject::connect(instance.get(), &app::RunningInstance::comeForwardAsked, &window,
                         [&window] {
                             if (window.isMinimized())
                                 window.showNormal();
                             window.raise();
                             window.activateWindow();
                         });
        window.show();
        QTimer::singleShot(0, &window, &ui::LogWindowShown);
        // A new customer's catalogue is completed and filled before anything else.
        QTimer::singleShot(0, &window, [&window, firstRun = dataModule.firstRun()] {
            ui::OfferFirstDay(window, firstRun);
        });
        return QApplication::exec();
    } catch (const std::exception& e) {
        vendra::userMessages().show(vendra::MessageKind::Error, ui::CaughtText(e));
        return ExitStartupFailed;
    }
}

// From the start of the program's own work to the first painted main window (offscreen),
// against an empty Qt main window's way to its first paint, on a 100,000-product catalogue.
// Each start is a process of its own, ended right after the first paint.

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "app/DataModule.h"
#include "db/FbClient.h"
#include "db/UserMessages.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>

using namespace vendra;

namespace {

// Waits in the event loop until `window` has been painted once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
    void wait() {
        while (!painted_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    bool painted_ = false;
};

void emptyWindow() {
    QMainWindow window;
    window.resize(918, 731);
    FirstPaint paint(window);
    window.show();
    paint.wait();
}

void programWindow(const app::ProgramFiles& program) {
    app::TDM dm(program, {});
    dm.DataBankCreate();
    if (!dm.mainWindowAllowed())
        throw std::runtime_error("the start-up failed");
    ui::TMain window(dm, ui::attachProductCatalogue);
    FirstPaint paint(window);
    window.show();
    paint.wait();
}

} // namespace

// The child: one start from the application object to the first paint, then exit.
int child(int argc, char** argv, const QString& mode, const QString& folder) {
    QApplication application(argc, argv);
    if (mode == "empty") {
        emptyWindow();
        return 0;
    }
    db::FbClientScope client;
    db::RecordedMessages messages;
    db::ScopedUserMessages scope(messages);
    programWindow(app::ProgramFiles::fromExecutable(folder + "/vendra"));
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit()); // the design layout
    QDir(dir.path()).mkpath("DB");
    const auto program = app::ProgramFiles::fromExecutable(dir.filePath("vendra"));
    const int products = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    std::printf("Creating a catalogue of %d products...\n", products);
    {
        db::FbClientScope client;
        bench::createBenchCatalogue(program.defaultDatabase(), products, 50);
    }

    // Each start is a new process of this program, so both pay for loading and for Qt's
    // start; the program's start also loads the database client and engine.
    auto start = [&](const char* mode) {
        return [&, mode] {
            if (QProcess::execute(QCoreApplication::applicationFilePath(),
                                  {"--child", mode, dir.path()}) != 0)
                throw std::runtime_error("a start failed");
        };
    };
    const auto times = bench::medianSeconds({start("empty"), start("program")}, 7);
    std::printf("\nProcess start to the first painted main window, %d products (median of "
                "interleaved runs)\n",
                products);
    bench::report("empty Qt main window", times[0], times[0], "");
    bench::report("vendra: start-up, top level listed, window painted", times[1], times[0],
                  "<= 2.00");
    return 0;
}

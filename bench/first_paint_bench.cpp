// From the start of the program's own work to the first painted main window (offscreen),
// against an empty Qt main window's way to its first paint and against a minimal main window
// that shows a table of 40 rows (the fair floor for a program that opens on a table), on a
// 100,000-product catalogue.
// Each start is a process of its own, ended right after the first paint; timed is the way from
// the parent's start of the process to the child's first paint (both read the system's
// monotonic clock), not the child's orderly end.

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbClient.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/shell/FontDatabaseWarmUp.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vendra;

namespace {

std::int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits in the event loop until `window` has been painted once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
    // Prints the moment of the first paint for the parent.
    void wait() {
        while (!painted_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("%lld\n", static_cast<long long>(monotonicNanoseconds()));
        std::fflush(stdout);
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

// 40 rows of 13 columns, as many as the program's first screen shows, in a plain table.
void tableWindow() {
    QMainWindow window;
    window.resize(918, 731);
    QStandardItemModel rows(40, 13);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            rows.setItem(r, c,
                         new QStandardItem(QStringLiteral("EN-%1 %2").arg(r * 13 + c).arg(c)));
    auto* table = new QTableView(&window);
    table->setModel(&rows);
    window.setCentralWidget(table);
    FirstPaint paint(window);
    window.show();
    paint.wait();
}

void programWindow(const app::ProgramFiles& program, const vendra::RecordedMessages& messages) {
    app::TDM dm(program, {});
    // As main does: the controls built while the engine attaches.
    dm.beginDataBankCreate();
    ui::TMain window(dm, ui::TMain::ControlsOnly{});
    dm.finishDataBankCreate();
    if (!dm.mayShowMainWindow()) {
        std::string told;
        for (const auto& [kind, text] : messages.shown)
            told += "\n" + text.toStdString();
        throw std::runtime_error("the start-up failed:" + told);
    }
    window.attachData(ui::attachProductCatalogue);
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
    if (mode == "table") {
        tableWindow();
        return 0;
    }
    const ui::FontDatabaseWarmUp fonts; // as the program's start does
    db::FbClientScope client;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope(messages);
    programWindow(app::ProgramFiles::fromExecutable(folder + "/vendra"), messages);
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
    auto firstPaintSeconds = [&](const char* mode) {
        QProcess process;
        const std::int64_t start = monotonicNanoseconds();
        process.start(QCoreApplication::applicationFilePath(), {"--child", mode, dir.path()});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            throw std::runtime_error("a start failed: " +
                                     process.readAllStandardError().toStdString());
        const std::int64_t painted = process.readAllStandardOutput().trimmed().toLongLong();
        return (painted - start) / 1e9;
    };
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 9;
    std::vector<double> emptyTimes, tableTimes, programTimes, ratios, tableRatios;
    for (int round = 0; round < rounds; ++round) {
        emptyTimes.push_back(firstPaintSeconds("empty"));
        tableTimes.push_back(firstPaintSeconds("table"));
        programTimes.push_back(firstPaintSeconds("program"));
        ratios.push_back(programTimes.back() / emptyTimes.back());
        tableRatios.push_back(programTimes.back() / tableTimes.back());
    }
    std::printf("\nProcess start to the first painted main window, %d products (medians of %d "
                "interleaved pairs)\n",
                products, rounds);
    std::printf("%-58s %9.1f ms\n", "empty Qt main window", bench::median(emptyTimes) * 1000);
    std::printf("%-58s %9.1f ms\n", "Qt main window with a 40-row table",
                bench::median(tableTimes) * 1000);
    std::printf("%-58s %9.1f ms\n", "vendra: start-up, top level listed, window painted",
                bench::median(programTimes) * 1000);
    std::printf("ratio to the empty window (median of the rounds' ratios) %.2f\n",
                bench::median(ratios));
    std::printf("ratio to the table window (median of the rounds' ratios) %.2f (target <= 1.50)\n",
                bench::median(tableRatios));
    return 0;
}

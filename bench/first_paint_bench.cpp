// From the start of the program's own work to the first painted main window (offscreen),
// against an empty Qt main window's way to its first paint and against a minimal main window
// that shows a table of 40 rows (the fair floor for a program that opens on a table), on a
// 100,000-product catalogue. The two floors run in this program, which loads every library
// the catalogue program loads, and again in first_paint_floor, which links Qt Widgets alone.
// Each start is a process of its own, ended right after the first paint; timed is the way from
// the parent's start of the process to the child's first paint (both read the system's
// monotonic clock), not the child's orderly end.

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "FirstPaintWindows.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbClient.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/shell/FontDatabaseWarmUp.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendra;
using vendra::bench::FirstPaint;
using vendra::bench::monotonicNanoseconds;

namespace {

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
        bench::emptyWindow();
        return 0;
    }
    if (mode == "table") {
        bench::tableWindow();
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
    // The floors run twice: in this program, which loads every library the catalogue program
    // loads, and in first_paint_floor beside it, which links Qt Widgets alone.
    const QString floorProgram = QCoreApplication::applicationDirPath() + "/first_paint_floor";
    auto firstPaintSeconds = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        const std::int64_t start = monotonicNanoseconds();
        process.start(program, arguments);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            throw std::runtime_error("a start failed: " +
                                     process.readAllStandardError().toStdString());
        const std::int64_t painted = process.readAllStandardOutput().trimmed().toLongLong();
        return (painted - start) / 1e9;
    };
    auto childSeconds = [&](const char* mode) {
        return firstPaintSeconds(QCoreApplication::applicationFilePath(),
                                 {"--child", mode, dir.path()});
    };
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 9;
    struct Start {
        const char* title;
        std::function<double()> run;
        std::vector<double> times;
    };
    std::vector<Start> starts = {
        {"empty Qt main window", [&] { return childSeconds("empty"); }, {}},
        {"Qt main window with a 40-row table", [&] { return childSeconds("table"); }, {}},
        {"empty Qt main window, Qt Widgets alone",
         [&] { return firstPaintSeconds(floorProgram, {"empty"}); },
         {}},
        {"40-row table window, Qt Widgets alone",
         [&] { return firstPaintSeconds(floorProgram, {"table"}); },
         {}},
        {"vendra: start-up, top level listed, window painted",
         [&] { return childSeconds("program"); },
         {}},
    };
    for (int round = 0; round < rounds; ++round)
        for (Start& start : starts)
            start.times.push_back(start.run());
    std::printf("\nProcess start to the first painted main window, %d products (medians of %d "
                "interleaved rounds)\n",
                products, rounds);
    for (const Start& start : starts)
        std::printf("%-58s %9.1f ms\n", start.title, bench::median(start.times) * 1000);
    // Each ratio is the median of the rounds' ratios of the program to a floor.
    auto ratio = [&](std::size_t floor) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(starts.back().times[round] / starts[floor].times[round]);
        return bench::median(ratios);
    };
    std::printf("ratio to the empty window (median of the rounds' ratios) %.2f\n", ratio(0));
    std::printf("ratio to the table window (median of the rounds' ratios) %.2f (target <= 1.50)\n",
                ratio(1));
    std::printf(
        "ratio to the table window of Qt Widgets alone (median of the rounds' ratios) %.2f\n",
        ratio(3));
    return 0;
}

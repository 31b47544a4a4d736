#pragma once

// The floors of first_paint_bench: an empty main window and a main window showing a 40-row
// table, each painted once. Shared by the benchmark, which runs them in its own process (with
// every library the program loads), and by first_paint_floor, which links Qt Widgets alone.

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace vendra::bench {

inline std::int64_t monotonicNanoseconds() {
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

inline void emptyWindow() {
    QMainWindow window;
    window.resize(918, 731);
    FirstPaint paint(window);
    window.show();
    paint.wait();
}

// 40 rows of 13 columns, as many as the program's first screen shows, in a plain table.
inline void tableWindow() {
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

} // namespace vendra::bench

// The floors of first_paint_bench in a program that links Qt Widgets alone: what a minimal Qt
// program takes to its first paint, without the libraries the catalogue program loads.
//     first_paint_floor empty|table

#include "FirstPaintWindows.h"

#include <QApplication>
#include <cstring>

int main(int argc, char** argv) {
    const bool table = argc > 1 && std::strcmp(argv[1], "table") == 0;
    QApplication application(argc, argv);
    if (table)
        vendra::bench::tableWindow();
    else
        vendra::bench::emptyWindow();
    return 0;
}

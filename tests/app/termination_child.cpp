// A program whose orderly end hangs: the first termination signal only reports itself. Prints
// "ready" once its handlers are in place and "asked to end" for the first signal.

#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    vendra::app::HandleTerminationSignals([] {
        std::puts("asked to end");
        std::fflush(stdout);
    });
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

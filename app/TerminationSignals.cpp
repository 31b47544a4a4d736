#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vendra::app {

namespace {

int signalPipe[2] = {-1, -1};
bool requested = false;
volatile std::sig_atomic_t received = 0;

// Only async-signal-safe work here: one byte into the pipe wakes the event loop. A second
// signal ends the program at once, by the signal's default action: the orderly end that the
// first one asked for may hang.
void onTerminationSignal(int signal) {
    if (received) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    received = 1;
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void HandleTerminationSignals(std::function<void()> onSignal) {
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, onSignal = std::move(onSignal)] {
                         char byte;
                         [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
                         notifier->setEnabled(false); // one orderly end is enough
                         requested = true;
                         onSignal();
                     });
    ReclaimTerminationSignals();
}

void ReclaimTerminationSignals() {
    if (signalPipe[1] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() {
    return requested;
}

} // namespace vendra::app

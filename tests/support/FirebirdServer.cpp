#include "FirebirdServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vendra::test {

namespace {

constexpr int Port = 3050;

bool portAnswers() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool waitFor(bool answering, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (portAnswers() == answering)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A test that died (killed, timed out) leaves its server running. Its guard still names the
// test's pid file, "vendra-test-fbserver-<test pid>.pid": stop the servers of dead tests.
void stopOrphanedServers() {
    const QRegularExpression guardLine(
        QStringLiteral("fbguard.*vendra-test-fbserver-(\\d+)\\.pid"));
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    bool stopped = false;
    for (const QString& guard : processes) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(guard));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const auto match =
            guardLine.match(QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')));
        if (!match.hasMatch() || QFile::exists(QStringLiteral("/proc/") + match.captured(1)))
            continue;
        // The server is the guard's child.
        for (const QString& child : processes) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (stat.open(QIODevice::ReadOnly) &&
                stat.readAll().split(' ').value(3) == guard.toLatin1()) {
                ::kill(child.toInt(), SIGKILL); // nobody is left to shut it down gently
                stopped = true;
            }
        }
    }
    if (stopped)
        waitFor(false, 10000);
}

} // namespace

FirebirdServer::FirebirdServer()
    : pidFile_(QDir::temp().filePath(
          QStringLiteral("vendra-test-fbserver-%1.pid").arg(QCoreApplication::applicationPid()))) {
    stopOrphanedServers();
    if (portAnswers())
        return; // somebody else's server: not ours to use or stop
    QFile::remove(pidFile_);
    const int code = QProcess::execute(QStringLiteral("/usr/sbin/fbguard"),
                                       {"-onetime", "-daemon", "-pidfile", pidFile_});
    running_ = code == 0 && waitFor(true, 10000);
}

FirebirdServer::~FirebirdServer() {
    if (!running_)
        return;
    QFile file(pidFile_);
    if (file.open(QIODevice::ReadOnly)) {
        const pid_t pid = file.readAll().trimmed().toInt();
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    waitUntilStopped();
    QFile::remove(pidFile_);
}

bool FirebirdServer::waitUntilStopped(int milliseconds) {
    return waitFor(false, milliseconds);
}

QString FirebirdServer::sysdbaPassword() {
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto match = QRegularExpression(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]*)"))
                           .match(QString::fromLocal8Bit(file.readAll()));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace vendra::test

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

} // namespace

FirebirdServer::FirebirdServer()
    : pidFile_(QDir::temp().filePath(
          QStringLiteral("vendra-test-fbserver-%1.pid").arg(QCoreApplication::applicationPid()))) {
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

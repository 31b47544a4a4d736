#include "FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vendra::test {

namespace {

const QString SystemConfig = QStringLiteral("/etc/firebird/3.0/");
const QString SystemIntl = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/");
const QString SystemSecurityDatabase = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");

bool portAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool waitFor(int port, bool answering, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (portAnswers(port) == answering)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A port nobody listens on now: the system hands out a free one for a socket bound to 0.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The system's configuration with the port and address changed (and the plugins' when
// another is given); the character set module
// as real copies (the engine refuses links there). Each server has a copy of the security
// database of its own: a server holds the file it opens, so that two servers of tests
// running side by side could not both log in with one.
bool writeRoot(const QString& root, int port, const QString& pluginsConfig) {
    QFile::copy(pluginsConfig.isEmpty() ? SystemConfig + QStringLiteral("plugins.conf")
                                        : pluginsConfig,
                root + QStringLiteral("/plugins.conf"));
    QFile::copy(SystemConfig + QStringLiteral("fbtrace.conf"),
                root + QStringLiteral("/fbtrace.conf"));
    const QString security = root + QStringLiteral("/security3.fdb");
    QFile systemAliases(SystemConfig + QStringLiteral("databases.conf"));
    QFile aliases(root + QStringLiteral("/databases.conf"));
    if (!QFile::copy(SystemSecurityDatabase, security) ||
        !systemAliases.open(QIODevice::ReadOnly) || !aliases.open(QIODevice::WriteOnly) ||
        aliases.write(QString::fromLatin1(systemAliases.readAll())
                          .replace(QStringLiteral("$(dir_secDb)/security3.fdb"), security)
                          .toLatin1()) < 0)
        return false;
    QFile system(SystemConfig + QStringLiteral("firebird.conf"));
    QFile config(root + QStringLiteral("/firebird.conf"));
    if (!system.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly))
        return false;
    // The settings of a library's own root beside its plugins' configuration (UdfAccess)
    // replace the system's: the server takes a setting's first line.
    QString settings = QString::fromLatin1(system.readAll());
    QFile extra(pluginsConfig.isEmpty()
                    ? QString()
                    : QFileInfo(pluginsConfig).dir().filePath(QStringLiteral("firebird.conf")));
    if (extra.open(QIODevice::ReadOnly)) {
        const QString added = QString::fromLatin1(extra.readAll());
        for (const QString& line : added.split(u'\n', Qt::SkipEmptyParts)) {
            const QString key = line.section(u'=', 0, 0).trimmed();
            settings.replace(QRegularExpression(QStringLiteral("(^|\n)\\s*") +
                                                QRegularExpression::escape(key) +
                                                QStringLiteral("\\s*=")),
                             QStringLiteral("\\1#") + key + QStringLiteral(" ="));
        }
        settings += u'\n' + added;
    }
    config.write(settings.toLatin1());
    config.write(QStringLiteral("\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                "SecurityDatabase = %2\n")
                     .arg(port)
                     .arg(security)
                     .toLatin1());
    QDir(root).mkpath(QStringLiteral("intl"));
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        QFile source(SystemIntl + QLatin1String(name));
        QFile copy(root + QStringLiteral("/intl/") + QLatin1String(name));
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) ||
            copy.write(source.readAll()) < 0)
            return false;
    }
    return true;
}

} // namespace

FirebirdServer::FirebirdServer(const QString& pluginsConfig) {
    port_ = freePort();
    if (port_ == 0 || !root_.isValid() || !writeRoot(root_.path(), port_, pluginsConfig))
        return;
    start();
}

bool FirebirdServer::start() {
    if (running_ || port_ == 0)
        return running_;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), root_.path());
    // The server's lock folder is the system's, not the one this process's engine was given.
    environment.remove(QStringLiteral("FIREBIRD_LOCK"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that is killed takes its server with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QStringLiteral("/usr/sbin/firebird"), {});
    running_ = process_.waitForStarted() && waitFor(port_, true, 10000);
    return running_;
}

FirebirdServer::~FirebirdServer() {
    stop();
}

QString FirebirdServer::connectionTo(const QString& path) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path);
}

bool FirebirdServer::stop(int milliseconds) {
    if (process_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(milliseconds)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    running_ = false;
    return port_ == 0 || waitFor(port_, false, milliseconds);
}

QString FirebirdServer::sysdbaPassword() {
    QFile file(SystemConfig + QStringLiteral("SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto match = QRegularExpression(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]*)"))
                           .match(QString::fromLocal8Bit(file.readAll()));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace vendra::test

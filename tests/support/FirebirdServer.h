#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vendra::test {

// A real Firebird server of the test's own for its length: the system's server program run
// from a private configuration root (FIREBIRD) that makes it listen on a free port of
// 127.0.0.1 only. It is the test's child, stopped by its pid, and dies with the test process.
// SYSDBA's password is the one the package installed.
class FirebirdServer {
public:
    // pluginsConfig: the plugins.conf the server reads (one that lets its UDR plugin load the
    // build's vendrafn); the system's when empty. A firebird.conf beside it adds its settings
    // to the system's (UdfAccess for the build's vendrafn).
    explicit FirebirdServer(const QString& pluginsConfig = {});
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    bool isRunning() const { return running_; }
    int port() const { return port_; }
    // The connection string of a database file through this server.
    QString connectionTo(const QString& path) const;
    // Stops the server and waits until nothing listens on its port any more.
    bool stop(int milliseconds = 10000);
    // Starts a stopped server again, on the same port with the same databases and users.
    bool start();
    static QString sysdbaPassword();

private:
    QTemporaryDir root_;
    QProcess process_;
    int port_ = 0;
    bool running_ = false;
};

} // namespace vendra::test

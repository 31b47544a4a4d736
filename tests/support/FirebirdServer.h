#pragma once

#include <QString>

namespace vendra::test {

// A real Firebird server on 127.0.0.1:3050 for the length of a test: started with the
// system's fbguard, stopped by the pid it wrote. Tests that use it share the CTest resource
// lock "firebird_server". SYSDBA's password is the one the package installed.
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    bool isRunning() const { return running_; }
    static QString sysdbaPassword();
    // Waits until nothing listens on the port any more (the server is gone).
    static bool waitUntilStopped(int milliseconds = 10000);

private:
    QString pidFile_;
    bool running_ = false;
};

} // namespace vendra::test

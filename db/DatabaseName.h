#pragma once

#include <QString>

namespace vendra::db {

// A database name as the client reads it: "host:path" or "host/port:path" names a server
// ("[::1]/3051:path" for an IPv6 address); anything else is a path of this machine, which the
// client opens in-process with the embedded engine (a relative path against the current
// folder).
struct DatabaseName {
    QString host; // empty for a path opened in-process
    QString path;

    static DatabaseName parse(const QString& database);
    bool inProcess() const { return host.isEmpty(); }
    // Whether the file lies on this machine: opened in-process, or by the server on the
    // loopback host ("localhost", "127.0.0.1", "::1").
    bool onThisMachine() const;
    // The file's absolute path on this machine; empty when it lies on another host or when
    // the local server is given a relative name, which it resolves itself.
    QString localFile() const;
};

} // namespace vendra::db

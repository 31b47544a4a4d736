#pragma once

#include "PageCache.h"

#include <optional>

#include <QString>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace vendra::db {

// The client's providers for a local file: the configured list ("Remote, Engine12, Loopback")
// without the network client, which cannot open a local path but, given a password, first
// computes its authentication key (about a sixth of an embedded attach). Empty when the list
// has no "Remote" or nothing else, so that the configuration applies unchanged.
QString localFileProviders(const QString& configuredProviders);

struct ConnectParams {
    // A local path opens the file in-process (embedded engine); "host:path" goes to a server.
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    QString charset = QStringLiteral("WIN1251");
    // When above 0, the attachment writes this page count into the database header, as
    // `gfix -buffers` does (the owner or SYSDBA only; the server takes it when it next opens
    // the database).
    int headerPageBuffers = 0;
};

// The user and the password that Firebird's own tools take from ISC_USER and ISC_PASSWORD;
// each empty where its variable is unset.
struct EnvironmentCredentials {
    QString user;
    QString password;
};
EnvironmentCredentials environmentCredentials();

// Transactions and statements of a connection: told before the attachment goes away, so
// that they drop their handles (and a statement prepares itself again on next use).
class ConnectionDependent {
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionDependent() = default;
};

// One attachment to a Firebird database, SQL dialect 3.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Attaching while connected replaces the attachment (a reconnect). A local file is opened
    // with the page cache for reading it, or, given the bytes a write is about to add, with one
    // sized for the file grown by them (see PageCache.h); the engine takes it only when no
    // other attachment of the process holds the file.
    void attach(const ConnectParams& params, std::optional<qint64> growth = std::nullopt);
    // Creates a new database file with WIN1251 as its default character set and attaches to it.
    // Without forced writes the engine leaves flushing to the system: fast, but a power cut
    // can damage the file; only scratch databases (tests, benchmarks) are made that way.
    void create(const ConnectParams& params, int pageSize = 8192, bool forcedWrites = true);
    void detach();
    // Deletes the attached database (the file, locally or on the server) and detaches.
    void drop();
    bool isConnected() const { return attachment_ != nullptr; }
    const ConnectParams& params() const { return params_; }

    // Throws FbError when not connected.
    Firebird::IAttachment* handle() const;
    // Asks the engine; throws FbError when not connected.
    PageCacheSize pageCache() const;

    void addDependent(ConnectionDependent* dependent);
    void removeDependent(ConnectionDependent* dependent);

private:
    void open(const ConnectParams& params, bool createNew, int pageSize, bool forcedWrites,
              std::optional<qint64> growth = std::nullopt);
    void closeQuietly();
    // Detaches, or deletes the database and detaches; the dependents let go first.
    void close(bool dropDatabase);

    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<ConnectionDependent*> dependents_;
    ConnectParams params_;
};

} // namespace vendra::db

#pragma once

#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
}

namespace vendra::db {

struct ConnectParams {
    // A local path opens the file in-process (embedded engine); "host:path" goes to a server.
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    QString charset = QStringLiteral("WIN1251");
};

// One attachment to a Firebird database, SQL dialect 3.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void attach(const ConnectParams& params);
    // Creates a new database file with WIN1251 as its default character set and attaches to it.
    void create(const ConnectParams& params, int pageSize = 8192);
    void detach();
    bool isConnected() const { return attachment_ != nullptr; }
    const ConnectParams& params() const { return params_; }

    // Runs one statement in its own short write transaction and commits at once.
    // Failure is reported only as false (the transaction is rolled back).
    bool executeDirect(const QString& sql);

    Firebird::IAttachment* handle() const;

private:
    Firebird::IAttachment* attachment_ = nullptr;
    ConnectParams params_;
};

} // namespace vendra::db

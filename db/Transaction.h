#pragma once

#include "Connection.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace vendra::db {

class Connection;

// A statement whose open cursor must be closed before its transaction ends.
class TransactionUser {
public:
    virtual void transactionEnding() = 0;

protected:
    ~TransactionUser() = default;
};

// A transaction parameter block given as the names Firebird's documentation uses,
// e.g. {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"}.
std::vector<std::uint8_t> tpbFromNames(const QStringList& names);

// A transaction on one connection, started with an explicit parameter list.
// Rolls back on destruction if still active. Only the database's owner (CatalogueDb) starts,
// commits or rolls back a transaction; statements start a read transaction on first use.
class Transaction : private ConnectionDependent {
public:
    enum Start { StartedByStatements, StartedByOwner };
    Transaction(Connection& connection, std::vector<std::uint8_t> tpb,
                Start start = StartedByStatements);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const std::vector<std::uint8_t>& params() const { return tpb_; }

    bool isActive() const { return handle_ != nullptr; }
    // Statements call it before they run: starts a transaction of the StartedByStatements kind
    // when it is not active; one StartedByOwner must be active (a write in progress).
    void ensureStarted();

    Connection& connection() const { return connection_; }
    Firebird::ITransaction* handle() const { return handle_; }

    void addUser(TransactionUser* user);
    void removeUser(TransactionUser* user);

private:
    friend class CatalogueDb;
    friend class WriteWork;
    void start();
    void commit();
    void rollback();
    void closeCursors();
    // Rolls back if active, never throws.
    void abandon();
    void connectionClosing() override;

    std::vector<TransactionUser*> users_;
    Connection& connection_;
    std::vector<std::uint8_t> tpb_;
    Start startedBy_;
    Firebird::ITransaction* handle_ = nullptr;
};

} // namespace vendra::db

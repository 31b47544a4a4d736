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
// Rolls back on destruction if still active.
class Transaction : private ConnectionDependent {
public:
    explicit Transaction(Connection& connection, std::vector<std::uint8_t> tpb = defaultTpb());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    static std::vector<std::uint8_t> defaultTpb(); // write, wait, concurrency

    void setParams(std::vector<std::uint8_t> tpb) { tpb_ = std::move(tpb); }
    const std::vector<std::uint8_t>& params() const { return tpb_; }

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const { return handle_ != nullptr; }
    // Starts the transaction when it is not active; statements call it before they run.
    void ensureStarted();

    Connection& connection() const { return connection_; }
    Firebird::ITransaction* handle() const { return handle_; }

    void addUser(TransactionUser* user);
    void removeUser(TransactionUser* user);

private:
    void closeCursors();
    // Rolls back if active, never throws.
    void abandon();
    void connectionClosing() override;

    std::vector<TransactionUser*> users_;
    Connection& connection_;
    std::vector<std::uint8_t> tpb_;
    Firebird::ITransaction* handle_ = nullptr;
};

} // namespace vendra::db

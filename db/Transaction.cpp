/*
 * Builds Firebird parameter blocks from names and runs one transaction at a time on a connection.
 * A null handle_ means that none is active; starting sets it and ending clears it, so the same
 * object can be started again. Commit and rollback first have the registered users close their
 * cursors. Destruction and a closing connection both roll back through abandon().
 */
#include "Transaction.h"

#include "Connection.h"
#include "FbStatus.h"

#include <map>

namespace vendra::db {

using detail::call;
using detail::FbStatus;

std::vector<std::uint8_t> tpbFromNames(const QStringList& names) {
    static const std::map<QString, std::uint8_t> tags = {
        {"isc_tpb_consistency", isc_tpb_consistency},
        {"isc_tpb_concurrency", isc_tpb_concurrency},
        {"isc_tpb_shared", isc_tpb_shared},
        {"isc_tpb_protected", isc_tpb_protected},
        {"isc_tpb_exclusive", isc_tpb_exclusive},
        {"isc_tpb_wait", isc_tpb_wait},
        {"isc_tpb_nowait", isc_tpb_nowait},
        {"isc_tpb_read", isc_tpb_read},
        {"isc_tpb_write", isc_tpb_write},
        {"isc_tpb_read_committed", isc_tpb_read_committed},
        {"isc_tpb_rec_version", isc_tpb_rec_version},
        {"isc_tpb_no_rec_version", isc_tpb_no_rec_version},
        {"isc_tpb_autocommit", isc_tpb_autocommit},
        {"isc_tpb_no_auto_undo", isc_tpb_no_auto_undo},
        {"isc_tpb_ignore_limbo", isc_tpb_ignore_limbo},
        {"isc_tpb_restart_requests", isc_tpb_restart_requests},
    };
    // The version tag must come first; the names' tags follow in the given order, so
    // {"isc_tpb_read", " ISC_TPB_WAIT"} gives version3, read, wait.
    std::vector<std::uint8_t> tpb{isc_tpb_version3};
    for (const QString& name : names) {
        const auto it = tags.find(name.trimmed().toLower());
        if (it == tags.end())
            throw FbError(QStringLiteral("Unknown transaction parameter \"%1\".").arg(name));
        tpb.push_back(it->second);
    }
    return tpb;
}

Transaction::Transaction(Connection& connection, std::vector<std::uint8_t> tpb, Start start)
    : connection_(connection), tpb_(std::move(tpb)), startedBy_(start) {
    connection_.addDependent(this);
}

Transaction::~Transaction() {
    abandon();
    connection_.removeDependent(this);
}

void Transaction::start() {
    if (handle_)
        throw FbError(QStringLiteral("The transaction is already active."));
    FbStatus status;
    call([&] {
        handle_ = connection_.handle()->startTransaction(
            &status, static_cast<unsigned>(tpb_.size()), tpb_.data());
    });
}

void Transaction::ensureStarted() {
    if (handle_)
        return;
    // A statement run outside its owner's write fails here instead of opening a transaction on its
    // own.
    if (startedBy_ == StartedByOwner)
        throw FbError(QStringLiteral("No write is in progress: changes to the database go "
                                     "through its owner's write()."));
    start();
}

// transactionEnding() must not add or remove users, since that would change users_ during the
// loop.
void Transaction::closeCursors() {
    for (TransactionUser* user : users_)
        user->transactionEnding();
}

void Transaction::commit() {
    if (!handle_)
        return;
    closeCursors();
    FbStatus status;
    call([&] { handle_->commit(&status); });
    // Reached only after a successful commit; a failed one leaves handle_ set, so rollback() can
    // still end the transaction.
    handle_ = nullptr;
}

void Transaction::rollback() {
    if (!handle_)
        return;
    closeCursors();
    // Cleared before the server call, so the object counts as inactive even when the rollback
    // fails.
    Firebird::ITransaction* transaction = std::exchange(handle_, nullptr);
    FbStatus status;
    try {
        transaction->rollback(&status);
    } catch (const Firebird::FbException& e) {
        // A successful rollback releases the interface itself; after a failed one the reference is
        // dropped here.
        transaction->release();
        throw detail::toFbError(e);
    }
}

void Transaction::abandon() {
    try {
        rollback();
    } catch (const FbError&) {
        // The handle is released; the server ends the transaction with the attachment.
    }
}

void Transaction::connectionClosing() {
    abandon();
}

void Transaction::addUser(TransactionUser* user) {
    users_.push_back(user);
}

void Transaction::removeUser(TransactionUser* user) {
    // An unregistered pointer changes nothing.
    std::erase(users_, user);
}

} // namespace vendra::db

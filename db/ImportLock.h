#pragma once

#include "Connection.h"
#include "Transaction.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vendra::db {

// Another seat holds the catalogue's import lock and did not let go within the wait.
class ImportLockBusy : public std::runtime_error {
public:
    ImportLockBusy();
    QString text() const;
};

// The catalogue-wide import lock: the row of IMPORT_LOCK, updated by a transaction of the
// lock's own on an attachment of its own, so that the import's commits on the program's
// attachment leave it held. Held for the object's life and let go by rolling back, so the
// row never changes. A seat that finds it held calls onWait once and waits up to
// waitSeconds for it; then ImportLockBusy.
class ImportLock {
public:
    static constexpr int DefaultWaitSeconds = 60;

    ImportLock(const ConnectParams& params, int waitSeconds,
               const std::function<void()>& onWait = {});
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

private:
    // True when the row was taken; false when another transaction holds it.
    bool take(const QStringList& mode, int lockTimeoutSeconds);

    Connection connection_;
    std::unique_ptr<Transaction> transaction_;
};

} // namespace vendra::db

/*
 * Holds a lock by leaving an update of one import_lock row uncommitted for the object's life. The
 * constructor attaches, tries once without waiting, reports the wait, then tries again with a time
 * limit. Both tries go through take, which starts a fresh transaction each time and separates a
 * held row (false) from other errors (rethrown).
 */
#include "ImportLock.h"

#include "FbError.h"
#include "Statement.h"

#include <firebird/Interface.h>

namespace vendra::db {
namespace {

// Inserts row 1 when it is missing, so the lock needs no row prepared beforehand.
const QString TakeRow = QStringLiteral(
    "update or insert into import_lock (id_import_lock, started) values (1, current_timestamp) "
    "matching (id_import_lock)");

bool heldByAnother(const FbError& e) {
    return e.isUpdateConflict() || e.has(fbcode::LockConflict) || e.has(fbcode::LockTimeout);
}

} // namespace

ImportLockBusy::ImportLockBusy() : std::runtime_error(text().toStdString()) {}

QString ImportLockBusy::text() const {
    return QString::fromUtf8("Другое рабочее место загружает обновление. Подключение отменено, "
                             "повторите его позже.");
}

ImportLock::ImportLock(const ConnectParams& params, int waitSeconds,
                       const std::function<void()>& onWait) {
    connection_.attach(params);
    const QStringList mode{"isc_tpb_write", "isc_tpb_read_committed", "isc_tpb_rec_version"};
    if (take(mode + QStringList{"isc_tpb_nowait"}, 0))
        return;
    if (onWait)
        onWait();
    // With waitSeconds at zero or below, onWait has already been called but no second try follows.
    if (waitSeconds <= 0 || !take(mode + QStringList{"isc_tpb_wait"}, waitSeconds))
        throw ImportLockBusy();
}

// The transaction goes first and rolls back; then the attachment closes.
ImportLock::~ImportLock() = default;

bool ImportLock::take(const QStringList& mode, int lockTimeoutSeconds) {
    std::vector<std::uint8_t> tpb = tpbFromNames(mode);
    if (lockTimeoutSeconds > 0) {
        // The limit is written as a tag, the length 4 and the seconds with the lowest byte first:
        // 60 becomes 60, 0, 0, 0.
        tpb.push_back(isc_tpb_lock_timeout);
        tpb.push_back(4);
        for (int shift = 0; shift < 32; shift += 8)
            tpb.push_back(static_cast<std::uint8_t>(lockTimeoutSeconds >> shift));
    }
    transaction_ =
        std::make_unique<Transaction>(connection_, std::move(tpb), Transaction::StartedByOwner);
    transaction_->start();
    try {
        Statement(*transaction_, TakeRow).execute();
        return true;
    } catch (const FbError& e) {
        // Done before the error is sorted, so neither a second take nor a leaving exception finds
        // the failed transaction open.
        transaction_.reset(); // rolls back
        if (heldByAnother(e))
            return false;
        throw;
    }
}

} // namespace vendra::db

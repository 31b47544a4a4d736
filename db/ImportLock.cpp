#include "ImportLock.h"

#include "FbError.h"

#include <QDeadlineTimer>
#include <QThread>
#include <chrono>

namespace vendra::db {
namespace {

const QString TakeRow = QStringLiteral("execute procedure sp_take_import_lock_1");

// Between two tries while another seat's import holds the row.
constexpr int RetryMilliseconds = 100;

bool heldByAnother(const FbError& e) {
    return e.isUpdateConflict() || e.has(fbcode::LockConflict) || e.has(fbcode::LockTimeout);
}

} // namespace

ImportLockBusy::ImportLockBusy() : std::runtime_error(text().toStdString()) {}

QString ImportLockBusy::text() const {
    return QString::fromUtf8("Другое рабочее место загружает обновление. Подключение отменено, "
                             "повторите его позже.");
}

void TakeImportLock(WriteWork& work, int waitSeconds,
                    const std::function<void(int secondsLeft)>& whileWaiting) {
    const QDeadlineTimer deadline(std::chrono::seconds(std::max(waitSeconds, 0)));
    for (;;) {
        try {
            work.execute(TakeRow);
            return;
        } catch (const FbError& e) {
            // The failed statement changed nothing: the transaction stays as it was.
            if (!heldByAnother(e))
                throw;
        }
        if (deadline.hasExpired())
            throw ImportLockBusy();
        if (whileWaiting)
            whileWaiting(static_cast<int>((deadline.remainingTime() + 999) / 1000));
        // Nothing is written yet: a new transaction, whose snapshot holds what the other
        // import committed meanwhile.
        work.commitSoFar();
        QThread::msleep(RetryMilliseconds);
    }
}

} // namespace vendra::db

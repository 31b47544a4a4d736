/*
 * Supports an import before, during and after its write transaction. LockCatalogue runs inside
 * that transaction and reports a wait through the context's progress. CountImport opens a write of
 * its own, so it belongs after the import's has ended. Failures are named from packageName, which
 * NamePackage sets and clears.
 */
#include "ImportContext.h"

#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/Statement.h"

#include <QDir>
#include <QScopeGuard>

namespace vendra::update {

Failure ImportContext::fileFailure(const QString& member) const {
    Failure failure;
    failure.member = member;
    if (packageName.isEmpty())
        failure.file = QDir::toNativeSeparators(tempFolder + member);
    else
        failure.packageFile = packageName;
    return failure;
}

db::DbValue QueryValue(db::CatalogueDb& database, const QString& sql) {
    db::Statement statement(database.readTransaction(), sql);
    statement.execute();
    // Taken before the statement closes; a select without rows gives a default DbValue.
    db::DbValue value = statement.fetch() ? statement.value(0) : db::DbValue{};
    statement.close();
    return value;
}

QString ImportWaitText(int secondsLeft) {
    return QString::fromUtf8("Другое рабочее место загружает обновление. Ждём ещё до %1 с.")
        .arg(secondsLeft);
}

void LockCatalogue(ImportContext& context, db::WriteWork& work) {
    // The status text of before the wait comes back once the wait is over, either way.
    StatusRestore status(context.progress);
    bool waited = false;
    QString shown;
    const auto waitOver = qScopeGuard([&] {
        if (waited)
            context.progress.endWaiting();
    });
    try {
        db::TakeImportLock(work, context.lockWaitSeconds, [&](int secondsLeft) {
            waited = true;
            // Several tries with 12 seconds left build the same text: the first shows it, the rest
            // go to stillWaiting.
            if (const QString text = ImportWaitText(secondsLeft); text != shown) {
                shown = text;
                context.progress.showWaiting(text);
            } else {
                context.progress.stillWaiting();
            }
        });
    } catch (const db::ImportLockBusy&) {
        status.finish({});
        throw;
    }
    if (waited)
        status.finish({});
    context.data.mainInfo.reopen();
}

void CountImport(db::CatalogueDb& database) {
    database.write([](db::WriteWork& work) {
        // A Firebird generator moves outside transaction control, so a rollback does not take the
        // step back; n only receives gen_id's result.
        work.execute(QStringLiteral(
            "execute block as declare n bigint; begin n = gen_id(import_generation, 1); end"));
    });
}

} // namespace vendra::update

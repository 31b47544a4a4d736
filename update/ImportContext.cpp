#include "ImportContext.h"

#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/Statement.h"

#include <QDir>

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
    db::DbValue value = statement.fetch() ? statement.value(0) : db::DbValue{};
    statement.close();
    return value;
}

void LockCatalogue(ImportContext& context, db::WriteWork& work) {
    // The status text of before the wait comes back once the wait is over, either way.
    StatusRestore status(context.progress);
    bool waited = false;
    try {
        db::TakeImportLock(work, context.lockWaitSeconds, [&] {
            waited = true;
            context.progress.showStatus(
                QString::fromUtf8("Другое рабочее место загружает обновление…"));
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
        work.execute(QStringLiteral(
            "execute block as declare n bigint; begin n = gen_id(import_generation, 1); end"));
    });
}

} // namespace vendra::update

#include "ImportContext.h"

#include "app/DataModule.h"
#include "db/FbError.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace vendra::update {

WriteScope::WriteScope(db::Transaction& transaction) : transaction_(transaction) {
    if (transaction_.isActive())
        transaction_.commit();
    transaction_.start();
}

WriteScope::~WriteScope() {
    if (!transaction_.isActive())
        return;
    try {
        transaction_.rollback();
    } catch (const db::FbError&) {
        // The error that brought us here is the one to report.
    }
}

void WriteScope::commit() {
    transaction_.commit();
}

void RunDirect(app::TDM& dm, const QString& sql) {
    db::Transaction transaction(dm.DB1, dm.TranUpdate1.params());
    db::Statement statement(transaction, sql);
    statement.execute();
    transaction.commit();
}

db::DbValue QueryValue(app::TDM& dm, const QString& sql) {
    db::Statement statement(dm.Tran1, sql);
    statement.execute();
    db::DbValue value = statement.fetch() ? statement.value(0) : db::DbValue{};
    statement.close();
    return value;
}

} // namespace vendra::update

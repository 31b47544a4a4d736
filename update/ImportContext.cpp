#include "ImportContext.h"

#include "db/CatalogueDb.h"
#include "db/Statement.h"

namespace vendra::update {

db::DbValue QueryValue(db::CatalogueDb& database, const QString& sql) {
    db::Statement statement(database.readTransaction(), sql);
    statement.execute();
    db::DbValue value = statement.fetch() ? statement.value(0) : db::DbValue{};
    statement.close();
    return value;
}

} // namespace vendra::update

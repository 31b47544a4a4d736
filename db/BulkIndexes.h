#pragma once

#include <QString>
#include <QStringList>

namespace vendra::db {

class CatalogueDb;
class WriteWork;

// The secondary indexes of a table: those that back no primary key, unique or foreign key
// constraint, which the engine lets a bulk load set inactive and rebuilds from a sort when
// they are set active again.

// The table's active secondary indexes, as the write's transaction sees them.
QStringList ActiveSecondaryIndexes(WriteWork& work, const QString& table);
// The number of records of the table, counted up to `limit` (reading no further).
qint64 TableRecords(WriteWork& work, const QString& table, qint64 limit);
// True when an attachment other than this one (of the users this one may see) is connected.
bool OtherAttachments(WriteWork& work);
// Sets the indexes inactive in the write's transaction: the engine does it when the
// transaction commits, so the rows written in the same transaction still update them.
void SetIndexesInactive(WriteWork& work, const QStringList& indexes);
// Sets every inactive secondary index of the tables (of every table, for an empty name; the
// schema keeps none inactive) active, in a write of its own (the engine builds each from the
// table when it commits); returns their names. Throws when the engine refuses (another
// attachment uses a table, the user may not alter it): then none is active.
QStringList ActivateSecondaryIndexes(CatalogueDb& database, const QStringList& tables);

} // namespace vendra::db

#pragma once

#include <QString>
#include <QStringList>

namespace vendra::db {
class CatalogueDb;
}

namespace vendra::update {

struct PackageKind;

// A package that adds at least as many records as a table holds is loaded the way the engine
// loads in bulk: the table's secondary indexes inactive while the rows are written, built
// again from a sort at the end, instead of each row updating every index.
//
// The engine sets an index inactive only when the transaction that alters it commits, and it
// refuses to build one again while a transaction that wrote the table is open, so the indexes
// cannot change inside the import's own transaction. They are set inactive in a transaction
// of their own before it, and only when no other attachment is connected (seats reading on a
// server keep their indexes and the import goes row by row; the engine would refuse anyway
// while they use the table). When the import ends, committed or rolled back, they are set
// active again; an import that could not end (the process killed) leaves them to the next
// import or start (ReactivateImportIndexes), and meanwhile reads are right, only slower.
class BulkIndexes {
public:
    // Sets inactive the secondary indexes of the kind's tables that the package at archivePath
    // fills to a large share (PackageKind::bulkTables). Whatever fails, nothing is set inactive:
    // the import goes row by row.
    BulkIndexes(db::CatalogueDb& database, const PackageKind& kind, const QString& archivePath);
    // Sets them active again; a refusal leaves them to ReactivateImportIndexes.
    ~BulkIndexes();
    BulkIndexes(const BulkIndexes&) = delete;
    BulkIndexes& operator=(const BulkIndexes&) = delete;

    // The indexes the import runs without.
    const QStringList& inactive() const { return inactive_; }

private:
    db::CatalogueDb& database_;
    QStringList tables_;
    QStringList inactive_;
};

// Sets active the indexes that an import which could not end left inactive, on every table
// that a kind of package loads in bulk. A refusal is left to the next call.
void ReactivateImportIndexes(db::CatalogueDb& database);

} // namespace vendra::update

#include "BulkImport.h"

#include "ExtractedPackage.h"
#include "PackageKind.h"
#include "db/BulkIndexes.h"
#include "db/CatalogueDb.h"

namespace vendra::update {
namespace {

// The records that the package's member claims to hold for the table, from the sizes its
// archive declares.
qint64 claimedRecords(const PackageKind& kind, const QString& archivePath, const BulkTable& bulk) {
    const QString member = kind.memberPath(bulk.member);
    return ClaimedUnpackedBytes(archivePath, kind.password, {{member, member, false}}) /
           bulk.bytesPerRecord;
}

QStringList bulkTableNames() {
    QStringList tables;
    for (const PackageKind* kind : PackageKinds())
        for (const BulkTable& bulk : kind->bulkTables)
            tables << bulk.table;
    return tables;
}

} // namespace

BulkIndexes::BulkIndexes(db::CatalogueDb& database, const PackageKind& kind,
                         const QString& archivePath)
    : database_(database) {
    if (kind.bulkTables.empty())
        return;
    ReactivateImportIndexes(database);
    try {
        QStringList tables;
        QStringList indexes;
        database.write([&](db::WriteWork& work) {
            if (db::OtherAttachments(work))
                return;
            for (const BulkTable& bulk : kind.bulkTables) {
                // Rebuilding an index reads the whole table and sorts its keys; row by row,
                // a new record adds its keys, a replaced one only compares them. Measured on
                // 100,000 products: a first import took 0.6 to 0.7 of its time in bulk, a
                // replacing one 1.9 to 3.7 times, so only a package that adds at least as many
                // records as the table holds (a table of at most half its records) goes in
                // bulk.
                const qint64 half = claimedRecords(kind, archivePath, bulk) / 2;
                if (db::TableRecords(work, bulk.table, half + 1) > half)
                    continue;
                const QStringList own = db::ActiveSecondaryIndexes(work, bulk.table);
                if (own.isEmpty())
                    continue;
                tables << bulk.table;
                indexes << own;
            }
            db::SetIndexesInactive(work, indexes);
        });
        tables_ = tables;
        inactive_ = indexes;
    } catch (const std::exception&) {
        // Refused (the user may not alter the table, another attachment came): row by row.
    }
}

BulkIndexes::~BulkIndexes() {
    if (inactive_.isEmpty())
        return;
    try {
        db::ActivateSecondaryIndexes(database_, tables_);
    } catch (const std::exception&) {
        // Left to ReactivateImportIndexes at the next import or start.
    }
}

void ReactivateImportIndexes(db::CatalogueDb& database) {
    try {
        db::ActivateSecondaryIndexes(database, bulkTableNames());
    } catch (const std::exception&) {
        // The next call tries again.
    }
}

} // namespace vendra::update

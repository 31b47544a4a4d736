#pragma once

#include "ImportProgress.h"
#include "db/DbValue.h"

#include <QDate>
#include <QString>

namespace vendra::db {
class CatalogueDb;
class Dataset;
} // namespace vendra::db

namespace vendra::update {

// The database the imports write through and the shared datasets and values they refresh
// or compare with.
struct CatalogueData {
    db::CatalogueDb& database;
    db::Dataset& mainInfo; // qryMainInfo
    db::Dataset& customer; // qryCustomer
    db::Dataset& products; // qryProducts
    const QDate& priceDate;
    const QDate& stockDate;
};

// The catalogue data of a data module (the program's TDM, or a test's stand-in).
template <typename DataModule> CatalogueData catalogueDataOf(DataModule& dm) {
    return {dm.database(),  dm.qryMainInfo, dm.qryCustomer,
            dm.qryProducts, dm.PriceDate,   dm.StockDate};
}

// What every import works with: the catalogue data, the progress display and the temporary
// folder.
struct ImportContext {
    CatalogueData data;
    ImportProgress& progress;
    QString tempFolder; // ends with "/"
};

// The first column of the first row of a select, through the read transaction; null when
// there is no row.
db::DbValue QueryValue(db::CatalogueDb& database, const QString& sql);

// Remembers the status text; put back when it was not empty, otherwise the completion text
// of the step, once the step has finished.
class StatusRestore {
public:
    explicit StatusRestore(ImportProgress& progress)
        : progress_(progress), remembered_(progress.statusText()) {}
    void finish(const QString& completion) {
        progress_.showStatus(remembered_.isEmpty() ? completion : remembered_);
    }

private:
    ImportProgress& progress_;
    QString remembered_;
};

} // namespace vendra::update

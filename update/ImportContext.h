#pragma once

#include "Failure.h"
#include "ImportProgress.h"
#include "db/DbValue.h"
#include "db/ImportLock.h"

#include <QDate>
#include <QFileInfo>
#include <QScopeGuard>
#include <QString>

namespace vendra::db {
class CatalogueDb;
class Dataset;
class WriteWork;
} // namespace vendra::db

namespace vendra::update {

// The database the imports write through and the shared datasets and values they refresh
// or compare with.
struct CatalogueData {
    db::CatalogueDb& database;
    db::Dataset& mainInfo; // qryMainInfo
    db::Dataset& customer; // qryCustomer
    db::Dataset& products; // qryProducts
};

// The catalogue data of a data module (the program's TDM, or a test's stand-in).
template <typename DataModule> CatalogueData catalogueDataOf(DataModule& dm) {
    return {dm.database(), dm.qryMainInfo, dm.qryCustomer, dm.qryProducts};
}

// What every import works with: the catalogue data, the progress display and the temporary
// folder.
struct ImportContext {
    CatalogueData data;
    ImportProgress& progress;
    QString tempFolder; // ends with "/"
    // The date of the catalogue package being imported; the product step dates the
    // catalogue's history with it. Invalid outside a catalogue package.
    QDate packageDate = {};
    // The file name of the package being imported, for messages; empty outside a package.
    QString packageName = {};

    // A failure's naming of a file below the temporary folder: the package and its member
    // while a package is imported, otherwise the file's path.
    Failure fileFailure(const QString& member) const;
    // How long an import waits while another seat's import holds the catalogue.
    int lockWaitSeconds = db::DefaultImportLockWaitSeconds;
    // A catalogue package's products and kit rows are compared with the catalogue's before
    // their records are called, and only the records that change it are called (KnownRows.h);
    // false calls every record.
    bool readsKnownRows = true;
};

// What an import shows while another seat's import holds the catalogue, with the seconds left
// of its wait.
QString ImportWaitText(int secondsLeft);

// Takes the catalogue's import lock in the import's write transaction before it writes
// anything (db::TakeImportLock), showing ImportWaitText (ImportProgress::showWaiting) while
// another seat's import holds it, and reads the supplier's row anew. Throws
// db::ImportLockBusy when the other import did not end within the wait.
void LockCatalogue(ImportContext& context, db::WriteWork& work);

// Moves the count of the imports on, once an import's transaction has ended (whatever it
// committed): the other seats see it and read the catalogue anew (app::TDM).
void CountImport(db::CatalogueDb& database);

// The first column of the first row of a select, through the read transaction; null when
// there is no row.
db::DbValue QueryValue(db::CatalogueDb& database, const QString& sql);

// Names the package in the context's messages until the guard returned goes.
[[nodiscard]] inline auto NamePackage(ImportContext& context, const QString& archivePath) {
    context.packageName = QFileInfo(archivePath).fileName();
    return qScopeGuard([&context] { context.packageName.clear(); });
}

// Remembers the status text; put back when it was not empty, otherwise the completion text
// of the step, once the step has finished. A step that failed puts the remembered text back
// as it was: the status never keeps the record a failed step was at.
class StatusRestore {
public:
    explicit StatusRestore(ImportProgress& progress)
        : progress_(progress), remembered_(progress.statusText()) {}
    ~StatusRestore() {
        if (!finished_)
            progress_.showStatus(remembered_);
    }
    StatusRestore(const StatusRestore&) = delete;
    StatusRestore& operator=(const StatusRestore&) = delete;
    void finish(const QString& completion) {
        finished_ = true;
        progress_.showStatus(remembered_.isEmpty() ? completion : remembered_);
    }

private:
    ImportProgress& progress_;
    QString remembered_;
    bool finished_ = false;
};

} // namespace vendra::update

#pragma once

#include "CatalogueChanges.h"
#include "ImportContext.h"

#include <QDate>
#include <QString>
#include <memory>

namespace vendra::db {
class GrownPageCache;
}

namespace vendra::update {

struct PackageKind;

enum class PackageResult {
    Imported,
    Refused, // stale or of another format version, refused by the setup file, or another
             // seat's import held the catalogue
};

// What became of a package imported whole.
struct WholePackage {
    PackageResult result = PackageResult::Refused;
    QDate date;                // the package's date, when it was imported and has one
    bool endRequested = false; // its setup file ended the program (action "9")
    Failure refusal;           // why it was refused (kind None when it was not)
    // The page cache the import grew, given back when the last copy of the outcome goes: the
    // reads that follow an import (its counts of changes) find the pages it left in it.
    std::shared_ptr<const db::GrownPageCache> pageCache;
};

// Imports a package of the given kind whole, in one write transaction of the data module
// that first takes the catalogue's import lock (LockCatalogue): unpacks its members, checks
// its date and version against the catalogue as that transaction sees it, runs the
// supplier's setup file, then the kind's steps, and dates the package. Any failure rolls the
// whole package back, so the catalogue stays as it was; a refusal commits what the setup
// file asked (the prices cleared) and nothing else. Other seats see the old catalogue until
// the commit. A refusal's reason is the outcome's value. Throws db::ImportLockBusy when
// another seat's import held the catalogue beyond the wait, having written nothing.
WholePackage ImportWholePackage(ImportContext& context, const PackageKind& kind,
                                const QString& archivePath);

// The import of catalogue and stock packages into the data module's database. Refusals are
// the result, with their reason as a value (refusal()); failures are exceptions, after which
// the catalogue is as it was before the package.
class PackageImporter {
public:
    // tempFolder: where packages are unpacked, ending with "/" (PackageTempFolder()).
    PackageImporter(CatalogueData data, ImportProgress& progress, QString tempFolder,
                    StockView* stockView = nullptr);

    // A package of any kind; another seat's import that holds the catalogue beyond the wait
    // refuses the package (refusal() says so).
    PackageResult ImportPackage(const PackageKind& kind, const QString& archivePath);
    PackageResult ImportCataloguePackage(const QString& archivePath);
    PackageResult ImportStockPackage(const QString& archivePath);

    // True when the package may be imported; path is an extracted setup file.
    bool CheckSetup(const QString& setupPath);

    // Each imports its extracted file from the temporary folder: in a transaction of its own
    // when called alone, in the package's within a package.
    void ImportUnits();
    void ImportGroups();
    void ImportProducts();
    void ImportParts();
    void ImportStock();

    // Set when a setup file refused this customer with action "9": the program ends after
    // this package, without importing further packages and without restarting.
    bool EndRequested = false;

    const QString& tempFolder() const { return context_.tempFolder; }
    // How long an import waits for another seat's import to end before it refuses.
    void setLockWaitSeconds(int seconds) { context_.lockWaitSeconds = seconds; }
    // Whether a catalogue package's records are compared with the catalogue's rows before they
    // are called (ImportContext::readsKnownRows).
    void setReadsKnownRows(bool reads) { context_.readsKnownRows = reads; }

    // Why the last package was refused (kind None when it was not); the supplier's own words
    // of a setup file are shown as they come, and refuse it as Refused.
    const Failure& refusal() const { return refusal_; }

    // What the last catalogue package imported by this object changed in the catalogue.
    const CatalogueChanges& changes() const { return changes_; }

private:
    void showStockDate();

    ImportContext context_;
    StockView* stockView_;
    CatalogueChanges changes_;
    Failure refusal_;
};

} // namespace vendra::update

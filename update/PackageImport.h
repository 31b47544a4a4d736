#pragma once

#include "CatalogueChanges.h"
#include "ImportContext.h"

#include <QDate>
#include <QString>

namespace vendra::update {

enum class PackageResult {
    Imported,
    Refused, // stale or of another format version, refused by the setup file, or another
             // seat's import held the catalogue
};

// The import of catalogue and stock packages into the data module's database. Refusals are
// the result, with their reason as a value (refusal()); failures are exceptions, after which
// the files imported before the failing one stay committed.
class PackageImporter {
public:
    // tempFolder: where packages are unpacked, ending with "/" (PackageTempFolder()).
    PackageImporter(CatalogueData data, ImportProgress& progress, QString tempFolder,
                    StockView* stockView = nullptr);

    PackageResult ImportCataloguePackage(const QString& archivePath);
    PackageResult ImportStockPackage(const QString& archivePath);

    // True when the package may be imported; path is an extracted setup file.
    bool CheckSetup(const QString& setupPath);

    // Each imports its extracted file from the temporary folder in one transaction.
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

    // Why the last package was refused (kind None when it was not); the supplier's own words
    // of a setup file are shown as they come, and refuse it as Refused.
    const Failure& refusal() const { return refusal_; }

    // What the last catalogue package imported by this object changed in the catalogue.
    const CatalogueChanges& changes() const { return changes_; }

private:
    // The package's date is not older than the one stored, and its version is the expected.
    bool isCurrent(const QString& infoFile, const QString& version, const QDate& stored,
                   QDate& packageDate);
    PackageResult importCatalogue(const QString& archivePath);
    PackageResult importStock(const QString& archivePath);
    void writeMainInfoDate(const QString& field, const QDate& date);
    void showStockDate();
    // The package's import under the catalogue's import lock; a lock that another seat holds
    // beyond the wait is told to the user and refuses the package, having written nothing.
    template <typename Import> PackageResult underImportLock(Import&& import);

    ImportContext context_;
    StockView* stockView_;
    CatalogueChanges changes_;
    Failure refusal_;
};

} // namespace vendra::update

#pragma once

#include "CatalogueChanges.h"
#include "ImportContext.h"

#include <QDate>
#include <QString>

namespace vendra::update {

enum class PackageResult {
    Imported,
    Refused, // stale or of another format version, or refused by the setup file
};

// The import of catalogue and stock packages into the data module's database. Refusals are
// reported with their messages (through the message seam) and as the result; failures are
// exceptions, after which the files imported before the failing one stay committed.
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

    // What the last catalogue package imported by this object changed in the catalogue.
    const CatalogueChanges& changes() const { return changes_; }

private:
    // The package's date is not older than the one stored, and its version is the expected.
    bool isCurrent(const QString& infoFile, const QString& version, const QDate& stored,
                   const char* staleWarning, QDate& packageDate) const;
    void writeMainInfoDate(const QString& field, const QDate& date);
    void showStockDate();

    ImportContext context_;
    StockView* stockView_;
    CatalogueChanges changes_;
};

} // namespace vendra::update

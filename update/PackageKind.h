#pragma once

#include "ExtractedPackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendra::update {

struct ImportContext;
struct ImportLayout;

// One member of a package, named below the package's folder.
struct KindMember {
    QString name;
    bool required = true; // a package without it fails before anything is written
};

// One step of a package's import, run in the package's transaction.
using PackageStep = std::function<void(ImportContext&)>;

// A step that imports a member record by record through its layout's procedure.
PackageStep LayoutStep(const ImportLayout& layout);

// A table that a package fills from one of its members, and what a record of the table takes
// in that member's file: an import whose member holds records for at least twice as many as
// the table has loads it with the table's secondary indexes inactive (BulkImport.h).
struct BulkTable {
    QString table;
    QString member;
    int bytesPerRecord;
};

// Everything about one kind of package the supplier publishes and the program imports: the
// importer, vendra-admin and vendra-supplier all read it from here.
struct PackageKind {
    QString id;           // the word in the supplier tool's command pack-ID
    QString adminCommand; // the vendra-admin command that imports it
    // The file names under which the supplier's manifest offers a package of this kind,
    // compared without regard to case; one ending in "*" stands for the names that begin
    // with what comes before it. None: a package the user picks by hand.
    QStringList offeredNames = {};
    QString publishedName; // the file name under which the supplier publishes it
    const char* password;  // the zip password of its members (a build setting)
    QString folder = {};   // the folder of the archive its members are stored under; may be empty
    std::vector<KindMember> members;
    // The information file (line 0 the package's date, line 1 its format version), the
    // version it must carry and the field of main_info that holds the date of the package
    // imported last; a package older than that field, or of another version, is refused
    // (FailureKind::PackageStale, PackageOtherVersion). An empty infoMember: the package has
    // no date.
    QString infoMember = {};
    QString formatVersion = {};
    QString dateField = {};
    // The supplier's instructions to customers (SetupCheck.h); empty: none.
    QString setupMember = {};
    std::vector<PackageStep> steps = {};
    std::vector<BulkTable> bulkTables = {};

    // A member's name in the archive and below the temporary folder, with "/".
    QString memberPath(const QString& name) const;
    // The members as the package is unpacked below tempFolder (ending with "/").
    std::vector<UnpackedMember> unpacked(const QString& tempFolder) const;
    // True when the manifest offers a package under fileName as one of this kind.
    bool recognises(const QString& fileName) const;
};

const PackageKind& CataloguePackage();
const PackageKind& StockPackage();
const PackageKind& DiscountPackage();

// Every kind, in the order the supplier's tool lists them.
const std::vector<const PackageKind*>& PackageKinds();

// The kind of the package that the manifest offers under fileName; null when the manifest
// offers nothing under that name.
const PackageKind* PackageKindOfName(const QString& fileName);

} // namespace vendra::update

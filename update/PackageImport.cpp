#include "PackageImport.h"

#include "ActionsFile.h"
#include "BulkImport.h"
#include "ExtractedPackage.h"
#include "FreeSpace.h"
#include "ImportStep.h"
#include "PackageInfo.h"
#include "PackageKind.h"
#include "SetupCheck.h"
#include "TempFolder.h"
#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/Statement.h"

#include <QScopeGuard>
#include <algorithm>

namespace vendra::update {
namespace {

// What a catalogue grows by when a package's files of `unpackedBytes` are imported into it
// while it is empty: rows, their indexes and the pages they leave partly filled. Measured:
// the files of 100,000 products (15.9 MB) grew the file by 91.0 MB, 5.7 bytes a byte; those of
// 1,000,000 (166 MB) by 973 MB, 5.85.
qint64 expectedGrowth(qint64 unpackedBytes) {
    // Beyond a tebibyte any estimate asks for the largest cache.
    return std::min(unpackedBytes, qint64{1} << 40) * 57 / 10;
}

// The date of the package of this kind imported last, as the import's transaction sees it.
QDate storedDate(db::WriteWork& work, const PackageKind& kind) {
    db::Statement statement(work.transaction(),
                            QStringLiteral("select %1 from main_info").arg(kind.dateField));
    statement.execute();
    const QDate date = statement.fetch() ? statement.value(0).toDate() : QDate();
    statement.close();
    return date;
}

// The package's date is not older than the one stored, and its version is the expected;
// otherwise `refusal` says which.
bool isCurrent(const ImportContext& context, db::WriteWork& work, const PackageKind& kind,
               QDate& packageDate, Failure& refusal) {
    const QString member = kind.memberPath(kind.infoMember);
    const PackageInfo info =
        ReadPackageInfo(context.tempFolder + member, context.fileFailure(member));
    const QDate stored = storedDate(work, kind);
    const auto dated = [](const QDate& date) {
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    };
    if (info.version != kind.formatVersion) {
        refusal = {.kind = FailureKind::PackageOtherVersion,
                   .member = member,
                   .value = info.version,
                   .detail = kind.formatVersion};
        return false;
    }
    // No stored date (a database that never had a package) takes any package.
    if (stored.isValid() && info.date < stored) {
        refusal = {.kind = FailureKind::PackageStale,
                   .member = member,
                   .value = dated(info.date),
                   .detail = dated(stored)};
        return false;
    }
    packageDate = info.date;
    return true;
}

// The package's steps and its date, in the transaction that holds the import lock.
PackageResult importLocked(ImportContext& context, db::WriteWork& work, const PackageKind& kind,
                           const QString& archivePath, WholePackage& outcome) {
    const ExtractedPackage package(archivePath, kind.password, kind.unpacked(context.tempFolder));
    QDate date;
    if (!kind.infoMember.isEmpty() && !isCurrent(context, work, kind, date, outcome.refusal))
        return PackageResult::Refused;
    if (!kind.setupMember.isEmpty()) {
        const SetupVerdict verdict =
            RunSetupFile(context, context.tempFolder + kind.memberPath(kind.setupMember));
        outcome.endRequested = verdict == SetupVerdict::RefuseAndEnd;
        if (verdict != SetupVerdict::Proceed) {
            outcome.refusal.kind =
                verdict == SetupVerdict::Missing ? FailureKind::SetupMissing : FailureKind::Refused;
            return PackageResult::Refused;
        }
    }
    RequireDatabaseSpace(context.data.database.params().database, package.unpackedBytes());
    context.packageDate = date;
    const auto undated = qScopeGuard([&context] { context.packageDate = {}; });
    for (const PackageStep& step : kind.steps)
        step(context);
    if (!kind.dateField.isEmpty()) {
        db::Statement dating(work.transaction(),
                             QStringLiteral("execute procedure sp_set_package_date_1 (?, ?)"));
        dating.setParam(0, kind.dateField);
        dating.setParam(1, date.toString(Qt::ISODate));
        dating.execute();
    }
    outcome.date = date;
    return PackageResult::Imported;
}

} // namespace

WholePackage ImportWholePackage(ImportContext& context, const PackageKind& kind,
                                const QString& archivePath) {
    const auto named = NamePackage(context, archivePath);
    const std::vector<UnpackedMember> members = kind.unpacked(context.tempFolder);
    // The engine sizes the page cache when it opens the file: a package that will grow the
    // catalogue gets its cache before its transaction starts, and gives it back once its
    // indexes are built again and the outcome has gone (or at once, should it fail).
    auto cache = std::make_shared<const db::GrownPageCache>(
        context.data.database,
        expectedGrowth(ClaimedUnpackedBytes(archivePath, kind.password, members)));
    if (!kind.folder.isEmpty())
        MakePrivateFolder(context.tempFolder + kind.folder);
    // Active again when the import ends, whether its transaction commits or not.
    const BulkIndexes bulk(context.data.database, kind, archivePath);

    WholePackage outcome;
    bool locked = false;
    const auto counted = qScopeGuard([&] {
        if (!locked)
            return;
        try {
            CountImport(context.data.database);
        } catch (const std::exception&) {
            // The import's own outcome is the one to report; the others refresh on F5.
        }
    });
    context.data.database.write([&](db::WriteWork& work) {
        LockCatalogue(context, work);
        locked = true;
        outcome.result = importLocked(context, work, kind, archivePath, outcome);
    });
    // A failure gives the cache back only after the indexes are built again.
    outcome.pageCache = std::move(cache);
    return outcome;
}

PackageImporter::PackageImporter(CatalogueData data, ImportProgress& progress, QString tempFolder,
                                 StockView* stockView)
    : context_{data, progress, std::move(tempFolder)}, stockView_(stockView) {}

bool PackageImporter::CheckSetup(const QString& setupPath) {
    const SetupVerdict verdict = RunSetupFile(context_, setupPath);
    if (verdict == SetupVerdict::RefuseAndEnd)
        EndRequested = true;
    if (verdict != SetupVerdict::Proceed)
        refusal_.kind =
            verdict == SetupVerdict::Missing ? FailureKind::SetupMissing : FailureKind::Refused;
    return verdict == SetupVerdict::Proceed;
}

void PackageImporter::ImportUnits() {
    RunImportStep(context_, UnitsLayout);
}
void PackageImporter::ImportGroups() {
    RunImportStep(context_, GroupsLayout);
}
void PackageImporter::ImportProducts() {
    RunImportStep(context_, ProductsLayout);
}
void PackageImporter::ImportParts() {
    RunImportStep(context_, PartsLayout);
}
void PackageImporter::ImportStock() {
    RunImportStep(context_, StockLayout);
}

PackageResult PackageImporter::ImportPackage(const PackageKind& kind, const QString& archivePath) {
    const bool catalogue = &kind == &CataloguePackage();
    const bool stock = &kind == &StockPackage();
    if (catalogue)
        changes_ = {};
    refusal_ = {};
    WholePackage outcome;
    try {
        outcome = ImportWholePackage(context_, kind, archivePath);
    } catch (const db::ImportLockBusy&) {
        refusal_ = {.kind = FailureKind::CatalogueBusy};
        return PackageResult::Refused;
    }
    EndRequested = EndRequested || outcome.endRequested;
    refusal_ = outcome.refusal;
    const bool imported = outcome.result == PackageResult::Imported;
    if (catalogue && imported)
        changes_ = CountCatalogueChanges(context_.data.database, outcome.date);
    if (stock && imported && stockView_)
        stockView_->reopenStockCards();
    context_.data.mainInfo.refreshCurrent();
    if (stock)
        showStockDate();
    return outcome.result;
}

PackageResult PackageImporter::ImportCataloguePackage(const QString& archivePath) {
    return ImportPackage(CataloguePackage(), archivePath);
}

PackageResult PackageImporter::ImportStockPackage(const QString& archivePath) {
    return ImportPackage(StockPackage(), archivePath);
}

void PackageImporter::showStockDate() {
    if (!stockView_)
        return;
    stockView_->showStockDate(QString::fromUtf8("Наличие от: ") +
                              context_.data.mainInfo.value(QStringLiteral("DATE_CARD"))
                                  .toDate()
                                  .toString(QStringLiteral("dd.MM.yyyy")));
    stockView_->refreshCurrentProduct();
}

} // namespace vendra::update

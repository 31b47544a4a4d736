#include "PackageImport.h"

#include "ActionsFile.h"
#include "ExtractedPackage.h"
#include "FreeSpace.h"
#include "ImportStep.h"
#include "PackageInfo.h"
#include "SetupCheck.h"
#include "TempFolder.h"
#include "app/BuildSettings.h"
#include "common/UserMessages.h"
#include "db/CatalogueDb.h"
#include "db/Dataset.h"

#include <QScopeGuard>
#include <algorithm>

namespace vendra::update {
namespace {

const char* const StaleCatalogue = "Подключаемое обновление устаревшее. Подключение отменено!";
const char* const StaleStock = "Подключаемое наличие устаревшее. Подключение отменено!";

std::vector<UnpackedMember> members(const QString& folder,
                                    std::initializer_list<std::pair<const char*, bool>> list) {
    std::vector<UnpackedMember> result;
    for (const auto& [name, required] : list)
        result.push_back({QString::fromLatin1(name), folder + QString::fromLatin1(name), required});
    return result;
}

std::vector<UnpackedMember> catalogueMembers(const QString& folder) {
    return members(folder, {{"DATA/groups", true},
                            {"DATA/units", true},
                            {"DATA/products", true},
                            {ActionsFile::Member, false},
                            {"DATA/info", true},
                            {"DATA/parts", true},
                            {"DATA/setup", false}});
}

// What a catalogue grows by when a package's files of `unpackedBytes` are imported into it
// while it is empty: rows, their indexes and the pages they leave partly filled. Measured:
// the files of 100,000 products (15.9 MB) grew the file by 91.0 MB, 5.7 bytes a byte; those of
// 1,000,000 (166 MB) by 973 MB, 5.85.
qint64 expectedGrowth(qint64 unpackedBytes) {
    // Beyond a tebibyte any estimate asks for the largest cache.
    return std::min(unpackedBytes, qint64{1} << 40) * 57 / 10;
}

} // namespace

PackageImporter::PackageImporter(CatalogueData data, ImportProgress& progress, QString tempFolder,
                                 StockView* stockView)
    : context_{data, progress, std::move(tempFolder)}, stockView_(stockView) {}

bool PackageImporter::CheckSetup(const QString& setupPath) {
    const SetupVerdict verdict = RunSetupFile(context_, setupPath);
    if (verdict == SetupVerdict::RefuseAndEnd)
        EndRequested = true;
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

bool PackageImporter::isCurrent(const QString& infoFile, const QString& version,
                                const QDate& stored, const char* staleWarning,
                                QDate& packageDate) const {
    const PackageInfo info =
        ReadPackageInfo(context_.tempFolder + infoFile, context_.fileText(infoFile));
    // No stored date (a database that never had a package) takes any package.
    if (info.version != version || (stored.isValid() && info.date < stored)) {
        vendra::userMessages().show(vendra::MessageKind::Warning, QString::fromUtf8(staleWarning));
        return false;
    }
    packageDate = info.date;
    return true;
}

void PackageImporter::writeMainInfoDate(const QString& field, const QDate& date) {
    db::Dataset& mainInfo = context_.data.mainInfo;
    if (!mainInfo.isOpen())
        mainInfo.open();
    // The row as it is now: the post writes the date alone, and only when it differs.
    mainInfo.refreshCurrent();
    mainInfo.edit();
    try {
        mainInfo.setValue(field, date);
        mainInfo.post();
    } catch (...) {
        mainInfo.cancel();
        throw;
    }
}

template <typename Import> PackageResult PackageImporter::underImportLock(Import&& import) {
    std::unique_ptr<db::ImportLock> lock;
    try {
        lock = LockCatalogue(context_);
    } catch (const db::ImportLockBusy& busy) {
        vendra::userMessages().show(vendra::MessageKind::Warning, busy.text());
        return PackageResult::Refused;
    }
    const auto counted = qScopeGuard([&database = context_.data.database] {
        try {
            CountImport(database);
        } catch (const std::exception&) {
            // The import's own outcome is the one to report; the others refresh on F5.
        }
    });
    return import();
}

PackageResult PackageImporter::ImportCataloguePackage(const QString& archivePath) {
    // The engine sizes the page cache when it opens the file, and the import lock's attachment
    // holds it open: a package that will grow the catalogue gets its cache before the lock.
    const qint64 claimed = ClaimedUnpackedBytes(archivePath, build::CataloguePackagePassword,
                                                catalogueMembers(context_.tempFolder));
    context_.data.database.growPageCache(expectedGrowth(claimed));
    return underImportLock([&] { return importCatalogue(archivePath); });
}

PackageResult PackageImporter::ImportStockPackage(const QString& archivePath) {
    return underImportLock([&] { return importStock(archivePath); });
}

PackageResult PackageImporter::importCatalogue(const QString& archivePath) {
    MakePrivateFolder(context_.tempFolder + QStringLiteral("DATA"));
    changes_ = {};
    const auto named = NamePackage(context_, archivePath);
    PackageResult result = PackageResult::Refused;
    {
        const ExtractedPackage package(archivePath, build::CataloguePackagePassword,
                                       catalogueMembers(context_.tempFolder));
        QDate date;
        if (isCurrent(QStringLiteral("DATA/info"), QStringLiteral("4"), context_.data.priceDate,
                      StaleCatalogue, date) &&
            CheckSetup(context_.tempFolder + QStringLiteral("DATA/setup"))) {
            RequireDatabaseSpace(context_.data.database.params().database, package.unpackedBytes());
            context_.packageDate = date;
            const auto undated = qScopeGuard([this] { context_.packageDate = {}; });
            CheckActionsFile(context_);
            ImportUnits();
            ImportGroups();
            ImportProducts();
            ImportParts();
            writeMainInfoDate(QStringLiteral("DATE_PRICE"), date);
            changes_ = CountCatalogueChanges(context_.data.database, date);
            result = PackageResult::Imported;
        }
    }
    context_.data.mainInfo.refreshCurrent();
    return result;
}

PackageResult PackageImporter::importStock(const QString& archivePath) {
    const auto named = NamePackage(context_, archivePath);
    PackageResult result = PackageResult::Refused;
    {
        const ExtractedPackage package(
            archivePath, build::StockPackagePassword,
            members(context_.tempFolder, {{"nalquan", true}, {"infon", true}, {"setup", false}}));
        QDate date;
        if (isCurrent(QStringLiteral("infon"), QStringLiteral("3"), context_.data.stockDate,
                      StaleStock, date) &&
            CheckSetup(context_.tempFolder + QStringLiteral("setup"))) {
            RequireDatabaseSpace(context_.data.database.params().database, package.unpackedBytes());
            ImportStock();
            if (stockView_)
                stockView_->reopenStockCards();
            writeMainInfoDate(QStringLiteral("DATE_CARD"), date);
            result = PackageResult::Imported;
        }
    }
    context_.data.mainInfo.refreshCurrent();
    showStockDate();
    return result;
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

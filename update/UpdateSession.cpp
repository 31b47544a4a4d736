/*
 * Turns a published manifest into a list of offered packages, then downloads and imports the
 * ticked ones. GetInf stores the entries in ManifestEntries and the positions of the offered ones
 * in OfferedEntries, so a line of the list leads back to its entry through both. GetFiles follows
 * that path and therefore needs a successful GetInf before it; it empties ManifestEntries at its
 * end, so another round starts with GetInf again.
 */
#include "UpdateSession.h"

#include "Manifest.h"
#include "PackageImport.h"
#include "PackageKind.h"
#include "common/SourceText.h"

#include <QFile>
#include <QScopeGuard>
#include <QUrl>
#include <exception>

namespace vendra::update {
namespace {

// Only web addresses: a manifest must not make the program copy a local file.
bool isWebAddress(const QString& url) {
    const QString scheme = QUrl(url).scheme();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

} // namespace

UpdateSession::UpdateSession(UpdateDownload& download, QString tempFolder)
    : download_(download), tempFolder_(std::move(tempFolder)) {}

InfOutcome UpdateSession::GetInf(const QString& siteAddress) {
    // DownloadFile creates the file itself and needs a path that does not exist yet.
    const QString name = UniqueTempName(tempFolder_, QStringLiteral("inf-%d.inf"));
    // The temporary file goes however the scope ends; a failure to delete is ignored.
    const auto manifest = qScopeGuard([path = tempFolder_ + name] { QFile::remove(path); });
    const DownloadOutcome outcome =
        download_.DownloadFile(siteAddress + QStringLiteral("/protect/files/download.inf"),
                               tempFolder_ + name, DownloadPage::Manifest);
    // Emptied whatever the outcome, so a failed download leaves no entries of an earlier manifest
    // on offer.
    ManifestEntries.clear();
    OfferedEntries.clear();
    InfOutcome result;
    // A cut manifest could offer half an entry: only a whole one is read.
    if (!outcome.ok) {
        result.failure = outcome.failure;
        result.cancelled = outcome.cancelled;
        return result;
    }
    ManifestEntries = ReadManifestEntries(tempFolder_ + name);
    for (int i = 0; i < ManifestEntries.size(); ++i) {
        const ManifestEntry entry = SplitManifestEntry(ManifestEntries[i]);
        if (!IsOfferedPackage(entry))
            continue;
        result.lines << entry.title + text(" от ") + entry.date;
        OfferedEntries.push_back(i);
    }
    return result;
}

FilesOutcome UpdateSession::GetFiles(
    const std::vector<int>& checkedLines, PackageImporter& importer,
    const std::function<void(const QString& title, const QString& fileName)>& showPackage) {
    FilesOutcome result;
    for (int line : checkedLines) {
        // Each checked line must be an index into the list that the last GetInf returned.
        const ManifestEntry entry = SplitManifestEntry(ManifestEntries[OfferedEntries[line]]);
        showPackage(entry.title, entry.fileName);
        // Named after the published file's first letter, which messages show as its name.
        const QString name = UniqueTempName(tempFolder_, entry.fileName.left(1) + "-%d");
        // The guard belongs to one pass of the loop: a package's file is gone before the next
        // download starts, also after continue, break or an exception.
        const auto package = qScopeGuard([path = tempFolder_ + name] { QFile::remove(path); });
        DownloadOutcome outcome;
        if (isWebAddress(entry.url))
            outcome = download_.DownloadFile(entry.url, tempFolder_ + name, DownloadPage::Files,
                                             entry.sha256);
        else
            outcome.failure.kind = FailureKind::NotWebAddress;
        // Tested before the failure is recorded, so the cancelled package does not appear in
        // notImported.
        if (outcome.cancelled) {
            result.cancelled = true;
            break;
        }
        auto notImported = [&](Failure failure) {
            failure.package = entry.title;
            result.notImported.push_back(std::move(failure));
        };
        if (!outcome.ok) {
            notImported(outcome.failure);
            continue;
        }
        try {
            if (InstallDownloadedPackage(importer, entry.fileName, name))
                result.imported << entry.title;
            else
                notImported(importer.refusal().failed() ? importer.refusal()
                                                        : Failure{.kind = FailureKind::Refused});
        } catch (const std::exception& e) {
            // This package left the catalogue as it was; the next one is still tried.
            notImported(FailureOf(e));
        }
        // Tested after the result is recorded, so the package that ended the program is still
        // reported.
        if (importer.EndRequested) {
            result.endRequested = true;
            break;
        }
    }
    ManifestEntries.clear();
    return result;
}

bool UpdateSession::InstallDownloadedPackage(PackageImporter& importer,
                                             const QString& publishedName, const QString& name) {
    // The published name decides the kind, since the temporary one keeps only its first letter. An
    // unknown kind gives false without calling the importer.
    const PackageKind* kind = PackageKindOfName(publishedName);
    return kind && importer.ImportPackage(*kind, tempFolder_ + name) == PackageResult::Imported;
}

} // namespace vendra::update

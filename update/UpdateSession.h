#pragma once

#include "UpdateDownload.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendra::update {

class PackageImporter;

// What became of the manifest: the lines of the update list, or why there are none.
struct InfOutcome {
    QStringList lines;
    Failure failure; // none when the manifest was read
    bool cancelled = false;
};

// What became of the ticked packages.
struct FilesOutcome {
    QStringList imported; // their titles
    // Why each of the others was not: a failed download, a failed import or a refusal
    // (FailureKind::Refused); the failure's package is the package's title.
    std::vector<Failure> notImported;
    bool endRequested = false;
    bool cancelled = false;
};

// The work of the wizard's pages: the manifest and the update list, then the downloads and
// their imports. Temporary files live in tempFolder (ending with "/") only while they are
// used.
class UpdateSession {
public:
    UpdateSession(UpdateDownload& download, QString tempFolder);

    // Arriving at "Get Inf": fetches the manifest from the site and returns the lines of the
    // update list (title " от " date), one for each offered entry; a manifest that did not
    // come whole is a failure, and offers nothing.
    InfOutcome GetInf(const QString& siteAddress);

    // Arriving at "Get Files": downloads and imports the packages of the checked lines (their
    // indexes, in list order). showPackage receives each package's title and file name. A package
    // whose download failed is not handed to the import; one whose import failed is reported
    // with its error, and the others are still tried. Stops after a package whose setup file
    // ended the program, and when the download was cancelled.
    FilesOutcome
    GetFiles(const std::vector<int>& checkedLines, PackageImporter& importer,
             const std::function<void(const QString& title, const QString& fileName)>& showPackage);

    // Hands a package downloaded to `name` in the temporary folder to the import of the kind
    // its published file name tells (PackageKind::recognises). True when it was imported.
    bool InstallDownloadedPackage(PackageImporter& importer, const QString& publishedName,
                                  const QString& name);

    QStringList ManifestEntries;
    std::vector<int> OfferedEntries;

private:
    UpdateDownload& download_;
    QString tempFolder_;
};

} // namespace vendra::update

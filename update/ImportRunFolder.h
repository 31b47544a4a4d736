#pragma once

#include <QString>

namespace vendra::update {

// A folder of one import run below the package folder ("import-" and six random characters),
// so that runs at once never unpack into each other's files. The run holds a lock on the
// file ".lock" in it for as long as it lives; the lock goes with the process, even when it is
// killed. Creating a run folder first removes the run folders whose lock nobody holds: what
// killed runs left behind. Only folders of that name, in that folder, are ever removed.
class ImportRunFolder {
public:
    // parent: the private package folder, ending with "/" (PackageTempFolder()).
    explicit ImportRunFolder(const QString& parent);
    ~ImportRunFolder();
    ImportRunFolder(const ImportRunFolder&) = delete;
    ImportRunFolder& operator=(const ImportRunFolder&) = delete;

    // Ends with "/".
    const QString& path() const { return path_; }

    // Removes the run folders below parent that no living run holds; returns how many.
    static int RemoveLeftovers(const QString& parent);

private:
    QString path_;
    int lock_ = -1;
};

} // namespace vendra::update

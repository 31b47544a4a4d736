#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vendra::update {

struct UnpackedMember {
    QString name;   // in the archive, with "/"
    QString target; // where it is written: a path of ours below the temporary folder
    bool required = true;
};

// The listed members of a package, unpacked to their targets; no other member is written.
// Files left at the targets by an earlier run are removed first, so a member that the
// package lacks is never read from an older package. All targets are deleted again when the
// object goes away, whatever happened in between (failures to delete are ignored).
class ExtractedPackage {
public:
    // A missing required member fails before anything is written.
    ExtractedPackage(const QString& archivePath, const QByteArray& password,
                     std::vector<UnpackedMember> members);
    ~ExtractedPackage();
    ExtractedPackage(const ExtractedPackage&) = delete;
    ExtractedPackage& operator=(const ExtractedPackage&) = delete;

private:
    void removeTargets() const;

    std::vector<UnpackedMember> members_;
};

} // namespace vendra::update

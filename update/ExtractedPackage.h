#pragma once

#include "app/BuildSettings.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vendra::update {

struct UnpackedMember {
    QString name;   // in the archive, with "/"
    QString target; // where it is written: a path of ours below the temporary folder
    bool required = true;
};

// Unpacking stops with an error at these sizes of what is written.
struct UnpackLimits {
    qint64 memberBytes = build::PackageMemberLimitBytes;
    qint64 packageBytes = build::PackageLimitBytes;
    // Free space that the unpacking leaves on the disk of the targets, whatever the members
    // claim: it stops when less would be left.
    qint64 keepFreeBytes = qint64{64} << 20;
};

// The bytes that the archive's directory claims for those of the listed members it holds:
// what the package unpacks to if its headers tell the truth. A hint, never a bound.
qint64 ClaimedUnpackedBytes(const QString& archivePath, const QByteArray& password,
                            const std::vector<UnpackedMember>& members);

// The listed members of a package, unpacked to their targets; no other member is written.
// Files left at the targets by an earlier run are removed first, so a member that the
// package lacks is never read from an older package. All targets are deleted again when the
// object goes away, whatever happened in between (failures to delete are ignored).
class ExtractedPackage {
public:
    // A missing required member, a member that claims more than a limit, or less free space
    // than the members claim and the margin fails before anything is written. A member or
    // package that unpacks to more than its limit, a disk whose free space falls under the
    // margin, or a file that cannot be written completely fails while unpacking; what was
    // unpacked is then removed.
    ExtractedPackage(const QString& archivePath, const QByteArray& password,
                     std::vector<UnpackedMember> members, UnpackLimits limits = {});
    ~ExtractedPackage();
    ExtractedPackage(const ExtractedPackage&) = delete;
    ExtractedPackage& operator=(const ExtractedPackage&) = delete;

    // The bytes written for all members.
    qint64 unpackedBytes() const { return unpackedBytes_; }

private:
    void removeTargets() const;

    std::vector<UnpackedMember> members_;
    qint64 unpackedBytes_ = 0;
};

} // namespace vendra::update

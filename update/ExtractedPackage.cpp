/*
 * Unpacks chosen members of an archive to their target files and removes those files when the
 * object goes away. The sizes the archive declares are checked first, against the limits and the
 * free disk space, so that a package too large is refused before anything is written. The limits
 * are then applied again to the bytes really unpacked.
 */
#include "ExtractedPackage.h"

#include "FreeSpace.h"
#include "ImportError.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace vendra::update {

qint64 ClaimedUnpackedBytes(const QString& archivePath, const QByteArray& password,
                            const std::vector<UnpackedMember>& members) {
    const ZipArchive archive(archivePath, password);
    qint64 total = 0;
    // Absent members count as nothing. Each addend is cut to the room left in qint64, so huge
    // declared sizes stop at the maximum instead of overflowing.
    for (const UnpackedMember& member : members)
        if (archive.contains(member.name))
            total += std::min(archive.claimedSize(member.name),
                              std::numeric_limits<qint64>::max() - total);
    return total;
}

ExtractedPackage::ExtractedPackage(const QString& archivePath, const QByteArray& password,
                                   std::vector<UnpackedMember> members, UnpackLimits limits)
    : members_(std::move(members)) {
    // Files left from an earlier run must go first: an optional member missing from this archive
    // would otherwise seem to be present.
    removeTargets();
    const ZipArchive archive(archivePath, password);
    for (const UnpackedMember& member : members_)
        if (member.required)
            archive.require(member.name);

    const QString package = QDir::toNativeSeparators(archivePath);
    const Failure memberLimit{.kind = FailureKind::MemberTooLarge, .limit = limits.memberBytes};
    const Failure packageLimit{.kind = FailureKind::PackageTooLarge, .limit = limits.packageBytes};
    qint64 claimed = 0;
    for (const UnpackedMember& member : members_) {
        if (!archive.contains(member.name))
            continue;
        const qint64 size = archive.claimedSize(member.name);
        // Subtracting keeps the sum from overflowing. With a package limit of 100 and 70 already
        // claimed, a member of 40 is refused, as 40 > 30.
        if (size > limits.memberBytes || size > limits.packageBytes - claimed) {
            Failure failure = size > limits.memberBytes ? memberLimit : packageLimit;
            failure.activity = Activity::Unpack;
            failure.packageFile = package;
            failure.member = member.name;
            throw ImportError(std::move(failure));
        }
        claimed += size;
    }
    if (!members_.empty())
        RequireFreeSpace(QFileInfo(members_.front().target).absolutePath(),
                         claimed + limits.keepFreeBytes,
                         {.activity = Activity::Unpack, .packageFile = package});

    try {
        for (const UnpackedMember& member : members_) {
            if (!archive.contains(member.name))
                continue;
            // The tighter limit applies and names the failure: with a member limit of 50 and 30
            // left, the member may take 30 and the package limit is reported.
            const qint64 left = limits.packageBytes - unpackedBytes_;
            unpackedBytes_ += archive.extract(
                member.name, member.target, std::min(limits.memberBytes, left),
                limits.memberBytes <= left ? memberLimit : packageLimit, limits.keepFreeBytes);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the files written so far are
        // removed here.
        removeTargets();
        throw;
    }
}

ExtractedPackage::~ExtractedPackage() {
    removeTargets();
}

void ExtractedPackage::removeTargets() const {
    for (const UnpackedMember& member : members_)
        QFile::remove(member.target);
}

} // namespace vendra::update

/*
 * Goes over the member list twice: first over the sizes the archive claims, so that a hopeless
 * package fails before any write, then over the real data, whose size is known only while it is
 * written. unpackedBytes_ grows with the second pass and shrinks what the next member may use.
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
    // Each addition is capped at the room left up to the largest qint64, so huge claims stop the
    // sum at that value instead of overflowing it.
    qint64 total = 0;
    for (const UnpackedMember& member : members)
        if (archive.contains(member.name))
            total += std::min(archive.claimedSize(member.name),
                              std::numeric_limits<qint64>::max() - total);
    return total;
}

ExtractedPackage::ExtractedPackage(const QString& archivePath, const QByteArray& password,
                                   std::vector<UnpackedMember> members, UnpackLimits limits)
    : members_(std::move(members)) {
    // Comes before the archive is opened, so that even an unreadable package leaves no older files
    // behind.
    removeTargets();
    const ZipArchive archive(archivePath, password);
    for (const UnpackedMember& member : members_)
        if (member.required)
            archive.require(member.name);

    const QString package = QDir::toNativeSeparators(archivePath);
    const QString memberLimit =
        QStringLiteral("it unpacks to more than %1, the limit for one file of a package")
            .arg(SizeText(limits.memberBytes));
    const QString packageLimit =
        QStringLiteral("the package unpacks to more than %1, the limit for one package")
            .arg(SizeText(limits.packageBytes));
    qint64 claimed = 0;
    for (const UnpackedMember& member : members_) {
        if (!archive.contains(member.name))
            continue;
        const qint64 size = archive.claimedSize(member.name);
        // Subtracting keeps the sum from overflowing: with a limit of 100 and 70 claimed, a member
        // of 40 exceeds the 30 left.
        if (size > limits.memberBytes || size > limits.packageBytes - claimed)
            throw ImportError(
                QStringLiteral("The package \"%1\" cannot be unpacked (member %2): %3")
                    .arg(package, member.name,
                         size > limits.memberBytes ? memberLimit : packageLimit));
        claimed += size;
    }
    if (!members_.empty())
        RequireFreeSpace(QFileInfo(members_.front().target).absolutePath(),
                         claimed + limits.keepFreeBytes,
                         QStringLiteral("unpacking the package \"%1\"").arg(package));

    try {
        for (const UnpackedMember& member : members_) {
            if (!archive.contains(member.name))
                continue;
            const qint64 left = limits.packageBytes - unpackedBytes_;
            // The tighter bound also picks the message: 80 of 100 written and a member limit of 50
            // leave 20, reported as the package limit.
            unpackedBytes_ += archive.extract(
                member.name, member.target, std::min(limits.memberBytes, left),
                limits.memberBytes <= left ? memberLimit : packageLimit, limits.keepFreeBytes);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup is
        // needed here too.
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

#include "ExtractedPackage.h"

#include "ZipArchive.h"

#include <QFile>

namespace vendra::update {

ExtractedPackage::ExtractedPackage(const QString& archivePath, const QByteArray& password,
                                   std::vector<UnpackedMember> members)
    : members_(std::move(members)) {
    removeTargets();
    const ZipArchive archive(archivePath, password);
    for (const UnpackedMember& member : members_)
        if (member.required)
            archive.require(member.name);
    try {
        for (const UnpackedMember& member : members_)
            if (archive.contains(member.name))
                archive.extract(member.name, member.target);
    } catch (...) {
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

/*
 * Turns a supplier's text files into a package, with a PackageLayout deciding which files belong
 * to it. ReadMemberFiles loads them from a folder into a map keyed by file name.
 * WriteLayoutPackage checks such a map against the layout, gives each content its archive name in
 * the layout's order, and passes the result with the layout's password to update::WritePackage.
 */
#include "PackFiles.h"

#include "SupplierError.h"
#include "app/FileIo.h"
#include "update/PackageWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace vendra::supplier {

MemberFiles ReadMemberFiles(const PackageLayout& layout, const QString& folder) {
    if (!QFileInfo(folder).isDir())
        throw SupplierError(QStringLiteral("%1 is not a folder").arg(folder));
    const QDir dir(folder);
    // Collected before any content is read, so one run names every absent file instead of stopping
    // at the first.
    QStringList missing;
    for (const LayoutMember& m : layout.members)
        if (!QFileInfo(dir.filePath(m.fileName)).isFile())
            missing << m.fileName;
    if (!missing.isEmpty())
        throw SupplierError(QStringLiteral("%1 lacks the member file%2 %3")
                                .arg(QDir::toNativeSeparators(folder),
                                     missing.size() > 1 ? QStringLiteral("s") : QString(),
                                     missing.join(QStringLiteral(", "))));
    MemberFiles files;
    for (const LayoutMember& m : layout.members)
        files[m.fileName] = app::ReadFileBytes(dir.filePath(m.fileName));
    return files;
}

void WriteLayoutPackage(const PackageLayout& layout, const MemberFiles& files, const QString& out,
                        update::PackageEncryption encryption) {
    // Equal counts, together with at() below throwing on an absent name, rule out both missing and
    // surplus files as long as the layout's file names are distinct.
    if (files.size() != layout.members.size())
        throw std::logic_error("the files do not match the package layout");
    std::vector<update::PackageMember> members;
    for (const LayoutMember& m : layout.members) {
        // The program cannot read a text without lines: such a package fails at its import.
        if (files.at(m.fileName).isEmpty())
            throw SupplierError(
                QStringLiteral("%1 is empty: each member needs at least one line").arg(m.fileName));
        members.push_back({m.archiveName, files.at(m.fileName)});
    }
    update::WritePackage(out, layout.password, members, encryption);
}

} // namespace vendra::supplier

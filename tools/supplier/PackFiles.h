#pragma once

#include "PackageLayouts.h"
#include "update/PackageWriter.h"

#include <QByteArray>
#include <QString>
#include <map>

namespace vendra::supplier {

// The contents of a package's text files, by the member's file name.
using MemberFiles = std::map<QString, QByteArray>;

// Reads each member's file from the folder, byte for byte. Files that are missing are all
// named in the error.
MemberFiles ReadMemberFiles(const PackageLayout& layout, const QString& folder);

// Writes the package of the layout; every member must be among the files, and no other.
void WriteLayoutPackage(
    const PackageLayout& layout, const MemberFiles& files, const QString& out,
    update::PackageEncryption encryption = update::PackageEncryption::Traditional);

} // namespace vendra::supplier

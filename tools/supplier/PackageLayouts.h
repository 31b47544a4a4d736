#pragma once

#include "update/PackageKind.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vendra::supplier {

struct LayoutMember {
    QString fileName;    // the text file on the supplier's side
    QString archiveName; // the member's name in the package
};

// What one kind of package holds and how it is locked, as the supplier packs it.
struct PackageLayout {
    QString packageName; // the file name under which the supplier publishes it
    QByteArray password;
    std::vector<LayoutMember> members;
};

// The layout of a kind of package the program imports (update/PackageKind.h).
PackageLayout LayoutOf(const update::PackageKind& kind);

const PackageLayout& CatalogueLayout();
const PackageLayout& StockLayout();
const PackageLayout& DiscountLayout();

} // namespace vendra::supplier

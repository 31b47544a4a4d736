#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vendra::supplier {

struct LayoutMember {
    QString fileName;    // the text file on the supplier's side
    QString archiveName; // the member's name in the package
};

// What one kind of package holds and how it is locked.
struct PackageLayout {
    QString packageName; // the file name under which the supplier publishes it
    QByteArray password;
    std::vector<LayoutMember> members;
};

// Catalogue: groups, units, products, parts, actions, info, setup, under the folder DATA
// written with a backslash, as the program's import expects.
const PackageLayout& CatalogueLayout();
// Stock: nalquan, infon, setup, without a folder.
const PackageLayout& StockLayout();
// Discount: the one member "discount".
const PackageLayout& DiscountLayout();

} // namespace vendra::supplier

#include "PackageLayouts.h"

namespace vendra::supplier {

PackageLayout LayoutOf(const update::PackageKind& kind) {
    PackageLayout layout{kind.publishedName, QByteArray(kind.password), {}};
    // Members under a folder are written with a backslash, as the supplier's archiver does;
    // the program's import takes either separator.
    for (const update::KindMember& member : kind.members)
        layout.members.push_back(
            {member.name, kind.folder.isEmpty() ? member.name : kind.folder + u'\\' + member.name});
    return layout;
}

const PackageLayout& CatalogueLayout() {
    static const PackageLayout layout = LayoutOf(update::CataloguePackage());
    return layout;
}

const PackageLayout& StockLayout() {
    static const PackageLayout layout = LayoutOf(update::StockPackage());
    return layout;
}

const PackageLayout& DiscountLayout() {
    static const PackageLayout layout = LayoutOf(update::DiscountPackage());
    return layout;
}

} // namespace vendra::supplier

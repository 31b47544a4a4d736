/*
 * Describes the three kinds of package: published name, password and members. Each layout is built
 * on the first call and lives until the program ends, so callers may keep the reference.
 */
#include "PackageLayouts.h"

#include "app/BuildSettings.h"

#include <QStringList>

namespace vendra::supplier {
namespace {

// "DATA" and "groups" give the archive name "DATA\groups"; with an empty folder both names are the
// same.
std::vector<LayoutMember> members(const QString& folder, const QStringList& fileNames) {
    std::vector<LayoutMember> list;
    for (const QString& name : fileNames)
        list.push_back({name, folder.isEmpty() ? name : folder + u'\\' + name});
    return list;
}

} // namespace

const PackageLayout& CatalogueLayout() {
    static const PackageLayout layout{
        QStringLiteral("update.zip"),
        build::CataloguePackagePassword,
        members(QStringLiteral("DATA"),
                {QStringLiteral("groups"), QStringLiteral("units"), QStringLiteral("products"),
                 QStringLiteral("parts"), QStringLiteral("actions"), QStringLiteral("info"),
                 QStringLiteral("setup")}),
    };
    return layout;
}

// Its "setup" has the same file name as the catalogue's, so the text files of the two packages
// need separate folders.
const PackageLayout& StockLayout() {
    static const PackageLayout layout{
        QStringLiteral("nalquan.zip"),
        build::StockPackagePassword,
        members({}, {QStringLiteral("nalquan"), QStringLiteral("infon"), QStringLiteral("setup")}),
    };
    return layout;
}

const PackageLayout& DiscountLayout() {
    static const PackageLayout layout{
        QStringLiteral("discount.zip"),
        build::DiscountPackagePassword,
        members({}, {QStringLiteral("discount")}),
    };
    return layout;
}

} // namespace vendra::supplier

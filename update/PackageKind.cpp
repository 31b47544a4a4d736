/*
 * Describes each kind of package as data: the names it is offered under, the members to unpack,
 * the checks that apply and the steps that import it. The importer follows whichever description
 * it is given, and an empty field there skips the matching check or action. Each description is a
 * static built on first use, so its address stays valid and serves as its identity: ImportPackage
 * compares addresses to tell catalogue and stock apart.
 */
#include "PackageKind.h"

#include "ActionsFile.h"
#include "DiscountInstall.h"
#include "ImportStep.h"
#include "app/BuildSettings.h"

#include <algorithm>

namespace vendra::update {

// The step keeps a reference to the layout, not a copy, so the layout must outlive every kind that
// holds the step; never pass a temporary.
PackageStep LayoutStep(const ImportLayout& layout) {
    return [&layout](ImportContext& context) { RunImportStep(context, layout); };
}

// With folder "DATA", "info" becomes "DATA/info"; without a folder the name stays as it is.
QString PackageKind::memberPath(const QString& name) const {
    return folder.isEmpty() ? name : folder + u'/' + name;
}

std::vector<UnpackedMember> PackageKind::unpacked(const QString& tempFolder) const {
    std::vector<UnpackedMember> list;
    // The temporary folder is joined without a separator, so it must end with "/": "T/" gives
    // "T/DATA/info", the same path the importer later reads.
    for (const KindMember& member : members)
        list.push_back(
            {memberPath(member.name), tempFolder + memberPath(member.name), member.required});
    return list;
}

bool PackageKind::recognises(const QString& fileName) const {
    return std::any_of(offeredNames.begin(), offeredNames.end(), [&](const QString& offered) {
        // "net*" loses its star and matches as a prefix, so "NET5.zip" fits; a name without a star
        // must match whole. A kind with no offered names recognises nothing.
        return offered.endsWith(u'*') ? fileName.startsWith(offered.chopped(1), Qt::CaseInsensitive)
                                      : fileName.compare(offered, Qt::CaseInsensitive) == 0;
    });
}

// The steps run in the order listed, so the actions file is checked before any layout is imported.
// The info and setup members must also stand in the member list, which decides what is unpacked.
const PackageKind& CataloguePackage() {
    static const PackageKind kind{
        .id = QStringLiteral("catalogue"),
        .adminCommand = QStringLiteral("import-catalogue"),
        .offeredNames = {QStringLiteral("update.zip")},
        .publishedName = QStringLiteral("update.zip"),
        .password = build::CataloguePackagePassword,
        .folder = QStringLiteral("DATA"),
        // "actions" (ActionsFile.h) is unpacked with the others and only checked.
        .members = {{QStringLiteral("groups")},
                    {QStringLiteral("units")},
                    {QStringLiteral("products")},
                    {QStringLiteral("parts")},
                    {QStringLiteral("actions"), false},
                    {QStringLiteral("info")},
                    {QStringLiteral("setup"), false}},
        .infoMember = QStringLiteral("info"),
        .formatVersion = QStringLiteral("4"),
        .dateField = QStringLiteral("DATE_PRICE"),
        .setupMember = QStringLiteral("setup"),
        .steps = {CheckActionsFile, LayoutStep(UnitsLayout), LayoutStep(GroupsLayout),
                  LayoutStep(ProductsLayout), LayoutStep(PartsLayout)},
        // A line of the products file takes 160 to 170 bytes (the benchmark's catalogue).
        .bulkTables = {{QStringLiteral("PRODUCTS"), QStringLiteral("products"), 160}},
    };
    return kind;
}

const PackageKind& StockPackage() {
    static const PackageKind kind{
        .id = QStringLiteral("stock"),
        .adminCommand = QStringLiteral("import-stock"),
        // "net...": a further package of the stock's format.
        .offeredNames = {QStringLiteral("nalquan.zip"), QStringLiteral("net*")},
        .publishedName = QStringLiteral("nalquan.zip"),
        .password = build::StockPackagePassword,
        .members = {{QStringLiteral("nalquan")},
                    {QStringLiteral("infon")},
                    {QStringLiteral("setup"), false}},
        .infoMember = QStringLiteral("infon"),
        .formatVersion = QStringLiteral("3"),
        .dateField = QStringLiteral("DATE_CARD"),
        .setupMember = QStringLiteral("setup"),
        .steps = {LayoutStep(StockLayout)},
    };
    return kind;
}

// Having no info member, setup member or date field, this kind skips those checks and is never
// dated.
const PackageKind& DiscountPackage() {
    static const PackageKind kind{
        .id = QStringLiteral("discount"),
        .adminCommand = QStringLiteral("install-discount"),
        .publishedName = QStringLiteral("discount.zip"),
        .password = build::DiscountPackagePassword,
        .members = {{QStringLiteral("discount")}},
        .steps = {ImportDiscount},
    };
    return kind;
}

const std::vector<const PackageKind*>& PackageKinds() {
    static const std::vector<const PackageKind*> kinds{&CataloguePackage(), &StockPackage(),
                                                       &DiscountPackage()};
    return kinds;
}

// The first kind that recognises the name wins, so the list's order matters if patterns overlap.
// "discount.zip" gives null, as that kind offers no names.
const PackageKind* PackageKindOfName(const QString& fileName) {
    for (const PackageKind* kind : PackageKinds())
        if (kind->recognises(fileName))
            return kind;
    return nullptr;
}

} // namespace vendra::update

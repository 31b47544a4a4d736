#include "DemoCatalogue.h"

#include "DemoProducts.h"
#include "DemoRandom.h"
#include "DemoTree.h"
#include "DemoWords.h"

#include <set>

namespace vendra::supplier {
namespace {

using enum DemoUnit;

std::vector<DemoUnitRow> units() {
    std::vector<DemoUnitRow> rows;
    for (const DemoUnitName& u : DemoUnitNames())
        rows.push_back({static_cast<int>(u.unit), QString::fromUtf8(u.name)});
    return rows;
}

std::vector<DemoStore> stores(DemoRandom& random) {
    std::vector<DemoStore> rows;
    const int count = random.between(4, 5);
    for (int i : random.distinct(count, static_cast<int>(DemoStoreNames().size())))
        rows.push_back({static_cast<int>(rows.size()) + 1,
                        QString::fromUtf8(DemoStoreNames()[static_cast<std::size_t>(i)])});
    return rows;
}

// Whole numbers for pieces, kits and packs; litres, kilograms and metres also in quarters
// and eighths. About one figure in ten is zero.
db::Fixed4 quantity(int unit, DemoRandom& random) {
    if (random.percent(10))
        return {};
    const auto u = static_cast<DemoUnit>(unit);
    if (u == Litre || u == Kilogram || u == Metre)
        return db::Fixed4::fromUnits(std::int64_t{random.between(1, 4000)} * 1250);
    return db::Fixed4::fromInt(std::int64_t{random.between(1, 10)} * random.between(1, 12));
}

// Most products are held in some of the stores; some in none.
std::vector<DemoStock> stock(const std::vector<DemoProduct>& products,
                             const std::vector<DemoStore>& stores, DemoRandom& random) {
    std::vector<DemoStock> rows;
    rows.reserve(products.size() * 2);
    for (const DemoProduct& p : products) {
        if (!random.percent(88))
            continue;
        const std::size_t before = rows.size();
        for (const DemoStore& s : stores)
            if (random.percent(45) || (&s == &stores.back() && rows.size() == before))
                rows.push_back({s.id, p.id, quantity(p.unit, random)});
    }
    return rows;
}

// A general discount and a few groups with their own. A group discount counts only for the
// products of that very group, so it goes to groups that hold products.
DemoDiscount discount(const QString& customerCode, const std::vector<DemoProduct>& products,
                      DemoRandom& random) {
    // The demo customer may see every store's stock and export the lists to a workbook: the
    // demo shows what the program can do; a real supplier decides both per customer.
    DemoDiscount d{customerCode, db::Fixed4::fromInt(random.between(2, 5)), {}, true, true};
    const std::set<int> used = [&] {
        std::set<int> groups;
        for (const DemoProduct& p : products)
            groups.insert(p.group);
        return groups;
    }();
    const std::vector<int> candidates(used.begin(), used.end());
    const int n = static_cast<int>(candidates.size());
    static const std::vector<std::int64_t> percents{50000, 75000, 100000, 120000, 150000};
    for (int i : random.distinct(std::min(random.between(3, 5), n), n))
        d.groups.emplace_back(candidates[static_cast<std::size_t>(i)],
                              db::Fixed4::fromUnits(random.pick(percents)));
    return d;
}

} // namespace

DemoCatalogue MakeDemoCatalogue(const DemoOptions& options) {
    DemoRandom random(options.seed);
    DemoTree tree = MakeDemoTree(random);
    DemoProducts made =
        MakeDemoProducts(tree.leaves, options.products, options.priceFactorTenths, random);
    DemoCatalogue catalogue;
    catalogue.groups = std::move(tree.groups);
    catalogue.units = units();
    catalogue.stores = stores(random);
    catalogue.stock = stock(made.products, catalogue.stores, random);
    catalogue.discount = discount(options.customerCode, made.products, random);
    catalogue.products = std::move(made.products);
    catalogue.kitParts = std::move(made.kitParts);
    return catalogue;
}

} // namespace vendra::supplier

#pragma once

#include "StoredPrice.h"
#include "db/Fixed4.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vendra::supplier {

// Column widths of the catalogue, in characters.
namespace width {
inline constexpr int GroupName = 50;
inline constexpr int UnitName = 10;
inline constexpr int ProductCode = 30;
inline constexpr int ShortCode = 25;
inline constexpr int FullName = 40;
inline constexpr int Description = 90;
inline constexpr int Size = 50;
inline constexpr int StoreName = 30;
inline constexpr int CustomerCode = 30;
} // namespace width

struct DemoGroup {
    int id;
    int parent; // -1 at the top
    QString name;
};

struct DemoUnitRow {
    int id;
    QString name;
};

struct DemoProduct {
    int id;
    int group;
    QString code;      // NAME: the supplier's code
    QString shortCode; // the maker's part code
    QString fullName;
    QString description;
    int unit;
    ProductPrice price;
    bool promoted; // FLAG_ACTION 1
    db::Fixed4 inPack;
    QString size;
    std::optional<int> analog; // products of one analog set share it
};

struct DemoKitPart {
    int kit;
    int part;
};

struct DemoStore {
    int id;
    QString name;
};

struct DemoStock {
    int store;
    int product;
    db::Fixed4 quantity;
};

struct DemoDiscount {
    QString customerCode;
    db::Fixed4 general;
    std::vector<std::pair<int, db::Fixed4>> groups; // ID_GROUP, percent
    bool showAllQty;
    bool exportExcel;
};

struct DemoCatalogue {
    std::vector<DemoGroup> groups; // parents before their children
    std::vector<DemoUnitRow> units;
    std::vector<DemoProduct> products; // by id, from 1
    std::vector<DemoKitPart> kitParts;
    std::vector<DemoStore> stores;
    std::vector<DemoStock> stock;
    DemoDiscount discount;
};

struct DemoOptions {
    int products = 1000;
    std::uint64_t seed = 1;
    QString customerCode = QStringLiteral("10001");
    std::array<int, 3> priceFactorTenths{};
};

// The same options give the same catalogue.
DemoCatalogue MakeDemoCatalogue(const DemoOptions& options);

} // namespace vendra::supplier

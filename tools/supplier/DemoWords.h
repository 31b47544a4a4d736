#pragma once

#include <optional>
#include <vector>

namespace vendra::supplier {

// Units of the demo catalogue; the value is the unit's ID_UNIT.
enum class DemoUnit { Piece = 1, Kit, Litre, Kilogram, Metre, Pack };

struct DemoUnitName {
    DemoUnit unit;
    const char* name; // UTF-8
};
const std::vector<DemoUnitName>& DemoUnitNames();

// What a category sells. A kind without a unit of its own takes the category's.
struct DemoKind {
    const char* name;
    std::optional<DemoUnit> unit = std::nullopt;
};

// A second-level group: the kinds of product it holds and their list price range in euro cents.
struct DemoCategory {
    const char* name;
    DemoUnit unit;
    int lowCents;
    int highCents;
    std::vector<DemoKind> kinds;
};

// A top-level group. Vehicle themes branch by make and then by model; the others by brand.
struct DemoTheme {
    const char* name;
    const char* codePrefix;
    bool byVehicle;
    std::vector<DemoCategory> categories;
};
const std::vector<DemoTheme>& DemoThemes();

struct DemoMake {
    const char* name;
    std::vector<const char*> models;
};
const std::vector<DemoMake>& DemoMakes();

// Brand lines of the themes that do not branch by vehicle.
const std::vector<const char*>& DemoBrandLines();
// Makers of vehicle parts, and where they come from.
const std::vector<const char*>& DemoManufacturers();
const std::vector<const char*>& DemoCountries();
// Short remarks for descriptions.
const std::vector<const char*>& DemoRemarks();
const std::vector<const char*>& DemoStoreNames();

} // namespace vendra::supplier

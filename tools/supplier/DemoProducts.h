#pragma once

#include "DemoCatalogue.h"
#include "DemoRandom.h"
#include "DemoTree.h"

#include <array>
#include <vector>

namespace vendra::supplier {

struct DemoProducts {
    std::vector<DemoProduct> products; // ids 1..count
    std::vector<DemoKitPart> kitParts;
};

// `count` products spread over the leaves: single positions, analog sets of 2 to 4 makers of
// the same part, and kits of 2 to 5 positions of their own group. About 3 in 100 are promoted,
// at least one.
DemoProducts MakeDemoProducts(const std::vector<DemoLeaf>& leaves, int count,
                              const std::array<int, 3>& factorTenths, DemoRandom& random);

} // namespace vendra::supplier

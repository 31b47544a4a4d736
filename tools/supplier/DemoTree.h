#pragma once

#include "DemoCatalogue.h"
#include "DemoRandom.h"
#include "DemoWords.h"

#include <vector>

namespace vendra::supplier {

// A group at the bottom of the tree, where the products live.
struct DemoLeaf {
    int group;
    const DemoTheme* theme;
    const DemoCategory* category;
    QString application; // the vehicle model, or the brand line of themes without vehicles
};

struct DemoTree {
    std::vector<DemoGroup> groups; // parents before their children
    std::vector<DemoLeaf> leaves;
};

// The top group 0, one group per theme below it, its categories below that, then make and
// model (five levels) or brand line (four levels). About 300 groups.
DemoTree MakeDemoTree(DemoRandom& random);

} // namespace vendra::supplier

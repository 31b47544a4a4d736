/*
 * Draws the group tree of the demo catalogue and collects its leaves. MakeDemoTree runs one
 * TreeBuilder, which walks the themes and their categories and hangs either makes with models or
 * brand lines below each category. Groups are appended as the walk reaches them, so a parent
 * precedes its children.
 */
#include "DemoTree.h"

#include <algorithm>

namespace vendra::supplier {
namespace {

class TreeBuilder {
public:
    explicit TreeBuilder(DemoRandom& random) : random_(random) {}

    // Call it once, since the tree is moved out at the end.
    DemoTree build() {
        // As in a real supplier's catalogue, one group is the top of the tree: ID_GROUP 0,
        // whose list is the whole catalogue. The themes lie below it.
        tree_.groups.push_back({0, -1, QString::fromUtf8("Весь каталог")});
        for (const DemoTheme& theme : DemoThemes()) {
            const int top = add(0, theme.name);
            for (const DemoCategory& category : theme.categories) {
                const int parent = add(top, category.name);
                if (theme.byVehicle)
                    addMakes(parent, theme, category);
                else
                    addBrandLines(parent, theme, category);
            }
        }
        return std::move(tree_);
    }

private:
    // The id is the group's index in the list, which holds only because group 0 is pushed first.
    int add(int parent, const char* name) {
        const int id = static_cast<int>(tree_.groups.size()); // after group 0
        tree_.groups.push_back({id, parent, QString::fromUtf8(name)});
        return id;
    }

    void addLeaf(int parent, const char* name, const DemoTheme& theme,
                 const DemoCategory& category) {
        const int id = add(parent, name);
        // The leaf keeps pointers to the theme and category, so callers must pass the lists' own
        // elements, not copies.
        tree_.leaves.push_back({id, &theme, &category, QString::fromUtf8(name)});
    }

    std::vector<int> choose(int low, int high, std::size_t from) {
        const int n = static_cast<int>(from);
        // Capped at n because distinct() cannot finish otherwise: a draw of 3 from a make with two
        // models takes both.
        return random_.distinct(std::min(random_.between(low, high), n), n);
    }

    void addMakes(int parent, const DemoTheme& theme, const DemoCategory& category) {
        // Drawn anew for each category, so the same theme can show different makes in each.
        for (int m : choose(2, 4, DemoMakes().size())) {
            const DemoMake& make = DemoMakes()[static_cast<std::size_t>(m)];
            const int makeGroup = add(parent, make.name);
            for (int model : choose(2, 3, make.models.size()))
                addLeaf(makeGroup, make.models[static_cast<std::size_t>(model)], theme, category);
        }
    }

    void addBrandLines(int parent, const DemoTheme& theme, const DemoCategory& category) {
        for (int b : choose(3, 5, DemoBrandLines().size()))
            addLeaf(parent, DemoBrandLines()[static_cast<std::size_t>(b)], theme, category);
    }

    DemoRandom& random_;
    DemoTree tree_;
};

} // namespace

DemoTree MakeDemoTree(DemoRandom& random) {
    return TreeBuilder(random).build();
}

} // namespace vendra::supplier

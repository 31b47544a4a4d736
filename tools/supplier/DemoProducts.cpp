/*
 * Builds the products of the demo catalogue from the leaves of its group tree. MakeDemoProducts
 * runs one ProductMaker, whose make() rolls for a single position, an analog set or a kit until
 * the asked count is reached. Singles and sets pass through add() and are then noted by
 * remember(), which finds the leaves that hold two kinds of product; addKit() draws its parts from
 * those notes. The leaves must not be empty when the count is above zero, since a leaf is picked
 * by index.
 */
#include "DemoProducts.h"

#include "TextFit.h"

#include <algorithm>

namespace vendra::supplier {
namespace {

using enum DemoUnit;

// Shares of the rolls in make(), not of the products: rolls 0 to 7 ask for a kit and 8 to 29 for
// an analog set, which can add up to four products.
constexpr int KitPercent = 8;
constexpr int AnalogSetPercent = 22;
constexpr int PromotedPercent = 3;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Turns 40 into 0.40. The value is widened to 64 bits before the multiplication.
db::Fixed4 hundredths(int value) {
    return db::Fixed4::fromUnits(std::int64_t{value} * (db::Fixed4::Scale / 100));
}

// A maker's part code such as "2108-1012005" or "KX41023".
QString partCode(DemoRandom& random) {
    // '#' becomes a digit and 'A' a letter from A to Z; other characters are copied, so
    // "A###.####.##" can give "K123.4567.89".
    static const std::vector<const char*> patterns{
        "####-#######", "### ### ###", "AA#####", "##########", "A###.####.##", "AAA-####",
    };
    QString code;
    for (const char* p = random.pick(patterns); *p; ++p) {
        if (*p == '#')
            code += QChar(u'0' + random.below(10));
        else if (*p == 'A')
            code += QChar(u'A' + random.below(26));
        else
            code += QLatin1Char(*p);
    }
    return code;
}

// A list price in cents, most of them near the low end of the range.
std::int64_t listPrice(const DemoCategory& category, DemoRandom& random) {
    // Squaring u, which runs from 0 to 999, crowds prices towards lowCents: in a range of 100 to
    // 10100, u = 500 gives 2600, a quarter of the way up, not 5100.
    const std::int64_t u = random.below(1000);
    std::int64_t cents =
        category.lowCents + (category.highCents - category.lowCents) * u * u / 1000000;
    // Above 20 euros the last digit is dropped, and four times in ten a cent is taken off: 2347
    // becomes 2340 or 2339.
    if (cents > 2000)
        cents = cents / 10 * 10 - (random.percent(40) ? 1 : 0);
    return std::max<std::int64_t>(cents, 1);
}

struct SizeAndPack {
    QString size;
    db::Fixed4 inPack;
};

// For litres, kilograms and metres one draw feeds both the size text and the pack quantity, so the
// two agree. For Pack they are separate draws and may differ.
SizeAndPack sizeAndPack(DemoUnit unit, DemoRandom& random) {
    switch (unit) {
    case Litre: {
        const int litres = random.pick(std::vector<int>{1, 4, 5});
        return {QStringLiteral("канистра %1 л").arg(litres), db::Fixed4::fromInt(litres)};
    }
    case Kilogram: {
        const db::Fixed4 kg = hundredths(random.pick(std::vector<int>{40, 80, 100, 250}));
        return {QStringLiteral("банка %1 кг").arg(kg.toString()), kg};
    }
    case Metre: {
        const int metres = random.pick(std::vector<int>{10, 25, 50, 100});
        return {QStringLiteral("бухта %1 м").arg(metres), db::Fixed4::fromInt(metres)};
    }
    case Pack:
        return {QStringLiteral("упаковка %1 шт").arg(random.pick(std::vector<int>{5, 10, 20, 50})),
                db::Fixed4::fromInt(random.pick(std::vector<int>{1, 5, 10}))};
    case Kit:
        return {QStringLiteral("комплект %1 шт").arg(random.between(2, 8)), db::Fixed4::fromInt(1)};
    // Piece leaves the switch for the code below, which draws one of several forms of size.
    case Piece:
        break;
    }
    // The repeated 1 is a weight: three of the six entries, so half of the pieces are packed
    // singly.
    const db::Fixed4 inPack = db::Fixed4::fromInt(random.pick(std::vector<int>{1, 1, 1, 2, 4, 10}));
    switch (random.below(4)) {
    case 0:
        return {QString(), inPack};
    case 1:
        return {QStringLiteral("%1x%2x%3 мм")
                    .arg(random.between(20, 400))
                    .arg(random.between(20, 300))
                    .arg(random.between(5, 200)),
                inPack};
    case 2:
        return {QStringLiteral("D=%1 мм").arg(random.between(8, 320)), inPack};
    default:
        return {QStringLiteral("M%1x1.25").arg(random.between(8, 16)), inPack};
    }
}

// Keeps two rules that its methods rely on: the product with id n sits at index n - 1, and
// leafKinds_ and kitLeaves_ change only in remember(), after the product has been added.
class ProductMaker {
public:
    ProductMaker(const std::vector<DemoLeaf>& leaves, int count,
                 const std::array<int, 3>& factorTenths, DemoRandom& random)
        : leaves_(leaves), count_(count), factorTenths_(factorTenths), random_(random),
          leafKinds_(leaves.size()), siblings_(leaves.size()) {
        // add() returns a reference into this vector. Nothing may be added while such a reference
        // is in use unless the space is reserved here.
        made_.products.reserve(static_cast<std::size_t>(count));
        // Categories are compared by address. Each leaf is also its own sibling, so no list is
        // empty.
        for (std::size_t i = 0; i < leaves.size(); ++i)
            for (std::size_t j = 0; j < leaves.size(); ++j)
                if (leaves[j].category == leaves[i].category)
                    siblings_[i].push_back(j);
    }

    // Call it once: the result is moved out at the end. No step adds more than remaining()
    // products, so the loop stops at exactly count_.
    DemoProducts make() {
        while (remaining() > 0) {
            const int roll = random_.below(100);
            // A catalogue needs at least one kit: its parts file cannot be empty. A small one
            // may have no leaf of two kinds yet: the last but one position makes one.
            const bool lastChanceForAKit = remaining() == 1 && made_.kitParts.empty();
            // addSecondKind() must stay last in the condition because it adds a product. When it
            // does, one position is left and the next pass can use it for a kit of that leaf.
            if (remaining() == 2 && made_.kitParts.empty() && kitLeaves_.empty() && addSecondKind())
                continue;
            // While no leaf can hold a kit, a roll below KitPercent falls through to the analog
            // set, or to a single position if only one is left.
            if ((roll < KitPercent || lastChanceForAKit) && !kitLeaves_.empty())
                addKit(random_.pick(kitLeaves_));
            else if (roll < KitPercent + AnalogSetPercent && remaining() > 1)
                addAnalogSet(randomLeaf());
            else
                addSingle(randomLeaf());
        }
        // With few products the 3 percent chance may hit none, so one is then promoted at random.
        // The index is valid because there are now count_ products.
        if (!made_.products.empty() &&
            std::none_of(made_.products.begin(), made_.products.end(),
                         [](const DemoProduct& p) { return p.promoted; }))
            made_.products[static_cast<std::size_t>(random_.below(count_))].promoted = true;
        return std::move(made_);
    }

private:
    int remaining() const { return count_ - static_cast<int>(made_.products.size()); }
    std::size_t randomLeaf() {
        return static_cast<std::size_t>(random_.below(static_cast<int>(leaves_.size())));
    }

    // Appends one product and gives it the next id, which is also the number in its code: id 42
    // yields the theme's prefix and "-000042". The product starts without an analog;
    // addAnalogSet() sets that afterwards through the returned reference.
    DemoProduct& add(const DemoLeaf& leaf, const QString& fullName, const QString& maker,
                     DemoUnit unit, std::int64_t listCents) {
        const int id = static_cast<int>(made_.products.size()) + 1;
        SizeAndPack sp = sizeAndPack(unit, random_);
        made_.products.push_back({
            .id = id,
            .group = leaf.group,
            .code = QStringLiteral("%1-%2")
                        .arg(utf8(leaf.theme->codePrefix))
                        .arg(id, 6, 10, QChar(u'0')),
            .shortCode = partCode(random_),
            .fullName = FitWords(fullName, width::FullName),
            .description = description(leaf, maker),
            .unit = static_cast<int>(unit),
            .price = PriceInStoredForm(listCents, id, factorTenths_),
            .promoted = random_.percent(PromotedPercent),
            .inPack = sp.inPack,
            .size = FitWords(sp.size, width::Size),
            .analog = std::nullopt,
        });
        return made_.products.back();
    }

    // A vehicle part names its model first and its maker last; other products begin with the
    // maker. The full stop after the remark is added here.
    QString description(const DemoLeaf& leaf, const QString& maker) {
        const QString origin =
            QStringLiteral("%1, %2.").arg(maker, utf8(random_.pick(DemoCountries())));
        const QString remark = utf8(random_.pick(DemoRemarks())) + u'.';
        if (leaf.theme->byVehicle)
            return FitClauses({QStringLiteral("Для %1.").arg(leaf.application), remark,
                               QStringLiteral("Производитель:"), origin},
                              width::Description);
        return FitClauses({QStringLiteral("Производитель:"), origin, remark}, width::Description);
    }

    // In themes without vehicles the brand line of the leaf is itself the maker, so nothing is
    // drawn.
    QString maker(const DemoLeaf& leaf) {
        return leaf.theme->byVehicle ? utf8(random_.pick(DemoManufacturers())) : leaf.application;
    }

    static QString partName(const DemoKind& kind, const DemoLeaf& leaf) {
        return utf8(kind.name) + u' ' + leaf.application;
    }

    // A position of another kind in a leaf that has one: the leaf can then hold a kit.
    bool addSecondKind() {
        for (std::size_t leaf = 0; leaf < leafKinds_.size(); ++leaf) {
            // A leaf without products would still have one kind after the addition, and a leaf
            // with two kinds already is a kit leaf.
            if (leafKinds_[leaf].size() != 1)
                continue;
            for (const DemoKind& kind : leaves_[leaf].category->kinds) {
                // Kinds are told apart by address. A category with a single kind finds no match
                // here, and the search goes on to the next leaf.
                if (&kind != leafKinds_[leaf].front().kind) {
                    addSingle(leaf, kind);
                    return true;
                }
            }
        }
        return false;
    }

    // A kit takes at most one position of each kind, so neither two analogs nor two of the
    // same part: the first product of each kind in a leaf stands for it.
    void remember(std::size_t leafIndex, const DemoKind& kind, int id) {
        std::vector<KindPosition>& own = leafKinds_[leafIndex];
        if (std::any_of(own.begin(), own.end(),
                        [&](const KindPosition& k) { return k.kind == &kind; }))
            return;
        own.push_back({&kind, id});
        // Tested for exactly 2, so that a leaf enters kitLeaves_ once, however many kinds follow.
        // Kits are not passed to remember() and so never become parts of other kits.
        if (own.size() == 2)
            kitLeaves_.push_back(leafIndex);
    }

    void addSingle(std::size_t leafIndex) {
        const DemoLeaf& leaf = leaves_[leafIndex];
        // pick() returns a reference into the category's own list. A copy of the kind would have
        // another address, and remember() would take it for a new kind.
        addSingle(leafIndex, random_.pick(leaf.category->kinds));
    }

    void addSingle(std::size_t leafIndex, const DemoKind& kind) {
        const DemoLeaf& leaf = leaves_[leafIndex];
        const DemoProduct& p =
            add(leaf, partName(kind, leaf), maker(leaf), kind.unit.value_or(leaf.category->unit),
                listPrice(*leaf.category, random_));
        remember(leafIndex, kind, p.id);
    }

    // The same part from several makers, known by the id of its first product. Vehicle parts
    // stay in their model's group; the other themes take the part from sibling brand lines.
    void addAnalogSet(std::size_t leafIndex) {
        const DemoLeaf& first = leaves_[leafIndex];
        const DemoKind& kind = random_.pick(first.category->kinds);
        const DemoUnit unit = kind.unit.value_or(first.category->unit);
        // The set shares one base price, and each maker asks 80 to 125 percent of it: a base of
        // 1000 gives 800 to 1250 cents.
        const std::int64_t base = listPrice(*first.category, random_);
        // Read before the first addition. With 41 products present, the set gets ids from 42 on
        // and each of them has analog 42, the first one included.
        const int firstId = static_cast<int>(made_.products.size()) + 1;
        for (const auto& [member, by] : analogMembers(leafIndex)) {
            const DemoLeaf& leaf = leaves_[member];
            DemoProduct& p = add(leaf, partName(kind, leaf), by, unit,
                                 std::max<std::int64_t>(1, base * random_.between(80, 125) / 100));
            p.analog = firstId;
            remember(member, kind, p.id);
        }
    }

    std::vector<std::pair<std::size_t, QString>> analogMembers(std::size_t leafIndex) {
        // Capped by the room left, so that the set cannot overrun the count. make() asks for a set
        // only when at least two positions remain.
        const int size = std::min(random_.between(2, 4), remaining());
        std::vector<std::pair<std::size_t, QString>> members;
        if (leaves_[leafIndex].theme->byVehicle) {
            // Distinct positions keep a maker from appearing twice. There must be at least as many
            // manufacturers as the set has members, or distinct() would never return.
            for (int m : random_.distinct(size, static_cast<int>(DemoManufacturers().size())))
                members.emplace_back(leafIndex,
                                     utf8(DemoManufacturers()[static_cast<std::size_t>(m)]));
            return members;
        }
        const std::vector<std::size_t>& siblings = siblings_[leafIndex];
        const int n = static_cast<int>(siblings.size());
        // A category may have only three brand lines while the set asks for four; without the cap
        // distinct() would loop forever. The leaf that was rolled need not be among those drawn.
        for (int i : random_.distinct(std::min(size, n), n))
            members.emplace_back(siblings[static_cast<std::size_t>(i)],
                                 leaves_[siblings[static_cast<std::size_t>(i)]].application);
        return members;
    }

    // A kit of positions of its own group, priced a tenth below its parts.
    void addKit(std::size_t leafIndex) {
        const DemoLeaf& leaf = leaves_[leafIndex];
        const std::vector<KindPosition>& own = leafKinds_[leafIndex];
        const int available = static_cast<int>(own.size());
        std::vector<int> parts;
        // kitLeaves_ lists only leaves with two kinds or more, so the upper bound is never below
        // 2.
        for (int i : random_.distinct(random_.between(2, std::min(5, available)), available))
            parts.push_back(own[static_cast<std::size_t>(i)].id);
        std::int64_t cents = 0;
        QStringList codes;
        for (int part : parts) {
            // Ids start at 1 and indexes at 0. The sum is taken from the prices as stored,
            // converted back to cents.
            const DemoProduct& p = made_.products[static_cast<std::size_t>(part - 1)];
            cents += p.price.euro.units / (db::Fixed4::Scale / 100);
            codes << p.code;
        }
        const QString title =
            leaf.theme->byVehicle ? QStringLiteral("Ремкомплект %1") : QStringLiteral("Набор %1");
        // Parts of 1000 and 550 cents add up to 1550, and the kit costs 1395.
        DemoProduct& kit = add(leaf, title.arg(leaf.application), maker(leaf), Kit,
                               std::max<std::int64_t>(1, cents * 9 / 10));
        // add() has filled in a general description and a random piece count; both are replaced by
        // what the kit really contains.
        kit.description =
            FitWords(QStringLiteral("Состав: %1.").arg(codes.join(QStringLiteral(", "))),
                     width::Description);
        kit.size = QStringLiteral("комплект %1 шт").arg(parts.size());
        for (int part : parts)
            made_.kitParts.push_back({kit.id, part});
    }

    // The leaves, the factors and the generator belong to the caller and must outlive this object.
    const std::vector<DemoLeaf>& leaves_;
    const int count_;
    const std::array<int, 3>& factorTenths_;
    DemoRandom& random_;
    struct KindPosition {
        const DemoKind* kind;
        int id;
    };
    std::vector<std::vector<KindPosition>> leafKinds_; // by leaf
    std::vector<std::size_t> kitLeaves_;               // leaves with at least two kinds
    std::vector<std::vector<std::size_t>> siblings_;   // leaves of the same category, by leaf
    DemoProducts made_;
};

} // namespace

DemoProducts MakeDemoProducts(const std::vector<DemoLeaf>& leaves, int count,
                              const std::array<int, 3>& factorTenths, DemoRandom& random) {
    return ProductMaker(leaves, count, factorTenths, random).make();
}

} // namespace vendra::supplier

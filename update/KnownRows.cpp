#include "KnownRows.h"

#include "FieldRules.h"
#include "ImportStep.h"
#include "TextFileParser.h"
#include "db/Statement.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vendra::update {
namespace {

// The value bound for the given field of the file (a ProductsFile or PartsFile field).
QString fieldValue(const TTextFileParser& reader, const ImportLayout& layout, int field) {
    const auto column =
        std::find_if(layout.params.begin(), layout.params.end(),
                     [field](const ImportColumn& param) { return param.field == field; });
    if (column == layout.params.end())
        throw std::logic_error("the layout binds no such field");
    return ImportValue(reader, *column);
}

// An empty line repeats the record before it, so that records cannot be read in any order.
bool everyLineHolds(const TTextFileParser& reader) {
    for (int r = 0; r < reader.RecordCount(); ++r)
        if (reader.Line(reader.HasHeader ? r + 1 : r).isEmpty())
            return false;
    return true;
}

// What the procedures make of a bound text: TRIM cuts blanks (only they), an empty text is NULL.
QStringView engineTrimmed(const QString& value) {
    QStringView text(value);
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

bool isDeletion(const QString& status) {
    const QStringView text = engineTrimmed(status);
    return text == u"D" || text == u"d";
}

// The key of the selected record: a checked integer value (never empty).
std::optional<std::int32_t> recordKey(const TTextFileParser& reader, const ImportLayout& layout,
                                      int field) {
    const QString value = fieldValue(reader, layout, field);
    if (value.isEmpty())
        return std::nullopt;
    return ParseStrictInteger(value);
}

// Whether the procedure stores exactly the held text for the bound value. A text holding a
// character that Windows-1251 cannot hold is sent other than it reads here: never the same.
bool sameText(const db::DbValue& held, const QString& value) {
    if (value.contains(QChar(QChar::ReplacementCharacter)))
        return false;
    const QStringView text = engineTrimmed(value);
    if (text.isEmpty())
        return held.isNull();
    return !held.isNull() && held.toString() == text;
}

// An integer column; `empty` is what an empty value becomes (NULL when not given).
bool sameInteger(const db::DbValue& held, const QString& value,
                 std::optional<std::int64_t> empty = std::nullopt, int bits = 32) {
    std::optional<std::int64_t> bound = empty;
    if (!value.isEmpty()) {
        const auto parsed = ParseStrictInteger(value);
        if (!parsed)
            return false;
        bound = *parsed;
    }
    if (!bound)
        return held.isNull();
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    if (*bound < -limit || *bound >= limit)
        return false; // the procedure fails on it
    return !held.isNull() && held.toInt64() == *bound;
}

bool sameAmount(const db::DbValue& held, const QString& value,
                std::optional<db::Fixed4> empty = std::nullopt) {
    std::optional<db::Fixed4> bound = empty;
    if (!value.isEmpty()) {
        bound = ParseStrictAmount(value);
        if (!bound)
            return false;
    }
    if (!bound)
        return held.isNull();
    return !held.isNull() && held.toFixed() == *bound;
}

// The key, the withdrawal mark and the columns the product procedure compares, those in the
// order of its parameters (`listsAsHeld` reads them by position).
const QString HeldProducts = QStringLiteral(
    "select id_product, date_withdrawn, name, shortcode, fullname, description, id_group, "
    "id_unit, price_retail, flag_action, in_pack, razmer, id_analog from products");

// Whether the selected record lists the product of the current row as it is held (the
// comparison of SP_IMPORT_PRODUCT_1, with the values bound as the import binds them).
bool listsAsHeld(const TTextFileParser& reader, const ImportLayout& layout,
                 const db::Statement& row) {
    try {
        using F = ProductsFile;
        const auto value = [&](int field) { return fieldValue(reader, layout, field); };
        if (isDeletion(value(F::Status)) || engineTrimmed(value(F::Code)).isEmpty())
            return false;
        return sameText(row.value(2), value(F::Code)) &&
               sameText(row.value(3), value(F::ShortCode)) &&
               sameText(row.value(4), value(F::FullName)) &&
               sameText(row.value(5), value(F::Description)) &&
               sameInteger(row.value(6), value(F::Group)) &&
               sameInteger(row.value(7), value(F::Unit)) &&
               sameAmount(row.value(8), value(F::Price), db::Fixed4{}) &&
               sameInteger(row.value(9), value(F::Flag), 0, 16) &&
               sameAmount(row.value(10), value(F::InPack)) &&
               sameText(row.value(11), value(F::Size)) &&
               sameInteger(row.value(12), value(F::Analog));
    } catch (const std::exception&) {
        return false; // a field the rules refuse: the record's call reports it
    }
}

std::uint64_t pairOf(std::int32_t kit, std::int32_t part) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(kit)) << 32 |
           static_cast<std::uint32_t>(part);
}

} // namespace

std::vector<QString> KitCall::values() const {
    return {deletion ? QStringLiteral("D") : QString(),
            QString::number(static_cast<std::int32_t>(pair >> 32)),
            QString::number(static_cast<std::int32_t>(pair & 0xffffffffu))};
}

std::optional<ProductsPlan> PlanProducts(db::Transaction& transaction, TTextFileParser& reader,
                                         const ImportLayout& layout) {
    if (!everyLineHolds(reader))
        return std::nullopt;
    const int records = reader.RecordCount();
    std::vector<std::pair<std::int32_t, int>> keys;
    keys.reserve(static_cast<std::size_t>(records));
    try {
        for (int r = 0; r < records; ++r) {
            reader.SelectRecord(r);
            const auto key = recordKey(reader, layout, ProductsFile::Id);
            if (!key)
                return std::nullopt;
            keys.emplace_back(*key, r);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::sort(keys.begin(), keys.end());

    ProductsPlan plan;
    plan.unchanged.assign(static_cast<std::size_t>(records), 0);
    db::Statement rows(transaction, HeldProducts);
    rows.execute();
    while (rows.fetch()) {
        const auto id = static_cast<std::int32_t>(rows.value(0).toInt64());
        const bool withdrawn = !rows.value(1).isNull();
        const auto found = std::lower_bound(keys.begin(), keys.end(),
                                            std::pair{id, std::numeric_limits<int>::min()});
        if (found == keys.end() || found->first != id) {
            if (!withdrawn)
                plan.unlisted.push_back(id);
            continue;
        }
        const bool once = found + 1 == keys.end() || (found + 1)->first != id;
        if (withdrawn || !once)
            continue;
        reader.SelectRecord(found->second);
        if (listsAsHeld(reader, layout, rows))
            plan.unchanged[static_cast<std::size_t>(found->second)] = 1;
    }
    rows.close();
    std::sort(plan.unlisted.begin(), plan.unlisted.end());
    return plan;
}

std::optional<std::vector<KitCall>> PlanKits(db::Transaction& transaction, TTextFileParser& reader,
                                             const ImportLayout& layout) {
    if (!everyLineHolds(reader))
        return std::nullopt;
    std::vector<KitCall> listed;
    listed.reserve(static_cast<std::size_t>(reader.RecordCount()));
    try {
        for (int r = 0; r < reader.RecordCount(); ++r) {
            reader.SelectRecord(r);
            const auto kit = recordKey(reader, layout, PartsFile::Kit);
            const auto part = recordKey(reader, layout, PartsFile::Part);
            if (!kit || !part)
                return std::nullopt;
            listed.push_back({r, isDeletion(fieldValue(reader, layout, PartsFile::Status)),
                              pairOf(*kit, *part)});
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Each pair's last record decides: the pairs in order, each kept once, as its last record.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const KitCall& a, const KitCall& b) { return a.pair < b.pair; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (i + 1 == listed.size() || listed[i + 1].pair != listed[i].pair)
            listed[kept++] = listed[i];
    listed.resize(kept);

    std::vector<std::uint64_t> held;
    db::Statement rows(transaction,
                       QStringLiteral("select id_product, id_product2 from product_analogs"));
    rows.execute();
    while (rows.fetch())
        held.push_back(pairOf(static_cast<std::int32_t>(rows.value(0).toInt64()),
                              static_cast<std::int32_t>(rows.value(1).toInt64())));
    rows.close();
    std::sort(held.begin(), held.end());

    std::vector<KitCall> calls;
    auto h = held.begin();
    for (const KitCall& entry : listed) {
        for (; h != held.end() && *h < entry.pair; ++h)
            calls.push_back({-1, true, *h});
        const bool isHeld = h != held.end() && *h == entry.pair;
        if (isHeld)
            ++h;
        if (isHeld == entry.deletion)
            calls.push_back(entry);
    }
    for (; h != held.end(); ++h)
        calls.push_back({-1, true, *h});
    return calls;
}

} // namespace vendra::update

#include "SortKey.h"

#include "Win1251.h"

#include <algorithm>
#include <cstring>

namespace vendra::db {

namespace {

std::string_view withoutTrailingBlanks(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

SortKey sortKeyOf(const DbValue& value) {
    SortKey key;
    if (value.isNull())
        return key;
    if (value.holds<std::int64_t>() || value.holds<Fixed4>()) {
        // Integers and fixed-point values of one column share their kind; a fixed-point
        // value compares by its units, an integer by itself scaled alike.
        key.kind = SortKey::Kind::Number;
        key.number = value.toFixed().units;
    } else if (value.holds<double>()) {
        key.kind = SortKey::Kind::Real;
        key.real = value.toDouble();
    } else if (value.holds<QDate>()) {
        key.kind = SortKey::Kind::Number;
        key.number = value.toDate().toJulianDay();
    } else if (value.holds<QTime>()) {
        key.kind = SortKey::Kind::Number;
        key.number = std::get<QTime>(value.storage()).msecsSinceStartOfDay();
    } else if (value.holds<QDateTime>()) {
        key.kind = SortKey::Kind::Number;
        key.number = std::get<QDateTime>(value.storage()).toMSecsSinceEpoch();
    } else {
        key.kind = SortKey::Kind::Text;
        key.text = toWin1251(value.toString()).toStdString();
    }
    return key;
}

int compareWin1251(std::string_view a, std::string_view b) {
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? (c < 0 ? -1 : 1) : threeWay(a.size(), b.size());
}

int compareSortKeys(const SortKey& a, const SortKey& b) {
    if (a.kind != b.kind) // null first; one column holds one kind otherwise
        return threeWay(a.kind, b.kind);
    switch (a.kind) {
    case SortKey::Kind::Null:
        return 0;
    case SortKey::Kind::Number:
        return threeWay(a.number, b.number);
    case SortKey::Kind::Real:
        return threeWay(a.real, b.real);
    case SortKey::Kind::Text:
        return compareWin1251(a.text, b.text);
    }
    return 0;
}

} // namespace vendra::db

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

// Primary weights of the Windows-1251 bytes in the PXW_CYRL collation: digits and signs,
// then the Latin letters, then the Cyrillic letters, then the other signs; a small letter
// and its capital weigh the same, and Ё and ё weigh as Е.
constexpr unsigned char PrimaryWeight[256] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,
    39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,
    58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,
    77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  124, 125, 126, 127,
    128, 129, 66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,
    83,  84,  85,  86,  87,  88,  89,  90,  91,  130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
    159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 97,  175, 176,
    177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 97,  190, 191, 192, 193, 194,
    195, 196, 92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108,
    109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
    115, 116, 117, 118, 119, 120, 121, 122, 123,
};

constexpr unsigned char CapitalYo = 168;
constexpr unsigned char SmallYo = 184;

// Ё is a letter of its own, after Е and before Ж.
int primaryWeight(unsigned char c) {
    return PrimaryWeight[c] * 2 + (c == CapitalYo || c == SmallYo ? 1 : 0);
}
// Second level: a capital after its small letter.
int caseWeight(unsigned char c) {
    constexpr unsigned char CyrillicCapitalA = 192, CyrillicCapitalYa = 223;
    const bool capital = (c >= 'A' && c <= 'Z') ||
                         (c >= CyrillicCapitalA && c <= CyrillicCapitalYa) || c == CapitalYo;
    return capital ? 1 : 0;
}

template <typename Weight> int compareLevel(std::string_view a, std::string_view b, Weight weight) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int c = threeWay(weight(static_cast<unsigned char>(a[i])),
                               weight(static_cast<unsigned char>(b[i])));
        if (c != 0)
            return c;
    }
    return threeWay(a.size(), b.size());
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

int compareRussian(std::string_view a, std::string_view b) {
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (int c = compareLevel(a, b, primaryWeight))
        return c;
    return compareLevel(a, b, caseWeight);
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
        return compareRussian(a.text, b.text);
    }
    return 0;
}

} // namespace vendra::db

/*
 * Checks Fixed4, a decimal kept as a 64-bit count of ten-thousandths, from text to units and back,
 * and then the conversions DbValue builds on it. Text that cannot be represented must give no
 * value at all, not a clipped or wrapped one.
 */
#include "db/DbValue.h"
#include "db/Fixed4.h"

#include <gtest/gtest.h>

using vendra::db::DbValue;
using vendra::db::Fixed4;

TEST(Fixed4, ParsesWithPointWhateverTheLocale) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> units;
    };
    // Halves round away from zero: "-0.00005" gives -1. The limit applies after rounding, so
    // "922337203685477.58065" still reaches the largest value, while the same text ending in 75
    // would need one unit more and is refused.
    const Case cases[] = {
        {"0", 0},
        {"1", 10000},
        {"-1", -10000},
        {"+2.5", 25000},
        {" 1234.5678 ", 12345678},
        {"1234.56789", 12345679}, // fifth decimal rounds
        {"0.00004", 0},
        {"-0.00005", -1},
        {".5", 5000},
        {"5.", 50000},
        {"922337203685477.5807", 9223372036854775807},
        {"-922337203685477.5807", -9223372036854775807},
        {"922337203685477.58064", 9223372036854775806},
        {"922337203685477.58065", 9223372036854775807},
        {"922337203685477", 9223372036854770000},
        // One past the largest value, in the last decimal, in the rounding and in the whole
        // part (which once wrapped to a negative amount).
        {"922337203685477.5808", std::nullopt},
        {"922337203685477.58075", std::nullopt},
        {"922337203685478", std::nullopt},
        {"922337203685479", std::nullopt},
        {"-922337203685478", std::nullopt},
        {"9223372036854780", std::nullopt},
        {"\u0661\u0662", std::nullopt}, // Arabic-Indic digits
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Fixed4::parse(QString::fromUtf8(c.text));
        // Must come before the values are compared: once both sides agree, a parsed result
        // guarantees that c.units holds something to dereference.
        ASSERT_EQ(parsed.has_value(), c.units.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->units, *c.units) << c.text;
        }
    }
}

TEST(Fixed4, FormatsShortestExactText) {
    // The smallest 64-bit value has no positive counterpart, so its text cannot be made by simply
    // negating the units first.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {10000, "1"},
        {-10000, "-1"},
        {12345, "1.2345"},
        {12300, "1.23"},
        {-5, "-0.0005"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& [units, text] : cases)
        EXPECT_EQ(Fixed4::fromUnits(units).toString(), QString::fromUtf8(text));
}

// A default QString still makes a text value, not a null. The two must also compare unequal, not
// just answer isNull() differently.
TEST(DbValue, NullIsDistinctFromEmptyText) {
    EXPECT_TRUE(DbValue().isNull());
    EXPECT_FALSE(DbValue(QString()).isNull());
    EXPECT_NE(DbValue(), DbValue(QString()));
    EXPECT_EQ(DbValue(Fixed4::fromUnits(15000)).toString(), "1.5");
    EXPECT_EQ(DbValue(QDate(2024, 3, 15)).toString(), "15.03.2024");
    EXPECT_EQ(DbValue(QString("2.5")).toFixed().units, 25000);
}

/*
 * Packs a list of DbValue into a PackedRow and checks that reading, unpacking and replacing fields
 * return equal values, with null kept apart from empty text.
 */
#include "db/PackedRow.h"

#include <gtest/gtest.h>

using namespace vendra::db;

TEST(PackedRow, EveryKindOfValueComesBackUnchanged) {
    // The checks below use positions 0 (null) and 4 (empty text), so new values belong at the end.
    // The integer is one beyond 2^53 in size and would change if it passed through a double; 300
    // letters are more than a one-byte length can count.
    const std::vector<DbValue> values = {
        DbValue(),
        std::int64_t{-9007199254740993},
        Fixed4::fromUnits(-12345678),
        0.1,
        QString(),
        QString::fromUtf8("Фильтр масляный Ёё №5"),
        QString::fromUtf8("日本 and ˜"), // outside Windows-1251: kept as it is
        QString(300, QChar(u'ж')),
        QDate(1858, 11, 17),
        QTime(23, 59, 59, 999),
        QDateTime(QDate(2026, 12, 15), QTime(4, 28)),
    };
    const PackedRow row(values);
    ASSERT_EQ(row.fieldCount(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(row.value(static_cast<int>(i)), values[i]) << i;
    EXPECT_EQ(row.unpack(), values);
    EXPECT_TRUE(row.value(0).isNull());
    EXPECT_FALSE(row.value(4).isNull()); // an empty text is not null
    // The field count is itself the first index out of range.
    EXPECT_THROW(row.value(static_cast<int>(values.size())), std::out_of_range);
    EXPECT_EQ(PackedRow().fieldCount(), 0);
}

TEST(PackedRow, ReplacedValuesComeBackAndTheOthersStay) {
    const std::vector<DbValue> values = {std::int64_t{7}, Fixed4::fromUnits(100), DbValue(),
                                         QString::fromUtf8("Свеча")};
    const struct {
        const char* name;
        int field;
        DbValue value;
    } cases[] = {
        {"same size, in place", 1, Fixed4::fromUnits(-999999)},
        {"null becomes a price", 2, Fixed4::fromUnits(12240000)},
        {"a price becomes null", 1, DbValue()},
        {"a longer text", 3, QString::fromUtf8("Свеча зажигания")},
        {"the last field", 3, DbValue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Packed anew for each case, so one replacement does not affect the next.
        PackedRow row(values);
        row.replace(c.field, c.value);
        std::vector<DbValue> expected = values;
        expected[static_cast<size_t>(c.field)] = c.value;
        // Compares the whole row, because a value of another size must not disturb its neighbours.
        EXPECT_EQ(row.unpack(), expected);
    }
}

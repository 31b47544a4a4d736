/*
 * Checks the day-number conversions, the month start and the sign directly in C++, without a
 * database. QDate serves as the independent calendar, and the helpers carry dates between it and
 * the engine's day numbers.
 */
#include "IscValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vendra::fn;
using vendra::fn::test::fromIscDate;
using vendra::fn::test::iscDate;

TEST(Calendar, ConvertsEveryDayOfTheEnginesRange) {
    // The sweep starts at a negative day number, -678575, and crosses zero. ASSERT ends it at the
    // first wrong day.
    for (IscDate day = iscDate(QDate(1, 1, 1)); day <= iscDate(QDate(9999, 12, 31)); ++day) {
        const QDate reference = fromIscDate(day);
        const CivilDate civil = civilFromDays(day);
        ASSERT_EQ(QDate(civil.year, civil.month, civil.day), reference) << day;
        ASSERT_EQ(daysFromCivil(civil), day) << day;
    }
}

TEST(Calendar, DayZeroIsTheSeventeenthOfNovember1858) {
    // No helper is used here, so this pins the offset that the sweep above takes for granted.
    const CivilDate civil = civilFromDays(0);
    EXPECT_EQ(QDate(civil.year, civil.month, civil.day), QDate(1858, 11, 17));
}

TEST(PeriodDate, MovesADateToTheFirstOfItsMonth) {
    struct Case {
        QDate date;
        QDate expected;
    };
    const Case cases[] = {
        {QDate(1999, 12, 31), QDate(1999, 12, 1)}, {QDate(2000, 3, 1), QDate(2000, 3, 1)},
        {QDate(2000, 2, 29), QDate(2000, 2, 1)},   {QDate(2005, 3, 17), QDate(2005, 3, 1)},
        {QDate(1858, 11, 17), QDate(1858, 11, 1)}, {QDate(1, 1, 1), QDate(1, 1, 1)},
        {QDate(9999, 12, 31), QDate(9999, 12, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromIscDate(periodDate(iscDate(c.date))), c.expected)
            << c.date.toString().toStdString();
}

TEST(Sign, GivesMinusOneZeroOrOne) {
    struct Case {
        double value;
        int expected;
    };
    // Negative zero and NaN must give 0, while the smallest denormals keep their sign, so a
    // tolerance around zero would fail.
    const Case cases[] = {
        {-3.0, -1},
        {3.0, 1},
        {0.0, 0},
        {-0.0, 0},
        {std::numeric_limits<double>::denorm_min(), 1},
        {-std::numeric_limits<double>::denorm_min(), -1},
        {-std::numeric_limits<double>::infinity(), -1},
        {std::numeric_limits<double>::infinity(), 1},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(c.value), c.expected) << c.value;
}

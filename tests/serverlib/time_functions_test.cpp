/*
 * Tables of times and second counts fix the results of the time functions, mostly at the edges:
 * midnight, the last moment of the day and the limits of a 32-bit count. Times are built with
 * iscTime, whose optional fourth argument is the fraction of a second. The cases with 9999 there
 * show that a fraction never rounds a result up.
 */
#include "IscValues.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace vendra::fn;
using vendra::fn::test::iscTime;

TEST(SplitTime, DropsFractionsOfASecond) {
    const TimeParts parts = splitTime(iscTime(12, 34, 56, 7890));
    EXPECT_EQ(parts.hours, 12);
    EXPECT_EQ(parts.minutes, 34);
    EXPECT_EQ(parts.seconds, 56);
}

TEST(SecondsToTimeString, WritesHoursMinutesSeconds) {
    struct Case {
        std::int32_t seconds;
        const char* expected;
    };
    // Hours are neither padded nor wrapped at 24, while minutes and seconds take two digits: 3725
    // = 1 * 3600 + 2 * 60 + 5 gives "1:02:05". The smallest value has no positive counterpart in
    // 32 bits, so its sign cannot be removed by negating it in that type.
    const Case cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {3725, "1:02:05"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        // A negative count gets one sign in front, not one per field.
        {-5, "-0:00:05"},
        {-3700, "-1:01:40"},
        {-360000, "-100:00:00"},
        {std::numeric_limits<std::int32_t>::max(), "596523:14:07"},
        {std::numeric_limits<std::int32_t>::min(), "-596523:14:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondsToTimeString(c.seconds), c.expected) << c.seconds;
}

TEST(TimeHourLabel, NamesTheHourThatHoldsTheTime) {
    struct Case {
        IscTime time;
        const char* expected;
    };
    // An hour includes its start and excludes its end, so 14:00:00 belongs to "14:00-15:00". The
    // last label ends in 24:00, not 00:00.
    const Case cases[] = {
        {iscTime(0, 0, 0), "00:00-01:00"},          {iscTime(9, 30, 0), "09:00-10:00"},
        {iscTime(14, 0, 0), "14:00-15:00"},         {iscTime(14, 59, 59, 9999), "14:00-15:00"},
        {iscTime(23, 59, 59, 9999), "23:00-24:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeHourLabel(c.time), c.expected) << c.time;
}

TEST(TimeHourLabel, HasALabelForEveryHour) {
    for (int hour = 0; hour < 24; ++hour) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d:00-%02d:00", hour, hour + 1);
        EXPECT_EQ(timeHourLabel(iscTime(hour, 17, 3)), expected);
    }
}

TEST(TimeToSeconds, CountsWholeSecondsSinceMidnight) {
    struct Case {
        IscTime time;
        std::int32_t expected;
    };
    // 12 * 3600 + 34 * 60 + 56 = 45296; the fraction is dropped.
    const Case cases[] = {
        {iscTime(0, 0, 0), 0},
        {iscTime(0, 0, 0, 9999), 0},
        {iscTime(12, 34, 56, 7890), 45296},
        {iscTime(23, 59, 59, 9999), 86399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeToSeconds(c.time), c.expected) << c.time;
}

TEST(TimeToRoundMinutes, CountsSecondsAboveTheThresholdAsAMinute) {
    struct Case {
        IscTime duration;
        std::int32_t threshold;
        std::int32_t expected;
    };
    // The result is hours * 60 + minutes, plus one if the seconds are strictly greater than the
    // threshold. With threshold 5, 0:01:05 stays 1 and 0:01:06 becomes 2. A threshold of 60 never
    // adds a minute, and -1 adds one even for zero seconds.
    const Case cases[] = {
        {iscTime(0, 0, 0), 0, 0},
        {iscTime(0, 0, 1), 0, 1},
        {iscTime(0, 1, 0), 0, 1},
        {iscTime(0, 1, 1), 0, 2},
        // Whole hours count as their minutes; no extra minute is added.
        {iscTime(1, 0, 0), 0, 60},
        {iscTime(2, 0, 0), 0, 120},
        {iscTime(1, 0, 1), 0, 61},
        {iscTime(1, 1, 0), 0, 61},
        {iscTime(0, 0, 5), 5, 0},
        {iscTime(0, 0, 6), 5, 1},
        {iscTime(0, 1, 5), 5, 1},
        {iscTime(0, 1, 6), 5, 2},
        {iscTime(1, 0, 5), 5, 60},
        {iscTime(0, 0, 59), 60, 0},
        {iscTime(23, 59, 59), 60, 1439},
        {iscTime(0, 0, 0), -1, 1},
        {iscTime(0, 0, 0, 9999), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeToRoundMinutes(c.duration, c.threshold), c.expected)
            << c.duration << " threshold " << c.threshold;
}

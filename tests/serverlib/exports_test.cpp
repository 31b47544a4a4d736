/*
 * Calls the exported C functions as the engine does, with arguments passed by address. Text
 * results are owned by the caller and go through take(), which copies and frees them; numbers come
 * back by value, and the period date comes back in the caller's own variable.
 */
#include "IscValues.h"
#include "vendrafn.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using vendra::fn::test::iscDate;
using vendra::fn::test::iscTime;

namespace {

// Takes a string result the way the engine does: ib_util_malloc memory is freed with free().
std::string take(char* result) {
    // The owner frees the buffer after the copy is made. EXPECT does not stop the test, so a null
    // result still has to yield a string.
    const std::unique_ptr<char, decltype(&std::free)> owned(result, &std::free);
    EXPECT_NE(result, nullptr);
    return result ? std::string(result) : std::string();
}

} // namespace

TEST(Exports, StringFunctionsReturnEngineAllocatedCopies) {
    const std::int32_t seconds = -3700;
    const std::uint32_t time = iscTime(14, 30, 0);
    EXPECT_EQ(take(DeleteAllSigns("(044) 123-45-67")), "0441234567");
    EXPECT_EQ(take(FormatPhone("1234567")), "123-45-67");
    EXPECT_EQ(take(SecondsToTimeString(&seconds)), "-1:01:40");
    EXPECT_EQ(take(TimeHourArray(&time)), "14:00-15:00");
}

TEST(Exports, NullAddressesGiveEmptyOrZeroValues) {
    // take() fails on a null result, so a null argument must still produce an allocated empty
    // string.
    EXPECT_EQ(take(DeleteAllSigns(nullptr)), "");
    EXPECT_EQ(take(FormatPhone(nullptr)), "");
    EXPECT_EQ(take(SecondsToTimeString(nullptr)), "0:00:00");
    EXPECT_EQ(take(TimeHourArray(nullptr)), "00:00-01:00");
    EXPECT_EQ(TimeToSeconds(nullptr), 0);
    EXPECT_EQ(TimeToRoundMinutes(nullptr, nullptr), 0);
    EXPECT_EQ(SummaLog(nullptr, nullptr, nullptr, nullptr, nullptr), 0.0);
    EXPECT_EQ(Sign(nullptr), 0);
    EXPECT_EQ(DateToPeriodDate(nullptr), nullptr);
}

TEST(Exports, NumericFunctionsReadTheirArgumentsByReference) {
    const std::uint32_t duration = iscTime(0, 2, 10);
    const double rate = 1.2;
    const double surcharge = 0.5;
    const std::int32_t mode = 23;
    const std::int32_t threshold = 0;
    const double negative = -2.5;
    // Mode 23 charges the rate once whatever the duration: 1.2 + 0.5 = 1.7.
    EXPECT_DOUBLE_EQ(SummaLog(&duration, &rate, &surcharge, &mode, &threshold), 1.7);
    // The zero threshold is reused here; 130 seconds round up to 3 minutes.
    EXPECT_EQ(TimeToRoundMinutes(&duration, &threshold), 3);
    EXPECT_EQ(TimeToSeconds(&duration), 130);
    EXPECT_EQ(Sign(&negative), -1);
}

TEST(Exports, DateToPeriodDateOverwritesTheDayNumberInPlace) {
    std::int32_t date = iscDate(QDate(2005, 3, 17));
    // The returned address is the argument itself, so it must not be freed.
    EXPECT_EQ(DateToPeriodDate(&date), &date);
    EXPECT_EQ(date, iscDate(QDate(2005, 3, 1)));
}

TEST(Exports, DateToPeriodDateKeepsTheTimeOfATimestamp) {
    // The time directly follows the day number, so a write wider than four bytes would show up in
    // it.
    struct {
        std::int32_t date;
        std::uint32_t time;
    } timestamp{iscDate(QDate(1999, 12, 31)), iscTime(23, 59, 59, 9999)};
    EXPECT_EQ(DateToPeriodDate(&timestamp.date), &timestamp.date);
    EXPECT_EQ(timestamp.date, iscDate(QDate(1999, 12, 1)));
    EXPECT_EQ(timestamp.time, iscTime(23, 59, 59, 9999));
}

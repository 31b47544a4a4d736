#pragma once

// The logic of the server functions, free of the engine's calling conventions so that it can
// be tested and benchmarked on its own. Every function is pure and safe to call from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace vendra::fn {

// The engine's native forms: a TIME counts 1/10000 s since midnight, a DATE counts days since
// 17 November 1858.
using IscTime = std::uint32_t;
using IscDate = std::int32_t;

inline constexpr int kFormatPhoneMaxLength = 255;

struct TimeParts {
    std::int16_t hours;
    std::int16_t minutes;
    std::int16_t seconds;
};

struct CivilDate {
    int year;
    int month; // 1..12
    int day;   // 1..31
};

// Whole seconds of a TIME split into hours, minutes and seconds; fractions are dropped.
TimeParts splitTime(IscTime time);

// The text without any of the separator signs / \ ( ) space . , : ; - _
std::string deleteAllSigns(std::string_view text);
// Dashes inserted between the groups of a phone number; at most kFormatPhoneMaxLength characters.
std::string formatPhone(std::string_view phone);
// "h:mm:ss", with a single leading "-" for a negative count.
std::string secondsToTimeString(std::int32_t seconds);
// "hh:00-hh:00", the hour of the day that holds the time.
std::string_view timeHourLabel(IscTime time);

std::int32_t timeToSeconds(IscTime time);
// Minutes of a duration; the seconds count as a started minute only when they exceed the threshold.
std::int32_t timeToRoundMinutes(IscTime duration, std::int32_t thresholdSeconds);
// Charge for a timed call under one of the tariff modes 0..23; never below 0.
double summaLog(IscTime duration, double rate, double surcharge, std::int32_t mode,
                std::int32_t thresholdSeconds);

CivilDate civilFromDays(IscDate days);
IscDate daysFromCivil(const CivilDate& date);
// The first day of the date's month.
IscDate periodDate(IscDate date);

// -1, 0 or 1; negative zero and NaN give 0.
inline int sign(double value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace vendra::fn

/*
 * Converts the engine's tick counts and plain seconds into clock parts, texts and minutes.
 * splitTime is the common base: the hour label and the minute rounding both build on its parts.
 * Division drops fractions of a second, so they never influence a result.
 */
#include "FnCore.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vendra::fn {

namespace {

constexpr IscTime kTicksPerSecond = 10000;

constexpr std::array<std::string_view, 24> kHourLabels = {
    "00:00-01:00", "01:00-02:00", "02:00-03:00", "03:00-04:00", "04:00-05:00", "05:00-06:00",
    "06:00-07:00", "07:00-08:00", "08:00-09:00", "09:00-10:00", "10:00-11:00", "11:00-12:00",
    "12:00-13:00", "13:00-14:00", "14:00-15:00", "15:00-16:00", "16:00-17:00", "17:00-18:00",
    "18:00-19:00", "19:00-20:00", "20:00-21:00", "21:00-22:00", "22:00-23:00", "23:00-24:00",
};

} // namespace

TimeParts splitTime(IscTime time) {
    const IscTime seconds = time / kTicksPerSecond;
    // 47109 seconds give 13, 5 and 9. The largest 32-bit tick count gives 119 hours, so the 16-bit
    // casts lose nothing.
    return {static_cast<std::int16_t>(seconds / 3600), static_cast<std::int16_t>(seconds / 60 % 60),
            static_cast<std::int16_t>(seconds % 60)};
}

// Hours are not wrapped at 24: 90000 gives "25:00:00" and -3725 gives "-1:02:05".
std::string secondsToTimeString(std::int32_t seconds) {
    // Widened first: the magnitude of the smallest int32 does not fit an int32.
    const std::int64_t magnitude = std::llabs(std::int64_t{seconds});
    char buffer[32];
    const int written = std::snprintf(
        buffer, sizeof buffer, "%s%lld:%02lld:%02lld", seconds < 0 ? "-" : "",
        static_cast<long long>(magnitude / 3600), static_cast<long long>(magnitude / 60 % 60),
        static_cast<long long>(magnitude % 60));
    return std::string(buffer, static_cast<std::size_t>(written));
}

std::string_view timeHourLabel(IscTime time) {
    // The engine never passes a time of day past 23:59:59.9999; the modulo keeps a forged
    // value inside the table.
    return kHourLabels[static_cast<std::size_t>(splitTime(time).hours) % kHourLabels.size()];
}

std::int32_t timeToSeconds(IscTime time) {
    return static_cast<std::int32_t>(time / kTicksPerSecond);
}

// For 2 min 30 s a threshold of 30 gives 2 and one of 29 gives 3. From 59 up nothing is rounded
// up; a negative threshold adds a minute even at 0 seconds.
std::int32_t timeToRoundMinutes(IscTime duration, std::int32_t thresholdSeconds) {
    const TimeParts t = splitTime(duration);
    const std::int32_t wholeMinutes = t.hours * 60 + t.minutes;
    return t.seconds > thresholdSeconds ? wholeMinutes + 1 : wholeMinutes;
}

} // namespace vendra::fn

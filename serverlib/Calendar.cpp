#include "FnCore.h"

namespace vendra::fn {

namespace {

// Day 0 of the engine's numbering, 17 November 1858, counted from 1 March of year 0 in the
// proleptic Gregorian calendar.
constexpr std::int64_t kEpochFromMarch0 = 678881;
constexpr std::int64_t kDaysPer400Years = 146097;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : (a - b + 1) / b;
}

} // namespace

// Counting years from 1 March puts the leap day at the end of the year, so that the months
// have a fixed pattern of lengths (153 days per five months).
CivilDate civilFromDays(IscDate days) {
    const std::int64_t z = days + kEpochFromMarch0;
    const std::int64_t era = floorDiv(z, kDaysPer400Years);
    const std::int64_t dayOfEra = z - era * kDaysPer400Years;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month =
        static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

IscDate daysFromCivil(const CivilDate& date) {
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<IscDate>(era * kDaysPer400Years + dayOfEra - kEpochFromMarch0);
}

IscDate periodDate(IscDate date) {
    CivilDate civil = civilFromDays(date);
    civil.day = 1;
    return daysFromCivil(civil);
}

} // namespace vendra::fn

/*
 * Exposes the server functions under C names to an engine that passes arguments by address. Each
 * entry point reads its arguments through valueAt or textAt, calls the matching function in
 * vendra::fn and returns the result by value or as a text in engine memory. DateToPeriodDate
 * differs: it works in the caller's own storage.
 */
#include "vendrafn.h"

#include "FnCore.h"

#include <cstring>
#include <ib_util.h>
#include <string_view>

using namespace vendra::fn;

namespace {

// A copy of the text in memory that the engine frees after use; null only when out of memory.
char* engineString(std::string_view text) {
    // One byte more for the terminating zero, which a string_view does not carry.
    auto* copy = static_cast<char*>(ib_util_malloc(static_cast<long>(text.size() + 1)));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

// An argument declared with NULL arrives as a null address when its value is NULL.
template <typename T> T valueAt(const T* address) {
    return address ? *address : T{};
}

std::string_view textAt(const char* address) {
    return address ? std::string_view(address) : std::string_view();
}

} // namespace

extern "C" {

char* DeleteAllSigns(const char* text) {
    // The temporary string lives until the end of this statement, so the copy is made in time.
    return engineString(deleteAllSigns(textAt(text)));
}

char* FormatPhone(const char* phone) {
    return engineString(formatPhone(textAt(phone)));
}

char* SecondsToTimeString(const std::int32_t* seconds) {
    return engineString(secondsToTimeString(valueAt(seconds)));
}

char* TimeHourArray(const std::uint32_t* time) {
    return engineString(timeHourLabel(valueAt(time)));
}

// A null mode reads as 0, the rate times rounded minutes; a null threshold reads as 0, so any odd
// second starts a minute.
double SummaLog(const std::uint32_t* duration, const double* rate, const double* surcharge,
                const std::int32_t* mode, const std::int32_t* thresholdSeconds) {
    return summaLog(valueAt(duration), valueAt(rate), valueAt(surcharge), valueAt(mode),
                    valueAt(thresholdSeconds));
}

std::int32_t TimeToRoundMinutes(const std::uint32_t* duration,
                                const std::int32_t* thresholdSeconds) {
    return timeToRoundMinutes(valueAt(duration), valueAt(thresholdSeconds));
}

std::int32_t TimeToSeconds(const std::uint32_t* time) {
    return timeToSeconds(valueAt(time));
}

// Overwrites the date it is given and returns the same address, so no memory is allocated. A null
// address comes back as null instead of counting as day 0.
std::int32_t* DateToPeriodDate(std::int32_t* date) {
    if (date)
        *date = periodDate(*date);
    return date;
}

std::int32_t Sign(const double* value) {
    return sign(valueAt(value));
}
}

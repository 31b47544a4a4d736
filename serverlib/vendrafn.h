#pragma once

// Entry points of the vendrafn external function library. The engine passes every argument by
// reference; string results are allocated with ib_util_malloc and freed by the engine.

#include <cstdint>

extern "C" {

char* DeleteAllSigns(const char* text);
char* FormatPhone(const char* phone);
char* SecondsToTimeString(const std::int32_t* seconds);
char* TimeHourArray(const std::uint32_t* time);
double SummaLog(const std::uint32_t* duration, const double* rate, const double* surcharge,
                const std::int32_t* mode, const std::int32_t* thresholdSeconds);
std::int32_t TimeToRoundMinutes(const std::uint32_t* duration,
                                const std::int32_t* thresholdSeconds);
std::int32_t TimeToSeconds(const std::uint32_t* time);
// Overwrites the day number at the address with the first day of its month and returns the
// address. Only the day number is touched, so a timestamp keeps its time of day.
std::int32_t* DateToPeriodDate(std::int32_t* date);
std::int32_t Sign(const double* value);
}

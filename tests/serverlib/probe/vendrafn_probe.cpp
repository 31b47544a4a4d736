// Loads a build of the vendrafn library (vendrafn.so, or vendrafn.dll under Wine), calls its
// nine entry points over one table of cases and prints each result on a line of its own. The
// same source is built for Linux and for Windows, so that the two outputs can be compared line
// by line. Texts are printed as hexadecimal bytes, numbers exactly.
//
//     vendrafn_probe LIBRARY

#ifdef _WIN32
// Standard C formatting of numbers (%.17g), as on Linux, instead of the system's own.
#ifndef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 1
#endif
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using TextFn = char* (*)(const char*);
using SecondsTextFn = char* (*)(const std::int32_t*);
using TimeTextFn = char* (*)(const std::uint32_t*);
using SummaLogFn = double (*)(const std::uint32_t*, const double*, const double*,
                              const std::int32_t*, const std::int32_t*);
using RoundMinutesFn = std::int32_t (*)(const std::uint32_t*, const std::int32_t*);
using TimeToSecondsFn = std::int32_t (*)(const std::uint32_t*);
using PeriodDateFn = std::int32_t* (*)(std::int32_t*);
using SignFn = std::int32_t (*)(const double*);

// Looks an entry point up by its exported name and ends the program with code 2 when it is
// missing, so main can cast and call the result without a null check of its own.
void* entry(void* library, const char* name) {
#ifdef _WIN32
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    void* address = dlsym(library, name);
#endif
    if (!address) {
        std::fprintf(stderr, "no entry point %s\n", name);
        std::exit(2);
    }
    return address;
}

// Turns a text into hexadecimal digits, two a byte, which keeps the output plain ASCII whatever
// the code page: "12" becomes 3132. A null pointer and an empty text get words of their own, since
// both would otherwise print as nothing and look alike.
std::string hex(const char* text) {
    if (!text)
        return "(null)";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char* c = text; *c; ++c) {
        // Plain char may be signed, and then byte 0xCF would be negative and index outside digits;
        // as unsigned it gives 12 and 15, printed as cf.
        const auto byte = static_cast<unsigned char>(*c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out.empty() ? "(empty)" : out;
}

// A text result is the library's own allocation, which the engine frees; the probe keeps it.
void printText(const char* call, const std::string& argument, const char* result) {
    std::printf("%s(%s) = %s\n", call, argument.c_str(), hex(result).c_str());
}

// Packs a time of day into ten-thousandths of a second since midnight: 14:30:00 is 52200 seconds,
// so 522000000. Nothing is range-checked, which lets the table below also build 24:00:00,
// 864000000, one past the last time of a day.
constexpr std::uint32_t iscTime(int hours, int minutes, int seconds, int tenThousandths = 0) {
    return static_cast<std::uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 10000 +
                                      tenThousandths);
}

} // namespace

// Messages about a failed start go to stderr with exit code 2; stdout carries results alone,
// because a stray line there would shift a line-by-line comparison.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vendrafn_probe LIBRARY\n");
        return 2;
    }
#ifdef _WIN32
    void* library = LoadLibraryA(argv[1]);
#else
    // RTLD_NOW resolves the library's undefined functions here, so one that is lacking shows as a
    // failed load and not in the middle of the cases.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
#endif
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    // All nine addresses are fetched before the first call, so a library that lacks one prints no
    // results at all. The casts check nothing: each pointer type above has to match the library's
    // real signature.
    const auto deleteAllSigns = reinterpret_cast<TextFn>(entry(library, "DeleteAllSigns"));
    const auto formatPhone = reinterpret_cast<TextFn>(entry(library, "FormatPhone"));
    const auto secondsToTimeString =
        reinterpret_cast<SecondsTextFn>(entry(library, "SecondsToTimeString"));
    const auto timeHourArray = reinterpret_cast<TimeTextFn>(entry(library, "TimeHourArray"));
    const auto summaLog = reinterpret_cast<SummaLogFn>(entry(library, "SummaLog"));
    const auto timeToRoundMinutes =
        reinterpret_cast<RoundMinutesFn>(entry(library, "TimeToRoundMinutes"));
    const auto timeToSeconds = reinterpret_cast<TimeToSecondsFn>(entry(library, "TimeToSeconds"));
    const auto dateToPeriodDate =
        reinterpret_cast<PeriodDateFn>(entry(library, "DateToPeriodDate"));
    const auto sign = reinterpret_cast<SignFn>(entry(library, "Sign"));

    // Phone-like texts, separators of every kind, Windows-1251 letters, a long text.
    const std::vector<std::string> texts{"",
                                         "(044) 123-45-67",
                                         "1234567",
                                         "0441234567",
                                         "+38 (044) 123-45-67",
                                         "12",
                                         "123456",
                                         "12345678",
                                         "a.b,c;d:e-f_g/h\\i (j) k",
                                         "\xCF\xF0\xE8\xE2\xE5\xF2-\xEC\xE8\xF0 (\xB8\xA8)",
                                         std::string(300, '-') + "7",
                                         std::string(250, '9')};
    for (const std::string& text : texts) {
        printText("DeleteAllSigns", hex(text.c_str()), deleteAllSigns(text.c_str()));
        printText("FormatPhone", hex(text.c_str()), formatPhone(text.c_str()));
    }
    printText("DeleteAllSigns", "null", deleteAllSigns(nullptr));
    printText("FormatPhone", "null", formatPhone(nullptr));

    // The values sit on both sides of a minute, an hour, a day and 100 hours (359999 is 99:59:59).
    // INT32_MIN cannot be negated in 32 bits, while INT32_MIN + 1 can, so both are tried.
    for (const std::int32_t seconds : {0, 1, 59, 60, 3599, 3600, 3700, -3700, 86399, 86400, 359999,
                                       360000, INT32_MAX, INT32_MIN, INT32_MIN + 1})
        printText("SecondsToTimeString", std::to_string(seconds), secondsToTimeString(&seconds));
    printText("SecondsToTimeString", "null", secondsToTimeString(nullptr));

    const std::vector<std::uint32_t> times{0,
                                           iscTime(0, 0, 0, 1),
                                           iscTime(0, 0, 59, 9999),
                                           iscTime(0, 1, 0),
                                           iscTime(0, 2, 10),
                                           iscTime(0, 59, 59),
                                           iscTime(1, 0, 0),
                                           iscTime(14, 30, 0),
                                           iscTime(23, 59, 59, 9999),
                                           iscTime(24, 0, 0),
                                           UINT32_MAX};
    for (const std::uint32_t time : times) {
        printText("TimeHourArray", std::to_string(time), timeHourArray(&time));
        std::printf("TimeToSeconds(%u) = %d\n", time, timeToSeconds(&time));
        for (const std::int32_t threshold : {-1, 0, 1, 5, 30, 59, 60, 61, 3600}) {
            std::printf("TimeToRoundMinutes(%u, %d) = %d\n", time, threshold,
                        timeToRoundMinutes(&time, &threshold));
            // Times, thresholds, modes, rates and surcharges are fully combined: 11 * 9 * 28 * 4 *
            // 2 gives 22176 SummaLog lines.
            for (std::int32_t mode = -1; mode <= 26; ++mode)
                for (const double rate : {0.0, 1.2, 0.37, -2.5})
                    for (const double surcharge : {0.0, 0.5}) {
                        // Seventeen significant digits tell two different doubles apart, so a
                        // difference in the last bit of a sum shows in the text.
                        const double sum = summaLog(&time, &rate, &surcharge, &mode, &threshold);
                        std::printf("SummaLog(%u, %.17g, %.17g, %d, %d) = %.17g\n", time, rate,
                                    surcharge, mode, threshold, sum);
                    }
        }
    }
    printText("TimeHourArray", "null", timeHourArray(nullptr));
    std::printf("TimeToSeconds(null) = %d\n", timeToSeconds(nullptr));
    std::printf("TimeToRoundMinutes(null) = %d\n", timeToRoundMinutes(nullptr, nullptr));
    std::printf("SummaLog(null) = %.17g\n", summaLog(nullptr, nullptr, nullptr, nullptr, nullptr));

    // Day numbers from the engine's day 0 (17 November 1858), across month and leap-year ends.
    for (const std::int32_t day :
         {0,     1,     13,    14,    15,    44,    45,    51544, 51603, 51604,   51632,  51633,
          51662, 51663, 58849, 58850, 58879, 58880, 58908, 58909, -1,    -678575, 2973483}) {
        // The function takes a writable pointer, so it gets a copy and the line can still print
        // the day asked for. Calling it in a statement of its own makes sure that value is read
        // after the call. Day 51603 is 29 February 2000 and 51604 is 1 March.
        std::int32_t value = day;
        const bool inPlace = dateToPeriodDate(&value) == &value;
        std::printf("DateToPeriodDate(%d) = %d%s\n", day, value, inPlace ? "" : " (moved)");
    }
    std::printf("DateToPeriodDate(null) = %s\n", dateToPeriodDate(nullptr) ? "address" : "null");

    // Negative zero prints as -0, so its line differs from the one for 0, and 1e-300 is a case
    // that is tiny yet not zero.
    for (const double value : {0.0, -0.0, 1e-300, -1e-300, 2.5, -2.5, 1e308, -1e308})
        std::printf("Sign(%.17g) = %d\n", value, sign(&value));
    std::printf("Sign(null) = %d\n", sign(nullptr));
    return 0;
}

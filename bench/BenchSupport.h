#pragma once

// Small helpers shared by the benchmark programs: timing and side-by-side reporting.

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace vendra::bench {

// `--smoke` among the arguments: the test suite's run of a benchmark at a tiny size, which must
// finish and print its figures; they mean nothing at that size.
inline bool smokeRun(int argc, char** argv) {
    return std::any_of(argv + 1, argv + argc,
                       [](const char* arg) { return QString::fromLatin1(arg) == "--smoke"; });
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs each alternative `rounds` times, interleaved so that machine noise hits all of them
// alike, and returns the median seconds of each.
inline std::vector<double> medianSeconds(const std::vector<std::function<void()>>& alternatives,
                                         int rounds) {
    std::vector<std::vector<double>> times(alternatives.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < alternatives.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            alternatives[i]();
            times[i].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// The memory the process holds now.
inline long residentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * 4 : 0;
}

// The process's peaks that resetPeakResident() has set aside.
inline long& setAsidePeakKiB() {
    static long peak = 0;
    return peak;
}

// The resident high-water mark (VmHWM) since the start or the last resetPeakResident().
inline long peakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    long peak = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
            break;
    std::fclose(status);
    return peak;
}

// The process's peak resident memory since its start, across resetPeakResident().
inline long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::max(usage.ru_maxrss, setAsidePeakKiB());
}

// Starts the high-water mark again from the present resident size (Linux 4.0 and later), so
// that one step's own peak can be read; the peak so far is set aside for peakMemoryKiB(),
// since the reset lowers getrusage's peak as well.
inline void resetPeakResident() {
    setAsidePeakKiB() = peakMemoryKiB();
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

inline void report(const char* what, double seconds, double baseline, const char* target) {
    std::printf("%-58s %9.1f ms   ratio %5.2f   (target %s)\n", what, seconds * 1000,
                seconds / baseline, target);
}

} // namespace vendra::bench

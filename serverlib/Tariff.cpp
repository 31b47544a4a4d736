#include "FnCore.h"

#include <array>

namespace vendra::fn {

namespace {

// Billing steps in seconds of the stepped modes 2..11 and, after a first whole minute, 13..22.
constexpr std::array<std::int64_t, 10> kSteps = {2, 3, 4, 5, 6, 10, 12, 15, 20, 30};
constexpr std::int32_t kFirstStepped = 2;
constexpr std::int32_t kPerSecondAfterMinute = 12;
constexpr std::int32_t kFirstSteppedAfterMinute = 13;
constexpr std::int32_t kFlatRate = 23;

// A positive count goes up to the next multiple of the step; zero and below stay as they are.
std::int64_t roundUpToStep(std::int64_t seconds, std::int64_t step) {
    const std::int64_t remainder = seconds % step;
    return remainder > 0 ? seconds + step - remainder : seconds;
}

// The charge for a stepped count of seconds, computed in the order the tariffs are defined.
double steppedCharge(double rate, std::int64_t seconds, std::int64_t step) {
    const std::int64_t billed = roundUpToStep(seconds, step);
    return billed == 0 ? 0.0 : rate / (60.0 / static_cast<double>(billed));
}

double durationCharge(std::int64_t billable, std::int32_t roundedMinutes, double rate,
                      std::int32_t mode) {
    if (mode == 0)
        return rate * roundedMinutes;
    if (mode == 1)
        return rate / 60 * static_cast<double>(billable);
    if (mode >= kFirstStepped && mode < kPerSecondAfterMinute)
        return steppedCharge(rate, billable,
                             kSteps[static_cast<std::size_t>(mode - kFirstStepped)]);
    if (mode >= kPerSecondAfterMinute && mode < kFlatRate) {
        if (billable <= 0)
            return 0.0;
        const std::int64_t afterMinute = billable - 60;
        if (afterMinute <= 0)
            return rate;
        if (mode == kPerSecondAfterMinute)
            return rate + rate / 60 * static_cast<double>(afterMinute);
        return rate +
               steppedCharge(rate, afterMinute,
                             kSteps[static_cast<std::size_t>(mode - kFirstSteppedAfterMinute)]);
    }
    if (mode == kFlatRate)
        return rate;
    return 0.0;
}

} // namespace

double summaLog(IscTime duration, double rate, double surcharge, std::int32_t mode,
                std::int32_t thresholdSeconds) {
    const TimeParts t = splitTime(duration);
    const std::int64_t seconds = t.hours * 3600 + t.minutes * 60 + t.seconds;
    const std::int64_t billable = seconds - thresholdSeconds;
    double charge =
        durationCharge(billable, timeToRoundMinutes(duration, thresholdSeconds), rate, mode);
    if (surcharge != 0 && seconds > 0)
        charge += surcharge;
    return charge < 0 ? 0.0 : charge;
}

} // namespace vendra::fn

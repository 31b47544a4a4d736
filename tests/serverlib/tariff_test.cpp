/*
 * Checks the call charge directly, without a database, through tables of calls and expected sums.
 * The tables fix how the mode turns the time beyond the threshold into a price, when the surcharge
 * is added, and that the sum stops at zero.
 */
#include "IscValues.h"

#include <gtest/gtest.h>

using namespace vendra::fn;
using vendra::fn::test::iscTime;

namespace {

struct Call {
    IscTime duration;
    double rate;
    double surcharge;
    std::int32_t mode;
    std::int32_t threshold;
    double expected;
};

void expectCharges(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        EXPECT_NEAR(summaLog(c.duration, c.rate, c.surcharge, c.mode, c.threshold), c.expected,
                    1e-12)
            << "duration " << c.duration << " rate " << c.rate << " surcharge " << c.surcharge
            << " mode " << c.mode << " threshold " << c.threshold;
    }
}

constexpr IscTime k2m10s = iscTime(0, 2, 10);

} // namespace

TEST(SummaLog, ChargesByMinutesOrSeconds) {
    // Mode 0 counts started minutes, so 130 seconds cost 3 * 1.2 = 3.6. Mode 1 counts seconds: 130
    // / 60 * 1.2 = 2.6, and a threshold of 10 leaves 120 seconds, or 2.4.
    expectCharges({
        {k2m10s, 1.2, 0, 0, 0, 3.6},
        {iscTime(1, 0, 0), 1.0, 0, 0, 0, 60.0},
        {iscTime(0, 1, 5), 1.0, 0, 0, 5, 1.0},
        {iscTime(0, 0, 0), 1.0, 0, 0, 0, 0.0},
        {k2m10s, 1.2, 0, 1, 0, 2.6},
        {k2m10s, 1.2, 0, 1, 10, 2.4},
    });
}

TEST(SummaLog, RoundsUpToTheStepOfTheMode) {
    // The row notes give the step and, where it changes, the rounded time: 132 / 60 * 1.2 = 2.64.
    expectCharges({
        {k2m10s, 1.2, 0, 2, 0, 2.6},  // 2 s
        {k2m10s, 1.2, 0, 3, 0, 2.64}, // 3 s: 132
        {k2m10s, 1.2, 0, 4, 0, 2.64}, // 4 s: 132
        {k2m10s, 1.2, 0, 5, 0, 2.6},  // 5 s
        {k2m10s, 1.2, 0, 6, 0, 2.64}, // 6 s: 132
        {k2m10s, 1.2, 0, 7, 0, 2.6},  // 10 s
        {k2m10s, 1.2, 0, 8, 0, 2.64}, // 12 s: 132
        {k2m10s, 1.2, 0, 9, 0, 2.7},  // 15 s: 135
        {k2m10s, 1.2, 0, 10, 0, 2.8}, // 20 s: 140
        {k2m10s, 1.2, 0, 11, 0, 3.0}, // 30 s: 150
        {iscTime(0, 0, 1), 6.0, 0, 11, 0, 3.0},
        {iscTime(0, 0, 30), 1.2, 0, 2, 30, 0.0}, // nothing billable: no division by zero
    });
}

TEST(SummaLog, ChargesTheFirstMinuteWhole) {
    // The row notes give the time after the first minute. In mode 22, 61 seconds cost 1.2 for the
    // minute and 0.6 for one 30-second step, so 1.8. With nothing beyond the threshold, the first
    // minute is free too.
    expectCharges({
        {k2m10s, 1.2, 0, 12, 0, 2.6},
        {iscTime(0, 0, 45), 1.2, 0, 12, 0, 1.2},
        {iscTime(0, 1, 0), 1.2, 0, 12, 0, 1.2},
        {iscTime(0, 0, 30), 1.2, 0, 12, 30, 0.0},
        {k2m10s, 1.2, 0, 13, 0, 2.6},  // 2 s: 70
        {k2m10s, 1.2, 0, 19, 0, 2.64}, // 12 s: 72
        {k2m10s, 1.2, 0, 22, 0, 3.0},  // 30 s: 90
        {iscTime(0, 1, 1), 1.2, 0, 22, 0, 1.8},
        {iscTime(0, 0, 45), 1.2, 0, 15, 0, 1.2},
        {iscTime(0, 0, 30), 1.2, 0, 17, 30, 0.0},
    });
}

TEST(SummaLog, FlatAndUnknownModes) {
    // Mode 23 costs the rate even at zero duration. Modes outside the known range price the time
    // at nothing, yet the surcharge still applies.
    expectCharges({
        {k2m10s, 1.2, 0, 23, 0, 1.2},
        {iscTime(0, 0, 0), 1.2, 0, 23, 0, 1.2},
        {k2m10s, 1.2, 0, 24, 0, 0.0},
        {k2m10s, 1.2, 0, -1, 0, 0.0},
        {k2m10s, 1.2, 0.5, 24, 0, 0.5},
    });
}

TEST(SummaLog, AddsTheSurchargeOnlyToACallThatLasted) {
    // A call has lasted once it reaches a whole second, before the threshold is taken off: 0.9999
    // seconds gets no surcharge, but 30 seconds against a threshold of 30 does.
    expectCharges({
        {k2m10s, 1.2, 0.5, 23, 0, 1.7},
        {iscTime(0, 0, 0), 1.2, 0.5, 23, 0, 1.2},
        {iscTime(0, 0, 0, 9999), 1.2, 0.5, 1, 0, 0.0},
        {iscTime(0, 0, 30), 1.2, 0.5, 2, 30, 0.5},
    });
}

TEST(SummaLog, NegativeBillableTimeLowersTheChargeButNotBelowZero) {
    // Here 20 - 30 = -10 seconds cost -0.2 at 1.2, and 0.5 - 0.2 = 0.3. Mode 3 gives the same, so
    // negative time is not rounded to the step.
    expectCharges({
        {iscTime(0, 0, 20), 1.2, 0.5, 1, 30, 0.3},
        {iscTime(0, 0, 20), 6.0, 0.5, 1, 30, 0.0},
        {iscTime(0, 0, 20), 1.2, 0.5, 2, 30, 0.3},
        {iscTime(0, 0, 20), 1.2, 0.5, 3, 30, 0.3},
        {iscTime(0, 0, 20), 1.2, 0, 1, 30, 0.0},
        {k2m10s, -1.0, 0, 23, 0, 0.0},
    });
}

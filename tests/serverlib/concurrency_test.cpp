/*
 * Checks that the functions keep no state that threads could disturb. One thread first computes a
 * text per seed, then several threads recompute the same texts at once and count the differences.
 */
#include "IscValues.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vendra::fn;

namespace {

// One pass over every function, folded into a text so that passes can be compared.
std::string runAll(int seed) {
    // A day has 864000000 units, so the modulus keeps the time within one day. For seeds below
    // 2000 the product is at most 15830081, well inside int.
    const auto time = static_cast<IscTime>((seed * 7919) % 864000000);
    std::string out;
    out += deleteAllSigns("(044) 123-45-67/" + std::to_string(seed));
    out += formatPhone("8038212" + std::to_string(seed % 10000));
    out += secondsToTimeString(seed - 50000);
    out += timeHourLabel(time);
    out += std::to_string(timeToSeconds(time));
    out += std::to_string(timeToRoundMinutes(time, seed % 61));
    out += std::to_string(summaLog(time, 1.2, 0.5, seed % 25, seed % 31));
    out += std::to_string(periodDate(seed));
    out += std::to_string(sign(seed - 50000.5));
    return out;
}

} // namespace

TEST(Concurrency, ThreadsGetTheSameResultsAsOneThread) {
    constexpr int kSeeds = 2000;
    constexpr int kThreads = 8;
    // Filled before a thread starts and only read afterwards, so it needs no lock.
    std::vector<std::string> expected;
    for (int seed = 0; seed < kSeeds; ++seed)
        expected.push_back(runAll(seed));

    std::atomic<int> mismatches{0};
    std::atomic<int> checked{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Each thread walks the seeds from its own offset so that calls interleave.
                for (int i = 0; i < kSeeds; ++i) {
                    // Thread 7 starts at seed 1757 and wraps after 1999, so a round still covers
                    // each seed once.
                    const int seed = (i + t * 251) % kSeeds;
                    if (runAll(seed) != expected[static_cast<std::size_t>(seed)])
                        ++mismatches;
                    ++checked;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(checked.load(), kThreads * 20 * kSeeds);
    EXPECT_EQ(mismatches.load(), 0);
}

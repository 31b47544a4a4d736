#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vendra::supplier {

// A small generator (SplitMix64) whose sequence is fixed by the seed alone, on every platform
// and standard library: the demo catalogue of a seed is the same everywhere.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1 (n > 0).
    int below(int n) {
        return static_cast<int>((next() >> 32) * static_cast<std::uint64_t>(n) >> 32);
    }
    // A number from low to high, both included.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int chance) { return below(100) < chance; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    // `count` different positions below n, in the order drawn (count <= n).
    std::vector<int> distinct(int count, int n) {
        std::vector<int> chosen;
        while (static_cast<int>(chosen.size()) < count) {
            const int candidate = below(n);
            if (std::find(chosen.begin(), chosen.end(), candidate) == chosen.end())
                chosen.push_back(candidate);
        }
        return chosen;
    }

private:
    std::uint64_t state_;
};

} // namespace vendra::supplier

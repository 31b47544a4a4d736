#pragma once

#include <cstdint>

namespace vendra::app {

// The key set of the byte scrambler: the register's start value, and the multiplier and
// addend with which each scrambled byte moves the register on (all modulo 65536).
struct KeySet {
    std::uint16_t start = 0;
    std::uint16_t multiplier = 0;
    std::uint16_t addend = 0;
};

} // namespace vendra::app

// The game's random numbers scripted for a fixed-layout test: link
// tests/support/scripted_random.cpp and WRAP func_80058940. Each call
// records its n in gRanges and answers the next of gRolls, or the real
// generator's number once they run out.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace zp2test {

extern std::deque<int32_t> gRolls;
extern std::vector<int32_t> gRanges;

inline void ClearRolls() {
    gRolls.clear();
    gRanges.clear();
}

}  // namespace zp2test

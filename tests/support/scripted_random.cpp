/*
 * Answers the wrapped random call from a script, returning each roll unchanged even where it lies
 * outside the range n.
 */
#include "tests/support/scripted_random.h"

namespace zp2test {
std::deque<int32_t> gRolls;
std::vector<int32_t> gRanges;
}  // namespace zp2test

extern "C" int32_t __real_func_80058940(int32_t n);
extern "C" int32_t __wrap_func_80058940(int32_t n) {
    zp2test::gRanges.push_back(n);
    if (zp2test::gRolls.empty()) return __real_func_80058940(n);
    const int32_t r = zp2test::gRolls.front();
    zp2test::gRolls.pop_front();
    return r;
}

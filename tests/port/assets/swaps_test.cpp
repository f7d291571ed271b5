// The in-place swaps, on values at any alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/assets/assets.h"

namespace {

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i + 1);
    return b;
}

TEST(Swaps, ThirtyTwoBitValuesAtAnOddAddressAndNothingBeyond) {
    std::vector<uint8_t> b = Counting(12);
    zp2_swap32s(b.data() + 1, 2);
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 5, 4, 3, 2, 9, 8, 7, 6, 10, 11, 12}));
}

TEST(Swaps, SixteenBitValuesAtAnOddAddressAndNothingBeyond) {
    std::vector<uint8_t> b = Counting(8);
    zp2_swap16s(b.data() + 1, 3);
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 3, 2, 5, 4, 7, 6, 8}));
}

TEST(Swaps, ACountOfZeroTouchesNothing) {
    // A buffer of zero bytes: any access is out of bounds for the sanitizer.
    std::vector<uint8_t> empty;
    zp2_swap32s(empty.data(), 0);
    zp2_swap16s(empty.data(), 0);
    std::vector<uint8_t> b = Counting(4);
    zp2_swap32s(b.data(), 0);
    zp2_swap16s(b.data(), 0);
    EXPECT_EQ(b, Counting(4));
}

}  // namespace

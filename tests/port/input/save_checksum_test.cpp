// The save checksum: its start value, a known answer, and that no single
// changed byte of a full note goes unnoticed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/input/save_checksum.h"

namespace {

TEST(SaveChecksum, StartValueAndKnownAnswer) {
    const uint8_t three[] = {1, 2, 3};
    EXPECT_EQ(zp2_save_checksum(three, 0), 31u);
    EXPECT_EQ(zp2_save_checksum(nullptr, 0), 31u);
    EXPECT_EQ(zp2_save_checksum(three, 3), 928u);
    // The key stream only matters from the second byte on.
    const uint8_t one[] = {200};
    EXPECT_EQ(zp2_save_checksum(one, 1), 231u);
}

// Worked by hand from the rule, past one whole shift cycle (24 bytes).
TEST(SaveChecksum, KnownAnswersPastTheShiftCycle) {
    std::vector<uint8_t> ramp(25), pattern(64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 37 + 5);
    EXPECT_EQ(zp2_save_checksum(ramp.data(), 25), 1461561016u);
    EXPECT_EQ(zp2_save_checksum(pattern.data(), 64), 76787668u);
}

TEST(SaveChecksum, EverySingleChangedByteOfANoteChangesIt) {
    std::vector<uint8_t> note(9216);
    for (size_t i = 0; i < note.size(); ++i) note[i] = uint8_t(i * 31 + (i >> 8));
    const uint32_t sum = zp2_save_checksum(note.data(), uint32_t(note.size()));
    size_t unchanged = 0;
    for (size_t i = 0; i < note.size(); ++i) {
        for (uint8_t delta : {1, 0x80, 0xFF}) {
            note[i] ^= delta;
            if (zp2_save_checksum(note.data(), uint32_t(note.size())) == sum) ++unchanged;
            note[i] ^= delta;
        }
    }
    EXPECT_EQ(unchanged, 0u);
}

TEST(SaveChecksum, SwappedNeighboursChangeIt) {
    std::vector<uint8_t> a = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> b = {20, 10, 30, 40, 50, 60};
    EXPECT_NE(zp2_save_checksum(a.data(), 6), zp2_save_checksum(b.data(), 6));
}

}  // namespace

// N64-to-host address translation as the game memory is linked.
#include <gtest/gtest.h>

#include <cstdint>

#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/romdata/translate.h"

namespace {

// Gives the address as a number to compare with the table's; an N64 address without a host place
// comes out as 0.
uintptr_t Pc(uint32_t n64) { return reinterpret_cast<uintptr_t>(zp2_n64_to_pc(n64)); }

// Searches the table from the start and returns 0 for an address not listed. The caller asserts
// that it is not 0, since the rows using it would otherwise expect a null pointer.
uint64_t FunctionHost(uint32_t n64) {
    for (uint32_t i = 0; i < zp2_data_func_count; ++i)
        if (zp2_data_funcs[i].n64 == n64) return zp2_data_funcs[i].host;
    return 0;
}

TEST(Translate, N64ToHost) {
    const uint64_t fn = FunctionHost(0x8008C528);  // a main-segment function in the table
    ASSERT_NE(fn, 0u);
    // The rows sit on both sides of each segment edge, because neighbours on the N64 need not be
    // neighbours here: 0x8004B3FF maps to 0x916F63FF, but 0x8004B400 to 0x91561400.
    struct Case {
        uint32_t n64;
        uint64_t host;
    } cases[] = {
        {0, 0},
        {0x7FFFFFFF, 0},
        {0x80000000, 0x916AB000},
        {0x8004B3FF, 0x916AB000 + 0x4B3FF},
        {0x8004B400, 0x91561400},
        {0x8004BA20, 0x91562A20},
        {0x8016C1C3, 0x91600E40 + (0x8016C1C3 - 0x800E6E40)},
        {0x8016C1C4, 0},  // the 256-byte gap
        {0x8016C2C3, 0},
        {0x8016C2C4, 0x916872C4},
        {0x807FFFFF, 0x916F7718 + (0x807FFFFF - 0x8018F718)},
        {0x80800000, 0},
        {0xFFFFFFFF, 0},
        {0x8008C528, fn},  // a function's entry gives the native function
        {0x8008C52C, 0x91562A20 + (0x8008C52C - 0x8004BA20)},
    };
    for (const Case& c : cases) EXPECT_EQ(Pc(c.n64), c.host) << std::hex << c.n64;
    EXPECT_EQ(Zp2Relocate(0x8008C528), uint32_t(fn));
    EXPECT_EQ(Zp2Relocate(0x8016C1C8), 0u);
}

TEST(Translate, HostToN64RoundTripsEveryDataAddress) {
    for (uint32_t r = 0; r < zp2_data_seg_count; ++r) {
        const Zp2DataSeg& s = zp2_data_segs[r];
        // The first two bytes, the middle and the last byte of each segment. n64End is exclusive,
        // hence the - 1.
        for (uint32_t a : {s.n64Start, s.n64Start + 1, s.n64Start + (s.n64End - s.n64Start) / 2, s.n64End - 1}) {
            // A function's entry translates to the native function, which lies outside the data
            // rows, so it has no way back.
            if (Zp2IsGameFunction(a)) continue;
            EXPECT_EQ(zp2_pc_to_n64(zp2_n64_to_pc(a)), a) << std::hex << a;
        }
    }
    int local = 0;
    EXPECT_EQ(zp2_pc_to_n64(&local), 0u);
    EXPECT_EQ(zp2_pc_to_n64(nullptr), 0u);
    EXPECT_EQ(zp2_pc_to_n64(reinterpret_cast<void*>(uintptr_t(0x91600E40 + (0x8016C1C4 - 0x800E6E40)))), 0u)
        << "the host byte after overlay 2's row";
}

TEST(Translate, WordsInN64Terms) {
    struct Case {
        uint32_t value, want;
    } cases[] = {
        {0x91561410, 0x8004B410},  // host address in row 0
        {0x11561410, 0x0004B410},  // its physical form
        {0x916AB000, 0x80000000},
        {0x12345678, 0x12345678},
        {0x90000000, 0},           // in the executable, in no segment
        {0x10000000, 0x10000000},  // physical form of that: unchanged
        {0x8004B400, 0x8004B400},  // already an N64 address
        {0, 0},
    };
    // Worked for the first row: 0x91561410 is 0x10 past the host start 0x91561400, and 0x8004B400
    // + 0x10 is 0x8004B410. The physical form lacks the top bit, and so does its answer.
    for (const Case& c : cases) EXPECT_EQ(zp2_n64_word(c.value), c.want) << std::hex << c.value;
}

}  // namespace

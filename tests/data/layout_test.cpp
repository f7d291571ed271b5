// The game's memory as the executable is linked: fixed places, 32-bit
// addresses, zero-filled sections and the stand-ins of unwritten functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/tables.h"
#include "zp2_data.h"

extern "C" int zp2_fixture_game_add(int a, int b);

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The end address is exclusive, so an address on a border belongs to the row that starts there.
// Answers null when no row holds it.
const Zp2DataSeg* SegOf(uint32_t n64) {
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i)
        if (n64 >= zp2_data_segs[i].n64Start && n64 < zp2_data_segs[i].n64End) return &zp2_data_segs[i];
    return nullptr;
}

bool InGameCode(uintptr_t a) { return a >= Addr(__start_zp2_game_code) && a < Addr(__stop_zp2_game_code); }

std::vector<std::string> sLines;
// Copies the text by its length, so the line outlives the call and needs no terminator.
void Capture(const char* text, size_t len, void*) { sLines.emplace_back(text, len); }

}  // namespace

TEST(GameMemory, SegmentRowsKeepPageOffsetsAndLieBelow4GB) {
    ASSERT_EQ(zp2_data_seg_count, 8u);
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        EXPECT_EQ((s.hostStart - s.n64Start) % 4096, 0u) << i;
        EXPECT_LE(s.hostStart + (s.n64End - s.n64Start), Addr(zp2_image_end)) << i;
    }
    EXPECT_EQ(zp2_data_segs[0].hostStart, 0x91561400u);
    EXPECT_EQ(zp2_data_segs[5].hostStart, 0x916872C4u);
    EXPECT_LT(Addr(zp2_image_end), uintptr_t(1) << 32);
}

TEST(GameMemory, DataSymbolsSitWhereTheirRowSays) {
    // The distance into the row is 0x7A44, so the symbol must lie at 0x9168ED08.
    EXPECT_EQ(Addr(&D_80173D08), 0x916872C4u + (0x80173D08u - 0x8016C2C4u));
    EXPECT_EQ(Addr(&D_80090CF8), 0x91562A20u + (0x80090CF8u - 0x8004BA20u));
    ASSERT_GT(zp2_data_label_count, 0u);
    for (uint32_t i = 0; i < zp2_data_label_count; ++i) {
        const Zp2DataLabel& l = zp2_data_labels[i];
        const Zp2DataSeg* s = SegOf(uint32_t(l.n64));
        ASSERT_NE(s, nullptr) << std::hex << l.n64;
        EXPECT_EQ(l.host, s->hostStart + (l.n64 - s->n64Start)) << std::hex << l.n64;
    }
}

// Holds only while nothing in this process has written to the sections yet.
TEST(GameMemory, SectionsReadAsZeroAtStartAndAreWritable) {
    static const char zeros[4096] = {};
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        // Volatile, so that the test bytes are really written and read back.
        auto* p = reinterpret_cast<volatile unsigned char*>(s.hostStart);
        size_t len = s.n64End - s.n64Start;
        for (size_t off = 0; off < len; off += sizeof zeros) {
            size_t n = std::min(sizeof zeros, len - off);
            ASSERT_EQ(std::memcmp(const_cast<unsigned char*>(p) + off, zeros, n), 0) << "row " << i << " +" << off;
        }
        p[0] = 0x5A;
        p[len - 1] = 0xA5;
        EXPECT_EQ(p[0], 0x5A);
        EXPECT_EQ(p[len - 1], 0xA5);
        // Puts the zeros back, as later tests in the process share this memory.
        p[0] = 0;
        p[len - 1] = 0;
    }
}

TEST(GameMemory, TypedCopyRowsCoverTheRomFilledDataWithoutGaps) {
    uint64_t covered = 0;
    for (uint32_t i = 0; i < zp2_data_op_count; ++i) {
        const Zp2DataOp& op = zp2_data_ops[i];
        // Bytes per element by row kind: two for 2, four for 4 and 9, eight for 8, and one for the
        // rest.
        uint32_t size = op.kind == 2 ? 2 : op.kind == 4 || op.kind == 9 ? 4 : op.kind == 8 ? 8 : 1;
        const Zp2DataSeg* s = SegOf(op.n64);
        ASSERT_NE(s, nullptr);
        EXPECT_LE(op.n64 + op.count * size, s->n64End) << "row inside one region";
        EXPECT_EQ(op.host, s->hostStart + (op.n64 - s->n64Start));
        if (i) {
            // Strictly rising, so no two rows start at the same address.
            EXPECT_LT(zp2_data_ops[i - 1].n64, op.n64);
        }
        covered += uint64_t(op.count) * size;
    }
    uint64_t rom = 0;
    // Only the first five of the eight segments count as filled from the ROM.
    for (uint32_t i = 0; i < 5; ++i) rom += zp2_data_segs[i].n64End - zp2_data_segs[i].n64Start;
    EXPECT_EQ(covered, rom);
}

TEST(GameCode, FunctionAddressFitsInAWordAndCanBeCalledThroughIt) {
    // Cutting the address to 32 bits must lose nothing, or the call through the word would jump
    // elsewhere.
    uint32_t word = uint32_t(Addr(reinterpret_cast<void*>(&zp2_fixture_game_add)));
    ASSERT_EQ(uintptr_t(word), Addr(reinterpret_cast<void*>(&zp2_fixture_game_add)));
    auto fn = reinterpret_cast<int (*)(int, int)>(uintptr_t(word));
    EXPECT_EQ(fn(2, 40), 42);
    EXPECT_TRUE(InGameCode(word)) << "game code lies in its own section";
    EXPECT_FALSE(InGameCode(Addr(reinterpret_cast<void*>(&zp2_log)))) << "host code stays outside it";
}

TEST(GameCode, FunctionTableIsSortedAndPointsBelow4GB) {
    ASSERT_GT(zp2_data_func_count, 0u);
    for (uint32_t i = 0; i < zp2_data_func_count; ++i) {
        EXPECT_LT(zp2_data_funcs[i].host, uint64_t(1) << 32);
        if (i) {
            EXPECT_LT(zp2_data_funcs[i - 1].n64, zp2_data_funcs[i].n64);
        }
    }
}

TEST(GameCode, ListedFunctionWithoutBodyAnswersZeroAndReportsOnce) {
    // A listed function the game code does not define yet is a stand-in outside the game code section.
    const Zp2DataFunc* stub = nullptr;
    // Takes the first listed function whose host address lies outside the game code section.
    for (uint32_t i = 0; i < zp2_data_func_count && !stub; ++i)
        if (!InGameCode(zp2_data_funcs[i].host)) stub = &zp2_data_funcs[i];
    if (!stub) GTEST_SKIP() << "every listed function has a body";
    auto fn = reinterpret_cast<uint32_t (*)()>(uintptr_t(stub->host));
    sLines.clear();
    Zp2SetLogSink(Capture, nullptr);
    uint32_t first = fn(), second = fn();
    // Takes the sink out before the checks, so later log lines no longer reach sLines.
    Zp2SetLogSink(nullptr, nullptr);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    char want[96];
    std::snprintf(want, sizeof want, "[zp2] unimplemented N64 library call: func_%08X (0x%08X)\n", stub->n64, stub->n64);
    ASSERT_EQ(sLines.size(), 1u);
    EXPECT_EQ(sLines[0], want);
}

// The bounded takes from a frame's parts: what fits is taken where the frame
// lays it out, what does not is refused without a write, said once a frame,
// and a full list still closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/core/gfx_append.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "port/testmode/big_buffer.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

namespace {

using zp2test::TraceLine;

// A part is 2 MiB, or 2,097,152 bytes. The tests measure both the display list part at D_8017C8A8
// and the dynamic data part at D_80173C10 against it.
constexpr u32 kPart = 2u << 20;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Emit, AFullListStillClosesAndDropsTheRestLoggingOnceAFrame) {
    auto r = zp2test::RunInChild([] {
        zp2test::LogCapture log;
        // The log outlives both frames, so the second round shows that the line is said again in a
        // new frame and not just once a run.
        for (const u32 frame : {0u, 1u}) {
            drawtest::StartFrame();
            const u32 part = D_8017C8A8;
            // The last free command: after it, 24 bytes for the end, then the 8 never used.
            D_80173CC0 = part + kPart - 8 - 24 - 8;
            // The pointer stands 40 bytes before the end. This command takes 8 of them and leaves
            // the 32 that are kept back.
            CHILD_EXPECT(EmitCommand(0xFA000000, 0x11223344));
            CHILD_EXPECT(!EmitCommand(0xFB000000, 1));
            // GfxAppend meets the same limit as EmitCommand: its command is dropped, and the
            // pointer check below would show it if it had moved.
            GfxAppend(0xFB000000, 2);
            CHILD_EXPECT(!EmitCommand(0xFB000000, 3));
            CHILD_EXPECT_EQ(D_80173CC0, part + kPart - 32);
            // Three refusals a frame give one line, so the total is 1 after the first frame and 2
            // after the second.
            CHILD_EXPECT_EQ(Count(log.Text(), "display list full"), frame + 1);
            CHILD_EXPECT(log.Text().find("frame " + std::to_string(frame + 1) + ": display list full, the rest dropped\n") !=
                         std::string::npos);

            D_80173BC4 = 2;
            func_800701C8();
            // Closing writes three commands, 24 bytes, which takes the pointer from 32 to 8 bytes
            // before the end.
            CHILD_EXPECT_EQ(D_80173CC0, part + kPart - 8);
            // TraceLine's first argument is the nesting depth. The 0xDE command calls the list at
            // D_80093358, which holds just its own end at depth 1. Then the full sync 0xE9 and the
            // closing 0xDF follow at depth 0.
            const std::string want = TraceLine(0, 0xFA000000, 0x11223344) + TraceLine(0, 0xDE000000, GameWord(D_80093358)) +
                                     TraceLine(1, 0xDF000000, 0) + TraceLine(0, 0xE9000000, 0) +
                                     TraceLine(0, 0xDF000000, 0);
            const std::string got = zp2test::TraceList(part + kPart - 40).Text();
            if (got != want) std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
            CHILD_EXPECT(got == want);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Emit, AListOfTheCallersOwnIsAppendedUnchecked) {
    auto r = zp2test::RunInChild([] {
        drawtest::StartFrame();
        const u32 own = zp2test::TestWord(0x100000);
        // The pointer now lies outside the frame's part, so no end is known to hold it to. Each of
        // the two appends moves it 8 bytes, to own + 16.
        D_80173CC0 = own;
        GfxAppend(0xE7000000, 0);
        CHILD_EXPECT(EmitCommand(0xFA000000, 5));
        CHILD_EXPECT_EQ(D_80173CC0, own + 16);
        // Word 3 is the second half of the second command, so the 5 proves that it was written
        // behind the first.
        CHILD_EXPECT_EQ(GamePtr<u32>(own)[3], 5u);
        // No pointer at all has no room.
        D_80173CC0 = 0;
        CHILD_EXPECT(!EmitCommand(0xE7000000, 0));
        CHILD_EXPECT_EQ(D_80173CC0, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Emit, DynamicDataIsTakenUpToThePartsEnd) {
    struct Case {
        const char* name;
        u32 used;  // bytes of the part already taken
        u32 bytes;
        bool taken;
    };
    const Case cases[] = {
        {"the whole part", 0, kPart, true},       {"one past the whole part", 0, kPart + 1, false},
        {"the last 64 bytes", kPart - 64, 64, true}, {"one byte too many", kPart - 64, 65, false},
        {"nothing at the end", kPart, 0, true},    {"one byte at the end", kPart, 1, false},
        {"an odd size", 100, 12, true},
    };
    for (const Case& c : cases) {
        // Each case has a child of its own, so its pointers and the once-a-frame log line start
        // fresh. The case is captured by value.
        auto r = zp2test::RunInChild([c] {
            zp2test::LogCapture log;
            drawtest::StartFrame();
            const u32 at = D_80173C10 + c.used;
            // Setting the pointer after the frame has started pretends that c.used bytes are gone
            // without taking them.
            D_80178690 = at;
            const u32 got = EmitData(c.bytes);
            // A take may end exactly on the part's end: 64 bytes at kPart - 64 fit, 65 do not.
            // Zero bytes at the very end succeed and return the end address. Sizes are not
            // rounded, so 12 bytes at 100 leave the pointer at 112.
            CHILD_EXPECT_EQ(got, c.taken ? at : 0);
            CHILD_EXPECT_EQ(D_80178690, c.taken ? at + c.bytes : at);
            CHILD_EXPECT_EQ(Count(log.Text(), "dynamic data full, the rest dropped"), c.taken ? 0 : 1);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

TEST(Emit, DynamicDataInACallersOwnPoolIsTakenUnchecked) {
    auto r = zp2test::RunInChild([] {
        drawtest::StartFrame();
        const u32 pool = zp2test::TestWord(0x100000);
        D_80178690 = pool;
        // This is 64 bytes more than a whole part, which the frame's own part would refuse.
        CHILD_EXPECT_EQ(EmitData(kPart + 64), pool);
        CHILD_EXPECT_EQ(D_80178690, pool + kPart + 64);
        D_80178690 = 0;
        CHILD_EXPECT_EQ(EmitData(16), 0u);
        CHILD_EXPECT_EQ(D_80178690, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Emit, MatrixSlotsFollowTheParityUpToTheLastSlot) {
    struct Case {
        const char* name;
        s32 used;
        s32 n;
        s32 parity;
        bool taken;
    };
    // A slot is 128 bytes, a 64-byte matrix for each parity, so the 1 MiB pool has 8,192 slots.
    // Slot 8,191 with parity 1 starts at 1,048,512 and ends exactly on the pool's end.
    const Case cases[] = {
        {"the first slot", 0, 1, 0, true},         {"the first slot, odd frame", 0, 1, 1, true},
        {"slot 8,191", 8191, 1, 1, true},          {"slot 8,192", 8192, 1, 0, false},
        {"two from slot 8,191", 8191, 2, 0, false}, {"the whole pool", 0, 8192, 0, true},
        {"none", 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([c] {
            zp2test::LogCapture log;
            drawtest::StartFrame();
            const u32 pool = zp2_big_buffer(2, 1u << 20);
            D_8017C7F0 = pool;
            D_8017C118 = c.used;
            D_80091E70 = c.parity;
            const u32 got = EmitMatrixSlots(c.n);
            CHILD_EXPECT_EQ(got, c.taken ? pool + u32(c.used) * 128 + u32(c.parity) * 64 : 0);
            CHILD_EXPECT_EQ(D_8017C118, c.taken ? c.used + c.n : c.used);
            // Asking for no slots also returns 0 and leaves the count alone, but is not reported
            // as a full pool.
            const bool full = !c.taken && c.n > 0;
            CHILD_EXPECT_EQ(Count(log.Text(), "matrix pool full, the rest dropped"), full ? 1 : 0);
            if (c.taken) {
                // The last matrix of the take lies inside the pool.
                const u32 last = got + u32(c.n - 1) * 128 + 63;
                CHILD_EXPECT(last < pool + (1u << 20));
            }
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

TEST(Emit, NoMatrixPoolRefusesWithoutALine) {
    auto r = zp2test::RunInChild([] {
        zp2test::LogCapture log;
        drawtest::StartFrame();
        D_8017C7F0 = 0;
        D_8017C118 = 3;
        CHILD_EXPECT_EQ(EmitMatrixSlots(1), 0u);
        CHILD_EXPECT_EQ(D_8017C118, 3);
        // A missing pool is told apart from a full one: the take fails, the count stays 3 and
        // nothing is logged.
        CHILD_EXPECT(log.Text().find("full") == std::string::npos);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Emit, TheTwentySixthLookAtIsRefusedAndThePoolBaseKept) {
    for (const s32 parity : {0, 1}) {
        auto r = zp2test::RunInChild([parity] {
            zp2test::LogCapture log;
            drawtest::StartFrame();
            const u32 pool = zp2_big_buffer(2, 1u << 20);
            D_8017C7F0 = pool;
            D_80091E70 = parity;
            CHILD_EXPECT_EQ(D_8017C114, 0);
            for (s32 i = 0; i < 25; ++i) {
                const u32 at = EmitLookAt();
                // A record is 64 bytes, split into 32 for each parity.
                CHILD_EXPECT_EQ(at, GameWord(D_8017C1B0) + u32(i) * 64 + u32(parity) * 32);
                std::memset(GamePtr<void>(at), 0xEE, 32);  // the look-at builder fills a half
            }
            // Four views of eight racers want 32.
            for (int i = 25; i < 32; ++i) CHILD_EXPECT_EQ(EmitLookAt(), 0u);
            CHILD_EXPECT_EQ(D_8017C114, 25);
            // By the addresses in the names, 25 records of 64 bytes end at 0x8017C1B0 + 0x640 =
            // 0x8017C7F0, the matrix pool's base word. A 26th record would lie on top of it.
            CHILD_EXPECT_EQ(D_8017C7F0, pool);
            CHILD_EXPECT_EQ(Count(log.Text(), "look-at records full, the rest dropped"), 1);
            // The next frame starts again from the first record.
            func_800701C8();
            drawtest::StartFrame();
            // The parity has flipped by the next frame, so the first record's other half is handed
            // out.
            CHILD_EXPECT_EQ(EmitLookAt(), GameWord(D_8017C1B0) + u32(parity ^ 1) * 32);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "parity " << parity << "\n" << r.err;
    }
}

}  // namespace

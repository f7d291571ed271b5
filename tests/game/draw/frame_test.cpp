// The frame's framing: which part of the big buffers a task buffer's frame
// takes, the exact commands that open and close a frame, and the graphics
// task record handed to the system layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/testmode/big_buffer.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::TraceLine;

// Takes a graphics task through its stages on the game's own globals. func_8006CF98 opens a frame
// in one part of the big buffers, func_800701C8 closes it, and func_8006CE9C or func_8006CD8C
// fills the record at buffer + 16 and starts it. The commands are read back as trace text, either
// from D_8017C8A8, where the frame's list begins, or from buffer + 88, the task's own list that
// branches there. Each case runs in a child, so the globals it writes do not reach the next one. A
// part is 2 MiB, so part 3 begins 0x600000 bytes in.
constexpr u32 kPart = 2u << 20;
constexpr u32 kBufferBytes = 128328;

std::vector<uint8_t> sTaskSeen;  // the task record as the start call saw it

}  // namespace

ZP2_WATCH(void, func_80086A44, (uint32_t task), (task))
extern "C" void __real_func_80086BD4(uint32_t task);
// Seen, not passed on: no render loop takes the task here.
extern "C" void __wrap_func_80086BD4(uint32_t task) {
    // Recorded by hand because this wrapper does not come from ZP2_WATCH; the call still has to
    // appear in WatchedCalls after func_80086A44 for the order check.
    zp2test::RecordCall("func_80086BD4", {task});
    const auto* p = GamePtr<uint8_t>(task);
    // The 64 bytes are copied at the moment of the call, so the test compares what the start call
    // was given and not what the buffer holds later.
    sTaskSeen.assign(p, p + 64);
}

namespace {

// Both texts go to stderr on a mismatch, which the parent prints through r.err when the child's
// exit code is not 0.
bool SameText(const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
    return false;
}

// Task buffers in test memory, one after the other as the scheduler lays them.
u32 TaskBuffer(int i) { return zp2test::TestWord(0x10000 + u32(i) * kBufferBytes); }

// The two sizes show up in the depth clear as 10.2 fixed point: the last column is (320 - 1) * 4 =
// 0x4FC and the last row (240 - 1) * 4 = 0x3BC, together 0xF64FC3BC. D_80173BC0 is the depth image
// and D_80091E60 the base of segment 1.
void SetScreen() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    D_80173BC0 = zp2test::TestWord(0x200000);
    D_80091E60 = zp2test::TestWord(0x300000);
}

// Ownership carries over from step to step, so the order of the table matters. Four buffers fill
// the four parts, E then displaces A, and C, E and B must still find their own parts afterwards.
// In the last step A owns nothing and takes part 0 back.
TEST(Frame, EachTaskBufferKeepsItsPartAndAFifthTakesPartZero) {
    auto r = zp2test::RunInChild([] {
        const u32 lists = zp2_big_buffer(0, 1), data = zp2_big_buffer(1, 1);
        struct Step {
            int buffer;  // A to E as 0 to 4
            u32 part;
        };
        // E finds every part owned and takes part 0 from A; A then has none.
        const Step steps[] = {{0, 0}, {1, 1}, {0, 0}, {2, 2}, {3, 3}, {4, 0}, {2, 2}, {4, 0}, {1, 1}, {0, 0}};
        zp2test::ChildChecks check;
        int n = 0;
        for (const Step& s : steps) {
            check.Case("step " + std::to_string(n++));
            const u32 buffer = TaskBuffer(s.buffer);
            func_8006CF98(buffer, 0);
            const u32* own = GamePtr<u32>(buffer + 88);
            // 0xDE01 is a branch without a return address, so the task's list ends where the
            // part's list ends.
            CHILD_CHECK_EQ(check, own[0], 0xDE010000u);
            CHILD_CHECK_EQ(check, own[1], lists + s.part * kPart);
            CHILD_CHECK_EQ(check, D_8017C8A8, lists + s.part * kPart);
            CHILD_CHECK_EQ(check, D_80173C10, data + s.part * kPart);
            CHILD_CHECK_EQ(check, D_80178690, data + s.part * kPart);
            // Each frame is closed before the next opens, as in a real run of frames.
            func_800701C8();
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The opening has seven commands of its own, and the depth clear puts five more between the depth
// image and the final colour image.
TEST(Frame, OpensWithSevenCommandsOrTwelveWithTheDepthClear) {
    for (const s32 clear : {0, 1}) {
        auto r = zp2test::RunInChild([clear] {
            drawtest::EndStaticLists();
            SetScreen();
            const u32 buffer = TaskBuffer(1);
            const u32 fb = zp2test::TestWord(0x280000);
            GamePtr<GfxTaskBuffer>(buffer)->frameBuffer = fb;
            D_80091E54 = clear;
            // Starts at a value other than 0 so that the reset checked below can be seen.
            D_8017C114 = 7;
            func_8006CF98(buffer, 0);

            const u32 z = D_80173BC0;
            std::string want = TraceLine(0, 0xDB060000, 0) + TraceLine(0, 0xDB060004, D_80091E60) +
                               TraceLine(0, 0xDE000000, GameWord(D_80093980)) + TraceLine(1, 0xDF000000, 0) +
                               TraceLine(0, 0xDE000000, GameWord(D_800934E0)) + TraceLine(1, 0xDF000000, 0) +
                               TraceLine(0, 0xFE000000, z);
            // The clear points the colour image at the depth buffer, fills it in fill mode, and so
            // needs the real frame buffer set again after it. Without that last command the frame
            // would draw into the depth buffer.
            if (clear)
                want += TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xE3000A01, 0x00300000) +
                        TraceLine(0, 0xFF10013F, z) + TraceLine(0, 0xF7000000, 0xFFFCFFFC) +
                        TraceLine(0, 0xF64FC3BC, 0);
            want += TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xFF10013F, fb);
            CHILD_EXPECT(SameText(zp2test::TraceList(D_8017C8A8).Text(), want));
            // A command is 8 bytes. The end commands of the two called lists are traced at depth 1
            // but lie outside the frame's list, so they are not in this count.
            CHILD_EXPECT_EQ((D_80173CC0 - D_8017C8A8) / 8, clear ? 12 : 7);
            CHILD_EXPECT_EQ(D_8017C114, 0);
            CHILD_EXPECT_EQ(D_8017C930, z);
            CHILD_EXPECT_EQ(D_80170870, fb);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "clear " << clear << "\n" << r.err;
    }
}

// State 2 adds a call of D_80093358 before the closing pair; states 0 and 3 close with the pair
// alone. Both parities are tried, as the flip is an exclusive or with 1.
TEST(Frame, EndClosesTheListResetsTheSlotsAndFlipsTheParity) {
    struct Case {
        s32 state;
        s32 parity;
    };
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{3, 1}}) {
        auto r = zp2test::RunInChild([c] {
            drawtest::EndStaticLists();
            SetScreen();
            const u32 buffer = TaskBuffer(0);
            func_8006CF98(buffer, 0);
            const u32 opened = D_80173CC0;
            D_80091E70 = c.parity;
            D_8017C118 = 300;
            D_80173BC4 = c.state;
            func_800701C8();

            // The whole task from its own list: the branch, the frame, its end.
            const zp2test::DlTrace t = zp2test::TraceList(buffer + 88);
            std::string tail;
            if (c.state == 2) tail = TraceLine(1, 0xDE000000, GameWord(D_80093358)) + TraceLine(2, 0xDF000000, 0);
            tail += TraceLine(1, 0xE9000000, 0) + TraceLine(1, 0xDF000000, 0);
            const std::string text = t.Text();
            // rfind from position 0 tests for a prefix: the branch has to be the very first
            // command.
            CHILD_EXPECT(text.rfind(TraceLine(0, 0xDE010000, D_8017C8A8), 0) == 0);
            // The subtraction in the next check is unsigned and would wrap if the text were
            // shorter than the tail.
            CHILD_EXPECT(text.size() >= tail.size());
            CHILD_EXPECT(SameText(text.substr(text.size() - tail.size()), tail));
            // Three commands of 8 bytes in state 2, otherwise the full sync and the end command.
            CHILD_EXPECT_EQ(D_80173CC0, opened + (c.state == 2 ? 24 : 16));
            CHILD_EXPECT_EQ(D_8017C118, 0);
            CHILD_EXPECT_EQ(D_80091E70, c.parity ^ 1);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "state " << c.state << "\n" << r.err;
    }
}

// Of the cheat bits tried, only 0x4 selects the other microcode and its data; 0x1 and 0x10
// together leave the normal pair.
TEST(Frame, TaskStartFillsTheRecordAndStartsIt) {
    for (const u32 cheats : {0u, 0x4u, 0x1u | 0x10u}) {
        auto r = zp2test::RunInChild([cheats] {
            const u32 buffer = TaskBuffer(1);
            // The fill makes a field that the start call leaves unwritten read 0xAAAAAAAA, even
            // one whose right value is 0.
            std::memset(GamePtr<void>(buffer), 0xAA, 96);
            D_80092B88 = cheats;
            const u32 task = func_8006CE9C(buffer, 4136);
            CHILD_EXPECT_EQ(task, buffer + 16);

            const bool lines = cheats & 0x4;
            const u32 want[16] = {1,
                                  0,
                                  GameWord(D_800777C8),
                                  208,
                                  lines ? GameWord(D_80077898) : GameWord(D_80078A28),
                                  4096,
                                  lines ? GameWord(D_80094250) : GameWord(D_80094640),
                                  2048,
                                  GameWord(D_80190810),
                                  1024,
                                  GameWord(D_801928A0),
                                  GameWord(D_801A28A0),
                                  buffer + 88,
                                  4136,
                                  GameWord(D_8016C5D0),
                                  3072};
            CHILD_EXPECT_EQ(sTaskSeen.size(), 64u);
            for (int i = 0; i < 16; ++i) {
                u32 seen;
                // The snapshot is a byte vector, so each word is copied out instead of being read
                // through a cast pointer.
                std::memcpy(&seen, sTaskSeen.data() + 4 * i, 4);
                if (seen != want[i]) std::fprintf(stderr, "field +%d\n", 4 * i);
                CHILD_EXPECT_EQ(seen, want[i]);
            }
            // Loaded, then started, both with the record.
            const auto calls = zp2test::WatchedCalls();
            CHILD_EXPECT_EQ(calls.size(), 2u);
            CHILD_EXPECT(calls[0].name == "func_80086A44" && calls[0].args[0] == task);
            CHILD_EXPECT(calls[1].name == "func_80086BD4" && calls[1].args[0] == task);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "cheats " << cheats << "\n" << r.err;
    }
}

TEST(Frame, TaskStartWithoutASizeGivesTheFramesListSize) {
    auto r = zp2test::RunInChild([] {
        drawtest::EndStaticLists();
        SetScreen();
        const u32 buffer = TaskBuffer(0);
        func_8006CF98(buffer, 0);
        func_800701C8();
        const u32 bytes = D_80173CC0 - D_8017C8A8;
        // Seven opening commands and two closing ones, 72 bytes.
        CHILD_EXPECT_EQ(bytes, 9u * 8);
        CHILD_EXPECT_EQ(func_8006CD8C(buffer), buffer + 16);
        CHILD_EXPECT_EQ(GamePtr<GfxTaskBuffer>(buffer)->task.listSize, bytes);
        // The record points at the task's own list, although the size beside it is that of the
        // list in the big buffer.
        CHILD_EXPECT_EQ(GamePtr<GfxTaskBuffer>(buffer)->task.list, buffer + 88);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

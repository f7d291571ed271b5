// The retrace timer in test mode, with the real thread layer and harness.
// Nothing here measures time: a child that never finishes is cut off by
// its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "port/ultra/devices.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/retrace.h"
#include "port/ultra/ultra64.h"
#include "tests/support/child_process.h"

namespace {

using ::testing::HasSubstr;

uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

uint32_t sBlock[64];

void Spin(uint32_t) {
    for (;;) asm volatile("");
}

TEST(TestModeTimer, RetracesFollowAtOnceWhileNoGameThreadRuns) {
    zp2test::ChildOptions o;
    // Six thousand retraces are 100 s of real time; an unpaced run ends long before the bound.
    o.env = {{"ZP2_REPLAY", "idle:6000"}};
    o.timeoutSeconds = 60;
    auto r = zp2test::RunInChild(
        [] {
            zp2_test_prestart();
            func_80086DD8(254);
            for (;;) pause();
            return 1;
        },
        o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err,
                HasSubstr("[zp2] test mode: idle replay finished after 0 reads, 6000 retraces (0 forced)\n"));
}

TEST(TestModeTimer, AStuckGameThreadGetsForcedRetraces) {
    zp2test::ChildOptions o;
    o.env = {{"ZP2_REPLAY", "idle:2"}};
    auto r = zp2test::RunInChild(
        [] {
            zp2_test_prestart();
            func_8007BD08(Addr(sBlock), 3, Addr(reinterpret_cast<void*>(&Spin)), 0, 0, 10);
            func_8007D0E8(Addr(sBlock));
            func_80086DD8(254);
            for (;;) pause();
            return 1;
        },
        o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: retrace 1 forced"));
    // Outside the game's code no spin can be told from progress: only the 2 s rule forces it.
    EXPECT_THAT(r.err, HasSubstr(" forced after 2 s (this run may not repeat): thread 3 (priority 10) in "));
    EXPECT_THAT(r.err, HasSubstr("idle replay finished after 0 reads, 2 retraces (2 forced)\n"));
}

TEST(TestModeTimer, TimeCallFollowsTheRetraceCount) {
    zp2test::ChildOptions o;
    o.env = {{"ZP2_REPLAY", "idle:4000000000"}};
    auto r = zp2test::RunInChild(
        [] {
            if (func_8007C948() != 16 || func_8007C948() != 32) return 10;
            gRetraces.store(2);
            if (func_8007C948() != 1564062 + 16) return 11;
            for (int i = 0; i < 40010; ++i) func_8007C948();
            return func_8007C948() == 1564062 + 16 * 40000 ? 0 : 12;
        },
        o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

uint32_t sTask[16];
uint32_t sList[2] = {0xDF000000, 0};
std::atomic<int> sHandedBack{0};

void DrawOneFrame(uint32_t) {
    sTask[0] = kSpTaskGfx;
    sTask[kSpTaskData / 4] = Addr(sList);
    sTask[kSpTaskSize / 4] = sizeof sList;
    func_80086BD4(Addr(sTask));
    sHandedBack.store(1);
    sHandedBack.notify_all();
    for (;;) pause();
}

TEST(TestModeTimer, HandOverWaitsUntilTheFrameIsDrawn) {
    zp2test::ChildOptions o;
    o.env = {{"ZP2_REPLAY", "idle:4000000000"}};
    auto r = zp2test::RunInChild(
        [] {
            zp2_test_prestart();
            func_8007BD08(Addr(sBlock), 3, Addr(reinterpret_cast<void*>(&DrawOneFrame)), 0, 0, 10);
            func_8007D0E8(Addr(sBlock));
            if (zp2_take_gfx(30000) != sList) return 10;
            // The game thread is still inside its task start: the frame is not drawn yet.
            if (sHandedBack.load() != 0) return 11;
            zp2_gfx_done();
            sHandedBack.wait(0);  // a hand-back that never comes is cut off by the child's bound
            return sHandedBack.load() == 1 ? 0 : 12;
        },
        o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Test runs account for audio themselves: the length register follows what
// the game queued and drains by one retrace of 22,050 Hz audio per retrace.
uint32_t sAiQueue[6], sAiSlots[8], sAiBlock[64];
uint32_t sAudio[2048];  // 8,192 bytes: 2,048 stereo frames
uint32_t sAiRead[4];
int32_t sAiAnswer = -1;
std::atomic<int> sAiDone{0};

void AudioReader(uint32_t) {
    sAiAnswer = func_80086848(Addr(sAudio), sizeof sAudio);
    sAiRead[0] = zp2_io_read32(0xA4500004);
    for (int i = 1;; ++i) {
        uint32_t m = 0;
        func_8007CD08(Addr(sAiQueue), Addr(&m), 1);
        if (i < 4) sAiRead[i] = zp2_io_read32(0xA4500004);
        if (i == 3) {
            sAiDone.store(1);
            sAiDone.notify_all();
        }
    }
}

TEST(TestModeTimer, AudioLengthFollowsQueuedAudioAndDrainsEachRetrace) {
    zp2test::ChildOptions o;
    o.env = {{"ZP2_REPLAY", "idle:1000"}};
    auto r = zp2test::RunInChild(
        [] {
            zp2_test_prestart();
            func_8007BCD8(Addr(sAiQueue), Addr(sAiSlots), 8);
            func_800872A8(Addr(sAiQueue), 1, 1);
            func_8007BD08(Addr(sAiBlock), 3, Addr(reinterpret_cast<void*>(&AudioReader)), 0, 0, 10);
            func_8007D0E8(Addr(sAiBlock));
            func_80086DD8(254);
            sAiDone.wait(0);  // cut off by the child's bound if the retraces never come
            // 2,048,000 thousandths queued, less 367,868 per retrace: 2,048, 1,680, 1,312 and 944 frames.
            CHILD_EXPECT_EQ(sAiRead[0], (2048 - 1024) * 4);
            CHILD_EXPECT_EQ(sAiRead[1], (1680 - 1024) * 4);
            CHILD_EXPECT_EQ(sAiRead[2], (1312 - 1024) * 4);
            CHILD_EXPECT_EQ(sAiRead[3], 0);
            CHILD_EXPECT_EQ(sAiAnswer, 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

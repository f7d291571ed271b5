#include "port/ultra/retrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

TEST(RetracePacer, DeadlinesAreExactStepsWithoutDrift) {
    const int64_t start = 1000;
    RetracePacer pacer(start);
    // Each tick wakes a little late; the deadlines must not move with it.
    int64_t now = start;
    for (int n = 1; n <= 1000; ++n) {
        int64_t sleep = pacer.Next(now);
        EXPECT_EQ(pacer.Deadline(), start + int64_t(n) * 16683333);
        ASSERT_GT(sleep, 0);
        now += sleep + 250000;
    }
}

TEST(RetracePacer, LateTickCatchesUpWithoutSleeping) {
    RetracePacer pacer(0);
    EXPECT_EQ(pacer.Next(0), 16683333);
    // Stalled for a bit over three periods after retrace 1.
    int64_t now = 16683333 * 4 + 10;
    EXPECT_EQ(pacer.Next(now), 0);  // retrace 2
    EXPECT_EQ(pacer.Next(now), 0);  // retrace 3
    EXPECT_EQ(pacer.Next(now), 0);  // retrace 4
    EXPECT_EQ(pacer.Next(now), 16683333 * 5 - now);  // retrace 5 is in the future again
    EXPECT_EQ(pacer.Deadline(), 16683333 * 5);
}

TEST(RetraceGating, IntervalAndWatchLine) {
    struct Case {
        uint32_t n, interval;
        bool due;
    } cases[] = {{1, 1, true}, {2, 1, true}, {1, 2, false}, {2, 2, true}, {3, 2, false},
                 {4, 2, true}, {1, 0, false}, {2, 0, false}, {0xFFFFFFFF, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(Zp2RetraceMessageDue(c.n, c.interval), c.due) << c.n << "/" << c.interval;
    EXPECT_FALSE(Zp2WatchLineDue(59));
    EXPECT_TRUE(Zp2WatchLineDue(60));
    EXPECT_FALSE(Zp2WatchLineDue(61));
    EXPECT_TRUE(Zp2WatchLineDue(120));
}

// A small fake memory: N64 0x80001000.. maps to host 0x10000.., and only
// the words placed in sMemory can be read.
std::map<uintptr_t, uint8_t> sMemory;

void PutWord(uintptr_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) sMemory[at + i] = uint8_t(v >> (8 * i));
}

uintptr_t FakeTranslate(uint32_t n64) {
    return n64 >= 0x80001000 && n64 < 0x80002000 ? 0x10000 + (n64 - 0x80001000) : 0;
}

bool FakeRead(uintptr_t at, void* out, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        auto it = sMemory.find(at + i);
        if (it == sMemory.end()) return false;
        static_cast<uint8_t*>(out)[i] = it->second;
    }
    return true;
}

TEST(WatchLine, ItemsByTypeStepAndUnreadable) {
    sMemory.clear();
    PutWord(0x10000, 0xFFFFFFFE);  // 80001000: -2
    PutWord(0x10010, 0x20000);     // 80001010: a pointer
    PutWord(0x20000, 0);
    PutWord(0x20008, 0xCAFEF00D);  // what it leads to, +8
    PutWord(0x10020, 0);           // 80001020: a zero pointer
    PutWord(0x10030, 0x30000);     // 80001030: a pointer to readable memory...
    PutWord(0x30000, 1);           // ...whose offset leads off it
    float f = 1.5f;
    uint32_t fw;
    std::memcpy(&fw, &f, 4);
    PutWord(0x10040, fw);
    struct Case {
        const char* items;
        const char* line;
    } cases[] = {
        {"80001000:i,80001010>8", " 80001000=-2 80001010=CAFEF00D"},
        {"80001020>8", " 80001020=?"},
        {"80001030>100", " 80001030=?"},  // the final read is checked too
        {"80001000:b,80001000:h,80001000", " 80001000=254 80001000=-2 80001000=FFFFFFFE"},
        {"80001040:f", " 80001040=1.5"},
        {"80001000:x", " 80001000=FFFFFFFE"},
        {"70000000", " 70000000=?"},
        {"80001ffe:h", " 80001FFE=?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2WatchItems(c.items, FakeTranslate, FakeRead), c.line) << c.items;
}

TEST(WatchLine, ThreadsAndQueues) {
    std::vector<Zp2ThreadView> threads = {{-1, 127, 4, false, 0, 0}, {3, 10, 3, true, 0x80174709, 0x90001234},
                                          {4, 7, 2, false, 0x80174BD0, 0}};
    EXPECT_EQ(Zp2WatchThreads(threads),
              std::string(" [-1 p127 P00000000 @(nil)]") +
                  " [3 p10 W q80174709 @0x90001234] [4 p7 r00000000 @(nil)]");
    EXPECT_EQ(Zp2WatchQueues({{0x80174708, 0, 32}, {0x80173C48, 2, 32}}), " 80174708 0/32 80173C48 2/32");
}

TestRetraceClock::Sample sNext;
int sSamples = 0;
TestRetraceClock::Sample Sampler(void*) {
    ++sSamples;
    return sNext;
}

TEST(TestRetraceClock, WhenTheRetraceHappens) {
    const int64_t ms = 1000000, L = 30 * ms;
    {
        TestRetraceClock c(1, L);
        EXPECT_EQ(c.Check(5, 0, false, false, 0, Sampler, nullptr), TestRetraceClock::kNow);  // nothing runs
        EXPECT_EQ(c.Check(5, 0, true, true, 0, Sampler, nullptr), TestRetraceClock::kWait);   // a frame is drawn
    }
    {
        TestRetraceClock c(2, L);  // paced: never before the deadline
        EXPECT_EQ(c.Check(99, 100, false, false, 0, Sampler, nullptr), TestRetraceClock::kWait);
        EXPECT_EQ(c.Check(100, 100, false, false, 0, Sampler, nullptr), TestRetraceClock::kNow);
    }
    {
        // A thread spinning in game code: same hash, switch time unmoved, more than L apart.
        TestRetraceClock c(1, L);
        sSamples = 0;
        sNext = {true, 42};
        int64_t sw = 1000 * ms;
        EXPECT_EQ(c.Check(sw + L, 0, true, false, sw, Sampler, nullptr), TestRetraceClock::kWait);
        EXPECT_EQ(sSamples, 0);  // not yet more than L
        EXPECT_EQ(c.Check(sw + L + 1, 0, true, false, sw, Sampler, nullptr), TestRetraceClock::kWait);
        EXPECT_EQ(c.Check(sw + 2 * L + 1, 0, true, false, sw, Sampler, nullptr), TestRetraceClock::kWait);
        EXPECT_EQ(c.Check(sw + 2 * L + 2, 0, true, false, sw, Sampler, nullptr), TestRetraceClock::kForcedSpin);
        // A thread that switched in the meantime is not spinning.
        EXPECT_EQ(c.Check(sw + 5 * L, 0, true, false, sw + 3 * L, Sampler, nullptr), TestRetraceClock::kWait);
        // Memory that keeps changing is progress.
        sNext = {true, 43};
        EXPECT_EQ(c.Check(sw + 5 * L + 1, 0, true, false, sw + 3 * L, Sampler, nullptr), TestRetraceClock::kWait);
        sNext = {true, 44};
        EXPECT_EQ(c.Check(sw + 7 * L, 0, true, false, sw + 3 * L, Sampler, nullptr), TestRetraceClock::kWait);
        // Outside game code no hash is taken; only the 2-second limit forces it.
        sNext = {false, 44};
        EXPECT_EQ(c.Check(sw + 3 * L + 2000 * ms, 0, true, false, sw + 3 * L, Sampler, nullptr),
                  TestRetraceClock::kWait);
        EXPECT_EQ(c.Check(sw + 3 * L + 2000 * ms + 1, 0, true, false, sw + 3 * L, Sampler, nullptr),
                  TestRetraceClock::kForced2s);
    }
    {
        // In mode 2 the time counts from the deadline when that is later.
        TestRetraceClock c(2, L);
        sNext = {false, 0};
        EXPECT_EQ(c.Check(500 * ms + 2000 * ms, 500 * ms, true, false, 0, Sampler, nullptr), TestRetraceClock::kWait);
        EXPECT_EQ(c.Check(500 * ms + 2000 * ms + 1, 500 * ms, true, false, 0, Sampler, nullptr),
                  TestRetraceClock::kForced2s);
    }
}

TEST(TestRetraceClock, SpinLimitSetting) {
    EXPECT_EQ(Zp2SpinLimitNs(nullptr), 30000000);
    EXPECT_EQ(Zp2SpinLimitNs(""), 30000000);
    EXPECT_EQ(Zp2SpinLimitNs("5"), 5000000);
    EXPECT_EQ(Zp2SpinLimitNs("x"), 30000000);
    EXPECT_EQ(Zp2SpinLimitNs("-3"), 30000000);
}

}  // namespace

// The rumble step over four ports' counters, and the sender with its clock.
#include "port/input/rumble.h"
#include "port/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zp2input::RumbleSender;
using zp2input::RumbleStep;
using zp2input::RumbleWords;

// Tests rumble in two halves: RumbleStep, which turns four ports' counters into one strength per
// port, and RumbleSender, which turns strengths into motor speeds and decides when to send them.
// Counters holds the words for the first half, and Words gives the step access to these arrays
// themselves, so countdowns carry over from one step to the next. The sender tests run on a clock
// that moves only when a test advances it.
struct Counters {
    int32_t status[4] = {};
    int32_t remaining[4] = {};
    int32_t period[4] = {};
    int32_t fade[4] = {};
    RumbleWords Words() { return {status, remaining, period, fade}; }
};

struct Sent {
    unsigned port;
    float value;
};

// Collects the calls in the order they are made; the tests index the result by port, which holds
// because the step goes through the ports from 0 to 3.
std::vector<Sent> Step(Counters& c, int stop = 0, bool paused = false, bool on = true) {
    std::vector<Sent> sent;
    RumbleStep(stop, c.Words(), paused, on, [&](unsigned port, float v) { sent.push_back({port, v}); });
    return sent;
}

// With both period and fade set, the period decides: 1/2 on all five steps. After that the count
// stays at 0 instead of going negative.
TEST(RumbleStep, PeriodGivesOneOverPeriodThroughout) {
    Counters c;
    c.remaining[1] = 5;
    c.period[1] = 2;
    c.fade[1] = 4;
    for (int i = 0; i < 5; i++) {
        auto sent = Step(c);
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_FLOAT_EQ(sent[1].value, 0.5f);
        EXPECT_EQ(sent[0].value, 0.0f);
    }
    EXPECT_EQ(c.remaining[1], 0);
    EXPECT_EQ(Step(c)[1].value, 0.0f);
    EXPECT_EQ(c.remaining[1], 0);
}

TEST(RumbleStep, FullThenFadingFractions) {
    Counters c;
    c.remaining[2] = 40;
    c.fade[2] = 30;
    std::vector<float> got;
    for (int i = 0; i < 41; i++) got.push_back(Step(c)[2].value);
    // Strength is 1/(fade - remaining) once that difference exceeds 1. Step 11 has 29 left and is
    // still full; step 12 has 28 left and gives 1/(30 - 28) = 0.5. Step 40 finds nothing left and
    // gives zero.
    for (int i = 0; i < 12; i++) EXPECT_EQ(got[i], 1.0f) << i;
    for (int i = 12; i < 40; i++) EXPECT_FLOAT_EQ(got[i], 1.0f / static_cast<float>(i - 10)) << i;
    EXPECT_EQ(got[40], 0.0f);
}

TEST(RumbleStep, PausedStatusFiveStopAndTestMode) {
    Counters c;
    for (int p = 0; p < 4; p++) c.remaining[p] = 10;
    c.status[3] = 5;
    auto sent = Step(c, 0, true);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(sent[p].value, 0.0f);
        EXPECT_EQ(c.remaining[p], 10);
    }
    sent = Step(c);
    EXPECT_EQ(sent[0].value, 1.0f);
    EXPECT_EQ(sent[3].value, 0.0f);
    EXPECT_EQ(c.remaining[0], 9);
    EXPECT_EQ(c.remaining[3], 10);
    // With on false nothing is sent, yet the count still runs from 9 to 8. A pause does the
    // opposite: it sends zeros and holds the counts.
    EXPECT_TRUE(Step(c, 0, false, false).empty());
    EXPECT_EQ(c.remaining[0], 8);
    // A stop sends zero to every port and leaves the counts alone.
    sent = Step(c, 1);
    ASSERT_EQ(sent.size(), 4u);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(sent[p].port, static_cast<unsigned>(p));
        EXPECT_EQ(sent[p].value, 0.0f);
    }
    EXPECT_EQ(c.remaining[0], 8);
    EXPECT_TRUE(Step(c, 1, false, false).empty());
}

struct Motor {
    unsigned port;
    uint16_t low, high;
    int64_t at;
};

// The clock counts nanoseconds. The sender is declared after the members that its callbacks and
// testUntil refer to, since members are built in declaration order. The motor callback returns how
// many pads it reached, which the log line reports.
class Sender : public ::testing::Test {
  protected:
    int64_t now = 1'000'000'000;
    std::vector<Motor> motors;
    size_t padsPerPort = 1;
    std::atomic<int64_t> testUntil{0};
    RumbleSender sender{[this] { return now; },
                        [this](unsigned port, uint16_t low, uint16_t high) {
                            motors.push_back({port, low, high, now});
                            return padsPerPort;
                        },
                        testUntil};
    std::string log;
    void SetUp() override {
        Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &log);
    }
    // The sink holds a pointer to this fixture's log string, so it must be removed before the
    // fixture is destroyed.
    void TearDown() override { Zp2SetLogSink(nullptr, nullptr); }
};

// Strength times percent is limited to 1 and then scaled to 65535, dropping fractions: 0.5 gives
// 32767. The high motor gets 40% of that scale, 26214 at full. The limit applies to the product,
// so 0.5 at 300 percent reaches full speed. Port 4 is out of range and sends nothing.
TEST_F(Sender, StrengthScaledToMotorSpeeds) {
    sender.Send(0, 0.5f, 100);
    sender.Send(1, 1.0f, 100);
    sender.Send(2, 1.0f, 50);
    sender.Send(3, 0.5f, 300);  // clamped to full
    ASSERT_EQ(motors.size(), 4u);
    EXPECT_EQ(motors[0].low, 32767);
    EXPECT_EQ(motors[0].high, 13107);
    EXPECT_EQ(motors[1].low, 65535);
    EXPECT_EQ(motors[1].high, 26214);
    EXPECT_EQ(motors[2].low, 32767);
    EXPECT_EQ(motors[3].low, 65535);
    sender.Send(4, 1.0f, 100);
    EXPECT_EQ(motors.size(), 4u);
}

TEST_F(Sender, HeldStrengthIsResentEvery150Ms) {
    const int64_t retrace = 16'683'333;
    std::vector<int> sentAt;
    for (int step = 0; step < 30; step++) {
        size_t before = motors.size();
        sender.Send(0, 0.5f, 100);
        if (motors.size() != before) sentAt.push_back(step);
        now += retrace;
    }
    // Eight retraces are about 133 ms and nine about 150.15 ms, so the ninth is the first to reach
    // the 150 ms limit.
    EXPECT_EQ(sentAt, (std::vector<int>{0, 9, 18, 27}));
    sender.Send(0, 0.25f, 100);  // a change goes out at once
    EXPECT_EQ(motors.back().low, 16383);
}

// A port that has never rumbled gets no zero at all. After a rumble, a setting of 0 percent sends
// a single zero, which is not repeated although each step lasts longer than 150 ms.
TEST_F(Sender, HeldZeroOnceAndNothingFromAFreshStart) {
    for (int i = 0; i < 20; i++) {
        sender.Send(1, 0.0f, 100);
        now += 200'000'000;
    }
    EXPECT_TRUE(motors.empty());
    sender.Send(1, 1.0f, 100);
    for (int i = 0; i < 20; i++) {
        sender.Send(1, 1.0f, 0);
        now += 200'000'000;
    }
    ASSERT_EQ(motors.size(), 2u);
    EXPECT_EQ(motors[1].low, 0);
    EXPECT_EQ(motors[1].high, 0);
}

TEST_F(Sender, TestGivesFullStrengthFor500Ms) {
    sender.StartTest();
    sender.Send(0, 0.0f, 100);
    sender.Send(2, 0.2f, 50);
    now += 499'999'999;
    sender.Send(3, 0.0f, 100);
    // Exactly 500 ms after the start the test is over, so port 1 is back to its own zero; never
    // having rumbled, it sends nothing, which leaves three calls.
    now += 1;
    sender.Send(1, 0.0f, 100);
    ASSERT_EQ(motors.size(), 3u);
    EXPECT_EQ(motors[0].low, 65535);
    EXPECT_EQ(motors[1].low, 32767);  // the setting still scales
    EXPECT_EQ(motors[2].port, 3u);
    EXPECT_EQ(motors[2].low, 65535);
}

// The zero on port 0 doesn't count as a rumble, so port 2 is the first, logged as player 3 because
// the text counts from 1. Port 1's later rumble adds no line.
TEST_F(Sender, FirstRumbleLoggedOnce) {
    padsPerPort = 2;
    sender.Send(0, 0.0f, 100);
    sender.Send(2, 0.5f, 100);
    sender.Send(1, 0.7f, 100);
    EXPECT_EQ(log, "[zp2] first rumble: player 3, 2 pad(s) on its port\n");
}

}  // namespace

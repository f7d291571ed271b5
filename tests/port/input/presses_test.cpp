// Scripted presses as a function of their text and the time.
#include "port/input/presses.h"

#include <gtest/gtest.h>

namespace {

using zp2input::ParsePresses;
using zp2input::PressesAt;

// Parses scripts of comma-separated time:mask[:duration[:stick]] entries and asks which buttons
// and stick value hold at a given time. Masks are hexadecimal, and an entry without a duration
// lasts 0.25 s with its end excluded, so one from 1.5 is already over at 1.75. Stick values are
// limited to 80 either way: -90 reads as -80.
TEST(ScriptedPresses, ActiveEntriesByTime) {
    auto p = ParsePresses("1.5:8000,2:1000:0.1:-90");
    ASSERT_EQ(p.size(), 2u);
    struct Case {
        double t;
        uint16_t mask;
        bool hasStick;
        int stick;
    };
    const Case cases[] = {
        {1.49, 0, false, 0},     {1.5, 0x8000, false, 0}, {1.6, 0x8000, false, 0}, {1.75, 0, false, 0},
        {2.0, 0x1000, true, -80}, {2.05, 0x1000, true, -80}, {2.15, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto now = PressesAt(p, c.t);
        EXPECT_EQ(now.mask, c.mask) << c.t;
        EXPECT_EQ(now.hasStick, c.hasStick) << c.t;
        if (c.hasStick) EXPECT_EQ(now.stick, c.stick) << c.t;
    }
}

// An entry without a mask, such as the lone 5, ends parsing: what came before is kept, and the
// valid 0:20 after it is dropped.
TEST(ScriptedPresses, ParsingStopsAtTheFirstBadEntry) {
    struct Case {
        const char* text;
        size_t entries;
    };
    const Case cases[] = {
        {"0:10,5,0:20", 1}, {"", 0}, {"x:10", 0}, {"1:8000,2:4000", 2}, {"1:8000:0.5:10,3:1", 2},
        {"1:8000,", 1},      {"1:zz", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePresses(c.text).size(), c.entries) << c.text;
    auto p = ParsePresses("0:10,5,0:20");
    EXPECT_EQ(p[0].mask, 0x10);
    EXPECT_DOUBLE_EQ(p[0].duration, 0.25);
}

TEST(ScriptedPresses, OverlapsOrMasksAndTheLaterStickWins) {
    auto p = ParsePresses("0:8000:1:30,0.5:0001:1:90,0.6:4000:1");
    // All three entries are active at 0.7, so the masks combine to 0xC001. The last has no stick
    // and leaves the second's 90 in force, limited to 80.
    auto now = PressesAt(p, 0.7);
    EXPECT_EQ(now.mask, 0xC001);
    EXPECT_TRUE(now.hasStick);
    EXPECT_EQ(now.stick, 80);
    now = PressesAt(p, 0.2);
    EXPECT_EQ(now.stick, 30);
    EXPECT_EQ(PressesAt(p, 1.55).hasStick, false);
}

}  // namespace

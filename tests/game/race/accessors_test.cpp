// The race's shared records reached by index: null, or the fallback, for any
// index outside the array that holds them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/core/address.h"
#include "tests/support/track_course.h"
#include "game/race/race.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// Offsets into test memory, spaced so that nothing overlaps: five sections of 56 bytes take 280
// bytes from 0x2000, well short of the profiles at 0x3000.
constexpr u32 kHeader = 0x1000, kData = 0x1100, kSections = 0x2000, kProfile = 0x3000;

// A loaded route as the track load leaves it: the header's data word, the
// data's section array, and the count the load check kept.
TrackSection* SectionRing(s32 count) {
    // SectionAt follows this chain: the track word leads to the header, the word at +8 to the
    // data, and the word at +56 to the section array. The count is registered apart from the
    // chain, so a test can break either one alone.
    D_8017CCB8 = TestWord(kHeader);
    GameStore32(TestWord(kHeader) + 8, TestWord(kData));
    GameStore32(TestWord(kData) + 56, TestWord(kSections));
    zp2test::RegisterCourse(TestWord(0x1800), TestWord(kHeader), u32(count));
    return GamePtr<TrackSection>(TestWord(kSections));
}

TEST(RaceAccessors, IndexesOutsideTheirArraysGiveNull) {
    // The setup must be finished before the table below, since its accessor calls run as the table
    // is built. Clearing all the words first leaves index 2 as a valid index with no profile
    // behind it.
    for (u32& w : D_80182EA8.setup.players) w = 0;
    D_80182EA8.setup.players[0] = TestWord(kProfile);
    D_80182EA8.setup.players[7] = TestWord(kProfile + 92);
    TrackSection* sections = SectionRing(5);
    // The last valid index of each array fixes its stride as well: section 4 must lie 4 * 56 = 224
    // bytes in, and body 3 at 636, which is 3 * 212.
    const struct {
        const char* name;
        const void* got;
        const void* want;
    } kCases[] = {
        {"RacerAt(-1)", RacerAt(-1), nullptr},
        {"RacerAt(8)", RacerAt(8), nullptr},
        {"RacerAt(0)", RacerAt(0), &D_80170880[0]},
        {"RacerAt(7)", RacerAt(7), &D_80170880[7]},
        {"ViewAt(-1)", ViewAt(-1), nullptr},
        {"ViewAt(4)", ViewAt(4), nullptr},
        {"ViewAt(0)", ViewAt(0), &D_80090EA0[0]},
        {"ViewAt(3)", ViewAt(3), &D_80090EA0[3]},
        {"ProfileOf(-1)", ProfileOf(-1), nullptr},
        {"ProfileOf(8)", ProfileOf(8), nullptr},
        {"ProfileOf of a zero word", ProfileOf(2), nullptr},
        {"ProfileOf(0)", ProfileOf(0), GamePtr(TestWord(kProfile))},
        {"ProfileOf(7)", ProfileOf(7), GamePtr(TestWord(kProfile + 92))},
        {"ArenaBodyOf(-1)", ArenaBodyOf(-1), nullptr},
        {"ArenaBodyOf(4)", ArenaBodyOf(4), nullptr},
        {"ArenaBodyOf(0)", ArenaBodyOf(0), D_8016BE58},
        {"ArenaBodyOf(3)", ArenaBodyOf(3), D_8016BE58 + 636},
        {"SectionAt(-1)", SectionAt(-1), nullptr},
        {"SectionAt(count)", SectionAt(5), nullptr},
        {"SectionAt(0)", SectionAt(0), sections},
        {"SectionAt(count - 1)", SectionAt(4), reinterpret_cast<u8*>(sections) + 4 * 56},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Each case removes one thing SectionAt depends on. The ring is built again in between, so only
// that one thing is missing and a null result can have no other cause.
TEST(RaceAccessors, NoRouteGivesNoSection) {
    SectionRing(0);
    EXPECT_EQ(SectionAt(0), nullptr) << "no sections";
    SectionRing(5);
    GameStore32(TestWord(kData) + 56, 0);
    EXPECT_EQ(SectionAt(0), nullptr) << "no section array";
    SectionRing(5);
    GameStore32(TestWord(kHeader) + 8, 0);
    EXPECT_EQ(SectionAt(0), nullptr) << "no track data";
    SectionRing(5);
    D_8017CCB8 = 0;
    EXPECT_EQ(SectionAt(0), nullptr) << "no track";
}

// The remainder in C++ takes the sign of the dividend, so -14 % 13 is -1 and needs 13 added to
// give 12. Adding 13 before the remainder would overflow at INT_MAX, where the answer is 10.
TEST(RaceAccessors, BikeIndexWrapsAnySignIntoTheThirteenBikes) {
    const struct {
        s32 b, want;
    } kCases[] = {{0, 0}, {12, 12}, {13, 0}, {25, 12}, {-1, 12}, {-13, 0}, {-14, 12}, {INT_MAX, 10}, {INT_MIN, 2}};
    for (const auto& c : kCases) EXPECT_EQ(BikeIndex(c.b), c.want) << c.b;
}

TEST(RaceAccessors, NormalisedFallsBackBelowTheMinimumLength) {
    // A unit vector that no successful case gives, so a fallback cannot pass for a normalised
    // result.
    const Vec3 fallback{0.0f, 1.0f, 0.0f};
    // The length goes through a sum of squares, which sets the upper limit: 2e10 squared is 4e20
    // and fits a float, while 3e20 squared is 9e40, becomes infinite and must give the fallback.
    // NaN compares false with everything, so a plain "shorter than the minimum" test would let it
    // through.
    const struct {
        const char* name;
        Vec3 v;
        f32 minLength;
        Vec3 want;
    } kCases[] = {
        {"3-4-5", {3, 4, 0}, 1e-6f, {0.6f, 0.8f, 0.0f}},
        {"long", {0, 0, -2e10f}, 1e-6f, {0, 0, -1}},
        {"short but above", {2e-6f, 0, 0}, 1e-6f, {1, 0, 0}},
        {"zero", {0, 0, 0}, 1e-6f, fallback},
        {"below", {1e-7f, 0, 0}, 1e-6f, fallback},
        {"not a number", {NAN, 0, 0}, 1e-6f, fallback},
        {"infinite", {0, INFINITY, 0}, 1e-6f, fallback},
        {"its square overflows", {3e20f, 0, 0}, 1e-6f, fallback},
        {"below a caller's minimum", {0.0005f, 0, 0}, 0.001f, fallback},
    };
    for (const auto& c : kCases) {
        const Vec3 got = Normalised(c.v, fallback, c.minLength);
        // EXPECT_FLOAT_EQ allows a few units in the last place, which 0.6 and 0.8 need, since
        // neither is exact in binary.
        EXPECT_FLOAT_EQ(got.x, c.want.x) << c.name;
        EXPECT_FLOAT_EQ(got.y, c.want.y) << c.name;
        EXPECT_FLOAT_EQ(got.z, c.want.z) << c.name;
    }
}

}  // namespace

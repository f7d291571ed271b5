// Box rows through the spawner with the real object list, the ambient sound
// boxes' volume, lap stretches and handle over views and racers the tests
// place, and the sound boxes of rocking-and-bobbing blocks. The sound calls
// are recording fakes; the positioned ones write what the test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

using zp2test::FloatArg;
using zp2test::WatchedCalls;

// Drives box rows through the spawner func_80146A4C and rocking blocks through func_80146CFC, then
// steps the boxes they make with func_80146E44 and checks the sound calls that come out. The
// fixture resets the globals, views and racers first. A test then writes a row in test memory,
// spawns it, places a racer and updates the box. The fakes record their calls; the positioned ones
// also log points in gPlaced and hand back the g values. A box keeps its sound handle between
// updates, so the order of updates matters in the handle tests.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CD90, (u32 handle, s32 volume, s32 pan, s32 mix, f32 pitch), (handle, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(u32, func_8005CE68, (u32 handle, u32 a, u32 b, u32 c), (handle, a, b, c))
ZP2_FAKE(s32, func_80147390, (u32 row), (row))
ZP2_FAKE(s32, func_80147870, (u32 row), (row))
ZP2_FAKE(s32, func_80147E9C, (u32 row, s32 variant), (row, variant))
ZP2_FAKE(s32, func_80148788, (u32 row), (row))
ZP2_FAKE(s32, func_80149698, (u32 row, s32 variant), (row, variant))
ZP2_FAKE(s32, func_8014A388, (u32 row), (row))

namespace {
// What the positioned fakes write: the 3-D pitch factor and pan, and the
// nearest view's effect mix and volume scale.
f32 gFactor = 1.0f;
// A box that makes no positioned call also starts with pan 64, so a test that wants to see this
// value used must set another, as the 3-D test does with 20.
s32 gPan = 64;
s32 gMix = 0;
f32 gScale = 1.0f;
std::vector<std::vector<f32>> gPlaced;  // the points each was asked about
}  // namespace

// The call record keeps only the view. Position and motion arrive as addresses, possibly of stack
// locals, so their six numbers are copied into gPlaced during the call. The volume of 1 and mix of
// 99 are odd on purpose: a caller that used them would start a sound with numbers the 3-D test
// does not expect.
extern "C" s32 func_8005D9BC(u32 pitch, u32 volume, u32 pan, u32 mix, u32 view, u32 position, u32 motion) {
    const f32* p = GamePtr<f32>(position);
    const f32* m = GamePtr<f32>(motion);
    zp2test::RecordCall("func_8005D9BC", {view});
    gPlaced.push_back({p[0], p[1], p[2], m[0], m[1], m[2]});
    *GamePtr<f32>(pitch) = gFactor;
    *GamePtr<s32>(pan) = gPan;
    *GamePtr<s32>(volume) = 1;  // not used by the caller
    *GamePtr<s32>(mix) = 99;
    return 1;
}

// Volume is read and written through the same address: 65536 with gScale at 0.25 becomes 16384,
// cut to a whole number. The three numbers it logs tell its entries in gPlaced apart from the six
// of func_8005D9BC.
extern "C" s32 func_8005E45C(u32 volume, u32 mix, u32 point) {
    const f32* p = GamePtr<f32>(point);
    zp2test::RecordCall("func_8005E45C", {});
    gPlaced.push_back({p[0], p[1], p[2]});
    *GamePtr<s32>(volume) = s32(f32(*GamePtr<s32>(volume)) * gScale);
    *GamePtr<s32>(mix) = gMix;
    return 1;
}

namespace {

constexpr u32 kRow = 0x100;
// Chain takes 0x400 bytes per block from here up, clear of the row at kRow.
constexpr u32 kBlocks = 0x1000;

// Clears the row on each call, so nothing a previous case or the spawner wrote into it survives.
// The reference points into test memory, and a test changes fields through it before it spawns.
BoxRow& MakeRow(u8 type, u32 selector) {
    BoxRow& r = *GamePtr<BoxRow>(zp2test::TestWord(kRow));
    std::memset(&r, 0, sizeof r);
    r.type = type;
    // Mask 1 passes under the globals SetUp leaves and mask 2 does not. The lap cases spawn mask-1
    // rows with setup.layout anywhere from -1 to 6, so it is not that field the mask is held
    // against.
    r.layoutMask = 1;
    r.size[0] = 1000;
    r.size[1] = 7;  // replaced by the Z size
    r.size[2] = 1000;
    // The three axes have lengths 3, 50 and 1000, so a box that comes out with unit axes must have
    // had each one normalised by its own length.
    r.axis[0][0] = 3;  // any length
    r.axis[1][1] = 50;
    r.axis[2][2] = 1000;
    r.selector = selector;
    // The byte counts in 255ths, so this is full volume and leaves the position alone to set the
    // result.
    r.volume = 255;
    return r;
}

// Starts behind the list head, which is no object of its own, and follows next until 0. An empty
// result means that nothing was spawned.
std::vector<u32> Listed() {
    std::vector<u32> out;
    for (u32 w = GamePtr<GameObject>(D_8018D328)->next; w != 0; w = GamePtr<GameObject>(w)->next) out.push_back(w);
    return out;
}

// Nothing checks the type here, so the word must come from a sound row or a rocking block. The
// same word can be read as a GameObject too.
AmbientSoundBox& Box(u32 w) { return *GamePtr<AmbientSoundBox>(w); }

// Game code passes its stack locals as address words, so a test body runs on
// a game thread of a child; the child's failures fail the test.
void OnGame(const std::function<void()>& body) {
    const auto r = zp2test::RunGameThread([&] {
        body();
        // A failed ASSERT leaves only the body, so the result is asked for here and turned into
        // the exit code; otherwise the parent would not learn of it.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// SetUp runs before OnGame, and the bodies count on finding its state on the game thread: one
// human, one view following racer 0, no arena, not mirrored, and a box row that passes its mask.
class BoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        // Handles and still-playing answers left from another test would change which branch an
        // update takes, so both lists start empty.
        for (const char* n : {"func_8005CCE0", "func_8005CE68"}) zp2test::SetAnswers(n, {});
        D_80091FD0 = 1;
        D_80091FCC = 0;
        D_80173C28 = 1;
        D_8017C958 = 0;
        // The number of views an update looks through. A test that uses more must raise it and
        // also give those views a racer.
        D_8017C950 = 1;
        // The count of sounds playing. A start is made at 19 and held back at 20.
        D_80092844 = 0;
        D_80182EA8.setup.layout = 0;
        std::memset(static_cast<void*>(D_80090EA0), 0, sizeof(ViewRecord) * 4);
        std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * 8);
        // The racer field is an address word. The other views stay 0 after the clear, which means
        // they follow nobody.
        D_80090EA0[0].racer = GameWord(&D_80170880[0]);
        std::memset(D_801604B0, 0, sizeof D_801604B0);
        // Only entry 3 is filled, so sound 55 in a start shows that selector 3 was looked up in
        // this table.
        D_801604B0[3] = 55;
        gFactor = 1.0f;
        gPan = 64;
        gMix = 0;
        gScale = 1.0f;
        gPlaced.clear();
    }
    void TearDown() override {
        D_80091FCC = 0;
        D_80173C28 = 0;
        D_8017C950 = 0;
    }

    // A sound box from a row of the test's (1000 on each axis at the origin).
    u32 Spawn(u32 selector, u8 softness = 0, u8 spatial = 0) {
        // Expects the list to be empty beforehand, so a test that spawns twice makes a new list in
        // between. The checks are EXPECT because gtest's ASSERT cannot be used in a function that
        // returns a value; with no object the result is 0.
        BoxRow& r = MakeRow(26, selector);
        r.softness = softness;
        r.spatial = spatial;
        EXPECT_EQ(func_80146A4C(zp2test::TestWord(kRow)), 64);
        const auto objects = Listed();
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? 0 : objects[0];
    }
    static void Place(int racer, f32 x, f32 y, f32 z) {
        D_80170880[racer].position[0] = x;
        D_80170880[racer].position[1] = y;
        D_80170880[racer].position[2] = z;
    }
    static std::vector<zp2test::WatchedCall> Starts() { return WatchedCalls("func_8005CCE0"); }
};

// Spawner ------------------------------------------------------------------

TEST_F(BoxTest, RowsThatMakeNothingStillConsumeTheirLength) {
    // The returned 64 is the row's length, which has to come back even when nothing is made.
    // Sub-kinds run from 0 to 8, so 9 is the first unknown one, and 0xFFFFFFFF must not pass as -1
    // and slip under an upper bound.
    OnGame([&] {
        struct Case {
            const char* name;
            u8 type;
            u32 selector;
            u8 mask;
            s32 humans;
        } cases[] = {
            {"layout miss", 26, 0, 2, 1}, {"two humans, sound", 26, 0, 1, 2}, {"two humans, mover", 25, 0, 1, 2},
            {"unknown sub-kind", 25, 9, 1, 1}, {"sub-kind far out", 25, 0xFFFFFFFFu, 1, 0},
        };
        for (const Case& c : cases) {
            zp2test::NewObjectList();
            zp2test::ClearWatchedCalls();
            MakeRow(c.type, c.selector).layoutMask = c.mask;
            D_80173C28 = c.humans;
            EXPECT_EQ(func_80146A4C(zp2test::TestWord(kRow)), 64) << c.name;
            EXPECT_TRUE(Listed().empty()) << c.name;
            EXPECT_TRUE(WatchedCalls().empty()) << c.name;
        }
    });
}

// Both changes are made in the row itself. Sub-kind 9 has no spawner, so they are seen to happen
// even for a row that makes nothing.
TEST_F(BoxTest, TheZSizeReplacesYAndAMirroredRowNegatesItsXs) {
    OnGame([&] {
        for (s32 mirrored : {0, 1}) {
            // A fresh row for each pass, since the spawner has rewritten the last one.
            BoxRow& r = MakeRow(25, 9);
            r.corner[0] = 100;
            r.corner[1] = 200;
            r.axis[0][0] = 5;
            r.axis[0][1] = 6;
            r.axis[1][0] = -7;
            r.axis[2][0] = 8;
            D_80091FCC = mirrored;
            func_80146A4C(zp2test::TestWord(kRow));
            // Only the X parts change sign: corner 100 becomes -100 and axis part -7 becomes 7,
            // while corner Y 200 and axis part 6 stay.
            const s32 sign = mirrored ? -1 : 1;
            EXPECT_EQ(r.size[1], 1000);
            EXPECT_EQ(r.corner[0], sign * 100);
            EXPECT_EQ(r.corner[1], 200);
            EXPECT_EQ(r.axis[0][0], sign * 5);
            EXPECT_EQ(r.axis[0][1], 6);
            EXPECT_EQ(r.axis[1][0], sign * -7);
            EXPECT_EQ(r.axis[2][0], sign * 8);
        }
    });
}

// Some spawners serve several sub-kinds and are told which by a second argument that counts from
// 0: sub-kind 6 must arrive as func_80149698 with variant 1.
TEST_F(BoxTest, SubKindsGoToTheirSpawners) {
    OnGame([&] {
        struct Case {
            u32 subKind;
            const char* spawner;
            s64 variant;  // -1: the spawner takes the row alone
        } cases[] = {
            {0, "func_80147390", -1}, {1, "func_80147870", -1}, {2, "func_80147E9C", 0}, {3, "func_80147E9C", 1},
            {4, "func_80148788", -1}, {5, "func_80149698", 0}, {6, "func_80149698", 1}, {7, "func_80149698", 2},
            {8, "func_8014A388", -1},
        };
        for (const Case& c : cases) {
            zp2test::ClearWatchedCalls();
            MakeRow(25, c.subKind);
            EXPECT_EQ(func_80146A4C(zp2test::TestWord(kRow)), 64) << c.subKind;
            const auto calls = WatchedCalls();
            ASSERT_EQ(calls.size(), 1u) << c.subKind;
            EXPECT_EQ(calls[0].name, c.spawner);
            EXPECT_EQ(u32(calls[0].args[0]), zp2test::TestWord(kRow));
            // Settles the argument count before args[1] is read below, and shows that a spawner
            // without variants gets the row alone.
            ASSERT_EQ(calls[0].args.size(), c.variant < 0 ? 1u : 2u) << c.subKind;
            if (c.variant >= 0) {
                EXPECT_EQ(s64(calls[0].args[1]), c.variant) << c.subKind;
            }
        }
    });
}

TEST_F(BoxTest, ASoundRowMakesABoxWithUnitAxes) {
    OnGame([&] {
        // Worked values: the X axis (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0), volume 51 of
        // 255 is 0.2 and softness 102 of 255 is 0.4. The handle must start at 0, which stands for
        // no sound held.
        BoxRow& r = MakeRow(26, 3);
        r.corner[0] = -10;
        r.corner[1] = 20;
        r.corner[2] = 30;
        r.axis[0][0] = 3;
        r.axis[0][1] = 4;
        r.volume = 51;
        r.softness = 102;
        r.spatial = 9;
        EXPECT_EQ(func_80146A4C(zp2test::TestWord(kRow)), 64);
        const auto objects = Listed();
        ASSERT_EQ(objects.size(), 1u);
        const AmbientSoundBox& b = Box(objects[0]);
        const GameObject& h = *GamePtr<GameObject>(objects[0]);
        EXPECT_NE(h.update, 0u);
        EXPECT_NE(h.draw, 0u);
        EXPECT_EQ(b.corner[0], -10.0f);
        EXPECT_EQ(b.corner[2], 30.0f);
        EXPECT_EQ(b.selector, 3);
        EXPECT_FLOAT_EQ(b.volume, 0.2f);
        EXPECT_FLOAT_EQ(b.softness, 0.4f);
        EXPECT_EQ(b.spatial, 9);
        EXPECT_FLOAT_EQ(b.axis[0][0], 0.6f);
        EXPECT_FLOAT_EQ(b.axis[0][1], 0.8f);
        EXPECT_FLOAT_EQ(b.axis[1][1], 1.0f);
        EXPECT_FLOAT_EQ(b.axis[2][2], 1.0f);
        EXPECT_EQ(b.size[0], 1000.0f);
        EXPECT_EQ(b.size[1], 1000.0f);
        EXPECT_EQ(b.size[2], 1000.0f);
        EXPECT_EQ(b.handle, 0u);
    });
}

// Volume -------------------------------------------------------------------

TEST_F(BoxTest, VolumeFadesTowardsTheFaces) {
    // Y and Z stay in the middle, so only X moves the volume. With softness 0 it rises in a
    // straight line from the face to the middle: 0 at 0, 32768 at 250, 65536 at 500. Softness 255
    // makes the rise much steeper, 0.34 of full at 10 units in, where the straight line would give
    // 0.02. Both faces count as inside, so a sound starts there with volume 0.
    OnGame([&] {
        struct Case {
            const char* name;
            u8 softness;
            f32 a;
            f64 volume;
        } cases[] = {
            {"middle", 0, 500, 65536}, {"quarter", 0, 250, 32768}, {"face", 0, 0, 0},
            {"far face", 0, 1000, 0}, {"soft near the face", 255, 10, 65536 * 0.34}, {"soft deep", 255, 300, 65536},
        };
        for (const Case& c : cases) {
            zp2test::NewObjectList();
            zp2test::ClearWatchedCalls();
            const u32 box = Spawn(3, c.softness);
            Place(0, c.a, 500, 500);
            func_80146E44(box);
            const auto starts = Starts();
            ASSERT_EQ(starts.size(), 1u) << c.name;
            EXPECT_EQ(s32(starts[0].args[0]), 55) << c.name;
            EXPECT_NEAR(f64(s32(starts[0].args[1])), c.volume, 1.0) << c.name;
            EXPECT_EQ(s32(starts[0].args[2]), 64) << c.name;
            EXPECT_EQ(s32(starts[0].args[3]), 0) << c.name;
            EXPECT_EQ(starts[0].args[4], FloatArg(1.0f)) << c.name;
        }
    });
}

TEST_F(BoxTest, OutsideTheBoxNothingPlays) {
    OnGame([&] {
        const u32 box = Spawn(3);
        // Half a unit beyond either face, on Y and then on Z. Unlike the faces themselves, these
        // points start no sound at all, not even a silent one.
        for (const f32 p : {-0.5f, 1000.5f}) {
            Place(0, 500, p, 500);
            func_80146E44(box);
            Place(0, 500, 500, p);
            func_80146E44(box);
        }
        EXPECT_TRUE(Starts().empty());
    });
}

TEST_F(BoxTest, TheVolumeByteScales) {
    OnGame([&] {
        MakeRow(26, 3).volume = 51;
        func_80146A4C(zp2test::TestWord(kRow));
        Place(0, 500, 500, 500);
        func_80146E44(Listed()[0]);
        ASSERT_EQ(Starts().size(), 1u);
        // 51 of 255 is a fifth, about 13107; the tolerance of 1 allows for rounding to a whole
        // number.
        EXPECT_NEAR(f64(s32(Starts()[0].args[1])), 65536 * 0.2, 1.0);
    });
}

TEST_F(BoxTest, ThreeDPitchAndPanComeFromTheListener) {
    OnGame([&] {
        const u32 box = Spawn(3, 0, 1);
        // The factor moves only the last fifth of the pitch: 0.5 gives 0.8 + 0.1 = 0.9, and 1
        // would leave the pitch at 1.
        gFactor = 0.5f;
        gPan = 20;
        Place(0, 500, 500, 500);
        func_80146E44(box);
        const auto placed = WatchedCalls("func_8005D9BC");
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(u32(placed[0].args[0]), GameWord(&D_80090EA0[0]));
        // Two entries because the box asks func_8005D9BC first and func_8005E45C after it. The
        // first holds the racer's position and a motion of zero.
        ASSERT_EQ(gPlaced.size(), 2u);
        EXPECT_EQ(gPlaced[0], (std::vector<f32>{500, 500, 500, 0, 0, 0}));
        const auto starts = Starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(s32(starts[0].args[1]), 65536);  // its volume result is not used
        EXPECT_EQ(s32(starts[0].args[2]), 20);
        EXPECT_EQ(s32(starts[0].args[3]), 0);  // nor its mix
        EXPECT_EQ(starts[0].args[4], FloatArg(0.8f + 0.2f * 0.5f));
    });
}

TEST_F(BoxTest, TheNearestViewGivesMixAndQuietsTheVolume) {
    OnGame([&] {
        const u32 box = Spawn(3);
        gMix = 40;
        gScale = 0.25f;
        Place(0, 500, 500, 500);
        func_80146E44(box);
        // With spatial at 0 the positioned call is left out, yet the nearest view is still asked;
        // hence one entry in gPlaced with three numbers.
        EXPECT_TRUE(WatchedCalls("func_8005D9BC").empty());
        ASSERT_EQ(gPlaced.size(), 1u);
        EXPECT_EQ(gPlaced[0], (std::vector<f32>{500, 500, 500}));
        ASSERT_EQ(Starts().size(), 1u);
        EXPECT_EQ(s32(Starts()[0].args[1]), 16384);
        EXPECT_EQ(s32(Starts()[0].args[3]), 40);
    });
}

TEST_F(BoxTest, AFlatBoxIsSilentNotANumberOutOfRange) {
    OnGame([&] {
        // The box is 0 wide and the racer stands exactly on it, so a share of the width would be 0
        // over 0. The sound still starts, and its volume must be 0.
        MakeRow(26, 3).size[0] = 0;
        func_80146A4C(zp2test::TestWord(kRow));
        Place(0, 0, 500, 500);
        func_80146E44(Listed()[0]);
        ASSERT_EQ(Starts().size(), 1u);
        EXPECT_EQ(s32(Starts()[0].args[1]), 0);
    });
}

TEST_F(BoxTest, ASelectorPastTheTableStartsNothing) {
    OnGame([&] {
        // The racer stands in the middle of the box, so only the selector can be the reason for
        // silence.
        const u32 box = Spawn(18);
        Place(0, 500, 500, 500);
        func_80146E44(box);
        EXPECT_TRUE(Starts().empty());
        EXPECT_EQ(Box(box).handle, 0u);
    });
}

// Lap regions --------------------------------------------------------------

TEST_F(BoxTest, LapRegionsRampInAndOut) {
    // The low 16 bits of the progress are the lap distance. In layout 0 the stretch runs from
    // 20800, included, to 33200, left out, with a ramp of 500 at each end: 21050 is 250 in and
    // gives 32768, and 33199 is 1 from the end and gives 65536 / 500, cut to 131. Layouts 6 and -1
    // have no stretch.
    OnGame([&] {
        struct Case {
            s32 layout;
            u32 q;
            s64 volume;  // -1 nothing
        } cases[] = {
            {0, 21050, 32768}, {0, 33199, 131}, {0, 20799, -1}, {0, 20800, 0}, {0, 33200, -1}, {0, 25000, 65536},
            {3, 21050, 32768}, {1, 19250, 32768}, {4, 35799, 131}, {2, 28199, 131}, {5, 14999, -1}, {6, 25000, -1},
            {-1, 25000, -1},
        };
        for (const auto& c : cases) {
            zp2test::NewObjectList();
            zp2test::ClearWatchedCalls();
            D_80182EA8.setup.layout = c.layout;
            const u32 box = Spawn(100);
            Place(0, -5000, 0, 0);  // the box itself plays no part
            // The upper half holds a lap part that must not move the result.
            D_80090EA0[0].tracker.lapProgress = 0x30000u | c.q;
            func_80146E44(box);
            const auto starts = Starts();
            if (c.volume < 0) {
                EXPECT_TRUE(starts.empty()) << c.layout << " " << c.q;
                continue;
            }
            ASSERT_EQ(starts.size(), 1u) << c.layout << " " << c.q;
            // The sound table holds 0 outside entry 3 and gMix is 0, so sound 87 and mix 48 come
            // from neither of them.
            EXPECT_EQ(s32(starts[0].args[0]), 87);
            EXPECT_EQ(s64(s32(starts[0].args[1])), c.volume) << c.layout << " " << c.q;
            EXPECT_EQ(s32(starts[0].args[2]), 64);
            EXPECT_EQ(s32(starts[0].args[3]), 48);
            EXPECT_EQ(starts[0].args[4], FloatArg(1.0f));
        }
    });
}

TEST_F(BoxTest, LapRegionVolumeFollowsTheRacersSpeedEffect) {
    OnGame([&] {
        const u32 box = Spawn(250);
        D_80090EA0[0].tracker.lapProgress = 25000;
        // The effect is taken off the volume: 25000 lies in the full part of the stretch, and 1 -
        // 0.75 leaves a quarter of 65536.
        D_80170880[0].speedEffect = 0.75f;
        func_80146E44(box);
        ASSERT_EQ(Starts().size(), 1u);
        EXPECT_EQ(s32(Starts()[0].args[1]), 16384);
    });
}

// Handles ------------------------------------------------------------------

TEST_F(BoxTest, TheFirstQualifyingViewDecides) {
    // View 0's racer is outside and view 1 has none, so view 2 decides with 32768. View 3 would
    // give the full 65536, which shows that the search stops at the first fit and does not look
    // for the loudest.
    OnGame([&] {
        const u32 box = Spawn(3);
        D_8017C950 = 4;
        D_80090EA0[1].racer = 0;  // follows no racer
        D_80090EA0[2].racer = GameWord(&D_80170880[2]);
        D_80090EA0[3].racer = GameWord(&D_80170880[3]);
        Place(0, -1, 500, 500);
        Place(2, 250, 500, 500);
        Place(3, 500, 500, 500);
        func_80146E44(box);
        ASSERT_EQ(Starts().size(), 1u);
        EXPECT_EQ(s32(Starts()[0].args[1]), 32768);
    });
}

TEST_F(BoxTest, AHeldSoundIsUpdatedStoppedOrDropped) {
    OnGame([&] {
        const u32 box = Spawn(3);
        // One answer is used per start call. The update at 20 playing sounds makes no call, so the
        // 0 goes to the next one.
        zp2test::SetAnswers("func_8005CCE0", {0, 77, 78});
        Place(0, 500, 500, 500);
        D_80092844 = 20;
        func_80146E44(box);  // too many playing
        EXPECT_TRUE(Starts().empty());
        D_80092844 = 19;
        func_80146E44(box);  // the ring is full
        EXPECT_EQ(Box(box).handle, 0u);
        // A start that returned 0 leaves no handle, so the next update simply tries again and gets
        // 77.
        func_80146E44(box);
        EXPECT_EQ(Box(box).handle, 77u);
        EXPECT_EQ(Starts().size(), 2u);

        zp2test::SetAnswers("func_8005CE68", {1, 0});
        Place(0, 250, 500, 500);
        func_80146E44(box);  // still playing: updated
        const auto updates = WatchedCalls("func_8005CD90");
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].args, (std::vector<uint64_t>{77, 32768, 64, 0, FloatArg(1.0f)}));
        // The 0 answer means the sound has ended. This update only clears the handle, with no stop
        // call and no new start; the start waits for the next update.
        func_80146E44(box);  // ended by itself: dropped, no update
        EXPECT_EQ(Box(box).handle, 0u);
        EXPECT_EQ(WatchedCalls("func_8005CD90").size(), 1u);
        EXPECT_TRUE(WatchedCalls("func_8005CE14").empty());
        func_80146E44(box);  // started again
        EXPECT_EQ(Box(box).handle, 78u);

        Place(0, 2000, 500, 500);
        func_80146E44(box);
        const auto stops = WatchedCalls("func_8005CE14");
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(u32(stops[0].args[0]), 78u);
        EXPECT_EQ(Box(box).handle, 0u);
        // The handle was cleared with the stop, so staying outside must not stop it a second time.
        func_80146E44(box);
        EXPECT_EQ(WatchedCalls("func_8005CE14").size(), 1u);
    });
}

// Kind-99 blocks -----------------------------------------------------------

// A chain of blocks with the given motion kinds, each pivot at pivot[i].
void Chain(const std::vector<s32>& kinds, const s32 pivot[3]) {
    // Each block takes 0x400 bytes, with its header at 0x100, its data at 0x180 and its motion at
    // 0x380. The first becomes the list head in D_80174BF8. An empty list of kinds would leave the
    // old head in place.
    u32 previous = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const u32 base = zp2test::TestWord(kBlocks + u32(i) * 0x400);
        // The clear also sets next to 0, which ends the chain at the last block.
        std::memset(GamePtr<u8>(base), 0, 0x400);
        const u32 header = base + 0x100, data = base + 0x180, motion = base + 0x380;
        GamePtr<TrackBlock>(base)->header = header;
        GamePtr<TrackBlockHeader>(header)->data = data;
        GamePtr<TrackBlockData>(data)->motion = motion;
        TrackBlockMotion& m = *GamePtr<TrackBlockMotion>(motion);
        m.kind = kinds[i];
        std::memcpy(m.rock.pivot, pivot, sizeof m.rock.pivot);
        if (previous) {
            GamePtr<TrackBlock>(previous)->next = base;
        } else {
            D_80174BF8 = base;
        }
        previous = base;
    }
}

TEST_F(BoxTest, BobbingBlocksGetACubeRoundTheirPivot) {
    OnGame([&] {
        struct Case {
            s32 mirrored;
            s32 pivotX;
        } cases[] = {{0, 1000}, {1, -1000}};
        for (const Case& c : cases) {
            zp2test::NewObjectList();
            D_80091FCC = c.mirrored;
            const s32 pivot[3] = {c.pivotX, 200, -3000};
            // Kind 99 stands between two others, so the walk has to pass over a block without
            // stopping and make just one box.
            Chain({3, 99, 0}, pivot);
            func_80146CFC();
            const auto objects = Listed();
            ASSERT_EQ(objects.size(), 1u) << c.mirrored;
            const AmbientSoundBox& b = Box(objects[0]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(b.size[i], 16384.0f);
                for (int j = 0; j < 3; ++j) EXPECT_EQ(b.axis[i][j], i == j ? 1.0f : 0.0f) << i << j;
            }
            // The cube's middle is the pivot.
            EXPECT_EQ(b.corner[0] + 8192.0f, f32(c.pivotX)) << c.mirrored;
            EXPECT_EQ(b.corner[1] + 8192.0f, 200.0f);
            EXPECT_EQ(b.corner[2] + 8192.0f, -3000.0f);
            EXPECT_EQ(b.selector, 12);
            EXPECT_FLOAT_EQ(b.volume, 200 / 255.0f);
            EXPECT_FLOAT_EQ(b.softness, 24 / 255.0f);
            EXPECT_EQ(b.spatial, 0);
        }
    });
}

TEST_F(BoxTest, NoBobbingBoxesInArenasOrWithTwoHumans) {
    OnGame([&] {
        const s32 pivot[3] = {0, 0, 0};
        Chain({99, 99}, pivot);
        D_8017C958 = 1;
        func_80146CFC();
        EXPECT_TRUE(Listed().empty());
        D_8017C958 = 0;
        D_80173C28 = 2;
        func_80146CFC();
        EXPECT_TRUE(Listed().empty());
        D_80173C28 = 1;
        // With both bars lifted the same chain gives one box per block, so the empty lists above
        // came from the arena flag and the second human.
        func_80146CFC();
        EXPECT_EQ(Listed().size(), 2u);
        D_80174BF8 = 0;
    });
}

}  // namespace

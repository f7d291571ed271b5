// Explosions: the blast dealt at the spawn (tint, line of sight, slow-down and
// impact by the size's table), the fireball and rings over the updates with a
// sine table of true sines, and the translucent list the draw leaves.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "port/romdata/unpack.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// Spawns explosions of three sizes into the effect pool and checks what they do to racers, how
// their records change over updates, and which display lists their draws build. The fixture resets
// the racers, the first view and the pool. A spawner then puts its record at the head of the list
// in D_80164918, where the tests pick it up. Updates run through the whole pool with func_800FFA10
// or on one record with Step. Faked calls are logged and read back by name with WatchedCalls, so a
// reset must come before each new case or earlier calls would be counted again.
ZP2_FAKE(u32, func_8005DF20, (s32 sound, u32 view, s32 volume, u32 position, u32 motion, f32 pitch),
         (sound, view, volume, position, motion, pitch))
ZP2_FAKE(void, func_800732D8, (u32 racer, s32 strength, s32 length), (racer, strength, length))
ZP2_FAKE(void, func_8009B7FC, (u32 record), (record))
ZP2_FAKE(void, func_8014B630, (f32 factor, u32 racer, s32 mode), (factor, racer, mode))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(void, func_8005E09C, (u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch),
         (racer, sound, volume, handle, pitch))

namespace {
// Copied into the hit record for every segment until a test changes it. SetUp puts it back to -1,
// the value under which the blast reaches its racer.
s32 sWallKind = -1;  // what the segment test meets
// One entry per call, seven floats: the start point, the end point as it was passed in, then the
// margin.
std::vector<std::vector<f32>> sSegments;
}  // namespace

// The segment test: the kind it is told, and its end point moved as the real one moves it.
extern "C" void func_800FDD50(u32 from, u32 to, s32 margin, u32 hit) {
    const f32* a = GamePtr<f32>(from);
    f32* b = GamePtr<f32>(to);
    // Logged before the loop below overwrites the end point, so the entry holds what the caller
    // asked for and not the midpoint.
    sSegments.push_back({a[0], a[1], a[2], b[0], b[1], b[2], f32(margin)});
    CollisionHit& h = *GamePtr<CollisionHit>(hit);
    std::memset(&h, 0, sizeof h);
    h.kind = sWallKind;
    // An end point of 300 with a start of 0 comes back as 150. A caller that handed over the
    // racer's own position would therefore move the racer, which the line of sight test would
    // notice.
    for (int i = 0; i < 3; ++i) b[i] = (a[i] + b[i]) * 0.5f;
}

namespace {

using zp2test::DlCommand;
using zp2test::TestWord;
using zp2test::WatchedCalls;

// Offsets that TestWord turns into game addresses. The three vectors of a spawn lie at kPoint,
// kPoint + 16 and kPoint + 32; each takes 12 bytes, so they don't overlap.
constexpr u32 kModel = 0x1000, kPoint = 0x1100, kList = 0x200000, kData = 0x100000, kPool = 0x300000;

using Spawner = void (*)(u32, u32, u32, u32);

// What one size is expected to do to a racer at distance 0: forceAtZero is the energy lost, while
// slowAtZero is the factor left on the speeds, so a smaller value means a stronger slow-down.
struct SizeCase {
    const char* name;
    Spawner spawn;
    s16 type;
    f32 radius;
    f32 forceAtZero;
    f32 slowAtZero;
    s32 shakeAtZero;
    s32 sound;
    s32 volume;
    f32 pitch;
};

// Tests pick rows by index (0 small, 1 medium, 2 large), so the order of the rows matters as much
// as their values.
const SizeCase kSizes[] = {
    {"small", func_80100DD8, 55, 512.0f, 10.0f, 0.6f, 3, 64, 80000, 1.0f},
    {"medium", func_80101474, 56, 768.0f, 20.0f, 0.4f, 6, 63, 80000, 1.0f},
    {"large", func_80101CC0, 57, 1024.0f, 30.0f, 0.2f, 8, 63, 85000, 0.8f},
};

// Writes the vector and returns its game address. A second call with the same offset overwrites
// the first vector, so several spawns can share kPoint once the earlier spawn has returned.
u32 Point(u32 at, f32 x, f32 y, f32 z) {
    f32* p = GamePtr<f32>(TestWord(at));
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return TestWord(at);
}

// Base for the blast tests. Tests that loop over cases call SetUp themselves at the top of each
// pass, because energy, tint, pool and call log would otherwise carry over from the case before.
class Explosions : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::GameCore::ResetHeap();
        std::memset(D_80170880, 0, sizeof D_80170880);
        std::memset(GamePtr<u8>(TestWord(kModel)), 0, sizeof(VehicleModel));
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.model = TestWord(kModel);
            r.energy = 100.0f;
            r.damageFactor = 1.0f;
            // Racer 0 stands at 100000 and racer 7 at 170000, while the widest flash ends at 2 x
            // 1024 = 2048. A racer is affected only after a test moves it in.
            r.position[0] = 100000.0f + 10000.0f * f32(n);  // far from everything
            // One front and one rear component, on different axes, so a slow-down that missed
            // either vector would show.
            r.frontVel2[0] = r.rearVel2[2] = 10.0f;
        }
        // The racer count: slots 0 to 3 can be hit, and slots 4 to 7 are filled in but out of the
        // race.
        D_80091968 = 4;
        D_80173C28 = 1;
        D_80092B88 = 0;
        D_8017C958 = 0;
        D_8017CC58 = 1;
        D_80174C14 = 1;
        std::memset(&D_80090EA0[0], 0, sizeof(ViewRecord));
        D_80090EA0[0].farDistance = 6000;
        D_80090EA0[0].rangeScale = 1.0f;
        D_80090EA0[0].forward[2] = -1.0f;
        for (u32& w : D_80182EA8.setup.players) w = 0;
        sWallKind = -1;
        sSegments.clear();
        func_800FF8E0();
        // Last, so that calls made during the set-up itself don't count in a test.
        zp2test::ClearWatchedCalls();
    }
    void TearDown() override { Zp2InstallImage({}, Image{}); }

    // Puts the racer on the x axis, so for an explosion at the origin x is also its distance.
    static RacerState& At(s32 n, f32 x) {
        RacerState& r = D_80170880[n];
        r.position[0] = x;
        r.position[1] = 0.0f;
        r.position[2] = 0.0f;
        return r;
    }

    // An explosion at the origin, vector A along +z and B down.
    static void Explode(const SizeCase& s, u32 owner) {
        s.spawn(owner, Point(kPoint, 0, 0, 0), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    }
};

TEST_F(Explosions, AtTheCentreTheBlastTakesTheTablesForceSlowsAndShakes) {
    for (const SizeCase& s : kSizes) {
        SetUp();
        RacerState& r = At(1, 0.0f);
        Explode(s, 0);
        EXPECT_EQ(r.energy, 100.0f - s.forceAtZero) << s.name;
        // Checked with a few units of rounding allowed, as the factor is a product in single
        // precision. The energy above is compared exactly: 100 - 10 = 90 for the small size.
        EXPECT_FLOAT_EQ(r.frontVel2[0], 10.0f * s.slowAtZero) << s.name;
        EXPECT_FLOAT_EQ(r.rearVel2[2], 10.0f * s.slowAtZero) << s.name;
        // In single precision (1 - 0.6f) x 10 is 3.9999998: the formula holds.
        EXPECT_EQ(r.hitShake, s.shakeAtZero) << s.name;
        EXPECT_EQ(r.tint, 1.0f) << s.name;
        EXPECT_EQ(r.tintHold, 1.0f) << s.name;
        EXPECT_EQ(r.hitFlag, 1) << s.name;
        const auto sounds = WatchedCalls("func_8005DF20");
        ASSERT_EQ(sounds.size(), 1u) << s.name;
        EXPECT_EQ(s32(sounds[0].args[0]), s.sound) << s.name;
        EXPECT_EQ(sounds[0].args[1], 0u) << s.name;
        EXPECT_EQ(s32(sounds[0].args[2]), s.volume) << s.name;
        EXPECT_EQ(std::bit_cast<f32>(u32(sounds[0].args[5])), s.pitch) << s.name;
        // The fifth sound argument is the address of a motion vector, which must hold zeros: the
        // blast's sound comes from a source at rest.
        const f32* still = GamePtr<f32>(u32(sounds[0].args[4]));
        EXPECT_TRUE(still[0] == 0.0f && still[1] == 0.0f && still[2] == 0.0f) << s.name;
        const EffectSlot& e = *GamePtr<EffectSlot>(D_80164918);
        EXPECT_EQ(e.type, s.type) << s.name;
        EXPECT_EQ(e.drawFlags, 1) << s.name;
    }
}

// Two ranges apply. The tint stays at 1 up to the radius R and falls to 0 at 2R: for the small
// size at 768 it is 2 - 768 / 512 = 0.5. Damage ends at R, and half way in the small size still
// takes 7.5 of its 10.
TEST_F(Explosions, TheBlastFallsOffWithTheDistance) {
    struct Case {
        const char* name;
        size_t size;
        f32 distance;
        f32 wantTint, wantEnergy;
    } kCases[] = {
        {"small at R: tint only", 0, 512.0f, 1.0f, 100.0f},
        {"small at 768", 0, 768.0f, 0.5f, 100.0f},
        {"small at 2R", 0, 1024.0f, 0.0f, 100.0f},
        {"small half way in", 0, 256.0f, 1.0f, 100.0f - 7.5f},
        {"medium at R", 1, 768.0f, 1.0f, 100.0f},
        {"medium at 2R", 1, 1536.0f, 0.0f, 100.0f},
        {"large at R", 2, 1024.0f, 1.0f, 100.0f},
        {"large at 1.5 R", 2, 1536.0f, 0.5f, 100.0f},
        {"large beyond 2R", 2, 2100.0f, 0.0f, 100.0f},
    };
    for (const Case& c : kCases) {
        SetUp();
        RacerState& r = At(2, c.distance);
        Explode(kSizes[c.size], 0);
        EXPECT_EQ(r.tint, c.wantTint) << c.name;
        EXPECT_EQ(r.tintHold, c.wantTint != 0.0f ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(r.energy, c.wantEnergy) << c.name;
        // The 0.4 is the small size's loss of speed (1 - 0.6) and the 0.5 its half distance,
        // giving 10 x 0.8 = 8. It fits because the one row that loses energy is a small one; a
        // damaging row of another size would need its own factor.
        EXPECT_EQ(r.frontVel2[0], c.wantEnergy != 100.0f ? 10.0f * (1.0f - 0.4f * 0.5f) : 10.0f) << c.name;
    }
}

TEST_F(Explosions, AWallOfKindOneShieldsFromDamageButNotFromTheFlash) {
    struct Case {
        s32 kind;
        bool hurt;
    } kCases[] = {{-1, true}, {0, true}, {1, false}, {14, false}};
    for (const Case& c : kCases) {
        SetUp();
        // Must follow SetUp, which resets the kind to -1.
        sWallKind = c.kind;
        RacerState& r = At(1, 100.0f);
        Explode(kSizes[1], 0);
        EXPECT_EQ(r.tint, 1.0f) << c.kind;
        EXPECT_EQ(r.energy < 100.0f, c.hurt) << c.kind;
        EXPECT_EQ(r.frontVel2[0] < 10.0f, c.hurt) << c.kind;
        EXPECT_EQ(r.hitShake != 0, c.hurt) << c.kind;
    }
}

TEST_F(Explosions, TheLineOfSightTestGetsCopiesOfBothPoints) {
    RacerState& r = At(1, 300.0f);
    r.position[1] = 40.0f;
    Explode(kSizes[0], 0);
    // One segment for four racers in the race: the other three are far out of reach and are not
    // tested for a line of sight.
    ASSERT_EQ(sSegments.size(), 1u);
    EXPECT_EQ(sSegments[0], (std::vector<f32>{0, 0, 0, 300, 40, 0, 1}));
    // The stub has moved its end point to (150, 20, 0) by now. The racer still at (300, 40, 0)
    // shows that the blast passed a copy.
    EXPECT_EQ(r.position[0], 300.0f);
    EXPECT_EQ(r.position[1], 40.0f);
    EXPECT_EQ(GamePtr<EffectSlot>(D_80164918)->pos[0], 0.0f);
}

// Racers 0, 1 and 2 stand at the same distance, so only ownership and warpState can make the
// difference. State 1 spares a racer, state 2 does not.
TEST_F(Explosions, TheOwnerAndAWarpingRacerAreLeftAlone) {
    RacerState& owner = At(0, 10.0f);
    RacerState& warping = At(1, 10.0f);
    warping.warpState = 1;
    RacerState& done = At(2, 10.0f);
    done.warpState = 2;
    RacerState& outOfRace = At(5, 10.0f);
    Explode(kSizes[2], GameWord(&owner));
    EXPECT_EQ(owner.energy, 100.0f);
    EXPECT_EQ(owner.tint, 0.0f);
    EXPECT_EQ(warping.energy, 100.0f);
    EXPECT_EQ(warping.tint, 0.0f);
    EXPECT_LT(done.energy, 100.0f);
    EXPECT_EQ(outOfRace.tint, 0.0f);  // not below the racer count
}

TEST_F(Explosions, WithoutAnOwnerEverybodyIsHit) {
    // Distances 0, 50, 100 and 150, well inside the small radius of 512. The owner word 0 matches
    // no racer, so slot 0 is hit like the rest.
    for (s32 n = 0; n < 4; ++n) At(n, 50.0f * f32(n));
    Explode(kSizes[0], 0);
    for (s32 n = 0; n < 4; ++n) EXPECT_LT(D_80170880[n].energy, 100.0f) << n;
}

TEST_F(Explosions, UnlimitedShieldSlowsAndSetsTheHitFlagButTakesNoEnergy) {
    D_80092B88 = 0x100;
    RacerState& r = At(1, 0.0f);
    Explode(kSizes[0], 0);
    EXPECT_EQ(r.energy, 100.0f);
    EXPECT_EQ(r.hitFlag, 1);
    EXPECT_FLOAT_EQ(r.frontVel2[0], 6.0f);
}

TEST_F(Explosions, AnEmptyPoolMeansNoBlastAndNoSound) {
    // Takes all 25 slots, so the spawn that follows gets no record and must leave before it
    // touches a racer or plays a sound.
    for (s32 i = 0; i < 25; ++i) func_800FF954(1);
    RacerState& r = At(1, 0.0f);
    Explode(kSizes[2], 0);
    EXPECT_EQ(r.energy, 100.0f);
    EXPECT_EQ(r.tint, 0.0f);
    EXPECT_TRUE(WatchedCalls("func_8005DF20").empty());
}

TEST_F(Explosions, TheSlowDownPassesToTheShipUnderTheShipsCheat) {
    struct Case {
        const char* name;
        u32 cheats;
        u32 modelKind;
        s32 arena;
        bool ship;
    } kCases[] = {
        {"ships, a ship", 0x400, 1, 0, true},
        {"ships, a rider bike", 0x400, 0, 0, false},
        {"ships in an arena", 0x400, 1, 1, false},
        {"no cheat", 0, 1, 0, false},
    };
    for (const Case& c : kCases) {
        SetUp();
        D_80092B88 = c.cheats;
        D_8017C958 = c.arena;
        GamePtr<VehicleModel>(TestWord(kModel))->kind = c.modelKind;
        RacerState& r = D_80170880[3];
        // Calls the slow-down directly, without an explosion, so the result depends on the cheat
        // word, the model kind and the arena setting alone.
        func_80102668(GameWord(&r), 0.25f, 1);
        const auto ships = WatchedCalls("func_8014B630");
        EXPECT_EQ(ships.size(), c.ship ? 1u : 0u) << c.name;
        if (c.ship) {
            EXPECT_EQ(std::bit_cast<f32>(u32(ships[0].args[0])), 0.25f);
            EXPECT_EQ(ships[0].args[1], GameWord(&r));
            EXPECT_EQ(ships[0].args[2], 1u);
        }
        // The racer's own speeds drop in every row, 10 x 0.25 = 2.5: the call for the ship comes
        // in addition to this and does not replace it.
        EXPECT_EQ(r.frontVel2[0], 2.5f) << c.name;
        // (1 - 0.25) x 10 = 7.5, cut to 7 and not rounded up.
        EXPECT_EQ(r.hitShake, 7) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The updates.

class ExplosionUpdate : public Explosions {
protected:
    // An override, so the SetUp calls inside the test loops also put the sine table back.
    void SetUp() override {
        Explosions::SetUp();
        zp2test::InstallSineTable();
    }
    // The head of the list, which is the newest record. Take the reference right after the spawn,
    // before another spawn moves the head.
    static EffectSlot& Last() { return *GamePtr<EffectSlot>(D_80164918); }
    // One update of the record's size, as the runner calls it (mask cleared first).
    static void Step(EffectSlot& e) {
        e.viewMask = 0;
        // Types 55, 56 and 57 are small, medium and large; anything but the first two goes to the
        // large update.
        const auto update = e.type == 55 ? func_80101108 : e.type == 56 ? func_801017AC : func_80102000;
        update(GameWord(&e), 0);
    }
    // The offset is in bytes from the start of the record. The sizes lay out their fields
    // differently: the fireball alpha is at 96, 100 or 104 for small, medium or large.
    static s32 Word(const EffectSlot& e, u32 offset) { return *GamePtr<s32>(GameWord(&e) + offset); }
    static f32 Float(const EffectSlot& e, u32 offset) { return *GamePtr<f32>(GameWord(&e) + offset); }
};

// The fade counts ticks, not updates: 57 x 1 and 19 x 3 both give 57. Freeing takes two steps. The
// update that brings alpha to 0 swaps the record's update function for func_800FFC78, and the next
// pool run calls that and returns the slot.
TEST_F(ExplosionUpdate, TheFireballAlphaReachesZeroAfterFiftySevenTicksAndTheRecordIsFreedNext) {
    struct Case {
        s32 ticks;
        int updates;
    } kCases[] = {{1, 57}, {3, 19}};
    const void* finish = reinterpret_cast<const void*>(&func_800FFC78);
    for (const SizeCase& s : kSizes) {
        for (const Case& c : kCases) {
            SetUp();
            D_8017CC58 = c.ticks;
            Explode(s, 0);
            EffectSlot& e = Last();
            const u32 alpha = s.type == 55 ? 96 : s.type == 56 ? 100 : 104;
            // Runs one update fewer than the fade needs, so alpha must still be above 0 after the
            // loop.
            for (int k = 1; k < c.updates; ++k) {
                func_800FFA10();
                ASSERT_NE(e.update, GameWord(finish)) << s.name << " update " << k;
            }
            EXPECT_GT(Word(e, alpha), 0) << s.name;
            func_800FFA10();
            EXPECT_EQ(Word(e, alpha), 0) << s.name << " " << c.ticks;
            EXPECT_EQ(e.update, GameWord(finish)) << s.name << " " << c.ticks;
            EXPECT_EQ(D_80164918, GameWord(&e));
            func_800FFA10();
            EXPECT_EQ(D_80164918, 0u) << s.name;
            EXPECT_EQ(e.type, -1);
            // The count of free slots is back at the full 25.
            EXPECT_EQ(D_80168EA8, 25);
        }
    }
}

// The phase at offset 116 gains 65536 / 240 per tick, so 60 ticks make 16384, where the sine is 1
// and the scale at 88 peaks at 8. Another 180 ticks complete the turn and the scale returns to 0.
TEST_F(ExplosionUpdate, TheFireballGrowsWithThePhaseAndTurnsOnceIn240Ticks) {
    Explode(kSizes[2], 0);
    EffectSlot& e = Last();
    EXPECT_EQ(Float(e, 88), 0.1f);
    D_8017CC58 = 60;  // a quarter turn
    Step(e);
    EXPECT_NEAR(Float(e, 116), 16384.0f, 0.01f);
    EXPECT_NEAR(Float(e, 88), 8.0f, 0.001f);
    D_8017CC58 = 180;
    Step(e);
    EXPECT_NEAR(Float(e, 116), 65536.0f, 0.02f);
    EXPECT_NEAR(Float(e, 88), 0.0f, 0.001f);
}

// Three ticks in a frame still take a single step off the rings: 32 from the first and 16 from the
// second. The fireball, in contrast, follows the tick count.
TEST_F(ExplosionUpdate, RingsStepPerUpdateNotPerTickAndStopAtZero) {
    D_8017CC58 = 3;
    Explode(kSizes[2], 0);
    EffectSlot& e = Last();
    Step(e);
    EXPECT_EQ(Word(e, 108), 255 - 32);
    EXPECT_EQ(Word(e, 112), 255 - 16);
    EXPECT_FLOAT_EQ(Float(e, 96), 0.1f + 1.7f);
    EXPECT_FLOAT_EQ(Float(e, 100), 0.1f + 1.0f);
    // Seven more steps make eight, 8 x 32 = 256, one more than the 255 the ring started with, so
    // the alpha has to be clamped.
    for (int k = 0; k < 7; ++k) Step(e);
    EXPECT_EQ(Word(e, 108), 0);  // 255 - 256 held at 0
    const f32 grown = Float(e, 96);
    Step(e);
    EXPECT_EQ(Word(e, 108), 0);
    // A faded ring stops growing too, while the second ring goes on: nine steps leave it at 255 -
    // 144 = 111.
    EXPECT_EQ(Float(e, 96), grown);
    EXPECT_EQ(Word(e, 112), 255 - 9 * 16);

    SetUp();
    Explode(kSizes[1], 0);
    EffectSlot& m = Last();
    Step(m);
    EXPECT_EQ(Word(m, 104), 255 - 32);
    EXPECT_FLOAT_EQ(Float(m, 96), 1.1f);
}

TEST_F(ExplosionUpdate, ASeenExplosionPushesItsLightWithTheReachOfItsSine) {
    D_80090EA0[0].pos[2] = 500.0f;  // looking at it down -z
    Explode(kSizes[0], 0);
    EffectSlot& e = Last();
    // The light lies inside the small record, 120 bytes in, and its address is what the update
    // passes on.
    const u32 light = GameWord(&e) + 120;
    EXPECT_EQ(*GamePtr<f32>(light + 24), 100.0f);
    EXPECT_EQ(GamePtr<u8>(light)[8], 255);
    EXPECT_EQ(GamePtr<u8>(light)[9], 128);
    EXPECT_EQ(GamePtr<u8>(light)[10], 0);
    EXPECT_EQ(*GamePtr<f32>(light + 40), 0.5f);
    D_8017CC58 = 60;
    Step(e);
    ASSERT_EQ(WatchedCalls("func_800EED20").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_800EED20")[0].args[0], light);
    // After 60 ticks the sine is 1 and the value is 1000 squared; at the spawn it was 100. The
    // tolerance covers the rounding of the phase.
    EXPECT_NEAR(*GamePtr<f32>(light + 24), 1000.0f * 1000.0f, 100.0f);
    EXPECT_EQ(e.viewMask, 1u);

    // Out of every view: no light.
    zp2test::ClearWatchedCalls();
    // Far off to the side and beyond the view's farDistance of 6000, so the update leaves the view
    // mask at 0 and pushes no light.
    D_80090EA0[0].pos[0] = 50000.0f;
    Step(e);
    EXPECT_TRUE(WatchedCalls("func_800EED20").empty());
    EXPECT_EQ(e.viewMask, 0u);
}

// ---------------------------------------------------------------------------
// The draw.

TEST_F(ExplosionUpdate, TheDeferredListsEndAndAreCalledFarthestFirstButNeverWhenHidden) {
    D_80178690 = TestWord(kData);
    D_8017C7F0 = TestWord(kPool);
    D_8017C118 = 0;
    D_80173CC0 = TestWord(kList);
    D_8018D328 = 0;
    // The camera is at the origin looking down -z, so the three stand 500, 2000 and 100 in front
    // of it.
    kSizes[0].spawn(0, Point(kPoint, 0, 0, -500), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    EffectSlot& near = Last();
    kSizes[2].spawn(0, Point(kPoint, 0, 0, -2000), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    EffectSlot& far = Last();
    kSizes[1].spawn(0, Point(kPoint, 0, 0, -100), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    EffectSlot& hidden = Last();
    func_800FFA10();
    // Set after the update, so the record still has its view bit. It is the flag, not the mask,
    // that must keep its list from being called.
    hidden.drawFlags |= 0x04;
    ASSERT_EQ(near.viewMask & far.viewMask & hidden.viewMask, 1u);
    // The draw advances D_80173CC0 as it appends, so the start has to be kept to read the new
    // commands.
    const u32 start = D_80173CC0;
    func_800974CC(0, 0);
    const auto cmds = zp2test::AppendedCommands(start);
    std::vector<u32> called;
    for (const DlCommand& c : cmds)
        if (c.Opcode() == 0xDE) called.push_back(c.w1);
    EXPECT_EQ(called, (std::vector<u32>{far.displayList, near.displayList}));
    for (const EffectSlot* e : {&near, &far}) {
        const u32* c = GamePtr<u32>(e->displayList);
        int n = 0;
        while (c[0] >> 24 != 0xDF && n < 40) c += 2, ++n;
        // The scan gives up after 40 commands; reaching 40 means that the list has no end command.
        EXPECT_LT(n, 40);
        EXPECT_EQ(GamePtr<u32>(e->displayList)[0], 0xDA380003u);
    }
}

TEST_F(ExplosionUpdate, EachSizeDrawsItsFireballAndTheRingsStillShowing) {
    struct Case {
        size_t size;
        u32 fireball;
        std::vector<u32> ringLists, ringMeshes;
    } kCases[] = {
        {0, GameWord(D_801510A8), {}, {}},
        {1, GameWord(D_80151150), {GameWord(D_80151228)}, {GameWord(D_800B4040)}},
        {2, GameWord(D_80151338), {GameWord(D_80151228), GameWord(D_801512B0)}, {GameWord(D_800B4040), GameWord(D_800B4060)}},
    };
    for (const Case& c : kCases) {
        SetUp();
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        // SetUp clears the view record, which leaves its up vector at zero. The ring billboards
        // need a real one for the upright matrix checked below.
        D_80090EA0[0].up[1] = 1.0f;
        const SizeCase& size = kSizes[c.size];
        size.spawn(0, Point(kPoint, 0, 0, -500), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
        EffectSlot& e = Last();
        // One update first, so the rings have faded by one step to 255 - 32 = 223 and 255 - 16 =
        // 239, the alphas expected further down.
        Step(e);
        const s32 alpha = Word(e, size.type == 55 ? 96 : size.type == 56 ? 100 : 104);
        const u32 drawWord = GameWord(reinterpret_cast<const void*>(
            size.type == 55 ? func_801012D0 : size.type == 56 ? func_801019A0 : func_80102220));
        GamePtr<void(u32, u32, s32)>(drawWord)(GameWord(&D_80090EA0[0]), GameWord(&e), 0);
        std::vector<DlCommand> cmds;
        for (const u32* w = GamePtr<u32>(e.displayList);; w += 2) {
            cmds.push_back({w[0], w[1]});
            if (w[0] >> 24 == 0xDF || cmds.size() > 40) break;
        }
        // Seven commands for the fireball, four per ring and the end: 8, 12 and 16 for the three
        // sizes.
        ASSERT_EQ(cmds.size(), 8u + 4u * c.ringLists.size()) << size.name;
        EXPECT_EQ(cmds[0], (DlCommand{0xDA380003, D_8017C7F0}));
        EXPECT_EQ(cmds[1], (DlCommand{0xDE000000, GameWord(D_80093A98)}));
        EXPECT_EQ(cmds[2], (DlCommand{0xDE000000, c.fireball})) << size.name;
        EXPECT_EQ(cmds[3].Opcode(), 0xF2);
        EXPECT_EQ(cmds[3].w0 & 0xFFF, u32(Word(e, size.type == 55 ? 108 : size.type == 56 ? 116 : 124)) & 0xFFF);
        EXPECT_EQ(cmds[4].w0 >> 12 & 0xFFF, u32(Word(e, size.type == 55 ? 104 : size.type == 56 ? 112 : 120)) & 0xFFF);
        EXPECT_EQ(cmds[5], (DlCommand{0xFA000000, 0xFFFFFF00u | u32(alpha)})) << size.name;
        EXPECT_EQ(cmds[6], (DlCommand{0xDE000000, GameWord(D_8014DD90)}));
        for (size_t i = 0; i < c.ringLists.size(); ++i) {
            EXPECT_EQ(cmds[7 + 4 * i].Opcode(), 0xDA) << size.name << i;
            // A billboard facing the camera (view forward -z), at the explosion, by the ring's scale.
            float mf[4][4];
            Zp2MtxL2F(GamePtr<u32>(cmds[7 + 4 * i].w1), mf);
            const f32 ringScale = Float(e, 96 + 4 * u32(i));
            EXPECT_NEAR(mf[2][2], ringScale, 1e-3f) << size.name << i;
            EXPECT_NEAR(mf[2][1], 0.0f, 1e-3f) << size.name << i;
            EXPECT_NEAR(mf[1][1], ringScale, 1e-3f) << size.name << i;
            EXPECT_NEAR(mf[3][2], -500.0f, 1e-3f) << size.name << i;
            EXPECT_EQ(cmds[8 + 4 * i], (DlCommand{0xDE000000, c.ringLists[i]})) << size.name << i;
            EXPECT_EQ(cmds[9 + 4 * i], (DlCommand{0xFA000000, 0xFFFFFF00u | (i == 0 ? 223u : 239u)})) << size.name;
            EXPECT_EQ(cmds[10 + 4 * i], (DlCommand{0xDE000000, c.ringMeshes[i]})) << size.name << i;
        }
        EXPECT_EQ(cmds.back(), (DlCommand{0xDF000000, 0}));
        // One matrix taken from the pool for the fireball and one per ring drawn.
        EXPECT_EQ(D_8017C118, 1 + s32(c.ringLists.size()));
    }
}

TEST_F(ExplosionUpdate, ARingThatHasFadedIsNotDrawn) {
    D_80178690 = TestWord(kData);
    D_8017C7F0 = TestWord(kPool);
    D_8017C118 = 0;
    kSizes[1].spawn(0, Point(kPoint, 0, 0, -500), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    EffectSlot& e = Last();
    // Eight steps of 32 bring the ring's alpha from 255 to 0. Of the two matrix loads the medium
    // size would have, just the fireball's remains.
    for (int k = 0; k < 8; ++k) Step(e);
    ASSERT_EQ(Word(e, 104), 0);
    func_801019A0(GameWord(&D_80090EA0[0]), GameWord(&e), 0);
    int calls = 0;
    for (const u32* w = GamePtr<u32>(e.displayList); w[0] >> 24 != 0xDF; w += 2) calls += w[0] >> 24 == 0xDA;
    EXPECT_EQ(calls, 1);
}

TEST_F(ExplosionUpdate, TheFireballTurnsToVectorAAndAgainstVectorB) {
    D_80090EA0[0].pos[2] = 500.0f;
    kSizes[0].spawn(0, Point(kPoint, 0, 0, 0), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, -1, 0, 0));
    EffectSlot& e = Last();
    // Vector B is kept in the record from offset 76. It points to -x here, so the fireball's up
    // must come out as +x.
    EXPECT_EQ(Float(e, 76), -1.0f);
    D_8017CC58 = 60;
    Step(e);
    ASSERT_EQ(e.viewMask, 1u);
    const f32 scale = Float(e, 88);
    EXPECT_NEAR(scale, 2.5f, 0.001f);
    // Forward +z and up +x: the Z row points against A, the Y row along minus B.
    EXPECT_NEAR(Float(e, 4 * (2 * 4 + 2)), -scale, 1e-5f);
    EXPECT_NEAR(Float(e, 4 * (1 * 4 + 0)), scale, 1e-5f);
    EXPECT_NEAR(Float(e, 4 * (1 * 4 + 1)), 0.0f, 1e-5f);
}

TEST_F(ExplosionUpdate, NoRoomForTheSubListLeavesAnEndToCall) {
    // A zero data pointer leaves no space to build a list in.
    D_80178690 = 0;
    D_8017C7F0 = TestWord(kPool);
    D_8017C118 = 0;
    kSizes[2].spawn(0, Point(kPoint, 0, 0, -500), Point(kPoint + 16, 0, 0, 1), Point(kPoint + 32, 0, -1, 0));
    EffectSlot& e = Last();
    e.displayList = 0x12345678;  // a stale list of an earlier use
    func_80102220(GameWord(&D_80090EA0[0]), GameWord(&e), 0);
    ASSERT_NE(e.displayList, 0x12345678u);
    // The record must not keep its old list address, since the deferred list would call it. It
    // gets a list holding nothing but the end command, and no matrix is taken from the pool.
    EXPECT_EQ(GamePtr<u32>(e.displayList)[0], 0xDF000000u);
    EXPECT_EQ(D_8017C118, 0);
}

}  // namespace

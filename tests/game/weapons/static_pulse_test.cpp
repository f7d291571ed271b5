// The Static Pulse on the race kit's ring, through the effect pool with the
// real route step and distance buckets: its way along or against the route,
// the jam of the racers it touches (by player number, in its two buckets
// only), the ring scale, the looping sound's fade and stop with the record, a
// frame without ticks, the draw, and a jammed human pressing fire in vain.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "tests/support/race_fakes.h"
#include "tests/support/ring_track.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(void, func_800732D8, (u32 racer, s32 length, s32 period), (racer, length, period))

// The positioned loop: recorded with its motion, an empty handle word given one.
extern "C" void func_8005E1B4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch) {
    const f32* m = GamePtr<f32>(motion);
    zp2test::RecordCall("func_8005E1B4", {position, std::bit_cast<u32>(m[0]), std::bit_cast<u32>(m[1]),
                                          std::bit_cast<u32>(m[2]), u64(sound), u64(volume), handle,
                                          std::bit_cast<u32>(pitch)});
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x7800u);
}

namespace {

using racekit::Ring;

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u16 kFire = 0x8000;
constexpr f32 kHalfWidth = 256.0f;  // the kit's road, 16 x 16 each side

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

class StaticPulse : public ::testing::Test {
protected:
    Ring ring;
    u32 data = TestWord(0x200000);
    u32 pool = TestWord(0x280000);
    ViewRecord& view = D_80090EA0[0];

    void SetUp() override {
        racekit::ResetFakes();
        ring = racekit::BuildRing();
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.up[1] = 1;
            Put(n, 16 + n % 2, 0.5f, 0, true);  // across the ring, out of reach
        }
        D_80091968 = 8;
        D_80173C28 = 2;
        D_8017CC58 = 2;
        D_80091E74 = 700;
        D_80174C14 = 0;
        std::memset(&view, 0, sizeof view);
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 n) { return D_80170880[n]; }
    static u32 Word(s32 n) { return GameWord(&D_80170880[n]); }
    static void Frame(s32 ticks = 2) { zp2test::EffectFrame(ticks); }
    static bool Active(u32 record) { return zp2test::EffectActive(record); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static PulseWork& Work(u32 record) { return WorkOf<PulseWork>(Slot(record)); }

    // Racer n at fraction f of ring section s, lateral along its side,
    // heading along the route or against it, its tracker placed there.
    void Put(s32 n, s32 s, f32 f, f32 lateral, bool along) {
        RacerState& r = Racer(n);
        const Vec3 p = ring.OnRoad(s, f, lateral), d = ring.Forward(s);
        const f32 sign = along ? 1.0f : -1.0f;
        r.position[0] = p.x, r.position[1] = p.y + 16, r.position[2] = p.z;
        for (int i = 0; i < 3; ++i) r.frontPoint[i] = r.position[i];
        r.heading[0] = d.x * sign, r.heading[1] = 0, r.heading[2] = d.z * sign;
        zp2test::TrackerAt(r, p.x, p.y, p.z);
    }
    static void Buckets(s32 moved = -1, u32 bucket = 0) { zp2test::ListInBuckets(moved, bucket); }
    static u32 Fire(s32 n) {
        func_8012BFA8(Word(n));
        return D_80164918;
    }
    // Where the pulse will be after a frame of these ticks: a dry run with
    // empty buckets, then the record put back as it was.
    struct Place {
        f32 pos[3];
        u32 progress;
        f32 across[2];  // unit, across its way in x and z
    };
    static Place Ahead(u32 record, s32 ticks) {
        const EffectSlot copy = Slot(record);
        u32 heads[32];
        std::memcpy(heads, D_80174748, sizeof heads);
        std::memset(D_80174748, 0, sizeof D_80174748);
        Frame(ticks);
        const PulseWork& w = Work(record);
        const f32 l = std::hypot(w.vel[0], w.vel[2]);
        Place p{{Slot(record).pos[0], Slot(record).pos[1], Slot(record).pos[2]},
                u32(w.progress),
                {w.vel[2] / l, -w.vel[0] / l}};
        Slot(record) = copy;
        std::memcpy(D_80174748, heads, sizeof heads);
        return p;
    }
    // Racer n where the pulse will be, lateral across its way, listed by
    // the pulse's progress.
    static void Onto(s32 n, const Place& p, f32 lateral = 0) {
        RacerState& r = Racer(n);
        r.position[0] = p.pos[0] + p.across[0] * lateral;
        r.position[1] = p.pos[1];
        r.position[2] = p.pos[2] + p.across[1] * lateral;
        r.tracker.lapProgress = p.progress;
    }
};

// ---------------------------------------------------------------------------
// The way it runs.

TEST_F(StaticPulse, RunsAlongTheFirersWayAt100ATick) {
    for (const bool along : {true, false}) {
        SCOPED_TRACE(along);
        SetUp();
        Put(0, 4, 0.5f, 0, along);
        const u32 rec = Fire(0);
        ASSERT_NE(rec, 0u);
        const PulseWork& w = Work(rec);
        EXPECT_EQ(w.backwards, along ? 0 : 1);
        const Vec3 f = ring.Forward(4);
        const f32 sign = along ? 1.0f : -1.0f;
        // A unit velocity the firer's way for the first step, the trail's newest facing it.
        EXPECT_NEAR(std::hypot(w.vel[0], w.vel[2]), 1.0f, 1e-4);
        EXPECT_GT(sign * (w.vel[0] * f.x + w.vel[2] * f.z), 0.95f);
        EXPECT_EQ(w.trailForward[0][0], w.vel[0]);
        EXPECT_EQ(w.trailForward[0][2], w.vel[2]);
        // The route point starts about 100 ahead along the route, whichever way it runs.
        const f32* start = Racer(0).tracker.point[0];
        const f32 ahead = (w.routePoint[0] - start[0]) * f.x + (w.routePoint[2] - start[2]) * f.z;
        EXPECT_NEAR(ahead, 100.0f, 6.0f);
        // The route point moves by the velocity a tick: the unscaled first
        // step barely moves it, then 100 a tick.
        auto step = [&](s32 ticks) {
            const f32 before[2] = {w.routePoint[0], w.routePoint[2]};
            Frame(ticks);
            return std::hypot(w.routePoint[0] - before[0], w.routePoint[2] - before[1]);
        };
        EXPECT_LT(step(1), 5.0f);
        EXPECT_NEAR(std::hypot(w.vel[0], w.vel[2]), 100.0f, 1e-3);
        EXPECT_NEAR(step(1), 100.0f, 8.0f);
        EXPECT_NEAR(step(2), 200.0f, 10.0f);
        // Twenty frames on, it has gone about 4,400 round the ring its own way.
        for (int i = 0; i < 20; ++i) Frame(2);
        const u32 fired = Racer(0).tracker.lapProgress & 0xFFFF;
        const s32 gone = s16(u16(u32(w.progress) - fired));
        const f32 perUnit = 65536.0f / (2 * 3.14159f * 4096.0f);
        EXPECT_GT(sign * f32(gone), 3800.0f * perUnit);
        EXPECT_LT(sign * f32(gone), 5000.0f * perUnit);
    }
}

TEST_F(StaticPulse, SpawnPlays66AndOpensACameraEvent) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    EXPECT_EQ(Slot(rec).type, 17);
    EXPECT_EQ(Work(rec).countdown, 600);
    EXPECT_EQ(Work(rec).scale, 0.5f);
    const auto sounds = WatchedCalls("func_8005E004");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(s32(sounds[0].args[1]), 66);
    const auto events = WatchedCalls("func_8009B718");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(u32(events[0].args[1]), rec);
    EXPECT_EQ(u32(events[0].args[2]), 0u);
}

TEST_F(StaticPulse, AFullPoolGivesNoPulseNoSoundNoEvent) {
    for (s32 i = 0; i < kEffectSlots; ++i) ASSERT_NE(func_800FF954(3), 0u);
    const u32 head = D_80164918;
    Put(0, 4, 0.5f, 0, true);
    Fire(0);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8005E004").empty());
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
}

// ---------------------------------------------------------------------------
// The jam.

TEST_F(StaticPulse, JamsOtherPlayersWithinTheRoadsHalfWidth) {
    const struct {
        f32 lateral;
        s32 player;
        bool jammed;
    } kCases[] = {{0, 2, true}, {250, 2, true}, {262, 2, false}, {0, 0, false}, {100, 0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.lateral);
        SCOPED_TRACE(c.player);
        SetUp();
        Put(0, 4, 0.5f, 0, true);
        const u32 rec = Fire(0);
        Frame(2);
        Onto(2, Ahead(rec, 2), c.lateral);
        Racer(2).player = c.player;  // the owner is known by its player number
        Buckets();
        D_80091E74 = 777;
        Frame(2);
        // The jam reaches as far as the road's narrower half, from the pulse's new place.
        const RacerState& r = Racer(2);
        EXPECT_EQ(r.jamTicks, c.jammed ? 240.0f : 0.0f);
        EXPECT_EQ(r.hitShake, c.jammed ? 10 : 0);
        EXPECT_EQ(r.lastHitFrame, c.jammed ? 777 : 0);
    }
}

TEST_F(StaticPulse, TouchedAgainTheJamStartsOverEachFrame) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    for (int f = 0; f < 5; ++f) {
        Frame(2);
        Onto(3, Ahead(rec, 2));
        Buckets();
        Racer(3).jamTicks = 100.0f + f32(f);  // as the racer updates count it down
        Frame(2);
        EXPECT_EQ(Racer(3).jamTicks, 240.0f) << f;
    }
}

TEST_F(StaticPulse, OnlyTheTwoBucketsAreSearched) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    Frame(2);
    // Close enough, but listed in a bucket far from the pulse's.
    Place p = Ahead(rec, 1);
    Onto(2, p);
    Buckets(2, (p.progress >> 11) + 8);
    Frame(1);
    EXPECT_EQ(Racer(2).jamTicks, 0.0f);

    // Near a slice's edge the bucket next to it is searched too, not the one beyond.
    int frames = 0;
    for (;; ++frames) {
        ASSERT_LT(frames, 400);
        p = Ahead(rec, 1);
        const u32 within = p.progress & 0x7FF;
        if (within < 256 || within > 2048 - 256) break;
        Frame(1);
    }
    const u32 next = (p.progress >> 11) + ((p.progress & 0x7FF) < 256 ? u32(-1) : 1u);
    const u32 beyond = next + (next - (p.progress >> 11));
    Onto(2, p);
    Buckets(2, beyond);
    const EffectSlot copy = Slot(rec);
    Frame(1);
    EXPECT_EQ(Racer(2).jamTicks, 0.0f);
    Slot(rec) = copy;
    Buckets(2, next);
    Frame(1);
    EXPECT_EQ(Racer(2).jamTicks, 240.0f);
}

// ---------------------------------------------------------------------------
// Scale, sound and the end.

TEST_F(StaticPulse, RingsWidenToTheRoadThenCloseInTheLast32Ticks) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    for (int f = 0; f < 200; ++f) Frame(1);
    EXPECT_NEAR(Work(rec).scale, kHalfWidth / 70.0f, 1e-3);
    while (Work(rec).countdown > 33) Frame(1);
    const f32 wide = Work(rec).scale;
    Frame(1);  // countdown 32: the target is 0
    EXPECT_NEAR(Work(rec).scale, wide * 15.0f / 16.0f, 1e-4);
    for (int f = 0; f < 31; ++f) Frame(1);
    EXPECT_LT(Work(rec).scale, wide * 0.15f);
}

TEST_F(StaticPulse, TheLoopFadesOverItsLast31TicksAndStopsWithTheRecord) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    int frame = 0;
    int eventEnd = -1;
    while (Active(rec) && frame < 700) {
        Frame(1);
        ++frame;
        if (eventEnd < 0 && !WatchedCalls("func_8009B7FC").empty()) eventEnd = frame;
    }
    EXPECT_EQ(frame, 601);  // the countdown's end, then the finish in the next run
    EXPECT_EQ(eventEnd, 584);  // 16 ticks before the end
    const auto loops = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(loops.size(), 599u);
    for (size_t i = 0; i < loops.size(); ++i) {
        const s32 countdown = 600 - s32(i + 1);
        EXPECT_EQ(s32(loops[i].args[4]), 78);
        EXPECT_EQ(s32(loops[i].args[5]), countdown < 32 ? countdown * 2048 : 0x10000) << i;
        EXPECT_EQ(F(loops[i].args[7]), 1.0f);
    }
    EXPECT_EQ(s32(loops.back().args[5]), 2048);
    const auto stops = WatchedCalls("func_8005CE14");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(u32(stops[0].args[0]), 0x7800u);
}

TEST_F(StaticPulse, TheLoopHearsTheMotionPerTickAndNothingInAFrameWithoutTicks) {
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    for (int f = 0; f < 10; ++f) Frame(2);
    const f32 before[3] = {Slot(rec).pos[0], Slot(rec).pos[1], Slot(rec).pos[2]};
    zp2test::ClearWatchedCalls();
    Frame(2);
    auto loops = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_NEAR(F(loops[0].args[1]), (Slot(rec).pos[0] - before[0]) / 2, 1e-3);
    EXPECT_NEAR(F(loops[0].args[3]), (Slot(rec).pos[2] - before[2]) / 2, 1e-3);
    EXPECT_GT(std::hypot(F(loops[0].args[1]), F(loops[0].args[3])), 90.0f);
    zp2test::ClearWatchedCalls();
    Frame(0);
    loops = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(loops.size(), 1u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(F(loops[0].args[i]), 0.0f);
}

// ---------------------------------------------------------------------------
// The draw.

TEST_F(StaticPulse, DrawsSixFadingRingsAlongTheTrail) {
    constexpr u32 kRingModel = 0x1000, kRingList = 0x80345670;
    std::memset(D_8017CA50, 0, sizeof D_8017CA50);
    D_8017CA50[5] = TestWord(kRingModel);
    GameStore32(TestWord(kRingModel) + 20, kRingList);
    Put(0, 4, 0.5f, 0, true);
    const u32 rec = Fire(0);
    // Seen by a view near the start line of the pulse, so the rings are built.
    D_80174C14 = 1;
    view.farDistance = 20000;
    view.rangeScale = 1;
    view.forward[0] = 0, view.forward[2] = 0;
    Slot(rec).drawFlags |= 0x08;
    for (int f = 0; f < 7; ++f) Frame(1);
    const PulseWork& w = Work(rec);
    func_8012CA04(GameWord(&view), rec, 0);
    std::vector<zp2test::DlCommand> list;
    for (const u32* c = GamePtr<u32>(Slot(rec).displayList);; c += 2) {
        list.push_back({c[0], c[1]});
        if (c[0] == kSubEndList || list.size() > 80) break;
    }
    std::vector<u32> alphas, tiles0, rings;
    for (const auto& c : list) {
        if (c.Opcode() == 0xFA) alphas.push_back(c.w1 & 0xFF);
        if (c.Opcode() == 0xF2 && (c.w1 >> 24) == 0) tiles0.push_back((c.w0 >> 12) & 0xFFF);
        if (c.w0 == kSubCallList && c.w1 == kRingList) rings.push_back(c.w1);
    }
    EXPECT_EQ(alphas, (std::vector<u32>{255, 223, 191, 159, 127, 95}));
    EXPECT_EQ(rings.size(), 6u);
    const u32 s = u16(w.scroll);
    EXPECT_EQ(w.scroll, -14);
    ASSERT_EQ(tiles0.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(tiles0[k], (k % 2 == 0 ? s : 64 - s) & 0xFFF) << k;
    EXPECT_EQ(D_8017C118, 6);
    // Ring k shrinks by 0.75 a ring and sits at its trail entry.
    alignas(8) static f32 m[16];
    for (s32 k = 0; k < 6; ++k) {
        func_80057A94(pool + 128u * u32(k), GameWord(m));
        const f32 scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        EXPECT_NEAR(scale, w.scale * std::pow(0.75f, f32(k)), 1e-3) << k;
        const s32 i = ((w.trail / 2 - k) % 6 + 6) % 6;
        EXPECT_NEAR(m[12], w.trailPos[i][0] - view.pos[0], 1e-2) << k;
        EXPECT_NEAR(m[14], w.trailPos[i][2] - view.pos[2], 1e-2) << k;
    }
}

// ---------------------------------------------------------------------------
// The jam as the fire button sees it.

TEST_F(StaticPulse, AJammedHumanCannotFire) {
    static ButtonMap map;
    static OSContPad pad;
    map = {};
    map.mask[kControlFire] = kFire;
    D_80182EA8.setup.mode = 0;
    D_80182EA8.optionWord = 1;
    D_8017C958 = 0;
    Put(0, 4, 0.5f, 0, true);
    Put(1, 4, 0.9f, 0, true);
    auto press = [&](s32 n) {
        pad.button = kFire;
        func_80100A04(GameWord(&pad), Word(n), 0, GameWord(&map));
    };
    Racer(1).heldCode = WEAPON_STATIC_PULSE;
    Racer(0).heldCode = WEAPON_STATIC_PULSE;
    press(0);
    const u32 rec = D_80164918;
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(Racer(0).heldCode, WEAPON_NONE);
    Frame(2);
    Onto(1, Ahead(rec, 2));
    Buckets();
    Frame(2);
    ASSERT_EQ(Racer(1).jamTicks, 240.0f);
    press(1);
    EXPECT_EQ(D_80164918, rec);  // no second pulse
    EXPECT_EQ(Racer(1).heldCode, WEAPON_STATIC_PULSE);
    EXPECT_EQ(Racer(1).fireRequest, 0);
    Racer(1).jamTicks = 0.0f;
    press(1);
    EXPECT_NE(D_80164918, rec);
    EXPECT_EQ(Racer(1).heldCode, WEAPON_NONE);
}

}  // namespace

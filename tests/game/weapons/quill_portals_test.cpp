// The Quill Warp portals on the race kit's ring through the effect pool: the
// pair opened at the user, the second placed by the next press or when the
// wait runs out (with the automatic press that clears the held code), the
// second portal's window and what a warp does to the racer, the closing after
// a catch, finished racers, the hum, a pool with room for one portal only,
// the draw with its fog and without the surface, and the surface's grid.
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
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/race_fakes.h"
#include "tests/support/ring_track.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(void, func_80097F10, (u32 view, s32 flag), (view, flag))
ZP2_FAKE(void, func_8014B404, (u32 racer), (racer))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))
ZP2_FAKE(void, func_800732D8, (u32 racer, s32 length, s32 period), (racer, length, period))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))

// The positioned loop: its volume recorded, an empty handle word given one.
extern "C" void func_8005E2E4(u32 position, u32 /*motion*/, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E2E4", {position, u64(sound), u64(volume), handle, std::bit_cast<u32>(pitch)});
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x7900u + (handle & 0xFF));
}

namespace {

using racekit::Ring;
using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u16 kFire = 0x8000;

void Idle(u32, u32) {}

struct Pair {
    u32 first, second;
};

class QuillPortals : public ::testing::Test {
protected:
    Ring ring;

    void SetUp() override {
        racekit::ResetFakes();
        ring = racekit::BuildRing();
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) {
            D_80170880[n].player = n;
            D_80170880[n].bodyLength = 80.0f;
            D_80170880[n].heldCode = WEAPON_NONE;
            Put(n, 16 + n % 3, 0.5f);  // across the ring
        }
        D_80091968 = 8;
        D_8017CC58 = 1;
        D_80174C14 = 0;
        D_80091E70 = 0;
        D_80092B88 = 0;
        D_8016B678[0] = D_8016B678[1] = 0;
        zp2test::ListInBuckets();
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 n) { return D_80170880[n]; }
    static u32 Word(s32 n) { return GameWord(&D_80170880[n]); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static PortalWork& Work(u32 record) { return *reinterpret_cast<PortalWork*>(Slot(record).work); }
    static void Frame(s32 ticks = 1) { zp2test::EffectFrame(ticks); }
    static bool Finishing(u32 record) {
        return Slot(record).update == GameWord(reinterpret_cast<const void*>(&func_800FFC78));
    }
    static std::vector<s32> Sounds(s32 n) {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls("func_8005E004"))
            if (c.args[0] == Word(n)) out.push_back(s32(c.args[1]));
        return out;
    }

    void Put(s32 n, s32 section, f32 f, f32 lateral = 0.0f) {
        RacerState& r = Racer(n);
        const Vec3 p = ring.OnRoad(section, f, lateral);
        r.position[0] = p.x, r.position[1] = p.y, r.position[2] = p.z;
        zp2test::TrackerAt(r, p.x, p.y, p.z);
    }

    // Racer 0 fires at ring section 4; the first portal opens.
    static Pair Open() {
        func_80126E14(Word(0));
        const u32 second = D_80164918;
        return {Work(second).partner, second};
    }
    // Frames until the record leaves the state it is in (at most 5,000).
    static int FramesIn(u32 record, s32 ticks = 1) {
        const s16 state = Work(record).state;
        int n = 0;
        while (Work(record).state == state && !Finishing(record) && n < 5000) Frame(ticks), ++n;
        return n;
    }
    // The pair with the second portal opened at ring section `at` by a press, and open.
    Pair Placed(s32 at = 8) {
        Put(0, 4, 0.5f);
        const Pair p = Open();
        FramesIn(p.first);
        Put(0, at, 0.5f);
        Racer(0).warpMark = s32(Racer(0).tracker.lapProgress);  // the holder's second press
        Frame();
        FramesIn(p.second);
        Put(0, 12, 0.5f);  // the user drives on
        zp2test::ListInBuckets();
        return p;
    }
    // The portal's frame made square to the world for the next frame:
    // across +x, down -y, along +z, at its point to the nearest whole unit.
    static void Square(u32 record) {
        PositionTracker& t = Work(record).tracker;
        t.side = 0;
        for (f32& x : t.point[0]) x = std::round(x);
        const f32 frame[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            t.sideAxis[0][i] = frame[0][i];
            t.down[0][i] = frame[1][i];
            t.forward[0][i] = frame[2][i];
        }
    }
    // Racer n at (a across, b down, c along) from the second portal's point, in its bucket.
    static void InWindow(s32 n, u32 second, f32 a, f32 b, f32 c) {
        const PositionTracker& t = Work(second).tracker;
        RacerState& r = Racer(n);
        r.position[0] = t.point[0][0] + a;
        r.position[1] = t.point[0][1] - b;
        r.position[2] = t.point[0][2] + c;
        zp2test::ListInBuckets(n, (t.lapProgress & 0xFFFF) >> 11);
    }
};

// ---------------------------------------------------------------------------
// Opening and placing.

TEST_F(QuillPortals, OpensAPairAtTheUserThatWaitsForTheSecondPress) {
    Put(0, 4, 0.5f);
    const Pair p = Open();
    ASSERT_NE(p.first, 0u);
    EXPECT_EQ(Slot(p.first).type, 15);
    EXPECT_EQ(Slot(p.second).type, 16);
    EXPECT_EQ(Work(p.first).partner, p.second);
    EXPECT_EQ(Work(p.first).state, 0);
    EXPECT_EQ(Work(p.second).state, 1);
    EXPECT_EQ(Racer(0).warpMark, -1);
    EXPECT_EQ(Sounds(0), (std::vector<s32>{52}));
    const f32* at = Racer(0).tracker.point[0];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(p.first).pos[i], at[i]);
    EXPECT_NEAR(Work(p.first).size, 512 * 0.0025f, 1e-5);  // the kit's road is 512 wide
    // 32 ticks to open, then it waits.
    EXPECT_EQ(FramesIn(p.first), 32);
    EXPECT_EQ(Work(p.first).state, 2);
    EXPECT_EQ(Work(p.first).opening, 4096.0f);
    // The second follows the user while it waits.
    Put(0, 6, 0.25f);
    Frame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(p.second).pos[i], Racer(0).tracker.point[0][i]);
}

// With no second press the second portal opens 300 ticks after the first
// finished opening, where the user is then, and the item use's own press
// clears the held code.
TEST_F(QuillPortals, WithoutASecondPressTheSecondOpensAfter300TicksAndTheCodeIsCleared) {
    for (const s32 ticks : {1, 2}) {
        SCOPED_TRACE(ticks);
        SetUp();
        Put(0, 4, 0.5f);
        Racer(0).heldCode = 16;  // as the item use leaves it after the first press
        const Pair p = Open();
        FramesIn(p.first, ticks);
        int frames = 0;
        for (; Work(p.second).state == 1 && frames < 1000; ++frames) {
            Put(0, 4 + frames / 40, 0.5f + (frames % 40) / 80.0f);
            Frame(ticks);
        }
        EXPECT_EQ(frames, 300 / ticks);
        EXPECT_EQ(Racer(0).warpMark, -2);
        EXPECT_EQ(Work(p.first).state, 3);
        EXPECT_EQ(Work(p.first).countdown, 1800);
        EXPECT_EQ(Work(p.second).state, 0);
        EXPECT_EQ(Sounds(0), (std::vector<s32>{52, 52}));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Slot(p.second).pos[i], Racer(0).tracker.point[0][i], 1e-3);
        EXPECT_EQ(Work(p.second).tracker.section[0], Racer(0).tracker.section[0]);

        static ButtonMap map;
        static OSContPad pad;
        map = {};
        map.mask[kControlFire] = kFire;
        pad = {};
        D_80182EA8.setup.mode = 0;
        D_80182EA8.optionWord = 1;
        D_8017C958 = 0;
        func_80100A04(GameWord(&pad), Word(0), 0, GameWord(&map));  // no button held
        EXPECT_EQ(Racer(0).heldCode, WEAPON_NONE);
    }
}

TEST_F(QuillPortals, ASecondPressPlacesTheSecondAtOnce) {
    Put(0, 4, 0.5f);
    const Pair p = Open();
    FramesIn(p.first);
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_EQ(Work(p.second).state, 1);
    Put(0, 9, 0.5f);
    Racer(0).warpMark = 0x20000;
    Frame();
    EXPECT_EQ(Work(p.second).state, 0);
    EXPECT_EQ(Racer(0).warpMark, -1);  // no automatic press
    EXPECT_EQ(Work(p.second).tracker.section[0], Racer(0).tracker.section[0]);
    EXPECT_EQ(FramesIn(p.second), 32);
    EXPECT_EQ(Work(p.second).state, 3);
}

// ---------------------------------------------------------------------------
// The second portal's window.

TEST_F(QuillPortals, OnlyTheSecondPortalCatchesAndOnlyInsideItsWindow) {
    struct Case {
        f32 a, b, c;
        bool caught;
    };
    const Case kCases[] = {
        {0, 0, 100, true},        {0, 200, 100, true},   {0, 200.5f, 100, false}, {0, -199.5f, 100, true},
        {0, -200, 100, false},    {0, 0, 199.9f, true},  {0, 0, 200, false},      {0, 0, 0, true},
        {0, 0, -0.1f, false},     {127.5f, 0, 50, true}, {-127.5f, 0, 50, true},  {128.5f, 0, 50, false},
        {-128.5f, 0, 50, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c);
        SetUp();
        const Pair p = Placed();
        Square(p.second);
        InWindow(1, p.second, k.a, k.b, k.c);
        zp2test::ClearWatchedCalls();
        Frame();
        EXPECT_EQ(Sounds(1), k.caught ? std::vector<s32>{80} : std::vector<s32>{});
        EXPECT_EQ(Work(p.second).state, k.caught ? 4 : 3);
        EXPECT_EQ(Work(p.first).state, k.caught ? 4 : 3);
    }
    // In the first portal's window nothing happens.
    SetUp();
    const Pair p = Placed();
    Square(p.first);
    const PositionTracker& t = Work(p.first).tracker;
    Racer(1).position[0] = t.point[0][0], Racer(1).position[1] = t.point[0][1];
    Racer(1).position[2] = t.point[0][2] + 50;
    zp2test::ListInBuckets(1, (t.lapProgress & 0xFFFF) >> 11);
    zp2test::ClearWatchedCalls();
    Frame();
    EXPECT_TRUE(Sounds(1).empty());
    EXPECT_EQ(Work(p.first).state, 3);
}

TEST_F(QuillPortals, AWarpedRacerLeavesTheFirstPortalAtItsSpeedAndPlaceAcross) {
    const Pair p = Placed();
    Square(p.second);
    ViewRecord& view = D_80090EA0[0];
    RacerState& r = Racer(1);
    r.view = GameWord(&view);
    r.velocity[0] = 30, r.velocity[2] = 40;
    r.backCrossings = 5;
    const u32 before = 0x30000u | 0x4100u;  // lap 3, in the second portal's bucket
    InWindow(1, p.second, 64, 10, 50);
    r.tracker.lapProgress = before;
    D_80092B88 = 0x400;  // Ships
    zp2test::ClearWatchedCalls();
    Frame();
    ASSERT_EQ(Sounds(1), (std::vector<s32>{80}));
    const PortalWork& first = Work(p.first);
    const PortalWork& second = Work(p.second);
    EXPECT_EQ(r.tracker.section[0], first.tracker.section[0]);
    EXPECT_EQ(r.tracker.lapProgress, before - second.tracker.lapProgress + first.tracker.lapProgress);
    ASSERT_EQ(first.tracker.lapProgress >> 16, 0u);  // opened on the first lap
    EXPECT_EQ(r.backCrossings, 5 - 3);
    // 40 above the first portal's point, as far across as it was (both roads alike).
    const f32* point = first.tracker.point[0];
    const f32* across = first.tracker.sideAxis[0];
    const f32* along = first.tracker.forward[0];
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.rearPoint[i], point[i] + 64 * across[i] + (i == 1 ? 40 : 0), 1e-2) << i;
        EXPECT_NEAR(r.frontPoint[i] - r.rearPoint[i], 80 * along[i], 1e-2) << i;
        EXPECT_NEAR(r.position[i], (r.frontPoint[i] + r.rearPoint[i]) / 2, 1e-2) << i;
        EXPECT_EQ(r.rearLastSweep[i], r.rearPoint[i]);
        EXPECT_EQ(r.frontSweepFrom[i], r.frontPoint[i]);
        EXPECT_NEAR(r.frontVel[i], 50 * along[i], 1e-3) << i;
        EXPECT_NEAR(r.rearVel2[i], 50 * along[i], 1e-3) << i;
        EXPECT_EQ(r.forward[i], along[i]);
    }
    EXPECT_EQ(r.bumpLock, 1);
    EXPECT_EQ(std::memcmp(&r.lights, &first.lights, sizeof r.lights), 0);
    ASSERT_EQ(WatchedCalls("func_80097F10").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_80097F10")[0].args[0], GameWord(&view));
    EXPECT_EQ(WatchedCalls("func_8014B404").size(), 1u);
    const auto tint = WatchedCalls("func_8012A290");
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_EQ(tint[0].args, (std::vector<u64>{Word(1), 1, zp2test::FloatArg(1.0f), zp2test::FloatArg(1.0f)}));
}

// After a catch both close from fully open in 32 ticks; a racer right
// behind drives through freely.
TEST_F(QuillPortals, AfterACatchBothCloseIn32TicksAndTheNextRacerPasses) {
    const Pair p = Placed();
    Square(p.second);
    InWindow(1, p.second, 0, 0, 150);
    Frame();
    ASSERT_EQ(Work(p.second).state, 4);
    int frames = 0;
    for (; !Finishing(p.second) && frames < 100; ++frames) {
        Square(p.second);
        InWindow(2, p.second, 0, 0, 10 + frames);
        Frame();
    }
    EXPECT_EQ(frames, 32);
    EXPECT_TRUE(Finishing(p.first));
    EXPECT_TRUE(Sounds(2).empty());
    Frame();
    EXPECT_EQ(Slot(p.first).type, -1);
    EXPECT_EQ(Slot(p.second).type, -1);
}

TEST_F(QuillPortals, ARacerWhoseRaceIsOverIsNeverCaught) {
    const Pair p = Placed();
    Racer(1).finished = 1;
    for (int f = 0; f < 20; ++f) {
        Square(p.second);
        InWindow(1, p.second, 0, 0, 100);
        Frame();
    }
    EXPECT_TRUE(Sounds(1).empty());
    EXPECT_EQ(Work(p.second).state, 3);
}

// The first portal closes on its own countdown and is given back; its record
// may then be taken by anything, so the second no longer catches.
TEST_F(QuillPortals, TheSecondDoesNotCatchOnceTheFirstIsGivenBack) {
    const Pair p = Placed();
    Slot(p.first).update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
    Frame();
    ASSERT_EQ(Slot(p.first).type, -1);
    Square(p.second);
    InWindow(1, p.second, 0, 0, 100);
    Frame();
    EXPECT_TRUE(Sounds(1).empty());
    EXPECT_EQ(Work(p.second).state, 3);
}

TEST_F(QuillPortals, UncaughtPortalsCloseWhenTheirTimeIsUp) {
    const Pair p = Placed();
    // The first started its 1,800 ticks when the second was placed, 32 ticks earlier.
    EXPECT_EQ(FramesIn(p.first), 1800 - 32);
    EXPECT_EQ(Work(p.first).state, 4);
    EXPECT_EQ(Work(p.second).state, 3);
    EXPECT_EQ(FramesIn(p.first), 32);
    EXPECT_TRUE(Finishing(p.first));
    EXPECT_EQ(Work(p.second).state, 4);
}

// ---------------------------------------------------------------------------
// The hum and a short pool.

TEST_F(QuillPortals, TheHumFollowsTheOpeningAndStopsWithTheRecord) {
    Put(0, 4, 0.5f);
    const Pair p = Open();
    auto volumes = [](u32 record) {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls("func_8005E2E4"))
            if (c.args[3] == GameWord(&Work(record).hum)) out.push_back(s32(c.args[2]));
        return out;
    };
    Frame();
    EXPECT_EQ(volumes(p.first), (std::vector<s32>{128 * 12}));
    EXPECT_TRUE(volumes(p.second).empty());  // not placed: silent
    EXPECT_EQ(s32(WatchedCalls("func_8005E2E4")[0].args[1]), 79);
    FramesIn(p.first);
    zp2test::ClearWatchedCalls();
    Frame();
    EXPECT_EQ(volumes(p.first), (std::vector<s32>{49152}));
    // Closed and finished: the hum is stopped.
    const u32 handle = Work(p.first).hum;
    ASSERT_NE(handle, 0u);
    Work(p.first).state = 4;
    for (int f = 0; f < 32; ++f) Frame();
    ASSERT_TRUE(Finishing(p.first));
    ASSERT_EQ(WatchedCalls("func_8005CE14").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8005CE14")[0].args[0], handle);
    EXPECT_EQ(volumes(p.first).back(), 128 * 12);
}

TEST_F(QuillPortals, WithRoomForOnePortalNothingOpens) {
    for (s32 i = 0; i < kEffectSlots - 1; ++i) Slot(func_800FF954(3)).update = GameWord(reinterpret_cast<const void*>(&Idle));
    Put(0, 4, 0.5f);
    Racer(0).warpMark = 7;
    func_80126E14(Word(0));
    const u32 first = D_80164918;
    EXPECT_EQ(Slot(first).type, 15);
    EXPECT_TRUE(Finishing(first));
    EXPECT_EQ(Racer(0).warpMark, 7);
    EXPECT_TRUE(Sounds(0).empty());
    Frame();
    EXPECT_EQ(Slot(first).type, -1);
    // With no room at all nothing is taken.
    Slot(func_800FF954(3)).update = GameWord(reinterpret_cast<const void*>(&Idle));
    const u32 head = D_80164918;
    func_80126E14(Word(0));
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(Sounds(0).empty());
}

}  // namespace

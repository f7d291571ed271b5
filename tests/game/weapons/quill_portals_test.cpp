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
#include "tests/support/dl_reader.h"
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
    for (const u32 record : {p.first, p.second}) {
        EXPECT_EQ(Slot(record).update, GameWord(reinterpret_cast<const void*>(&func_80128664)));
        EXPECT_EQ(Slot(record).draw, GameWord(reinterpret_cast<const void*>(&func_8012921C)));
        EXPECT_EQ(Slot(record).drawFlags & 1, 1);
    }
    // 32 ticks to open, then it waits.
    EXPECT_EQ(FramesIn(p.first), 32);
    EXPECT_EQ(Work(p.first).state, 2);
    EXPECT_EQ(Work(p.first).opening, 4096.0f);
    // The second follows the user while it waits.
    Put(0, 6, 0.25f);
    Frame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(p.second).pos[i], Racer(0).tracker.point[0][i]);
    // At three ticks a frame the opening stops at 4096.
    SetUp();
    Put(0, 4, 0.5f);
    const Pair three = Open();
    EXPECT_EQ(FramesIn(three.first, 3), 11);
    EXPECT_EQ(Work(three.first).opening, 4096.0f);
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
    Racer(0).gravity[0] = 0.25f, Racer(0).gravity[1] = -3.0f;  // what the first portal keeps
    std::memset(&Racer(0).lights, 0x5A, sizeof Racer(0).lights);
    const Pair p = Placed();
    std::memset(&Racer(0).lights, 0, sizeof Racer(0).lights);  // the owner's lights move on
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
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.gravity[i], first.gravity[i]);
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
    std::vector<u8> kept(sizeof r.lights, 0x5A);
    EXPECT_EQ(std::memcmp(&r.lights, kept.data(), kept.size()), 0);
    ASSERT_EQ(WatchedCalls("func_80097F10").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_80097F10")[0].args[0], GameWord(&view));
    EXPECT_EQ(WatchedCalls("func_8014B404").size(), 1u);
    const auto tint = WatchedCalls("func_8012A290");
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_EQ(tint[0].args, (std::vector<u64>{Word(1), 1, zp2test::FloatArg(1.0f), zp2test::FloatArg(1.0f)}));
}

// The racer comes out 40 above the first portal's point whatever the length
// of its down vector; with none, along (0, 1, 0).
TEST_F(QuillPortals, AWarpedRacerComesOut40AboveTheFirstPortal) {
    struct Case {
        f32 down, lift;
    };
    for (const Case c : {Case{-1.0f, 40.0f}, Case{-2.5f, 40.0f}, Case{0.0f, -40.0f}}) {
        SCOPED_TRACE(c.down);
        SetUp();
        const Pair p = Placed();
        Square(p.second);
        Square(p.first);
        Work(p.first).tracker.down[0][1] = c.down;
        InWindow(1, p.second, 0, 0, 100);
        Frame();
        ASSERT_EQ(Sounds(1), (std::vector<s32>{80}));
        EXPECT_NEAR(Racer(1).rearPoint[1], Work(p.first).tracker.point[0][1] + c.lift, 1e-3);
    }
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

// A racer whose race is over is never caught; nor is anyone once the first
// portal has closed on its own countdown and been given back (its record may
// then be taken by anything).
TEST_F(QuillPortals, NoCatchOfAFinishedRacerNorOnceTheFirstIsGivenBack) {
    struct Case {
        bool finished, givenBack;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.finished);
        SetUp();
        const Pair p = Placed();
        Racer(1).finished = c.finished ? 1 : 0;
        if (c.givenBack) {
            Slot(p.first).update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
            Frame();
            ASSERT_EQ(Slot(p.first).type, -1);
        }
        for (int f = 0; f < 20; ++f) {
            Square(p.second);
            InWindow(1, p.second, 0, 0, 100);
            Frame();
        }
        EXPECT_TRUE(Sounds(1).empty());
        EXPECT_EQ(Work(p.second).state, 3);
    }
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
    // Closing by three ticks a frame passes 0; it is drawn once more, closed.
    EXPECT_EQ(FramesIn(p.second, 3), 11);
    EXPECT_TRUE(Finishing(p.second));
    EXPECT_EQ(Work(p.second).opening, 0.0f);
    EXPECT_EQ(Work(p.second).countdown, 0);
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

// ---------------------------------------------------------------------------
// The draw.

std::vector<zp2test::DlCommand> SubListOf(u32 record) {
    std::vector<zp2test::DlCommand> out;
    for (const u32* c = GamePtr<u32>(GamePtr<EffectSlot>(record)->displayList);; c += 2) {
        out.push_back({c[0], c[1]});
        if (c[0] == kSubEndList || out.size() > 100) break;
    }
    return out;
}

class QuillPortalDraw : public QuillPortals {
protected:
    ViewRecord& view = D_80090EA0[0];
    u32 pool = TestWord(0x280000);

    void SetUp() override {
        QuillPortals::SetUp();
        D_80178690 = TestWord(0x200000);
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E74 = 100;
        D_8015C480 = 0;
        std::memset(&view, 0, sizeof view);
        view.farDistance = 10000;
        view.w180 = 400;
        view.colour[0] = 10, view.colour[1] = 20, view.colour[2] = 30;
        view.up[1] = 1;
    }
    // The view at `distance` straight above the portal's point, looking down at it.
    void Above(u32 record, f32 distance) {
        const f32* p = Work(record).tracker.point[0];
        for (int i = 0; i < 3; ++i) view.pos[i] = view.lookAt[i] = p[i];
        view.pos[1] += distance;
        view.up[0] = 0, view.up[1] = 0, view.up[2] = 1;
    }
    static std::vector<u32> Rims(const std::vector<zp2test::DlCommand>& list) {
        std::vector<u32> out;
        for (size_t k = 0; k + 1 < list.size(); ++k)
            if (list[k].Opcode() == 0xFA && list[k + 1].w0 == kSubCallList && list[k + 1].w1 == GameWord(D_8015BBB0))
                out.push_back(list[k].w1);
        return out;
    }
};

// The sparks on the lower half of the rim at this frame, for a portal of this colour.
std::vector<u32> ExpectedRim(u32 rgb, u32 frame) {
    std::vector<u32> out;
    for (int j = 0; j < 12; ++j) {
        const f32 s = std::sin(f32(j) * 3.14159265f / 6.0f + f32(frame) / 32.0f);
        if (s < 0) out.push_back(rgb << 8 | u32(s32(-200.0f * s)));
    }
    return out;
}

TEST_F(QuillPortalDraw, TheRingIsDrawnFromTheGridOfTheFrameWithTheSparksOfItsPortal) {
    D_8016B678[0] = TestWord(0x100000);
    D_8016B678[1] = TestWord(0x101000);
    D_8016B670 = TestWord(0x102000);
    const Pair p = Placed();
    Above(p.first, 500);
    for (const s32 parity : {0, 1}) {
        SCOPED_TRACE(parity);
        D_8017C118 = 0;
        D_8015C480 = 0;
        func_8012921C(GameWord(&view), p.first, parity);
        EXPECT_EQ(D_8015C480, 1);
        const auto list = SubListOf(p.first);
        ASSERT_EQ(list.back().w0, kSubEndList);
        EXPECT_EQ(list[0], (zp2test::DlCommand{0xFB000000, 0x0040FFFF}));
        EXPECT_EQ(list[1], (zp2test::DlCommand{kSubMatrixLoad, pool}));
        std::vector<u32> prims;
        for (const auto& c : list)
            if (c.Opcode() == 0xFA) prims.push_back(c.w1);
        ASSERT_FALSE(prims.empty());
        EXPECT_EQ(prims[0], 0xFFFFFF80u);  // the surface, half see-through
        std::vector<u32> calls, vertices;
        for (const auto& c : list) {
            if (c.w0 == kSubCallList && c.w1 != GameWord(D_8015BBB0)) calls.push_back(c.w1);
            if (c.Opcode() == 0x01) vertices.push_back(c.w0), vertices.push_back(c.w1 - D_8016B678[parity]);
        }
        const u32 a = GameWord(D_80093A98), b = GameWord(D_8015C488), tri30 = GameWord(D_8015C4C8),
                  tri20 = GameWord(D_8015C560), tri10 = GameWord(D_8015C5F8);
        EXPECT_EQ(calls, (std::vector<u32>{a, b, tri30, tri20, tri30, tri20, tri10, a, GameWord(D_8015BC00)}));
        EXPECT_EQ(vertices, (std::vector<u32>{0x0101E03C, 0, 0x01014028, 30 * 16, 0x0101E03C, 40 * 16, 0x01014028,
                                              70 * 16, 0x0100A014, 90 * 16}));
        bool image = false;
        for (const auto& c : list) image |= c.w0 == kSubSetImage && c.w1 == D_8016B670;
        EXPECT_TRUE(image);
        // The surface's two tiles scroll with the frame counter, in quarter texels.
        std::vector<zp2test::DlCommand> tiles;
        for (const auto& c : list)
            if (c.Opcode() == 0xF2) tiles.push_back(c);
        ASSERT_EQ(tiles.size(), 2u);
        EXPECT_EQ(tiles[0].w0, 0xF2000000u | 100u << 12 | 25u);
        EXPECT_EQ(tiles[1].w0, 0xF2000000u | (u32(-100) & 0xFFF) << 12 | 89u);
        EXPECT_EQ(tiles[1].w1 >> 24, 1u);
        EXPECT_EQ(Rims(list), ExpectedRim(0xFF00FF, 100));
    }
    // The second portal's sparks are yellow; one still waiting for its place draws nothing.
    D_8017C118 = 0;
    func_8012921C(GameWord(&view), p.second, 0);
    EXPECT_EQ(Rims(SubListOf(p.second)), ExpectedRim(0xFFFF00, 100));
    SetUp();
    Put(0, 4, 0.5f);
    const Pair waiting = Open();
    D_8015C480 = 0;
    func_8012921C(GameWord(&view), waiting.second, 0);
    EXPECT_EQ(SubListOf(waiting.second).size(), 1u);
    EXPECT_EQ(D_8015C480, 0);
}

TEST_F(QuillPortalDraw, ThePortalIsScaledByItsOpeningAndPlacedFromTheView) {
    const Pair p = Placed();
    Above(p.first, 300);
    Work(p.first).opening = 2048;
    func_8012921C(GameWord(&view), p.first, 0);
    alignas(8) static f32 m[16];
    func_80057A94(pool, GameWord(m));
    // Across by the size, up by the opening, along the way 2.0 deep.
    const PositionTracker& t = Work(p.first).tracker;
    const f32 size = Work(p.first).size;
    const f32* axes[3] = {t.sideAxis[0], t.down[0], t.forward[0]};
    const f32 lengths[3] = {size * 0.5f, 0.5f, 2.0f};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const f32* row = &m[4 * r];
        const f32 len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        EXPECT_NEAR(len, lengths[r], 1e-3);
        const f32* a = axes[r];
        const f32 along = (row[0] * a[0] + row[1] * a[1] + row[2] * a[2]) /
                          (len * std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
        EXPECT_NEAR(std::fabs(along), 1.0f, 1e-3);
    }
    EXPECT_NEAR(m[13], -300.0f, 1e-2);
    EXPECT_NEAR(m[12], 0.0f, 1e-2);
}

// The rim: sparks 180 x the down vector (as it is) from the centre and 90 x
// the size across it (unit), on its lower half.
TEST_F(QuillPortalDraw, TheRimSparksLieOnAnEllipseAcrossTheWay) {
    const Pair p = Placed();
    Square(p.first);
    Work(p.first).tracker.down[0][1] = -2.0f;
    Above(p.first, 500);
    func_8012921C(GameWord(&view), p.first, 0);
    const f32 size = Work(p.first).size;
    alignas(8) static f32 m[16];
    s32 slot = 1;  // after the ring's own
    for (int j = 0; j < 12; ++j) {
        const f32 angle = f32(j) * 3.14159265f / 6.0f + 100.0f / 32.0f;
        const f32 sn = std::sin(angle), cs = std::cos(angle);
        if (!(sn < 0)) continue;
        SCOPED_TRACE(j);
        func_80057A94(pool + 128u * u32(slot++), GameWord(m));
        // down x along = (0, -2, 0) x (0, 0, 1), made unit: -x.
        EXPECT_NEAR(m[12], -cs * 90.0f * size, 1e-2);
        EXPECT_NEAR(m[13], -500.0f - 2.0f * sn * 180.0f, 1e-2);
        EXPECT_NEAR(m[14], 0.0f, 1e-2);
    }
    EXPECT_EQ(slot, 1 + s32(ExpectedRim(0xFF00FF, 100).size()));
}

// Fog rises from half the view's fog value to the far distance; a view with
// no far distance, or a fog value of 2,000 or more, has none.
TEST_F(QuillPortalDraw, TheFogAlphaByDistanceAndForViewsThatWouldDivideByZero) {
    struct Case {
        s32 far, fog;
        f32 distance;
        u32 alpha;
    };
    const Case kCases[] = {
        {10000, 400, 1000, 0},   {10000, 400, 2000, 0},   {10000, 400, 5000, 95},  {10000, 400, 10000, 255},
        {10000, 400, 20000, 255}, {0, 400, 5000, 0},      {10000, 2000, 5000, 0},  {10000, 2400, 20000, 0},
        {10000, 1998, 10000, 255}, {10000, 1998, 9000, 0},
    };
    const Pair p = Placed();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.far << " " << c.fog << " " << c.distance);
        view.farDistance = c.far;
        view.w180 = c.fog;
        Above(p.first, c.distance);
        D_8017C118 = 0;
        func_8012921C(GameWord(&view), p.first, 0);
        std::vector<u32> fog;
        for (const auto& k : SubListOf(p.first))
            if (k.Opcode() == 0xF8) fog.push_back(k.w1);
        EXPECT_EQ(fog, (std::vector<u32>{0x0A141E00u | c.alpha, 0x0A141EFFu}));
    }
}

TEST_F(QuillPortalDraw, WithoutTheSurfaceOnlyTheRimIsDrawn) {
    const Pair p = Placed();  // no grid buffers were made
    Above(p.first, 500);
    func_8012921C(GameWord(&view), p.first, 0);
    const auto list = SubListOf(p.first);
    for (const auto& c : list) {
        EXPECT_NE(c.Opcode(), 0x01);
        EXPECT_NE(c.w1, GameWord(D_8015C4C8));
    }
    EXPECT_EQ(Rims(list), ExpectedRim(0xFF00FF, 100));
}

// Without room in the frame's data or matrices the record is left an end
// list, not last frame's.
TEST_F(QuillPortalDraw, WithoutRoomInTheFrameAnEndListIsLeft) {
    const Pair p = Placed();
    Above(p.first, 500);
    for (const bool data : {false, true}) {
        SCOPED_TRACE(data);
        D_80178690 = data ? TestWord(0x200000) : 0;
        D_8017C7F0 = data ? 0 : pool;
        Slot(p.first).displayList = TestWord(0x150000);  // last frame's
        func_8012921C(GameWord(&view), p.first, 0);
        EXPECT_EQ(SubListOf(p.first).size(), 1u);
        EXPECT_NE(Slot(p.first).displayList, TestWord(0x150000));
    }
}

TEST_F(QuillPortalDraw, TwoPortalsDrawnInOneFrameKeepTheirOwnLists) {
    D_8016B678[0] = TestWord(0x100000);
    D_8016B678[1] = TestWord(0x101000);
    const Pair p = Placed();
    Above(p.first, 500);
    func_8012921C(GameWord(&view), p.first, 0);
    const auto first = SubListOf(p.first);
    func_8012921C(GameWord(&view), p.second, 0);
    EXPECT_EQ(SubListOf(p.first), first);
    EXPECT_EQ(Rims(SubListOf(p.second)), ExpectedRim(0xFFFF00, 100));
}

// ---------------------------------------------------------------------------
// The shared surface.

class QuillPortalSurface : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        for (int r = 0; r < 10; ++r) D_8015C648[r] = 0.1f * f32(r + 1);
        D_8015C648[0] = 0.5f;
        D_8017C8A4 = 1;
        D_80091E74 = 0;
        D_8015C480 = 0;
        zp2test::ClearWatchedCalls();
        zp2test::SetAnswers("func_800ABD7C", {TestWord(0x120000)});
    }
    static DrawVertex* Grid(s32 parity) { return GamePtr<DrawVertex>(D_8016B678[parity]); }
    static u32 Surface() { return GamePtr<GameObject>(D_8018D328)->next; }
};

TEST_F(QuillPortalSurface, IsMadeAtTrackLoadWithBothGridsBuilt) {
    ASSERT_EQ(func_80129DF8(), 0);
    ASSERT_NE(Surface(), 0u);
    const GameObject& o = *GamePtr<GameObject>(Surface());
    EXPECT_EQ(o.flags, 8);
    EXPECT_EQ(o.update, GameWord(reinterpret_cast<const void*>(&func_80129EF0)));
    EXPECT_EQ(o.draw, GameWord(reinterpret_cast<const void*>(&func_80129EF8)));
    ASSERT_EQ(WatchedCalls("func_800ABD7C").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_800ABD7C")[0].args[0], 0x10072u);
    EXPECT_EQ(D_8016B670, TestWord(0x120000));
    ASSERT_NE(D_8016B678[0], 0u);
    ASSERT_NE(D_8016B678[1], 0u);
    EXPECT_GE(D_8016B678[1] - D_8016B678[0], 1600u);
    struct Case {
        int r, c;
        s16 x, y;
        u8 alpha;
    };
    // x = width of row r x (-90 + 20 c), y = 180 x width of row 9 - r.
    const Case kCases[] = {{0, 0, -45, 180, 0}, {0, 9, 45, 180, 0},  {1, 1, -14, 162, 128}, {1, 5, 2, 162, 128},
                           {2, 2, -15, 144, 255}, {5, 4, -6, 90, 255}, {8, 8, 63, 36, 128},  {9, 4, -10, 90, 0},
                           {4, 9, 45, 108, 0}};
    for (const s32 parity : {0, 1})
        for (const Case& k : kCases) {
            SCOPED_TRACE(testing::Message() << parity << ": " << k.r << ", " << k.c);
            const DrawVertex& v = Grid(parity)[10 * k.r + k.c];
            EXPECT_EQ(v.x, k.x);
            EXPECT_EQ(v.y, k.y);
            EXPECT_EQ(v.z, 0);
            EXPECT_EQ(v.s, 0);
            EXPECT_EQ(v.colour[3], k.alpha);
        }
}

// No room for the object or for its buffers: -1, and portals draw no grid.
TEST_F(QuillPortalSurface, WithoutRoomItAnswersMinusOneAndLeavesNoGrid) {
    for (const u32 room : {16u, 64u}) {
        SCOPED_TRACE(room);
        SetUp();
        D_8016B678[0] = D_8016B678[1] = TestWord(0x100000);  // last race's
        D_80090CF8 = GameWord(D_803DA400) - room;
        EXPECT_EQ(func_80129DF8(), -1);
        EXPECT_EQ(D_8016B678[0], 0u);
        EXPECT_EQ(D_8016B678[1], 0u);
    }
}

TEST_F(QuillPortalSurface, AnimatesTheFramesBufferOnceAFrameOnlyAfterAPortalWasDrawn) {
    zp2test::InstallSineTable();
    ASSERT_EQ(func_80129DF8(), 0);
    const u32 object = Surface();
    const DrawVertex built = Grid(1)[0];
    // No portal drawn: nothing changes.
    func_80129EF8(0, object, 1);
    EXPECT_EQ(std::memcmp(&Grid(1)[0], &built, sizeof built), 0);
    // A portal drawn: this frame's buffer is rewritten, the other kept.
    D_8015C480 = 1;
    func_80129EF8(0, object, 1);
    EXPECT_EQ(D_8015C480, 0);
    // Frame 0, corner (0, 0): no waves there, the pulse far off.
    EXPECT_EQ(Grid(1)[0].s, 512);  // width 0.5: 0.5 x 2048 x -4.5 / 9 + 1024
    EXPECT_EQ(Grid(1)[0].t, 0);  // width of row 9 is 1
    EXPECT_EQ(Grid(1)[0].colour[0], 160);  // -96 kept to 8 bits
    EXPECT_EQ(Grid(1)[0].colour[3], 0);  // the alpha is the grid's
    EXPECT_EQ(Grid(0)[0].s, 0);
    // Row 1, column 0: the row wave sin(20,000) / 256 = 120 on t and the shade.
    EXPECT_EQ(Grid(1)[10].t, 324);  // (1 - 0.9) x 2048 + 120
    EXPECT_EQ(Grid(1)[10].colour[0], 175);  // 120 / 8 - 96
    // A second view in the same frame, with another portal drawn: once a frame.
    D_80091E74 = 50;
    D_8015C480 = 1;
    func_80129EF8(0, object, 1);
    EXPECT_EQ(Grid(1)[0].s, 512);
    // The next frame animates again.
    D_8017C8A4 += 1;
    D_8015C480 = 1;
    func_80129EF8(0, object, 1);
    EXPECT_NE(Grid(1)[0].s, 512);
    // At frame 46 the pulse (8 x 0.75 = 6 out) lies on the ring next to the middle: 80 darker.
    D_8017C8A4 += 1;
    D_80091E74 = 46;
    D_8015C480 = 1;
    func_80129EF8(0, object, 1);
    const s32 u = func_8007B768(u16(46 * 0x2BF + 25000 * 4)) / 256, w = func_8007B768(u16(46 * 0x280 + 20000 * 4)) / 256;
    EXPECT_EQ(Grid(1)[44].colour[0], u8((u + w) / 8 - 80 - 96));
}

}  // namespace

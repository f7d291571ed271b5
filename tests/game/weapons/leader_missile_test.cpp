// The Leader Missile through the effect pool on a straight route fake with
// standings set by the test: launch and its guide, the leader search, the
// launch frames, the lock, the blast and the finish, speed, sound and beep,
// the trail's words, and the draw's lists.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_80101CC0, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))

namespace {
bool sSmokeRoom = true;
s32 sHeardVolume = 0x4000;  // what the beep's placement answers
u16 sRouteWord = 7;  // every route point's word
void SmokeUpdate(u32, u32) {}
}  // namespace

// A trail record of the pool that only holds the followed word.
extern "C" u32 func_80144DA0(u32 racer, u32 followed, s32 mode) {
    zp2test::RecordCall("func_80144DA0", {racer, followed, u64(mode)});
    if (!sSmokeRoom) return 0;
    const u32 record = func_800FF9B0(22);
    if (record == 0) return 0;
    EffectSlot& e = *GamePtr<EffectSlot>(record);
    e.update = GameWord(reinterpret_cast<const void*>(&SmokeUpdate));
    e.draw = 0;
    GameStore32(record + 4, followed);
    GameStore32(record + 632, 0xDEAD);
    return record;
}

// The flight sound with the motion it was given.
extern "C" void func_8005E1B4(u32 position, u32 motion, s32 sound, s32, u32, f32) {
    const f32* m = GamePtr<f32>(motion);
    zp2test::RecordCall("func_8005E1B4", {position, std::bit_cast<u32>(m[0]), std::bit_cast<u32>(m[2]), u64(sound)});
}

extern "C" s32 func_8005D9BC(u32, u32 volume, u32 pan, u32 mix, u32 view, u32, u32) {
    zp2test::RecordCall("func_8005D9BC", {view});
    GameStore32(volume, u32(sHeardVolume));
    GameStore32(pan, 11);
    GameStore32(mix, 22);
    return sHeardVolume > 0 ? 1 : 0;
}

extern "C" void func_800FDA98(u32, u32, s32, u32 hitWord) {
    std::memset(GamePtr<CollisionHit>(hitWord), 0, sizeof(CollisionHit));
}

namespace {
// A straight route along +z at y = 0, gravity -y; lap progress = z.
void OnRoute(u32 trackerWord, u32 pointWord, u32 downWord) {
    PositionTracker& t = *GamePtr<PositionTracker>(trackerWord);
    const f32* p = GamePtr<f32>(pointWord);
    t.side = 0;
    t.section[0] = 4;
    t.section[1] = -1;
    t.point[0][0] = 0, t.point[0][1] = 0, t.point[0][2] = p[2];
    t.down[0][0] = 0, t.down[0][1] = -20, t.down[0][2] = 0;
    t.forward[0][0] = 0, t.forward[0][1] = 0, t.forward[0][2] = 1;
    t.sideAxis[0][0] = 1, t.sideAxis[0][1] = 0, t.sideAxis[0][2] = 0;
    t.lapProgress = u32(s32(p[2])) & 0xFFFF;
    t.zone[0] = sRouteWord;
    f32* d = GamePtr<f32>(downWord);
    d[0] = 0, d[1] = -20, d[2] = 0;
}
}  // namespace

extern "C" s32 func_800F1604(u32 tracker, u32 point, u32 down) {
    OnRoute(tracker, point, down);
    return 1;
}
extern "C" void func_800F3840(u32 tracker, u32 point, u32 down, u32) { OnRoute(tracker, point, down); }

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

class LeaderMissile : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.heldCode = 23;
            r.heading[2] = 1;
            r.racePlace = n + 1;
            r.view = 0x1000u + u32(n);
            r.tracker.section[0] = 4, r.tracker.section[1] = -1;
            r.tracker.forward[0][2] = 1;
            Far(n);
        }
        D_80091968 = 8;
        D_80173C28 = 1;
        D_8017CC58 = 2;
        D_80091E74 = 1010;  // off the beep's step
        D_80174C14 = 1;
        std::memset(&D_80090EA0[0], 0, sizeof D_80090EA0[0]);
        sSmokeRoom = true;
        sHeardVolume = 0x4000;
        sRouteWord = 7;
        zp2test::ClearWatchedCalls();
    }

    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static LeaderWork& Work(u32 record) { return *reinterpret_cast<LeaderWork*>(Slot(record).work); }
    static void Far(s32 n) {
        RacerState& r = D_80170880[n];
        r.rearPoint[0] = r.rearPoint2[0] = 50000.0f + 1000.0f * f32(n);
        r.tracker.zone[0] = 99;  // another stretch of route
    }
    static u32 Launch(s32 racer = 1, f32 z = 0) {
        static f32 p[3];
        p[0] = 0, p[1] = 30, p[2] = z;
        return func_8011044C(GameWord(&D_80170880[racer]), GameWord(p));
    }
    static void Frame(s32 ticks = 2) {
        D_8017CC58 = ticks;
        func_800FFA10();
    }
    static bool Active(u32 record) {
        for (u32 r = D_80164918; r != 0; r = Slot(r).next)
            if (r == record) return true;
        return false;
    }
    // Racer n waits where the missile will be after the next update.
    static void WaitOnTheMissile(s32 n, u32 record) {
        RacerState& r = D_80170880[n];
        const LeaderWork& w = Work(record);
        for (int i = 0; i < 3; ++i)
            r.rearPoint[i] = r.rearPoint2[i] = Slot(record).pos[i] + w.heading[i] * w.speed * f32(D_8017CC58);
        r.tracker.zone[0] = sRouteWord;
        r.tracker.lapProgress = Work(record).tracker.lapProgress;
    }
};

// Eight speed-steps ahead along the route, then snapped onto it and 50 up
// against gravity; the speed 40 below the step, the launch sound and trail.
TEST_F(LeaderMissile, LaunchPushesTheGuideAheadOntoTheRoute) {
    struct Case {
        f32 vx, vz;  // shooter's velocity
        f32 guideZ, speed;
    };
    for (const Case c : {Case{0, 0, 400, 10}, Case{30, 40, 800, 60}}) {
        SetUp();
        RacerState& r = D_80170880[1];
        r.velocity[0] = c.vx, r.velocity[2] = c.vz;
        const u32 rec = Launch(1, 0);
        ASSERT_NE(rec, 0u);
        const LeaderWork& w = Work(rec);
        EXPECT_FLOAT_EQ(w.guide[0], 0);
        EXPECT_FLOAT_EQ(w.guide[1], 50);
        EXPECT_FLOAT_EQ(w.guide[2], c.guideZ);
        EXPECT_FLOAT_EQ(w.speed, c.speed);
        EXPECT_FLOAT_EQ(w.routeDir[2], 1);
        EXPECT_FLOAT_EQ(w.heading[2], 1);
        EXPECT_EQ(w.phase, 0);
        EXPECT_EQ(w.launchFrames, 10);
        EXPECT_EQ(Slot(rec).type, 23);
        EXPECT_EQ(Slot(rec).drawFlags & 1, 1);
        EXPECT_FLOAT_EQ(Slot(rec).pos[1], 30);
        EXPECT_FLOAT_EQ(w.light.reach2, 250000);
        const auto sounds = WatchedCalls("func_8005E04C");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(s32(sounds[0].args[1]), 61);
        EXPECT_FLOAT_EQ(F(sounds[0].args[3]), 0.66f);
        const auto smoke = WatchedCalls("func_80144DA0");
        ASSERT_EQ(smoke.size(), 1u);
        EXPECT_EQ(smoke[0].args[1], rec);
        EXPECT_EQ(s32(smoke[0].args[2]), 2);
        EXPECT_NE(w.smoke, 0u);
        EXPECT_TRUE(WatchedCalls("func_8009B718").empty());  // only racer 0's effects
    }
    SetUp();
    const u32 rec = Launch(0);
    const auto events = WatchedCalls("func_8009B718");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[1], rec);
    EXPECT_EQ(events[0].args[2], GameWord(&Work(rec).tracker));
}

TEST_F(LeaderMissile, AFullPoolLaunchesNothingSilently) {
    while (func_800FF954(55) != 0) {
    }
    EXPECT_EQ(Launch(), 0u);
    EXPECT_TRUE(WatchedCalls("func_8005E04C").empty());
    EXPECT_TRUE(WatchedCalls("func_80144DA0").empty());
}

// Who is hunted, seen through whose view the warning is placed (all human).
TEST_F(LeaderMissile, HuntsTheBestPlacedRacerStillRacing) {
    struct Case {
        const char* name;
        s32 places[8];
        s32 finished[8];
        s32 leader;
    };
    const Case cases[] = {
        {"plain", {3, 1, 2, 4, 5, 6, 7, 8}, {}, 1},
        {"first finished", {3, 1, 2, 4, 5, 6, 7, 8}, {0, 1, 0, 0, 0, 0, 0, 0}, 2},
        {"two finished", {3, 1, 2, 4, 5, 6, 7, 8}, {0, 1, 1, 0, 0, 0, 0, 0}, 0},
        {"nobody first", {2, 3, 4, 5, 6, 7, 8, 9}, {}, 0},
        {"a gap after a finisher", {1, 3, 4, 5, 6, 7, 8, 9}, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"the shooter leads", {2, 1, 3, 4, 5, 6, 7, 8}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        D_80173C28 = 8;
        D_80091E74 = 0;
        for (int n = 0; n < 8; ++n) {
            D_80170880[n].racePlace = c.places[n];
            D_80170880[n].finished = c.finished[n];
        }
        Launch(1);
        Frame();
        const auto heard = WatchedCalls("func_8005D9BC");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].args[0], 0x1000u + u32(c.leader));
    }
}

// However close it passes, it explodes no earlier than its tenth update.
TEST_F(LeaderMissile, LaunchFramesCannotExplode) {
    const u32 rec = Launch(1);
    for (int f = 1; f < 10; ++f) {
        WaitOnTheMissile(0, rec);
        Frame();
        ASSERT_TRUE(WatchedCalls("func_80101CC0").empty()) << f;
    }
    EXPECT_EQ(Work(rec).phase, 0);
    WaitOnTheMissile(0, rec);
    Frame();
    const auto blasts = WatchedCalls("func_80101CC0");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0].args[0], 0u);  // no owner: the hunted racer 0 is hit too
    EXPECT_EQ(Work(rec).phase, 2);
}

// After the blast: the next update frees the record, stops the trail's
// emission and lets go of it; the flight sound stops.
TEST_F(LeaderMissile, FinishingLetsGoOfTheTrail) {
    const u32 rec = Launch(1);
    const u32 smoke = Work(rec).smoke;
    Work(rec).launchFrames = 1;
    Frame();
    EXPECT_EQ(GameLoad32(smoke + 632), 0xDEADu);  // set from the next update on
    Frame();
    EXPECT_EQ(GameLoad32(smoke + 632), 100u);
    Slot(rec).sound = 0x55;
    WaitOnTheMissile(0, rec);
    Frame();
    ASSERT_EQ(Work(rec).phase, 2);
    EXPECT_TRUE(Active(rec));
    Frame();
    EXPECT_FALSE(Active(rec));
    EXPECT_EQ(GameLoad32(smoke + 632), 0u);
    EXPECT_EQ(GameLoad32(smoke + 4), 0u);
    const auto stops = WatchedCalls("func_8005CE14");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].args[0], 0x55u);
}

TEST_F(LeaderMissile, WithoutATrailItStillHuntsAndExplodes) {
    sSmokeRoom = false;
    const u32 rec = Launch(1);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(Work(rec).smoke, 0u);
    for (int f = 0; f < 12; ++f) Frame();
    EXPECT_EQ(Work(rec).phase, 1);
    WaitOnTheMissile(0, rec);
    Frame();
    EXPECT_EQ(WatchedCalls("func_80101CC0").size(), 1u);
    Frame();
    EXPECT_FALSE(Active(rec));
}

TEST_F(LeaderMissile, SpeedRisesByATwentiethATickUpTo110) {
    const u32 rec = Launch(1);
    f32 last = Work(rec).speed;
    EXPECT_FLOAT_EQ(last, 10);
    Frame(3);
    EXPECT_FLOAT_EQ(Work(rec).speed, 10.15f);
    for (int f = 0; f < 1200; ++f) {
        Frame();
        ASSERT_LE(Work(rec).speed, 110.0f);
        ASSERT_GE(Work(rec).speed, last);
        last = Work(rec).speed;
    }
    EXPECT_FLOAT_EQ(Work(rec).speed, 110);
    EXPECT_TRUE(WatchedCalls("func_80101CC0").empty());
}

// Close on the same stretch and lap window: it turns straight at the
// leader's body point; outside the lap window it keeps to the guide.
TEST_F(LeaderMissile, LocksOnOnlyCloseAndOnTheSameStretch) {
    struct Case {
        s32 lapGap;  // missile's lap progress minus the leader's
        u16 leaderRoute;
        bool locked;
    };
    for (const Case c : {Case{0, 7, true}, Case{-1999, 7, true}, Case{99, 7, true}, Case{100, 7, false},
                         Case{-2000, 7, false}, Case{0, 8, false}}) {
        SCOPED_TRACE(c.lapGap);
        SetUp();
        const u32 rec = Launch(1);
        LeaderWork& w = Work(rec);
        w.phase = 1;
        RacerState& leader = D_80170880[0];
        const f32 z = Slot(rec).pos[2];
        leader.rearPoint[0] = 600, leader.rearPoint[1] = 30, leader.rearPoint[2] = z + 1000;
        leader.rearPoint2[0] = 1000, leader.rearPoint2[1] = 30, leader.rearPoint2[2] = z;
        leader.tracker.zone[0] = c.leaderRoute;
        leader.tracker.lapProgress = u32(s32(w.tracker.lapProgress) - c.lapGap) & 0xFFFF;
        Frame(1);
        if (c.locked) {
            EXPECT_NEAR(w.heading[0], 1, 1e-4);  // straight at the body point, x only
        } else {
            EXPECT_LT(w.heading[0], 0.01f);
            EXPECT_GT(w.heading[2], 0.9f);
        }
        EXPECT_TRUE(WatchedCalls("func_80101CC0").empty());
    }
}

// The flight sound carries the motion per tick; a paused frame none.
TEST_F(LeaderMissile, FlightSoundMotionIsPerTick) {
    const u32 rec = Launch(1);
    const f32 speed = Work(rec).speed;
    Frame(2);
    auto s = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s32(s[0].args[3]), 62);
    EXPECT_NEAR(F(s[0].args[2]), speed, 0.2);
    zp2test::ClearWatchedCalls();
    Frame(0);
    s = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(F(s[0].args[1]), 0.0f);
    EXPECT_EQ(F(s[0].args[2]), 0.0f);
}

// The beep for a human leader only, on the frames where the counter passes
// a multiple of 25; twice the heard volume, at most full.
TEST_F(LeaderMissile, WarningBeepForAHumanLeaderEvery25Steps) {
    Launch(1);
    std::vector<u32> at;
    for (int f = 0; f < 100; ++f) {
        D_80091E74 = u32(2 * f);
        const size_t before = WatchedCalls("func_8005CCE0").size();
        Frame(2);
        if (WatchedCalls("func_8005CCE0").size() > before) at.push_back(D_80091E74);
    }
    EXPECT_EQ(at, (std::vector<u32>{0, 26, 50, 76, 100, 126, 150, 176}));
    const auto beeps = WatchedCalls("func_8005CCE0");
    EXPECT_EQ(s32(beeps[0].args[0]), 10);
    EXPECT_EQ(s32(beeps[0].args[1]), 0x8000);
    EXPECT_EQ(s32(beeps[0].args[2]), 11);
    EXPECT_EQ(s32(beeps[0].args[3]), 22);
    EXPECT_EQ(WatchedCalls("func_8005D9BC")[0].args[0], 0x1000u);

    struct Case {
        s32 humans, heard, volume;  // volume -1: no beep
    };
    for (const Case c : {Case{1, 0x9000, 0x10000}, Case{1, 0, -1}, Case{0, 0x4000, -1}}) {
        SetUp();
        D_80173C28 = c.humans;
        sHeardVolume = c.heard;
        D_80091E74 = 50;
        Launch(1);
        Frame();
        const auto b = WatchedCalls("func_8005CCE0");
        if (c.volume < 0) {
            EXPECT_TRUE(b.empty());
        } else {
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(s32(b[0].args[1]), c.volume);
        }
    }
}

// Body into the main list with the missile's model; the flame with its glow
// set-up lists into the deferred list, closed.
TEST_F(LeaderMissile, DrawPutsTheBodyInTheMainListAndTheFlameDeferred) {
    static u32 model[4];
    model[1] = 0x06001230;
    D_8017CA50[19] = GameWord(model);
    const u32 rec = Launch(1);
    Frame();
    static ViewRecord view;
    std::memset(&view, 0, sizeof view);
    view.lookAt[2] = 1, view.up[1] = 1, view.pos[2] = -500;
    const u32 main = TestWord(0x300000);
    D_80178690 = TestWord(0x200000);
    D_80173CC0 = main;
    D_8017C7F0 = TestWord(0x280000);
    D_8017C118 = 0;
    func_80111208(GameWord(&view), rec, 0);
    const u32* m = GamePtr<u32>(main);
    EXPECT_EQ(m[0], 0xDA380003u);
    EXPECT_EQ(m[2], 0xDE000000u);
    EXPECT_EQ(m[3], D_80093B08);
    EXPECT_EQ(m[5], GameWord(D_8015B910));
    EXPECT_EQ(m[7], 0x06001230u);
    const u32* d = GamePtr<u32>(Slot(rec).displayList);
    EXPECT_EQ(d[0], 0xDA380003u);
    EXPECT_EQ(d[3], GameWord(D_80093A98));
    EXPECT_EQ(d[5], GameWord(D_8015BCA8));
    EXPECT_EQ(d[6], 0xFA000000u);
    EXPECT_EQ(d[7], 0xFFFFFFFFu);
    EXPECT_EQ(d[9], GameWord(D_8015BBB0));
    EXPECT_EQ(d[10], 0xDF000000u);
    EXPECT_EQ(D_8017C118, 2);
}

}  // namespace

// The warp reset on the kit's ring with respawn points on chosen sections:
// where the racer is put back, the hold while the portal opens and the
// release, racers out of the race parked far above, the camera of a racer
// with a view, and the walks and the pool that could have stranded a racer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/dl_reader.h"
#include "tests/support/race_kit.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(void, func_80097F10, (u32 view, s32 flag), (view, flag))

// The track override keeps the section; the frame set-up finds the road at the point.
extern "C" s32 func_800F246C(u32, s32 section) { return section; }
extern "C" void func_800F0600(u32 tracker, u32 point, u32 a, u32, u32, s32 side, s32) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    t.side = s16(side);
    t.section[side] = s16((a - TrackStaticSections()) / sizeof(TrackSection));
    static f32 sDown[3];
    func_800F1604(tracker, point, GameWord(sDown));
}

namespace {

using zp2test::WatchedCalls;

EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
void Idle(u32, u32) {}
WarpResetWork& Work(u32 record) { return *reinterpret_cast<WarpResetWork*>(Slot(record).work); }

class WarpReset : public ::testing::Test {
protected:
    void SetUp() override { Start({5, 20}); }

    void Start(std::vector<int> respawn, int section = 3) {
        racekit::ResetFakes();
        racekit::RingOptions o;
        o.respawn = respawn;
        ring_ = racekit::BuildRing(o);
        racekit::SetUpRace(racekit::RaceOptions{});
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        D_8017CC58 = 1;
        Place(section);
        zp2test::ClearWatchedCalls();
    }

    // The racer lost on ring section `section`, its update having begun the warp.
    void Place(int section) {
        RacerState& r = Racer();
        r.bodyLength = 80.0f;
        r.warping = 1;
        r.warpState = 1;
        const Vec3 p = ring_.OnRoad(section, 0.5f);
        static f32 sPoint[3], sDown[3];
        sPoint[0] = p.x, sPoint[1] = p.y, sPoint[2] = p.z;
        func_8004EF78(GameWord(sPoint), GameWord(&r.tracker), 1);
        func_800F1604(GameWord(&r.tracker), GameWord(sPoint), GameWord(sDown));
        r.position[0] = p.x + 9000.0f, r.position[1] = -500.0f, r.position[2] = p.z;  // off the track
        r.frontVel[0] = 30.0f;
    }

    static RacerState& Racer() { return D_80170880[0]; }
    static u32 Reset() {
        func_80127154(GameWord(&Racer()));
        return D_80164918;
    }
    static void Frame() { func_800FFA10(); }
    static std::vector<s32> Sounds() {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls("func_8005E004")) out.push_back(s32(c.args[1]));
        return out;
    }

    racekit::Ring ring_;
};

TEST_F(WarpReset, OnARespawnPointItStartsThereElseAtTheNextOneAhead) {
    struct Case {
        int from, to;  // ring sections
    };
    for (const Case c : {Case{3, 5}, Case{5, 5}, Case{6, 20}, Case{20, 20}, Case{21, 5}, Case{31, 5}}) {
        SCOPED_TRACE(c.from);
        Start({5, 20}, c.from);
        const u32 m = Reset();
        ASSERT_NE(m, 0u);
        const WarpResetWork& w = Work(m);
        EXPECT_EQ(w.tracker.section[0], racekit::Ring::Index(c.to));
        EXPECT_EQ(w.tracker.section[1], -1);
        // 100 above the section's first corner.
        const Vec3 corner = ring_.Centre(c.to);
        EXPECT_NEAR(Slot(m).pos[0], corner.x, 1e-2);
        EXPECT_NEAR(Slot(m).pos[1], corner.y + 100.0f, 1e-2);
        EXPECT_NEAR(Slot(m).pos[2], corner.z, 1e-2);
        EXPECT_EQ(w.scale, 10.0f);
        EXPECT_EQ(Racer().wreckCount, 255);
        EXPECT_EQ(Slot(m).drawFlags & 1, 1);
    }
}

TEST_F(WarpReset, HeldWhileThePortalOpensThenReleasedWhenItReaches4096) {
    struct Case {
        s32 ticks, release;  // the update that lets go
    };
    for (const Case c : {Case{1, 61}, Case{2, 30}}) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        D_8017CC58 = c.ticks;
        const u32 m = Reset();
        const WarpResetWork& w = Work(m);
        for (s32 f = 1; f < c.release; ++f) {
            Frame();
            ASSERT_EQ(Racer().warpState, 1) << f;
            EXPECT_EQ(Racer().bumpLock, 1);
            EXPECT_EQ(Racer().frontVel[0], 0.0f);
            EXPECT_EQ(Racer().wreckCount, 255);
            EXPECT_LT(w.opening, 4096.0f);
        }
        // Held 100 above the track, lined up along it.
        const Vec3 corner = ring_.Centre(5);
        EXPECT_NEAR(Racer().position[1], corner.y + 100.0f, 1e-2);
        EXPECT_NEAR(Racer().up[1], 1.0f, 1e-5);
        const f32 dx = Racer().frontPoint[0] - Racer().rearPoint[0], dz = Racer().frontPoint[2] - Racer().rearPoint[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 80.0f, 1e-2);
        EXPECT_EQ(Racer().tracker.section[0], w.tracker.section[0]);
        Frame();
        EXPECT_EQ(Racer().warpState, 2);
        EXPECT_EQ(Racer().wreckCount, 0);
        EXPECT_EQ(w.opening, 4096.0f);
        EXPECT_EQ(Sounds(), (std::vector<s32>{9}));
        Frame();
        EXPECT_EQ(Slot(m).type, -1);
    }
}

TEST_F(WarpReset, ARacerOutOfTheRaceIsParkedFarAboveAndStaysUnseen) {
    for (const s32 state : {3, 5, 1}) {
        SCOPED_TRACE(state);
        SetUp();
        Racer().state = state;
        Reset();
        for (s32 f = 0; f < 60; ++f) Frame();
        ASSERT_EQ(Racer().warpState, 1);
        const f32 held = Racer().position[1], front = Racer().frontPoint[1];
        Frame();
        ASSERT_EQ(Racer().warpState, 2);
        const bool out = state != 1;
        EXPECT_EQ(Racer().position[1], out ? held + 1048576.0f : held);
        EXPECT_EQ(Racer().frontPoint[1], out ? front + 1048576.0f : front);
        EXPECT_EQ(Racer().wreckCount, out ? 255 : 0);
    }
}

TEST_F(WarpReset, OnlyARacerWithAViewHearsItAndHasItsCameraPlaced) {
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view);
        SetUp();
        ViewRecord& v = D_80090EA0[0];
        std::memset(&v, 0, sizeof v);
        for (f32* w : {&v.camVel[0], &v.camVel[1], &v.camVel[2], &v.springOffset[0], &v.springOffset[1], &v.springOffset[2]})
            *w = 5.0f;
        Racer().view = view ? GameWord(&v) : 0;
        const u32 m = Reset();
        EXPECT_EQ(Sounds(), view ? std::vector<s32>{80} : std::vector<s32>{});
        if (view) {
            // About 700 back along the route, 300 above it (the ceiling is higher),
            // looking at 70 above the portal.
            const Vec3 corner = ring_.Centre(5);
            EXPECT_NEAR(v.pos[1], 300.0f, 1e-2);
            const f32 back = std::sqrt((v.pos[0] - corner.x) * (v.pos[0] - corner.x) +
                                       (v.pos[2] - corner.z) * (v.pos[2] - corner.z));
            EXPECT_NEAR(back, 700.0f, 20.0f);  // the route bends at the section before
            EXPECT_NEAR(v.lookAt[1], Slot(m).pos[1] + 70.0f, 1e-2);
            // The camera starts still at its new place.
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(v.camVel[k], 0.0f) << k;
                EXPECT_EQ(v.springOffset[k], 0.0f) << k;
            }
            EXPECT_NEAR(v.up[1], 3.0f, 1e-4);
        } else {
            EXPECT_EQ(v.camVel[0], 5.0f);
        }
        for (s32 f = 0; f < 61; ++f) Frame();
        EXPECT_EQ(WatchedCalls("func_80097F10").size(), view ? 1u : 0u);
    }
}

// A ring without a respawn point, and a tracker lost on both sides: the
// search ends, at the start section or from section 0.
TEST_F(WarpReset, TheSearchEndsOnARingWithoutRespawnPointsAndForALostTracker) {
    {
        zp2test::LogCapture log;
        Start({}, 7);
        const u32 m = Reset();
        ASSERT_NE(m, 0u);
        EXPECT_EQ(Work(m).tracker.section[0], racekit::Ring::Index(7));
        EXPECT_NE(log.Text().find("[zp2] no respawn section after section"), std::string::npos);
    }
    Start({12}, 7);
    Racer().tracker.section[0] = Racer().tracker.section[1] = -1;
    const u32 m = Reset();
    ASSERT_NE(m, 0u);
    EXPECT_EQ(Work(m).tracker.section[0], racekit::Ring::Index(12));
}

// With no record the racer would stay held for good: it is let go so that its
// update tries again while it is still lost.
TEST_F(WarpReset, AFullPoolLetsTheRacerGoAndALaterTrySucceeds) {
    Racer().view = GameWord(&D_80090EA0[0]);
    u32 last = 0;
    for (u32 e = func_800FF954(99); e != 0; e = func_800FF954(99)) {
        Slot(e).update = GameWord(reinterpret_cast<const void*>(&Idle));
        last = e;
    }
    func_80127154(GameWord(&Racer()));
    EXPECT_EQ(Racer().warpState, 2);
    EXPECT_EQ(Sounds(), (std::vector<s32>{80}));
    // A record comes free; the racer update starts the warp again.
    Slot(last).update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
    Frame();
    Racer().warpState = 1;
    func_80127154(GameWord(&Racer()));
    EXPECT_EQ(Slot(D_80164918).type, 15);
    EXPECT_EQ(Racer().warpState, 1);
}

// The portal's mesh under its matrix and look-at, its two scrolling textures,
// then four sparks in two colours, sized by the portal's scale.
TEST_F(WarpReset, DrawsTheMeshWithItsScrollingTexturesAndFourSparks) {
    const u32 pool = zp2test::TestWord(0x280000);
    D_80178690 = zp2test::TestWord(0x200000);
    D_8017C7F0 = pool;
    D_8017C118 = 0;
    D_801747D0[66] = zp2test::TestWord(0x120000);
    ViewRecord& v = D_80090EA0[0];
    std::memset(&v, 0, sizeof v);
    const u32 m = Reset();
    const s32 s0 = Work(m).scrollS, t0 = Work(m).scrollT;
    for (s32 f = 0; f < 10; ++f) Frame();
    const WarpResetWork& w = Work(m);
    EXPECT_EQ(w.scrollS, s0 + 20);
    EXPECT_EQ(w.scrollT, t0 + 40);
    for (int i = 0; i < 3; ++i) v.pos[i] = v.lookAt[i] = Slot(m).pos[i];
    v.pos[2] -= 600.0f;
    v.up[1] = 1.0f;
    // Sparks only exist once the update saw the portal in view.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) Work(m).sparks[k][i] = Slot(m).pos[i] + f32(10 * k + i);
    func_80128128(GameWord(&v), m, 0);
    std::vector<zp2test::DlCommand> list;
    for (const u32* c = GamePtr<u32>(Slot(m).displayList);; c += 2) {
        list.push_back({c[0], c[1]});
        if (c[0] == kSubEndList || list.size() > 60) break;
    }
    ASSERT_EQ(list.back().w0, kSubEndList);
    EXPECT_EQ(list[0], (zp2test::DlCommand{kSubMatrixLoad, pool}));
    EXPECT_EQ(list[1], (zp2test::DlCommand{kSubLookAtX, GameWord(w.lookAt)}));
    EXPECT_EQ(list[2], (zp2test::DlCommand{kSubLookAtY, GameWord(w.lookAt) + 16}));
    std::vector<u32> calls, images, colours;
    std::vector<zp2test::DlCommand> tiles;
    for (const auto& c : list) {
        if (c.w0 == kSubCallList) calls.push_back(c.w1);
        if (c.w0 == kSubSetImage) images.push_back(c.w1);
        if (c.Opcode() == 0xFA) colours.push_back(c.w1);
        if (c.Opcode() == 0xF2) tiles.push_back(c);
    }
    const u32 glow = GameWord(D_8015BBB0);
    EXPECT_EQ(calls, (std::vector<u32>{GameWord(D_80093A98), GameWord(D_8015CEB0), GameWord(D_8015CB10),
                                       GameWord(D_8015BC00), glow, glow, glow, glow}));
    EXPECT_EQ(images, (std::vector<u32>{D_801747D0[66], GameWord(D_8015CCB0)}));
    // The second texture is 256 texels: loaded as such, not read past its end.
    const zp2test::DlCommand second[] = {{kSubSetImage, GameWord(D_8015CCB0)},
                                         {kSubSetTile | 256, 0x07000000},
                                         {kSubLoadSync, 0},
                                         {kSubLoadBlock, 0x070FF200}};
    const auto at = std::search(list.begin(), list.end(), std::begin(second), std::end(second));
    EXPECT_NE(at, list.end());
    size_t matrices = 0;
    for (const auto& c : list) matrices += c.w0 == kSubMatrixLoad;
    EXPECT_EQ(matrices, 5u);
    EXPECT_EQ(colours, (std::vector<u32>{0x00FFFFFF, 0x00FFFFFF, 0xFF00FFFF, 0xFF00FFFF}));
    // Tile 0 at (s, t / 2), tile 1 at (0, t), 12 bits each.
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].w0 & 0xFFFFFF, (u32(w.scrollS) & 0xFFF) << 12 | (u32(w.scrollT / 2) & 0xFFF));
    EXPECT_EQ(tiles[0].w1 >> 24, 0u);
    EXPECT_EQ(tiles[1].w0 & 0xFFFFFF, u32(w.scrollT) & 0xFFF);
    EXPECT_EQ(tiles[1].w1 >> 24, 1u);
    // The portal from the view; each spark at its place, scaled by the portal's scale less 0.9.
    alignas(8) static f32 mat[16];
    func_80057A94(pool, GameWord(mat));
    EXPECT_NEAR(mat[14], 600.0f, 1e-2);
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        func_80057A94(pool + 128u * (k + 1), GameWord(mat));
        EXPECT_NEAR(std::sqrt(mat[0] * mat[0] + mat[1] * mat[1] + mat[2] * mat[2]), w.scale - 0.9f, 1e-3);
        // Turned to the view, which looks along +z.
        EXPECT_NEAR(std::fabs(mat[10]), w.scale - 0.9f, 1e-3);
        EXPECT_NEAR(mat[12], f32(10 * k), 1e-2);
        EXPECT_NEAR(mat[13], f32(10 * k + 1), 1e-2);
        EXPECT_NEAR(mat[14], f32(10 * k + 2) + 600.0f, 1e-2);
    }
}

}  // namespace

// View records, viewports, each view's fog and sky from the road under its
// camera, the matrix pool and the vehicle model lookups, over the shared
// route fixture and the real trackers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/testmode/big_buffer.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/globals.h"
#include "tests/support/call_watch.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

// The general allocation, recorded.
ZP2_FAKE(u32, func_8004D4A8, (s32 size), (size))

// The module loader answers the module the test put for that directory row.
std::map<u32, u32> gModules;
// Modules are keyed by the game address of the directory row, so a test can choose what a row
// yields and count how often that row was asked for.
extern "C" u32 func_8004D7A0(u32 row) {
    zp2test::RecordCall("func_8004D7A0", {row});
    const auto it = gModules.find(row);
    // A row the test did not register answers 0. The vehicle lookups rely on this to stage a
    // module that did not load.
    return it == gModules.end() ? 0 : it->second;
}

// The chase camera moves the camera, so that the tracker's second start is
// seen at the new place.
extern "C" void func_80097F10(u32 view, s32 first) {
    zp2test::RecordCall("func_80097F10", {view, uint64_t(int64_t(first))});
    // The 500 units tell the two tracker starts apart: x is -23270 at the first and -22770 at the
    // second.
    GamePtr<ViewRecord>(view)->pos[0] += 500.0f;
}

extern "C" void __real_func_8004EF78(u32 point, u32 tracker, s32 locate);
// The linker's symbol wrapping sends callers here. The call is recorded and then passed on, so the
// tracker fields checked afterwards come from the real start.
extern "C" void __wrap_func_8004EF78(u32 point, u32 tracker, s32 locate) {
    // The point's x is saved by value at the time of the call. Both starts pass the same address,
    // so the address alone could not show that the camera had moved between them.
    zp2test::RecordCall("func_8004EF78", {point, tracker, uint64_t(int64_t(locate)),
                                          zp2test::FloatArg(GamePtr<f32>(point)[0])});
    __real_func_8004EF78(point, tracker, locate);
}

uint32_t gLookBits = 0;
// Answers with the test's own bits, so the look settings can change from case to case.
extern "C" uint32_t __wrap_zp2_look_bits() { return gLookBits; }

namespace {

using zp2test::Route;
using zp2test::RouteFixture;
using zp2test::TestWord;

ViewRecord& View(int v) { return D_80090EA0[v]; }
// The game functions take 32-bit game addresses, not host pointers, so a view is passed to them in
// this form.
u32 ViewWord(int v) { return GameWord(&D_80090EA0[v]); }

// ---- viewports

TEST(Viewports, EachSplitModeWritesItsViewsRectangles) {
    // Halves and centre follow from the rectangle. In mode 3, view 3 starts at 160, 120 and is 160
    // by 120, so its halves are 80 and 60 and its centre is 160 + 80 = 240, 120 + 60 = 180.
    struct Want {
        s32 view, x, y, w, h;
        f32 halfW, halfH, cx, cy;
    };
    // Views listed as untouched must keep their fill bytes. Modes 7 and -1 are out of range and
    // write no view. Mode 0 also writes view 1, a 76 by 36 rectangle centred at 121 + 38 = 159,
    // 192 + 18 = 210.
    const struct {
        s32 mode;
        std::vector<Want> views;
        std::vector<s32> untouched;
    } kCases[] = {
        {0, {{0, 0, 0, 320, 240, 160, 120, 160, 120}, {1, 121, 192, 76, 36, 38, 18, 159, 210}}, {2, 3}},
        {1, {{0, 0, 0, 320, 120, 160, 60, 160, 60}, {1, 0, 120, 320, 120, 160, 60, 160, 180}}, {2, 3}},
        {2, {{0, 0, 0, 160, 240, 80, 120, 80, 120}, {1, 160, 0, 160, 240, 80, 120, 240, 120}}, {2, 3}},
        {3,
         {{0, 0, 0, 160, 120, 80, 60, 80, 60},
          {1, 160, 0, 160, 120, 80, 60, 240, 60},
          {2, 0, 120, 160, 120, 80, 60, 80, 180},
          {3, 160, 120, 160, 120, 80, 60, 240, 180}},
         {}},
        {4,
         {{0, 0, 0, 160, 120, 80, 60, 80, 60},
          {1, 160, 0, 160, 120, 80, 60, 240, 60},
          {2, 0, 120, 160, 120, 80, 60, 80, 180}},
         {3}},
        {5,
         {{0, 0, 0, 320, 120, 160, 60, 160, 60},
          {1, 0, 120, 160, 120, 80, 60, 80, 180},
          {2, 160, 120, 160, 120, 80, 60, 240, 180}},
         {3}},
        {6,
         {{0, 0, 0, 160, 240, 80, 120, 80, 120},
          {1, 160, 0, 160, 120, 80, 60, 240, 60},
          {2, 160, 120, 160, 120, 80, 60, 240, 180}},
         {3}},
        {7, {}, {0, 1, 2, 3}},
        {-1, {}, {0, 1, 2, 3}},
    };
    for (const auto& c : kCases) {
        // Filled again for each mode, so a rectangle left by the mode before cannot pass for a
        // fresh write.
        std::memset(D_8017C968, 0x5A, sizeof D_8017C968);
        std::memset(&D_8017C9E8, 0x5A, sizeof D_8017C9E8);  // the record after them
        D_80091E5C = c.mode;
        func_8004E830();
        const auto* after = reinterpret_cast<const u8*>(&D_8017C9E8);
        // Catches a write that runs past the fourth viewport, whatever the mode.
        for (size_t i = 0; i < sizeof(ViewportRecord); ++i) ASSERT_EQ(after[i], 0x5A) << c.mode;
        for (const Want& w : c.views) {
            const ViewportRecord& p = D_8017C968[w.view];
            EXPECT_EQ(p.x, w.x) << c.mode << " " << w.view;
            EXPECT_EQ(p.y, w.y) << c.mode << " " << w.view;
            EXPECT_EQ(p.width, w.w) << c.mode << " " << w.view;
            EXPECT_EQ(p.height, w.h) << c.mode << " " << w.view;
            EXPECT_EQ(p.halfWidth, w.halfW) << c.mode << " " << w.view;
            EXPECT_EQ(p.halfHeight, w.halfH) << c.mode << " " << w.view;
            EXPECT_EQ(p.centreX, w.cx) << c.mode << " " << w.view;
            EXPECT_EQ(p.centreY, w.cy) << c.mode << " " << w.view;
        }
        for (s32 v : c.untouched) {
            const auto* b = reinterpret_cast<const u8*>(&D_8017C968[v]);
            for (size_t i = 0; i < sizeof(ViewportRecord); ++i) ASSERT_EQ(b[i], 0x5A) << c.mode << " " << v;
        }
    }
}

// ---- camera record set-up

constexpr u32 kPlayers = 0x2000;  // ProfileRecord per racer number

// Gives the baseline for a set-up: racer 0 is player 0 with a follow factor of 0.7, in mode 3,
// with no cheats or look bits. A case makes its changes after this call and before func_8004EFFC,
// or they would be overwritten.
void PrepareSetUp() {
    // A non-zero fill shows both kinds of field: one that should be cleared must lose the pattern,
    // and one the set-up leaves alone must still read 0xC3C3C3C3.
    std::memset(&View(0), 0xC3, sizeof(ViewRecord));
    std::memset(&D_80170880[0], 0, sizeof(RacerState));
    D_80170880[0].player = 0;
    // The player table holds the game address of a profile record, and a 0 there means the player
    // has none.
    D_80182EA8.setup.players[0] = TestWord(kPlayers);
    GamePtr<ProfileRecord>(TestWord(kPlayers))->follow = 0.7f;
    D_80182EA8.setup.mode = 3;
    D_80092B88 = 0;
    gLookBits = 0;
    zp2test::ClearWatchedCalls();
}

// Reads a field of view 0 by its byte offset. The copy through memcpy lets the same bytes be read
// as an integer or a float without breaking the aliasing rules.
template <typename T>
T At(u32 offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const u8*>(&View(0)) + offset, sizeof v);
    return v;
}

TEST(ViewSetUp, TheRecordStartsAsTheRaceWantsAroundTheChaseCamerasFirstUpdate) {
    const Route r = RouteFixture();
    PrepareSetUp();
    func_8004EFFC(ViewWord(0), GameWord(&D_80170880[0]));
    const ViewRecord& v = View(0);
    EXPECT_EQ(v.farDistance, 6000);
    EXPECT_EQ(v.w180, 920);
    EXPECT_EQ(v.w184, 1);
    EXPECT_EQ(v.racer, GameWord(&D_80170880[0]));
    EXPECT_EQ(D_80170880[0].view, ViewWord(0));
    EXPECT_EQ(v.pos[0], -22770.0f);  // where the chase camera put it
    EXPECT_EQ(v.pos[1], 111.0f);
    EXPECT_EQ(v.pos[2], -28186.0f);
    // The look-at point keeps the set-up's x of -23270, because the fake camera moves only the
    // position.
    const f32 lookAt[3] = {-23270, 91, -28286}, up[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.lookAt[i], lookAt[i]);
        EXPECT_EQ(v.up[i], up[i]);
        EXPECT_EQ(v.camVel[i], 0.0f);
    }
    for (int i = 0; i < 8; ++i) {
        // The OR is 0 only if all three label fields are 0, so one check covers them.
        EXPECT_EQ(v.labelInView[i] | v.labelNear[i] | v.labelAlpha[i], 0) << i;
        EXPECT_EQ(v.labelShown[i], 0xFFFF) << i;
        EXPECT_EQ(v.labelUnseen[i], 0) << i;
    }
    EXPECT_EQ(At<s32>(300), -1);
    EXPECT_EQ(At<f32>(304), 2147483648.0f);
    EXPECT_EQ(At<s32>(308), 0);
    EXPECT_EQ(At<f32>(324), 0.0f);
    EXPECT_EQ(At<f32>(328), 60.0f);
    EXPECT_EQ(At<s32>(468), 255);
    EXPECT_EQ(At<s32>(480) | At<s32>(484), 0);
    for (u32 o : {488u, 492u, 496u, 500u, 508u, 512u, 520u, 524u, 528u, 532u, 536u}) EXPECT_EQ(At<s32>(o), 0) << o;
    EXPECT_EQ(At<f32>(516), 1.0f);
    EXPECT_EQ(At<f32>(540), 500.0f);
    // Fields the set-up leaves alone keep what they held.
    for (u32 o : {188u, 192u, 204u, 312u, 472u, 544u, 548u}) EXPECT_EQ(At<u32>(o), 0xC3C3C3C3u) << o;
    // Started at the set-up's place, the chase camera once, started again where it moved.
    const auto calls = zp2test::WatchedCalls();
    // This must be an ASSERT, since the lines below index three calls and would read past a
    // shorter list.
    ASSERT_EQ(calls.size(), 3u);
    // The view's own tracker lies 332 bytes into its record, and both starts must be given that
    // address.
    const u32 tracker = ViewWord(0) + 332;
    EXPECT_EQ(calls[0].name, "func_8004EF78");
    EXPECT_EQ(calls[0].args, (std::vector<uint64_t>{ViewWord(0), tracker, 1, zp2test::FloatArg(-23270.0f)}));
    EXPECT_EQ(calls[1].name, "func_80097F10");
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{ViewWord(0), 1}));
    EXPECT_EQ(calls[2].name, "func_8004EF78");
    EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{ViewWord(0), tracker, 1, zp2test::FloatArg(-22770.0f)}));
    EXPECT_EQ(v.tracker.respawnSection, -1);
    // The upper half of the lap progress counts laps, so a fresh tracker starts on lap 0.
    EXPECT_EQ(v.tracker.lapProgress >> 16, 0u);
    (void)r;
}

// In game mode 14 the demo number picks mode and factor, and cheat bit 0x8 changes nothing. In the
// other game modes tried, the factor is the player's own; a negative one gives mode 1, otherwise
// mode 0, and bit 0x8 of the cheats or look bits overrides both with mode 5.
TEST(ViewSetUp, TheCameraModeAndFollowFactorComeFromTheDemoOrThePlayer) {
    RouteFixture();
    const struct {
        const char* name;
        s32 gameMode, demo;
        f32 follow;
        u32 cheats, look;
        s32 wantMode;
        f32 wantFactor;
    } kCases[] = {
        {"demo 8", 14, 8, 0.7f, 0, 0, 0, 1.0f},
        {"demo 6", 14, 15, 0.7f, 0, 0, 0, 0.1f},
        {"demo 2", 14, 2, 0.7f, 0x8, 0, 0, 0.5f},
        {"demo 5", 14, 5, 0.7f, 0, 0, 4, 0.5f},
        {"the player's factor", 3, 8, 0.7f, 0, 0, 0, 0.7f},
        {"a negative factor", 3, 0, -0.4f, 0, 0, 1, -0.4f},
        {"the overhead cheat", 3, 0, -0.4f, 0x8 | 0x4, 0, 5, -0.4f},
        {"the overhead look bit", 0, 0, 0.2f, 0, 0x8, 5, 0.2f},
        {"other cheats and bits", 0, 0, 0.2f, 0x7, 0x17 & ~0x8u, 0, 0.2f},
    };
    for (const auto& c : kCases) {
        // The whole baseline is rebuilt per case, so cheats, look bits and the written mode do not
        // carry over to the next row.
        PrepareSetUp();
        D_80182EA8.setup.mode = c.gameMode;
        D_80093334 = c.demo;
        GamePtr<ProfileRecord>(TestWord(kPlayers))->follow = c.follow;
        D_80092B88 = c.cheats;
        gLookBits = c.look;
        func_8004EFFC(ViewWord(0), GameWord(&D_80170880[0]));
        EXPECT_EQ(View(0).mode, c.wantMode) << c.name;
        EXPECT_FLOAT_EQ(View(0).followFactor, c.wantFactor) << c.name;
    }
    // A racer whose player names no record, or a player number outside the
    // set-up's eight, follows at 0.
    for (const s32 player : {0, 8, -1}) {
        PrepareSetUp();
        // Only player 0 needs its entry emptied: 8 and -1 fall outside the table and must give 0
        // even though entry 0 names a record.
        if (player == 0) D_80182EA8.setup.players[0] = 0;
        // The words either side of the eight hold a record: none is read.
        D_80182EA8.setup.raceOption = s32(TestWord(kPlayers));
        D_80182EA8.setup.startOrder[0] = s32(TestWord(kPlayers));
        D_80170880[0].player = player;
        func_8004EFFC(ViewWord(0), GameWord(&D_80170880[0]));
        EXPECT_EQ(View(0).followFactor, 0.0f) << player;
        // The record was filled with 0xC3, so a mode of 0 here was really written.
        EXPECT_EQ(View(0).mode, 0) << player;
    }
    // The setup words are globals that later tests share, so the planted addresses are taken out
    // again.
    D_80182EA8.setup.raceOption = 0;
    D_80182EA8.setup.startOrder[0] = 0;
}

// ---- fog, far distance and sky from the road

struct FogRig {
    // Two neighbouring ring sections get different values, so a blend between them can be told
    // from either one alone. The rig starts halfway along a, at full light.
    Route r = RouteFixture();
    s32 a = Route::Ring(3), b = Route::Ring(4);
    FogRig() {
        TrackSection& sa = r.Entry(a);
        TrackSection& sb = r.Entry(b);
        const u8 fa[3] = {100, 50, 20}, fb[3] = {200, 50, 20};
        std::memcpy(sa.fog, fa, 3);
        std::memcpy(sb.fog, fb, 3);
        sa.farDistance = 4000;
        sb.farDistance = 8000;
        sa.fogTenths = 50;
        sb.fogTenths = 90;
        // The top two bits are the alpha and the low bits the texture number: 0x40 | 2 is texture
        // 2 at alpha 64.
        sa.band = 0x40 | 2;
        sb.band = 0x80 | 1;
        sa.skyLayer = 0xC0 | 3;
        sb.skyLayer = 0x40;
        std::memset(&View(0), 0, sizeof(ViewRecord));
        At(a, 0.5f);
        D_80174728 = 1.0f;
    }
    PositionTracker& Tracker() const { return *GamePtr<PositionTracker>(TestWord(0x3000)); }
    // Puts the tracker on one section at a fraction of its length. It is reset first, so nothing
    // from an earlier placement is left, and the second section is -1 for none.
    void At(s32 section, f32 f) const {
        Tracker() = PositionTracker{};
        Tracker().section[0] = s16(section);
        Tracker().section[1] = -1;
        Tracker().fraction[0] = f;
    }
    void Update() const { func_800F1D3C(ViewWord(0), TestWord(0x3000)); }
};

// Values are blended between the sections first, then moved by the light: colour and alphas
// towards 0, far distance towards 8192 and fog towards 990. At fraction 0.5 the far distance is
// 6000, and at light 0.5 it becomes 8192 - 2192 * 0.5 = 7096. Fog goes from 70 tenths, or 700, to
// 990 - 290 * 0.5 = 845.
TEST(ViewFog, TheRoadsValuesAtTheFractionDimmedByTheStartLight) {
    FogRig rig;
    const struct {
        f32 light;
        u8 colour[3];
        s32 far, fog;
        u8 bandAlpha, layerAlpha;
    } kCases[] = {
        {1.0f, {150, 50, 20}, 6000, 700, 96, 128},
        {0.5f, {75, 25, 10}, 7096, 845, 48, 64},
        {0.0f, {0, 0, 0}, 8192, 990, 0, 0},
    };
    for (const auto& c : kCases) {
        D_80174728 = c.light;
        rig.Update();
        const ViewRecord& v = View(0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.colour[i], c.colour[i]) << c.light << " " << i;
        EXPECT_EQ(v.farDistance, c.far) << c.light;
        EXPECT_EQ(v.w180, c.fog) << c.light;
        // Texture numbers cannot be blended, so band and layer come from section a, while their
        // alphas are mixed: (64 + 128) / 2 = 96 at full light.
        EXPECT_EQ(v.band, 2) << c.light;
        EXPECT_EQ(v.bandAlpha, c.bandAlpha) << c.light;
        EXPECT_EQ(v.layer, 3) << c.light;
        EXPECT_EQ(v.layerAlpha, c.layerAlpha) << c.light;
    }
    // At a's plane the alphas are a's own, the texture bits masked off.
    D_80174728 = 1.0f;
    // With both low bits set, a mask that let them through would show as an alpha of 0x43.
    rig.r.Entry(rig.a).band = 0x40 | 3;
    rig.At(rig.a, 0.0f);
    rig.Update();
    EXPECT_EQ(View(0).band, 3);
    EXPECT_EQ(View(0).bandAlpha, 0x40);
    EXPECT_EQ(View(0).layer, 3);
    EXPECT_EQ(View(0).layerAlpha, 0xC0);
    EXPECT_EQ(View(0).farDistance, 4000);
    EXPECT_EQ(View(0).w180, 500);
}

TEST(ViewFog, TheDrawDistanceSettingComesLast) {
    FogRig rig;
    auto cvars = std::make_shared<Ship::ConsoleVariable>(nullptr);
    CVarSetConsoleVariable(cvars);
    CVarSetInteger("gZp2.DrawDistance", 2);
    rig.Update();
    EXPECT_EQ(View(0).farDistance, 12000);
    // At light 0 the dimmed distance is 8192 and twice that is 16384. Were the setting applied
    // before the dimming, the result would stay at 8192.
    D_80174728 = 0.0f;
    rig.Update();
    EXPECT_EQ(View(0).farDistance, 16384);
    // The setting is cleared while its store is still installed, and then the store is removed, so
    // later tests run without either.
    CVarClear("gZp2.DrawDistance");
    CVarSetConsoleVariable(nullptr);
}

// The echo value moves 128 an update and stops at 0 and 256. With a racer and a view mode of 0 or
// 1 the racer's tracker decides; otherwise the tracker passed in does.
TEST(ViewFog, TheCoveredRampTakesTwoFramesEachWayFromTheRightTracker) {
    FogRig rig;
    TrackSection& covered = rig.r.Entry(Route::Ring(6));
    // The covered mark is the sign bit of a 16-bit field, so it is set through the unsigned type.
    covered.flags = s16(u16(covered.flags) | 0x8000);
    RacerState& racer = D_80170880[0];
    const struct {
        const char* name;
        bool withRacer;
        s32 mode;
        bool racerCovered, givenCovered;
    } kCases[] = {
        {"the racer's tracker, chase view", true, 0, true, false},
        {"the racer's tracker, own bike hidden", true, 1, true, false},
        {"the view's own tracker past mode 1", true, 2, false, true},
        {"the view's own tracker without a racer", false, 0, false, true},
    };
    for (const auto& c : kCases) {
        View(0).racer = c.withRacer ? GameWord(&racer) : 0;
        View(0).mode = c.mode;
        View(0).echo = 0;
        racer.tracker = PositionTracker{};
        // Only one of the two trackers stands on the covered section, so reading the wrong one
        // would leave the echo at 0.
        racer.tracker.section[0] = s16(c.racerCovered ? Route::Ring(6) : Route::Ring(3));
        rig.At(c.givenCovered ? Route::Ring(6) : Route::Ring(3), 0.5f);
        // The third update checks that the ramp holds at 256 instead of going on to 384.
        const s32 up[] = {128, 256, 256};
        for (s32 want : up) {
            rig.Update();
            EXPECT_EQ(View(0).echo, want) << c.name;
        }
        // Out from under it.
        racer.tracker.section[0] = s16(Route::Ring(3));
        rig.At(Route::Ring(3), 0.5f);
        const s32 down[] = {128, 0, 0};
        for (s32 want : down) {
            rig.Update();
            EXPECT_EQ(View(0).echo, want) << c.name;
        }
    }
}

TEST(ViewFog, WithoutARouteTheTracksOwnSky) {
    FogRig rig;
    // With no route loaded, colours depend on the track number and, on track 13, on the camera's
    // height: black at 500, full at 9000 and half of that at 1250.
    D_8017CCB8 = 0;
    const struct {
        s32 track;
        f32 y;
        u8 colour[3];
    } kCases[] = {
        {18, 0, {32, 32, 32}},    {17, 0, {50, 35, 20}},       {13, 1250, {50, 60, 60}},
        {13, 500, {0, 0, 0}},     {13, 9000, {100, 120, 120}}, {3, 0, {0, 0, 0}},
    };
    for (const auto& c : kCases) {
        // The fill makes the expected zeros meaningful. The height is set after it, as the fill
        // would overwrite it.
        std::memset(&View(0), 0x77, sizeof(ViewRecord));
        View(0).pos[1] = c.y;
        D_80091E68 = c.track;
        rig.Update();
        const ViewRecord& v = View(0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.colour[i], c.colour[i]) << c.track << " " << c.y << " " << i;
        EXPECT_EQ(v.farDistance, 6000) << c.track;
        EXPECT_EQ(v.w180, 990) << c.track;
        EXPECT_EQ(v.band | v.bandAlpha | v.layer, 0) << c.track;
        EXPECT_EQ(v.layerAlpha, 255) << c.track;
        EXPECT_EQ(v.echo, 0) << c.track;
    }
}

TEST(ViewFog, ALostTrackerKeepsTheViewsValuesAndTheLastSectionLeansOnItself) {
    FogRig rig;
    rig.Update();
    // Halfway up its ramp, the echo would show a step in either direction.
    View(0).echo = 128;
    ViewRecord before = View(0);
    // Both sides of the valid range are tried: -1 and the first index past the table.
    for (s16 lost : {s16(-1), s16(rig.r.entries)}) {
        rig.At(lost, 0.5f);
        // The light is changed too, so recomputed values would differ from the saved copy and fail
        // the comparison.
        D_80174728 = 0.5f;
        rig.Update();
        EXPECT_EQ(std::memcmp(&View(0), &before, sizeof before), 0) << lost;
    }
    // The last entry, with other values in the bytes after the table.
    D_80174728 = 1.0f;
    const s32 last = rig.r.entries - 1;
    TrackSection& s = rig.r.Entry(last);
    const u8 fog[3] = {10, 20, 30};
    std::memcpy(s.fog, fog, 3);
    s.farDistance = 3000;
    s.fogTenths = 40;
    TrackSection& after = rig.r.Entry(last + 1);
    // Were these bytes read as the next section, red would be about (10 + 238) / 2 = 124. Blending
    // the last entry with itself gives its own 10, 30, 3000 and 40 tenths, or 400.
    std::memset(&after, 0xEE, sizeof after);
    rig.At(last, 0.5f);
    rig.Update();
    EXPECT_EQ(View(0).colour[0], 10);
    EXPECT_EQ(View(0).colour[2], 30);
    EXPECT_EQ(View(0).farDistance, 3000);
    EXPECT_EQ(View(0).w180, 400);
}

// The next section has to be found by following the route, not by adding one to the index: after
// the ring's last section the table holds a terminator, while the road goes on at section 0.
TEST(ViewFog, TheLastRingSectionLeansOnTheStartLineNotTheTerminatorAfterIt) {
    FogRig rig;
    const s32 last = Route::Ring(11), first = Route::Ring(0);
    ASSERT_EQ(rig.r.Entry(last + 1).link, 0x8000);  // the run's closing terminator
    const u8 fogLast[3] = {100, 40, 20}, fogFirst[3] = {200, 80, 40};
    std::memcpy(rig.r.Entry(last).fog, fogLast, 3);
    std::memcpy(rig.r.Entry(first).fog, fogFirst, 3);
    rig.r.Entry(last).farDistance = 4000;
    rig.r.Entry(first).farDistance = 8000;
    rig.At(last, 0.5f);
    rig.Update();
    EXPECT_EQ(View(0).colour[0], 150);
    EXPECT_EQ(View(0).colour[1], 60);
    EXPECT_EQ(View(0).farDistance, 6000);
    // Along the fork's way its last section leans on where it rejoins.
    rig.r.Entry(Route::Ring(Route::kForkTo)).farDistance = 10000;
    // The rejoined ring section and the forkJump entry both hold 10000, so a quarter of the way
    // along gives 2000 + 0.25 * 8000 = 4000.
    rig.r.Entry(rig.r.forkLast).farDistance = 2000;
    rig.r.Entry(rig.r.forkJump).farDistance = 10000;
    rig.At(rig.r.forkLast, 0.25f);
    rig.Update();
    EXPECT_EQ(View(0).farDistance, 4000);
}

// ---- matrix pool, models and small resets

TEST(MatrixPool, BothPoolWordsNameTheBigBuffersMatrixSlot) {
    zp2test::ClearWatchedCalls();
    // Cleared first, so that finding them equal afterwards proves that both words were written.
    D_8017C7F0 = D_8017C8A0 = 0;
    func_8004EC54();
    const auto calls = zp2test::WatchedCalls("func_8004D4A8");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 64000u);
    EXPECT_NE(D_8017C7F0, 0u);
    EXPECT_EQ(D_8017C7F0, zp2_big_buffer(2, 0x100000));
    EXPECT_EQ(D_8017C8A0, D_8017C7F0);
}

constexpr u32 kModules = 0x4000;  // loaded modules, 0x100 apart; each starts with its record

// Builds a module whose first word is the address of its record, which is what the lookups read
// from it.
u32 Module(int n, u32 record) {
    const u32 m = TestWord(kModules + 0x100u * u32(n));
    GameStore32(m, record);
    return m;
}

TEST(VehicleModels, BikesAndArenaVehiclesComeFromTheirTablesAndTheSharedModuleLoadsOnce) {
    gModules.clear();
    const u32 bikeRecord = TestWord(0x5000), sharedRecord = TestWord(0x5100), arena = TestWord(0x5200);
    const u32 vehicle = TestWord(0x5400);
    gModules[GameWord(&D_8004B7B0[14])] = Module(0, bikeRecord);
    // The 8-byte offset gives bike 5 a different record from bike 14, so a mix-up of rows would
    // show.
    gModules[GameWord(&D_8004B7B0[5])] = Module(1, bikeRecord + 8);
    gModules[GameWord(&D_8004B8A0)] = Module(2, sharedRecord);
    gModules[GameWord(&D_8004B8B0[3])] = Module(3, arena);
    GameStore32(arena + 48, vehicle);
    for (u32 i = 0; i < 8; ++i) GameStore32(arena + 60 + 4 * i, 0x1000 + i);
    RacerState& racer = D_80170880[1];
    const u32 rw = GameWord(&racer);
    const u32 object = TestWord(0x5800);

    // The shared record's word must start at 0, as a non-zero value counts as already loaded.
    D_80173C70 = 0;
    zp2test::ClearWatchedCalls();
    // Word +1612 marks an arena vehicle: the bike load must turn this 7 into 0, and the arena load
    // below sets it to 1.
    GameStore32(rw + 1612, 7);
    func_8004E5F0(5, rw);
    EXPECT_EQ(GameLoad32(rw + 12), bikeRecord + 8);
    EXPECT_EQ(GameLoad32(rw + 1612), 0u);
    EXPECT_EQ(D_80173C70, 0u);  // bikes up to 12 need no shared module
    func_8004E5F0(14, rw);
    // The second load of bike 14 finds the shared record in place, so the count below must stay at
    // 1.
    func_8004E5F0(14, rw);
    EXPECT_EQ(GameLoad32(rw + 12), bikeRecord);
    EXPECT_EQ(D_80173C70, sharedRecord);
    int shared = 0;
    for (const auto& c : zp2test::WatchedCalls("func_8004D7A0")) shared += c.args[0] == GameWord(&D_8004B8A0);
    EXPECT_EQ(shared, 1);

    func_8004E670(3, rw, object);
    EXPECT_EQ(GameLoad32(object + 108), arena);
    EXPECT_EQ(GameLoad32(rw + 12), vehicle);
    EXPECT_EQ(GameLoad32(rw + 1612), 1u);

    EXPECT_EQ(func_8004E6C8(14), bikeRecord);
    EXPECT_EQ(func_8004E7A8(5), bikeRecord + 8);
    func_8004E76C(14, object);
    EXPECT_EQ(GameLoad32(object + 12), bikeRecord);

    // Six words from +64 of the arena record to +52 of the vehicle record.
    for (u32 i = 0; i < 8; ++i) GameStore32(vehicle + 48 + 4 * i, 0xAAAA);
    EXPECT_EQ(func_8004E6F4(3), vehicle);
    EXPECT_EQ(GameLoad32(vehicle + 48), 0xAAAAu);
    // The arena's word at +60 + 4 * i holds 0x1000 + i, so the copy starts with 0x1001 from +64
    // and ends with 0x1006 at +72.
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(GameLoad32(vehicle + 52 + 4 * i), 0x1001u + i) << i;
    EXPECT_EQ(GameLoad32(vehicle + 76), 0xAAAAu);

    // A module that did not load gives no record, and nothing is read through it.
    func_8004E670(4, rw, object);
    EXPECT_EQ(GameLoad32(object + 108), 0u);
    EXPECT_EQ(GameLoad32(rw + 12), 0u);
    EXPECT_EQ(func_8004E6F4(4), 0u);
}

TEST(ViewResets, TheGravityVectorAndTheHitRecord) {
    f32* v = GamePtr<f32>(TestWord(0x6000));
    // Starting from 9 shows that the zeros are written and not just left over.
    v[0] = v[1] = v[2] = 9.0f;
    func_8004E5D8(TestWord(0x6000));
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], -0.7f);
    EXPECT_EQ(v[2], 0.0f);
    s32* w = GamePtr<s32>(TestWord(0x6100));
    for (int i = 0; i < 10; ++i) w[i] = 5;
    func_8004F2F0(TestWord(0x6100));
    // The reset covers nine words, with -1 in words 6 and 8. The tenth keeps its 5, which shows
    // that the reset stops at the record's end.
    const s32 want[10] = {0, 0, 0, 0, 0, 0, -1, 0, -1, 5};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], want[i]) << i;
}

}  // namespace

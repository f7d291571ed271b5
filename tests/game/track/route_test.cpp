// The route graph and the position trackers over small routes in game memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "game/core/core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/ring_track.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

// The tests' sections are written in host order, as converted data is. A
// test may move a table's true bytes aside and spoil the table itself: every
// read the view serves then comes from the copy.
int gSectionViews = 0;
uint8_t* gShadowFrom = nullptr;
uint32_t gShadowBytes = 0;
uint8_t gShadow[64 * sizeof(TrackSection)];
extern "C" void* __real_zp2_stray_view(void* address, uint32_t flag);
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t flag) {
    if (flag == 0) ++gSectionViews;
    auto* p = static_cast<uint8_t*>(address);
    if (gShadowFrom != nullptr && p >= gShadowFrom && p < gShadowFrom + gShadowBytes) return gShadow + (p - gShadowFrom);
    return address;
}

namespace {

using zp2test::RouteTable;
using zp2test::RouteWord;
using zp2test::SetSection;
using zp2test::SquareLoop;
using zp2test::TestWord;
using zp2test::LogCapture;

constexpr u32 kTracker = 0x30000, kPoint = 0x30100, kDown = 0x30110;

PositionTracker& Tracker() { return *GamePtr<PositionTracker>(TestWord(kTracker)); }

u32 Addr(s32 i) { return RouteWord() + u32(i) * sizeof(TrackSection); }

s32 Update(f32 x, f32 y, f32 z) {
    f32* p = GamePtr<f32>(TestWord(kPoint));
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return func_800F1604(TestWord(kTracker), TestWord(kPoint), TestWord(kDown));
}

void Start(f32 x, f32 y, f32 z) {
    f32* p = GamePtr<f32>(TestWord(kPoint));
    p[0] = x;
    p[1] = y;
    p[2] = z;
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 1);
    Update(x, y, z);
}

using zp2test::Route;
using zp2test::RouteFixture;

s32 UpdateAt(Vec3 p) { return Update(p.x, p.y, p.z); }

// Three sections along z, 1000 apart, between terminators.
TrackSection* Straight() {
    TrackSection* s = RouteTable(5);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    for (s32 i = 1; i <= 3; ++i) SetSection(s[i], 0, 0, (i - 1) * 1000, 0x4, u16(i));
    SetSection(s[4], 0, 0, 0, 0, 0x8000);
    D_8014D650 = 0;
    return s;
}

void Position(f32 x, f32 y, f32 z, s32 setLap = 1) {
    f32* p = GamePtr<f32>(TestWord(kPoint));
    p[0] = x;
    p[1] = y;
    p[2] = z;
    func_800F0600(TestWord(kTracker), TestWord(kPoint), Addr(1), Addr(2), Addr(3), 0, setLap);
}

TEST(RouteFrame, PointInASectionGivesItsFrameAndOffsets) {
    TrackSection* s = Straight();
    s[1].extentNeg = s[2].extentNeg = 10;
    s[1].extentPos = s[2].extentPos = 20;
    s[1].lapDistance = 1000;
    s[2].lapDistance = 2000;
    s[1].flags = s16(0x4 | (7 << 11));
    Tracker() = PositionTracker{};
    Tracker().lapProgress = 0x30000;
    Position(50, 10, 250);
    const PositionTracker& t = Tracker();
    EXPECT_FLOAT_EQ(t.fraction[0], 0.25f);
    EXPECT_FLOAT_EQ(t.point[0][0], 0.0f);
    EXPECT_FLOAT_EQ(t.point[0][2], 250.0f);
    EXPECT_FLOAT_EQ(t.forward[0][2], 1.0f);
    EXPECT_FLOAT_EQ(t.sideAxis[0][0], -1.0f);
    EXPECT_FLOAT_EQ(t.lateral[0], -50.0f);
    EXPECT_FLOAT_EQ(t.extentNeg, 160.0f);
    EXPECT_FLOAT_EQ(t.extentPos, 320.0f);
    EXPECT_EQ(t.lapProgress, 0x30000u + 1250u);
    EXPECT_EQ(t.zone[0], 7);
    EXPECT_FLOAT_EQ(t.down[0][1], -1.0f);
}

TEST(RouteFrame, NextSectionAtTheStartLineInterpolatesTowardsTheLapEnd) {
    TrackSection* s = Straight();
    s[1].lapDistance = 60000;
    s[2].lapDistance = 0;
    Tracker() = PositionTracker{};
    Position(0, 0, 250);
    EXPECT_EQ(Tracker().lapProgress & 0xFFFF, 61383u);
    Tracker().lapProgress = 0x20005;
    Position(0, 0, 250, 0);
    EXPECT_EQ(Tracker().lapProgress, 0x20005u);
}

TEST(RouteFrame, SectionOnAMovingBlockStandsWhereTheBlockPutsIt) {
    TrackSection* s = Straight();
    const u32 block = TestWord(0x28000);
    TrackBlockData& data = *GamePtr<TrackBlockData>(block);
    data = TrackBlockData{};
    for (int i = 0; i < 4; ++i) data.localToWorld[i * 5] = 1.0f;
    data.localToWorld[12] = 300.0f;  // moved 300 along x
    TrackLimits limits;  // a block of the loaded track
    limits.data = block;
    TrackRegisterLimits(limits);
    s[1].block = s[2].block = block;
    s[3].position[0] = 300;  // the section after is read as it stands
    Tracker() = PositionTracker{};
    Position(300, 0, 500);
    EXPECT_FLOAT_EQ(Tracker().point[0][0], 300.0f);
    EXPECT_NEAR(Tracker().lateral[0], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Tracker().fraction[0], 0.5f);
    // A word that names no block of the track (a section the load never
    // reached) leaves the section where it is.
    s[1].block = s[2].block = TestWord(0x28400) + 1;
    s[3].position[0] = 0;
    Tracker() = PositionTracker{};
    Position(0, 0, 500);
    EXPECT_FLOAT_EQ(Tracker().point[0][0], 0.0f);
    EXPECT_FLOAT_EQ(Tracker().fraction[0], 0.5f);
}

TEST(RouteFrame, DownModesTurnTheDownVectorUnlessTheTracksideCameraRuns) {
    const struct {
        s32 mode;
        s32 cameraFlag;
        f32 wantX;
    } kCases[] = {{1, 0, 1.0f}, {2, 0, -1.0f}, {1, 1, 0.0f}, {0, 0, 0.0f}};
    for (const auto& c : kCases) {
        TrackSection* s = Straight();
        s[1].flags = s16(0x4 | (c.mode << 5));
        D_8014D650 = c.cameraFlag;
        Tracker() = PositionTracker{};
        Position(100, 0, 500);
        EXPECT_NEAR(Tracker().down[0][0], c.wantX, 1e-5f) << c.mode << " " << c.cameraFlag;
        EXPECT_NEAR(std::sqrt(Tracker().down[0][0] * Tracker().down[0][0] + Tracker().down[0][1] * Tracker().down[0][1]),
                    1.0f, 1e-5f);
    }
    D_8014D650 = 0;
}

TEST(RouteFrame, CoincidentPlanesAtThePointGiveFractionZero) {
    TrackSection* s = Straight();
    // b and c at a's place: both planes pass through the point.
    s[2].position[2] = 0;
    s[3].position[2] = 0;
    Tracker() = PositionTracker{};
    Position(0, 0, 0);
    EXPECT_EQ(Tracker().fraction[0], 0.0f);
    EXPECT_FALSE(std::isnan(Tracker().point[0][2]));
}

TEST(RouteFrame, OpposedDownVectorsStepBackOrFallBackToAFixedDown) {
    TrackSection* s = Straight();
    s[2].down[1] = 4096;  // zero at f = 0.5
    Tracker() = PositionTracker{};
    Position(0, 0, 500);
    EXPECT_NE(Tracker().down[0][1], 0.0f);
    EXPECT_FLOAT_EQ(Tracker().fraction[0], 0.5f);
    s[1].down[1] = s[2].down[1] = 0;
    s[1].down[0] = s[2].down[0] = 0;
    s[1].down[2] = s[2].down[2] = 0;
    Position(0, 0, 500);
    EXPECT_FLOAT_EQ(Tracker().down[0][0], 0.0f);
    EXPECT_FLOAT_EQ(Tracker().down[0][1], -0.3f);
    EXPECT_FLOAT_EQ(Tracker().down[0][2], 0.0f);
}

TEST(RouteFrame, ExtentsFollowTheFractionAndTheUpdateKeepsTheChosenSides) {
    TrackSection* s = Straight();
    s[1].extentNeg = 10;
    s[2].extentNeg = 30;
    s[1].extentPos = 20;
    s[2].extentPos = 60;
    Tracker() = PositionTracker{};
    Position(0, 0, 250);
    EXPECT_FLOAT_EQ(Tracker().extentNeg, (10 + 20 * 0.25f) * 16);
    EXPECT_FLOAT_EQ(Tracker().extentPos, (20 + 40 * 0.25f) * 16);
    Start(0, 0, 400);
    ASSERT_EQ(Tracker().section[0], 1);
    EXPECT_FLOAT_EQ(Tracker().extentNeg, (10 + 20 * 0.4f) * 16);
    EXPECT_FLOAT_EQ(Tracker().extentPos, (20 + 40 * 0.4f) * 16);
    // Lost on both ways: no road, so no extents.
    Update(0, 0, 5000);
    EXPECT_EQ(Tracker().extentNeg, 0.0f);
    EXPECT_EQ(Tracker().extentPos, 0.0f);
}

// The drivers' and the track guide's frame from a side's stored fraction.
TEST(RouteFrame, FrameFromTheStoredFractionLowersTheExtentsOnly) {
    TrackSection* s = Straight();
    for (s32 i = 1; i <= 3; ++i) s[i].position[0] = 100;
    s[3].position[0] = 600;  // the road bends after b
    s[1].extentNeg = 10;
    s[2].extentNeg = 30;
    s[1].extentPos = s[2].extentPos = 25;
    PositionTracker& t = Tracker();
    t = PositionTracker{};
    t.fraction[1] = 0.5f;
    t.extentNeg = 1000.0f;  // above the road's: lowered
    t.extentPos = 100.0f;   // below it: kept
    func_800F1024(TestWord(kTracker), Addr(1), Addr(2), Addr(3), 1);
    EXPECT_FLOAT_EQ(t.point[1][0], 100.0f);
    EXPECT_FLOAT_EQ(t.point[1][2], 500.0f);
    // na x (Pb - Pa) and nb x (Pc - Pb), not normalised, half way.
    EXPECT_FLOAT_EQ(t.sideAxis[1][0], -1000.0f);
    EXPECT_FLOAT_EQ(t.sideAxis[1][1], 0.0f);
    EXPECT_FLOAT_EQ(t.sideAxis[1][2], 250.0f);
    const f32 fbx = 1.0f / std::sqrt(5.0f), fbz = 2.0f / std::sqrt(5.0f);
    const f32 fx = fbx * 0.5f, fz = 0.5f + fbz * 0.5f, l = std::sqrt(fx * fx + fz * fz);
    EXPECT_NEAR(t.forward[1][0], fx / l, 1e-6f);
    EXPECT_NEAR(t.forward[1][2], fz / l, 1e-6f);
    EXPECT_FLOAT_EQ(t.extentNeg, 20.0f * 16);
    EXPECT_FLOAT_EQ(t.extentPos, 100.0f);
    EXPECT_EQ(t.point[0][2], 0.0f);  // side 0 untouched
    EXPECT_EQ(t.sideAxis[0][0], 0.0f);
}

TEST(RouteSectionTest, PointsOnEitherPlaneBelongToTheFirstSection) {
    Straight();
    const struct {
        f32 z;
        s32 want;
    } kCases[] = {{-1, -1}, {0, 0}, {500, 0}, {1000, 0}, {1001, 1}};
    for (const auto& c : kCases) {
        f32* p = GamePtr<f32>(TestWord(kPoint));
        p[0] = 30;
        p[1] = 5;
        p[2] = c.z;
        EXPECT_EQ(func_800F035C(TestWord(kPoint), Addr(1), Addr(2), Addr(3)), c.want) << c.z;
    }
}

TEST(RouteGraph, SuccessorsAndPredecessorsFollowTheLinkRules) {
    // 0 terminator; 1..3 a run whose 2 branches to 6; 4 terminator;
    // 5 off-layout entry linking to 2; 6, 7 a run; 8 a jump to 1;
    // 9 an off-layout section naming 7; 10 terminator.
    TrackSection* s = RouteTable(11);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[1], 0, 0, 0, 0x4, 1);
    SetSection(s[2], 0, 0, 0, 0x4, 6);
    SetSection(s[3], 0, 0, 0, 0x4, 3);
    SetSection(s[4], 0, 0, 0, 0, 0x8000);
    SetSection(s[5], 0, 0, 0, 0x8, 2);
    SetSection(s[6], 0, 0, 0, 0x4, 6);
    SetSection(s[7], 0, 0, 0, 0x4, 7);
    SetSection(s[8], 0, 0, 0, 0x4, 0x8000 | 1);
    SetSection(s[9], 0, 0, 0, 0x8, 7);
    SetSection(s[10], 0, 0, 0, 0, 0x8000);
    const struct {
        s32 i, next, previous;
    } kCases[] = {
        {1, 2, -1},   // self-link at a run's start: none before
        {3, -1, 2},   // self-link at a run's end: none after
        {4, 2, 3},    // terminator: the off-layout entry after it names 2
        {7, 1, 6},    // a jump entry after 7 leads to 1
        {8, 7, 7},    // after 8, off-layout 9 names 7; before it 7
        {10, -1, 7},  // before the last terminator an off-layout 9 names 7
        {-1, -1, -1},
        {11, -1, -1},
    };
    for (const auto& c : kCases) {
        const int views = gSectionViews;
        EXPECT_EQ(func_800F02A4(RouteWord(), c.i), c.next) << c.i;
        if (c.i >= 0 && c.i < 11) {
            EXPECT_GT(gSectionViews, views) << c.i;
        }
        EXPECT_EQ(func_800F01E8(RouteWord(), c.i), c.previous) << c.i;
    }
}

TEST(RouteGraph, LinksPastTheCountAreTerminatorsSaidOnce) {
    TrackSection* s = RouteTable(4);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[1], 0, 0, 0, 0x4, 1);
    SetSection(s[2], 0, 0, 0, 0x4, 2);
    SetSection(s[3], 0, 0, 0, 0x4, 0x8000 | 40);  // a jump past the table
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 0);  // a new race
    LogCapture log;
    EXPECT_EQ(func_800F02A4(RouteWord(), 2), -1);
    EXPECT_EQ(func_800F02A4(RouteWord(), 3), -1);  // would read entry 4
    EXPECT_EQ(func_800F02A4(RouteWord(), 2), -1);
    EXPECT_EQ(log.Text(), "[zp2] route: link 40 past 4 sections\n");
    // The next tracker's start does not say the same link again; another is said.
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 0);
    EXPECT_EQ(func_800F02A4(RouteWord(), 2), -1);
    s[3].link = 0x8000 | 41;
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 0);
    EXPECT_EQ(func_800F02A4(RouteWord(), 2), -1);
    EXPECT_EQ(log.Text(), "[zp2] route: link 40 past 4 sections\n[zp2] route: link 41 past 4 sections\n");
}

TEST(RouteTracker, WithoutSectionsTheDownIsFixed) {
    D_8017CCB8 = 0;
    Tracker() = PositionTracker{};
    Tracker().lapProgress = 0x50000;
    Tracker().side = 1;
    Tracker().lateral[0] = Tracker().fraction[0] = 5.0f;
    EXPECT_EQ(Update(1, 2, 3), 0);
    EXPECT_EQ(Tracker().lateral[0], 0.0f);
    EXPECT_EQ(Tracker().fraction[0], 0.0f);
    const f32* down = GamePtr<f32>(TestWord(kDown));
    EXPECT_EQ(down[0], 0.0f);
    EXPECT_FLOAT_EQ(down[1], -0.3f);
    EXPECT_EQ(down[2], 0.0f);
    EXPECT_EQ(Tracker().side, 0);
    const f32 forward[3] = {0, 0, -1}, side[3] = {1, 0, 0}, fixed[3] = {0, -0.3f, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tracker().forward[0][i], forward[i]) << i;
        EXPECT_EQ(Tracker().sideAxis[0][i], side[i]) << i;
        EXPECT_EQ(Tracker().down[0][i], fixed[i]) << i;
    }
    EXPECT_EQ(Tracker().section[0], -1);
    EXPECT_EQ(Tracker().section[1], -1);
    EXPECT_EQ(Tracker().lapProgress, 0u);
    EXPECT_EQ(func_8004EE5C(0, 0, 0), -1);
    EXPECT_EQ(func_8004EF5C(0, 0, 0), -1);
    EXPECT_EQ(func_800F15B8(TestWord(kTracker)), 0);
}

TEST(RouteNearest, TheSearchStartsAtTheFirstLineSectionOrAtZero) {
    // Sections off the layout: the search answers where it started.
    const struct {
        const char* name;
        u16 lap1, lap2, lap3, link3;
        s32 want;
    } kCases[] = {
        {"section 1 on the line", 0, 10, 20, 3, 1},
        {"the first section on the line after 1", 100, 200, 0, 3, 3},
        {"a jump before any line section: entry 0", 100, 200, 300, 0x8000 | 1, 0},
    };
    for (const auto& c : kCases) {
        TrackSection* s = RouteTable(6);
        SetSection(s[0], 0, 0, 0, 0, 0x8000);
        for (s32 i = 1; i <= 4; ++i) SetSection(s[i], 0, 0, i * 1000, 0x8, u16(i));
        SetSection(s[5], 0, 0, 0, 0, 0x8000);
        s[1].lapDistance = c.lap1;
        s[2].lapDistance = c.lap2;
        s[3].lapDistance = c.lap3;
        s[3].link = c.link3;
        EXPECT_EQ(func_8004EE5C(0, 0, 2000), c.want) << c.name;
    }
    // Height counts as much as the other axes.
    TrackSection* s = RouteTable(4);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[1], 0, 0, 0, 0x4, 1);
    SetSection(s[2], 0, 1000, 0, 0x4, 2);
    SetSection(s[3], 0, 0, 0, 0, 0x8000);
    EXPECT_EQ(func_8004EE5C(0, 900, 0), 2);
    EXPECT_EQ(func_8004EE5C(0, 100, 0), 1);
    f32* p = GamePtr<f32>(TestWord(kPoint));
    p[0] = 0;
    p[1] = 900;
    p[2] = 0;
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 1);
    EXPECT_EQ(Tracker().section[0], 2);
}

TEST(RouteTracker, AStartedTrackerFacesAlongZ) {
    Straight();
    PositionTracker& t = Tracker();
    std::memset(&t, 0x7F, sizeof t);
    f32* p = GamePtr<f32>(TestWord(kPoint));
    p[0] = 0;
    p[1] = 0;
    p[2] = 1500;
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 1);
    EXPECT_EQ(t.section[0], 2);
    EXPECT_EQ(t.section[1], -1);
    EXPECT_EQ(t.side, 0);
    EXPECT_EQ(t.lapProgress, 0u);
    EXPECT_EQ(t.respawnSection, -1);
    const f32 forward[3] = {0, 0, 1}, side[3] = {-1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.forward[0][i], forward[i]) << i;
        EXPECT_EQ(t.sideAxis[0][i], side[i]) << i;
    }
    // Without the search side 0 keeps its section.
    t.section[0] = 3;
    func_8004EF78(TestWord(kPoint), TestWord(kTracker), 0);
    EXPECT_EQ(t.section[0], 3);
}

// A point behind the start line with the other way just past it, and the
// other way round: the second way's walk over the line is the answer.
TEST(RouteTracker, TheOtherWaysLineCrossingIsTheAnswer) {
    const struct {
        const char* name;
        s32 current, other, from, to;
        s32 want;
    } kCases[] = {
        {"back over the line", Route::Ring(11), Route::Ring(0), Route::Ring(11), Route::Ring(0), -1},
        {"forward over the line", Route::Ring(0), Route::Ring(11), Route::Ring(0), Route::Ring(1), 1},
        {"no crossing", Route::Ring(5), Route::Ring(4), Route::Ring(5), Route::Ring(6), 0},
    };
    for (const auto& c : kCases) {
        const Route r = RouteFixture();
        PositionTracker& t = Tracker();
        // Without the other way first: the lap word side 0 alone leaves.
        t = PositionTracker{};
        t.section[0] = s16(c.current);
        t.section[1] = -1;
        t.lapProgress = 0x50000;
        EXPECT_EQ(UpdateAt(r.Between(c.from, c.to, 0.5f)), 0) << c.name;
        const u32 alone = t.lapProgress;
        t = PositionTracker{};
        t.section[0] = s16(c.current);
        t.section[1] = s16(c.other);
        t.lapProgress = 0x50000;
        EXPECT_EQ(UpdateAt(r.Between(c.from, c.to, 0.5f)), c.want) << c.name;
        EXPECT_EQ(t.lapProgress, alone + u32(c.want * 0x10000)) << c.name;
        EXPECT_EQ(t.section[0], c.current) << c.name;
        EXPECT_EQ(t.section[1], -1) << c.name;  // both ways on one section
    }
}

TEST(RouteNearest, FindsTheNearestOnTheLayoutOnly) {
    TrackSection* s = SquareLoop(12, 3000);
    EXPECT_EQ(func_8004EE5C(-3000, 0, 3000), 1 + 6);
    s[7].flags = 0x8;  // off the layout
    const s32 got = func_8004EE5C(-3000, 0, 3000);
    EXPECT_TRUE(got == 6 || got == 8) << got;
    for (s32 i = 1; i <= 12; ++i) s[i].flags = 0x8;
    EXPECT_EQ(func_8004EE5C(-3000, 0, 3000), 1);
}

TEST(RouteTracker, LapsCountOnceForwardAndComeOffGoingBack) {
    const racekit::Ring ring = racekit::BuildRing({});
    auto at = [&](f32 t) {
        const Vec3 p = ring.PointAt(t, 100.0f);
        Update(p.x, p.y, p.z);
    };
    const Vec3 p0 = ring.PointAt(0.9f, 100.0f);
    Start(p0.x, p0.y, p0.z);
    const s32 laps = s32(Tracker().lapProgress) >> 16;
    // Forward over the line, to and fro about it, then round backwards.
    for (f32 t = 0.9f; t < 1.1f; t += 0.004f) at(t);
    EXPECT_EQ(s32(Tracker().lapProgress) >> 16, laps + 1);
    for (f32 t = 1.1f; t > 1.0f; t -= 0.004f) at(t);
    for (f32 t = 1.0f; t < 1.05f; t += 0.004f) at(t);
    EXPECT_EQ(s32(Tracker().lapProgress) >> 16, laps + 1);
    for (f32 t = 1.05f; t > -0.2f; t -= 0.004f) at(t);
    EXPECT_EQ(s32(Tracker().lapProgress) >> 16, laps - 1);
    for (f32 t = -0.2f; t < 0.9f; t += 0.004f) at(t);
    EXPECT_EQ(s32(Tracker().lapProgress) >> 16, laps);
}

TEST(RouteTracker, RespawnWordFollowsTheFlags) {
    const struct {
        s16 flags;
        s16 want;
    } kCases[] = {{0x1, 2}, {0x2, -1}, {0x3, -1}, {0, 5}};
    for (const auto& c : kCases) {
        TrackSection* s = SquareLoop(12, 3000);
        s[2].flags = s16(0x4 | c.flags);
        Start(0, 0, 1200);
        ASSERT_EQ(Tracker().section[0], 2);
        Tracker().respawnSection = 5;
        Update(0, 0, 1300);
        EXPECT_EQ(Tracker().respawnSection, c.want) << c.flags;
    }
}

// A loop whose down vectors lean every section's forward toward +z: a point
// far up that axis is past every plane (far down it, before every one), so
// an unbounded walk would go round for ever, a lap each turn.
TEST(RouteTracker, ALoopThatNeverHoldsThePointStopsAfterTheCountOnBothWays) {
    constexpr s32 kN = 12;
    constexpr f32 kR = 3000.0f;
    TrackSection* s = RouteTable(kN + 2);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[kN + 1], 0, 0, 0, 0, 0x8000);
    Vec3 at[kN];
    for (s32 i = 0; i < kN; ++i) {
        const f32 a = 6.2831853f * f32(i) / f32(kN);
        at[i] = {kR * std::cos(a), kR * std::sin(a), 0.0f};
        SetSection(s[i + 1], s32(std::lround(at[i].x)), s32(std::lround(at[i].y)), 0, 0x4, u16(i + 1));
        s[i + 1].lapDistance = u16(i * 65536 / kN);
    }
    for (s32 i = 0; i < kN; ++i) {
        const TrackSection &p = s[i + 1], &q = s[(i + 1) % kN + 1];
        const f32 vx = f32(q.position[0] - p.position[0]), vy = f32(q.position[1] - p.position[1]);
        const f32 l = std::sqrt(vx * vx + vy * vy) * std::sqrt(2.0f);
        s[i + 1].down[0] = s16(std::lround(-vx / l * 4096));
        s[i + 1].down[1] = s16(std::lround(-vy / l * 4096));
        s[i + 1].down[2] = s16(std::lround(4096 / std::sqrt(2.0f)));
    }
    s[1].link = kN + 1;
    s[kN].link = 0;
    auto on = [&](s32 i, f32 f) {  // on the chord from ring section i to the next
        const Vec3 p = at[i], q = at[(i + 1) % kN];
        return Vec3{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, 0.0f};
    };
    for (const bool bothWays : {false, true}) {
        const Vec3 start = on(1, 0.3f);
        Start(start.x, start.y, start.z);
        ASSERT_EQ(Tracker().section[0], 2);
        Tracker().lapProgress = 0x40000 | (Tracker().lapProgress & 0xFFFF);
        if (bothWays) Tracker().section[1] = 6;
        for (const f32 z : {1e6f, -1e6f}) {
            EXPECT_EQ(Update(0, 0, z), 0) << bothWays << " " << z;
            EXPECT_EQ(Tracker().lapProgress >> 16, 4u) << bothWays << " " << z;
            EXPECT_EQ(Tracker().section[0], 2) << bothWays << " " << z;
        }
        const Vec3 back = on(2, 0.3f);
        Update(back.x, back.y, back.z);
        EXPECT_EQ(Tracker().section[0], 3) << bothWays;
        EXPECT_EQ(Tracker().lapProgress >> 16, 4u) << bothWays;
    }
}

TEST(RouteTracker, FarPointEndsInBoundedStepsWithItsLaps) {
    const racekit::Ring ring = racekit::BuildRing({});
    const f32 kFar[][3] = {{1e6f, 0, 0}, {-1e6f, 0, 0}, {0, 0, 1e6f}, {0, 0, -1e6f}, {0, 1e6f, 0}, {7e5f, -7e5f, 7e5f}};
    for (const auto& far : kFar) {
        const Vec3 p0 = ring.PointAt(0.25f);
        Start(p0.x, p0.y, p0.z);
        Tracker().lapProgress = 0x30000 | (Tracker().lapProgress & 0xFFFF);
        Update(far[0], far[1], far[2]);
        Update(p0.x, p0.y, p0.z);
        EXPECT_EQ(Tracker().lapProgress >> 16, 3u) << far[0] << " " << far[1] << " " << far[2];
        EXPECT_EQ(Tracker().section[Tracker().side], racekit::Ring::Index(ring.count / 4)) << far[0];
    }
}

TEST(RouteTracker, BothWaysLostKeepsTheSectionsAndRecovers) {
    // An open run: beyond its ends every walk finds nothing.
    TrackSection* s = RouteTable(7);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    for (s32 i = 1; i <= 5; ++i) SetSection(s[i], 0, 0, (i - 1) * 1000, 0x4, u16(i));
    SetSection(s[6], 0, 0, 0, 0, 0x8000);
    Start(0, 0, 1500);
    ASSERT_EQ(Tracker().section[0], 2);
    Update(0, 0, 9000);  // past the run's end
    EXPECT_EQ(Tracker().section[0], 2);
    Update(0, 0, 1600);
    EXPECT_EQ(Tracker().section[0], 2);
    EXPECT_NEAR(Tracker().fraction[0], 0.6f, 1e-5f);
}

TEST(RouteTracker, ForkFollowsBothWaysAndKeepsTheNearer) {
    // A loop with a second way beside sections 2..4 (entries 15..17), leaving
    // from 2 and rejoining at 5.
    TrackSection* s = RouteTable(19);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    for (s32 i = 1; i <= 12; ++i) SetSection(s[i], 0, 0, (i - 1) * 1000, 0x4, u16(i));
    SetSection(s[13], 0, 0, 0, 0, 0x8000);
    s[2].link = 15;
    SetSection(s[14], 0, 0, 0, 0x8, 2);  // back to where it leaves
    SetSection(s[15], 400, 0, 1000, 0x4, 15);
    SetSection(s[16], 400, 0, 2000, 0x4, 16);
    SetSection(s[17], 400, 0, 3000, 0x4, 17);
    SetSection(s[18], 0, 0, 0, 0x8, 5);  // to where it rejoins
    Start(0, 0, 500);
    Update(0, 0, 1500);
    EXPECT_EQ(Tracker().section[0], 2);
    EXPECT_EQ(Tracker().section[1], 15);
    EXPECT_EQ(Tracker().side, 0);
    Update(200, 0, 1600);  // equally far from both ways
    EXPECT_EQ(Tracker().side, 0);
    Update(380, 0, 1700);  // on the second way, which links to itself
    EXPECT_EQ(Tracker().side, 1);
    EXPECT_EQ(Tracker().section[1], 15);
    EXPECT_EQ(Tracker().section[0], -1);
}

}  // namespace

namespace {

TEST(RouteSideChoice, NamedSectionsAndDistancesPickTheSide) {
    TrackSection* s = RouteTable(5);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[1], 0, 0, 0, 0x4, 1);
    SetSection(s[2], 0, 0, 0, 0x4, 3);  // links elsewhere
    SetSection(s[3], 0, 0, 0, 0x4, 3);
    SetSection(s[4], 0, 0, 0, 0, 0x8000);
    const struct {
        const char* name;
        s16 side, a, b;
        f32 za, zb;  // the sides' centre points, the point at 0
        s16 wantSide, wantA, wantB;
    } kCases[] = {
        {"same section", 1, 2, 2, 5, 5, 0, 2, -1},
        {"side 0 none", 0, -1, 3, 5, 5, 1, -1, 3},
        {"side 1 none", 1, 2, -1, 5, 5, 0, 2, -1},
        {"both none", 0, -1, -1, 5, 5, 1, -1, -1},
        {"equal distances keep", 0, 2, 3, 5, -5, 0, 2, 3},
        {"nearer other, self-linking: current dropped", 0, 2, 3, 9, 5, 1, -1, 3},
        {"nearer other, branching: both kept", 1, 2, 3, 5, 9, 0, 2, 3},
        {"current nearer", 0, 2, 3, 5, 9, 0, 2, 3},
    };
    for (const auto& c : kCases) {
        PositionTracker& t = Tracker();
        t = PositionTracker{};
        t.side = c.side;
        t.section[0] = c.a;
        t.section[1] = c.b;
        t.point[0][2] = c.za;
        t.point[1][2] = c.zb;
        f32* p = GamePtr<f32>(TestWord(kPoint));
        p[0] = p[1] = p[2] = 0.0f;
        func_800F13E4(RouteWord(), TestWord(kTracker), TestWord(kPoint));
        EXPECT_EQ(t.side, c.wantSide) << c.name;
        EXPECT_EQ(t.section[0], c.wantA) << c.name;
        EXPECT_EQ(t.section[1], c.wantB) << c.name;
    }
}

}  // namespace

// ---- the shared route fixture

namespace {

void StartAt(Vec3 p) { Start(p.x, p.y, p.z); }
s32 Laps() { return s32(Tracker().lapProgress) >> 16; }
s32 Current() { return Tracker().section[Tracker().side]; }

TEST(RouteFixtureGraph, SuccessorsAndPredecessorsFollowTheLinkRulesThroughTheView) {
    const struct {
        const char* name;
        int layout;
        s32 i, next, previous;
    } kCases[] = {
        {"the ring closes through its terminators", 0, Route::Ring(11), Route::Ring(0), Route::Ring(10)},
        {"the start line after the last", 0, Route::Ring(0), Route::Ring(1), Route::Ring(11)},
        {"self-linking sections", 0, Route::Ring(4), Route::Ring(5), Route::Ring(3)},
        {"the fork leaves: its link is not followed", 0, Route::Ring(2), Route::Ring(3), Route::Ring(1)},
        {"after the fork's start", 0, Route::Ring(3), Route::Ring(4), Route::Ring(2)},
        {"into the run off the layout: its link", 0, Route::Ring(7), Route::Ring(10), Route::Ring(6)},
        {"out of the run off the layout: its link", 0, Route::Ring(10), Route::Ring(11), Route::Ring(7)},
        {"the run on layout 1, in", 1, Route::Ring(7), Route::Ring(8), Route::Ring(6)},
        {"the run on layout 1, through", 1, Route::Ring(9), Route::Ring(10), Route::Ring(8)},
        {"the run on layout 1, out", 1, Route::Ring(10), Route::Ring(11), Route::Ring(9)},
        {"before and after the rejoin", 0, Route::Ring(5), Route::Ring(6), Route::Ring(4)},
        {"outside the table", 0, -1, -1, -1},
        {"past the table", 0, 19, -1, -1},
    };
    for (const auto& c : kCases) {
        const Route r = RouteFixture(c.layout);
        ASSERT_EQ(r.entries, 19);
        // The true bytes go aside; the table itself is spoilt.
        gShadowBytes = u32(r.entries) * sizeof(TrackSection);
        gShadowFrom = GamePtr<uint8_t>(r.ring.sections);
        std::memcpy(gShadow, gShadowFrom, gShadowBytes);
        std::memset(gShadowFrom, 0xA5, gShadowBytes);
        EXPECT_EQ(func_800F02A4(r.ring.sections, c.i), c.next) << c.name;
        EXPECT_EQ(func_800F01E8(r.ring.sections, c.i), c.previous) << c.name;
        std::memcpy(gShadowFrom, gShadow, gShadowBytes);
        gShadowFrom = nullptr;
    }
    // The fork's way, in and out through its jump entries.
    const Route r = RouteFixture();
    const struct {
        s32 i, next, previous;
    } kFork[] = {{r.forkFirst, r.forkLast, Route::Ring(2)}, {r.forkLast, Route::Ring(5), r.forkFirst}};
    for (const auto& c : kFork) {
        EXPECT_EQ(func_800F02A4(r.ring.sections, c.i), c.next) << c.i;
        EXPECT_EQ(func_800F01E8(r.ring.sections, c.i), c.previous) << c.i;
    }
    EXPECT_EQ(r.Entry(Route::Ring(2)).link, r.forkFirst);
    EXPECT_EQ(r.Entry(r.forkBack).link, 0x8000 | Route::Ring(2));
    EXPECT_EQ(r.Entry(r.forkJump).link, 0x8000 | Route::Ring(5));
    EXPECT_EQ(r.Entry(r.forkEnd).link, 0x8000);
    EXPECT_EQ(r.Entry(Route::Ring(0)).lapDistance, 0);
    EXPECT_EQ(TrackSectionCount(), r.entries);
    // Other series' tests read the fixture through the real view.
    for (s32 i = 0; i < r.entries; ++i) {
        void* at = &r.Entry(i);
        EXPECT_EQ(__real_zp2_stray_view(at, 0), at) << i;
    }
}

TEST(RouteFixtureTracker, DrivingRoundAndBackEndsWithTheLapsItHad) {
    // Steps of a 200th of a lap, none of them on the line itself.
    constexpr int kSteps = 340;  // two laps and a little
    auto lapAt = [](int k) { return 0.5225f + 0.005f * f32(k); };
    for (int layout : {0, 1}) {
        const Route r = RouteFixture(layout);
        auto at = [&](int k) { return UpdateAt(r.ring.PointAt(lapAt(k))); };
        StartAt(r.ring.PointAt(lapAt(0)));
        ASSERT_EQ(Current(), Route::Ring(6)) << layout;
        const s32 laps = Laps();
        for (int k = 1; k <= kSteps; ++k) {
            at(k);
            EXPECT_EQ(Laps(), laps + s32(std::floor(lapAt(k)))) << layout << " " << k;
        }
        EXPECT_EQ(Laps(), laps + 2) << layout;
        for (int k = kSteps; k >= 0; --k) at(k);
        EXPECT_EQ(Laps(), laps) << layout;
        EXPECT_EQ(Current(), Route::Ring(6)) << layout;
        // Layout 0 never stands in the run it skips; layout 1 drives through it.
        for (int k = 1; k < 20; ++k) {
            const f32 t = (8.0f + 0.1f * f32(k)) / 12.0f;
            if (k == 10) continue;
            UpdateAt(r.ring.PointAt(t));
            const s32 want = layout == 0 ? Route::Ring(7) : k < 10 ? Route::Ring(8) : Route::Ring(9);
            EXPECT_EQ(Current(), want) << layout << " " << k;
        }
    }
}

TEST(RouteFixtureTracker, TheForksWayIsFollowedAndTheNearerWayKept) {
    const Route r = RouteFixture();
    StartAt(r.Between(Route::Ring(1), Route::Ring(2), 0.3f));
    const s32 laps = Laps();
    // Where the way divides both are walked; on the same section one goes.
    UpdateAt(r.Between(Route::Ring(2), Route::Ring(3), 0.3f));
    EXPECT_EQ(Tracker().section[0], Route::Ring(2));
    EXPECT_EQ(Tracker().section[1], -1);
    // On the fork's way it is nearer, and self-linking: the ring's way is dropped.
    UpdateAt(r.Between(r.forkFirst, r.forkLast, 0.5f));
    EXPECT_EQ(Tracker().side, 1);
    EXPECT_EQ(Tracker().section[1], r.forkFirst);
    EXPECT_EQ(Tracker().section[0], -1);
    EXPECT_NEAR(Tracker().lateral[1], 0.0f, 2.0f);
    // Near the ring's way again, within the fork's span: the fork's way is kept,
    // the only one followed.
    UpdateAt(r.Between(Route::Ring(3), Route::Ring(4), 0.7f));
    EXPECT_EQ(Current(), r.forkFirst);
    UpdateAt(r.Between(r.forkLast, Route::Ring(5), 0.5f));
    EXPECT_EQ(Current(), r.forkLast);
    // Out through the jump entry onto the ring, and on over the line.
    UpdateAt(r.Between(Route::Ring(5), Route::Ring(6), 0.5f));
    EXPECT_EQ(Current(), Route::Ring(5));
    for (f32 t = 5.5f / 12; t < 1.1f; t += 0.005f) UpdateAt(r.ring.PointAt(t));
    EXPECT_EQ(Laps(), laps + 1);
}

TEST(RouteFixtureNearest, TheSearchTakesTheLayoutsSectionsAndTheForksWay) {
    const struct {
        const char* name;
        int layout;
        int at;  // the point: ring section, or -1 the fork's first
        s32 want;
    } kCases[] = {
        {"a ring section", 0, 4, Route::Ring(4)},
        {"off layout 0: the nearest on it", 0, 8, Route::Ring(7)},
        {"on layout 1", 1, 8, Route::Ring(8)},
        {"the fork's way, a zone of its own", 0, -1, -2},
    };
    for (const auto& c : kCases) {
        const Route r = RouteFixture(c.layout);
        const Vec3 p = c.at >= 0 ? r.ring.Centre(c.at) : r.Centre(r.forkFirst);
        EXPECT_EQ(func_8004EE5C(p.x, p.y, p.z), c.want == -2 ? r.forkFirst : c.want) << c.name;
    }
    // Nothing on the layout: the search's start.
    const Route r = RouteFixture();
    for (s32 i = 0; i < r.entries; ++i) r.Entry(i).flags = s16(r.Entry(i).flags & ~0x1C);
    const Vec3 p = r.ring.Centre(6);
    EXPECT_EQ(func_8004EE5C(p.x, p.y, p.z), 1);
}

}  // namespace

// ---- racer placement through the real tracker

namespace {

constexpr u32 kModel = 0x31000, kBike = 0x31100;

// The section on the layout nearest to p, jump entries aside (they stand where
// their targets do and are never positions).
s32 NearestByHand(const Route& r, Vec3 p) {
    s32 best = -1;
    f32 bestDistance = 0;
    for (s32 i = 0; i < r.entries; ++i) {
        const TrackSection& s = r.Entry(i);
        if (!(s.flags & (D_80091FD0 << 2)) || (s.link & 0x8000)) continue;
        const Vec3 c = r.Centre(i);
        const f32 d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y) + (c.z - p.z) * (c.z - p.z);
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

TEST(RouteRacerPlacement, ThePlacedRacersTrackerNamesTheNearestSection) {
    auto result = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        const Route r = RouteFixture();
        const struct {
            const char* name;
            s32 from, to;  // the rear point between these entries' centres
            s32 search;
            s32 had;  // side 0's section before, for a placement without the search
            s32 want;
        } kCases[] = {
            {"on the ring", Route::Ring(6), Route::Ring(7), 1, 0, Route::Ring(6)},
            {"on the fork's way", r.forkFirst, r.forkLast, 1, 0, r.forkFirst},
            {"where layout 0 skips the run", Route::Ring(7), Route::Ring(10), 1, 0, Route::Ring(7)},
            {"without the search: walked from the section it had", Route::Ring(6), Route::Ring(7), 0,
             Route::Ring(4), Route::Ring(6)},
        };
        for (const auto& c : kCases) {
            check.Case(c.name);
            RacerState& racer = D_80170880[2];
            std::memset(&racer, 0, sizeof racer);
            racer.model = TestWord(kModel);
            racer.bikeData = TestWord(kBike);
            f32* model = GamePtr<f32>(TestWord(kModel));
            model[13 + 2] = 10.0f;  // front point, +52
            model[16 + 2] = -10.0f;  // rear point, +64
            racer.tracker.section[0] = s16(c.had);
            racer.tracker.lapProgress = 0x70000;
            // The model's rear point lands 10 along the heading from the position.
            const Vec3 rear = r.Between(c.from, c.to, 0.2f);
            f32* heading = GamePtr<f32>(TestWord(kPoint));
            f32* position = heading + 4;
            heading[0] = heading[1] = 0.0f;
            heading[2] = 1.0f;
            position[0] = rear.x;
            position[1] = rear.y;
            position[2] = rear.z - 10.0f;
            func_8005252C(GameWord(&racer), GameWord(heading), GameWord(position), c.search);
            CHILD_CHECK(check, std::fabs(racer.rearPoint[2] - rear.z) < 1e-3f);
            const PositionTracker& t = racer.tracker;
            CHILD_CHECK_EQ(check, t.side, 0);
            CHILD_CHECK_EQ(check, t.section[0], c.want);
            if (c.search) CHILD_CHECK_EQ(check, NearestByHand(r, rear), c.want);
            CHILD_CHECK(check, t.fraction[0] > 0.0f && t.fraction[0] < 0.5f);
            // Started afresh and brought to the point: no laps, the lap distance there.
            const TrackSection& a = r.Entry(c.want);
            CHILD_CHECK_EQ(check, t.lapProgress >> 16, 0);
            CHILD_CHECK(check, (t.lapProgress & 0xFFFF) > a.lapDistance);
            CHILD_CHECK_EQ(check, t.respawnSection, -1);
        }
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace

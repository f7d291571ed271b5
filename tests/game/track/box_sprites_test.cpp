// The box rows' leapers, swarm and passing flyer spawned from rows the tests
// write, through the real object list, box fields and maths; the random draws
// are scripted and their ranges recorded, the loads and the sound are
// recording fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/camera.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/game/track/box_rows.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/scripted_random.h"
#include "zp2_data.h"

// Both fakes log their arguments under the function's name, which is how the tests read a call
// back through WatchedCalls and how SetUp scripts the value func_800ABD7C returns.
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(void, func_8005E1B4, (u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch),
         (position, motion, sound, volume, handle, pitch))

namespace {

using camera::operator-;
using zp2test::gRanges;
using zp2test::gRolls;
using zp2test::DlCommand;
using zp2test::FloatArg;
using zp2test::TestWord;
using namespace boxrows;

// Offsets into test memory, turned into game words by TestWord. They are spaced so that the model,
// the command list and the matrices don't overlap each other or the row at kRow.
constexpr u32 kModel = 0x2000, kList = 0x20000, kMatrices = 0x40000;
// Used as a plain number, not through TestWord: the tests only look for it in D_8016C1B8 and
// inside drawing commands.
constexpr u32 kSheet = 0x5000;

// Object headers keep their update and draw routines as 32-bit words. Widening through uintptr_t
// rebuilds a host pointer, which works only while those routines lie at addresses that fit in 32
// bits.
template <typename F>
F* Code(u32 word) {
    return reinterpret_cast<F*>(uintptr_t(word));
}

// Returns a reference into the global table, so a test's changes last until the next SetUp clears
// view 0.
ViewRecord& View(int i = 0) { return D_80090EA0[i]; }

// Fixture that takes one object through its life: Spawned writes the row and runs the spawner,
// Update and Drawn then call the routines the spawner stored in the object's header. The objects
// work on globals (view, list pointers, tick count, scripted rolls), so SetUp puts those the tests
// rely on back to known values.
class Sprites : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        zp2test::ClearRolls();
        zp2test::SetAnswers("func_800ABD7C", {kSheet});
        // The model's first word points 0x100 past its start. The flyer's test expects that inner
        // address, not the model's own, in D_8016C1BC and in the drawn list.
        u32* lists = GamePtr<u32>(TestWord(kModel));
        lists[0] = TestWord(kModel) + 0x100;
        zp2test::SetAnswers("func_800ABE68", {TestWord(kModel)});
        // One tick per update. The leapers' launch threshold scales with it, so at this value an
        // idle leaper launches on a roll below 4.
        D_8017CC58 = 1;
        D_80091E74 = 0;
        // The eye stands at z -2,700 looking along +z, 2,500 in front of the box, whose z runs
        // from -200 to 1,800. The far distance of 6,000 therefore covers the whole box.
        ViewRecord& v = View();
        std::memset(&v, 0, sizeof v);
        v.farDistance = 6000;
        v.pos[0] = 600.0f;
        v.pos[1] = 50.0f;
        v.pos[2] = -2700.0f;
        v.lookAt[0] = 600.0f;
        v.lookAt[1] = 50.0f;
        v.lookAt[2] = 0.0f;
        v.up[1] = 1.0f;
        // Leapers draw nothing in a view whose racer is 0, so the default view needs one.
        v.racer = GameWord(&D_80170880[0]);
        D_80173CC0 = TestWord(kList);
        D_8017C7F0 = TestWord(kMatrices);
        // Index of the next free matrix. Tests that draw in a loop set it back to 0 so that the
        // expected addresses start at kMatrices again.
        D_8017C118 = 0;
    }
    // T must be the struct that belongs to subKind, since the cast is unchecked: 4 is the leapers,
    // 5 to 7 the swarm's variants 0 to 2, 8 the flyer. Rolls meant for the spawn itself must be
    // scripted before the call.
    template <typename T>
    static T& Spawned(u32 subKind) {
        NewRow(subKind);
        // Cleared so that the check below proves this spawn added an object, and so that a second
        // spawn in the same test isn't mistaken for the first. The check is an EXPECT because
        // gtest's ASSERT macros can't be used in a function that returns a value.
        D_800B2A28 = 0;
        if (subKind == 4) func_80148788(TestWord(kRow));
        if (subKind >= 5 && subKind <= 7) func_80149698(TestWord(kRow), s32(subKind) - 5);
        if (subKind == 8) func_8014A388(TestWord(kRow));
        EXPECT_NE(D_800B2A28, 0u);
        return *GamePtr<T>(D_800B2A28);
    }
    template <typename T>
    static void Update(T& m) {
        Code<void(u32, u32)>(m.h.update)(GameWord(&m), 0);
    }
    // Notes the list's write pointer before the draw and returns just the commands added after it,
    // so earlier draws in the same test don't show up.
    template <typename T>
    static std::vector<DlCommand> Drawn(T& m) {
        const u32 start = D_80173CC0;
        Code<void(u32, u32, s32)>(m.h.draw)(GameWord(&View()), GameWord(&m), 0);
        return zp2test::AppendedCommands(start);
    }
};

// ---- Leapers

TEST(BezierCoordinate, IsTheCubicThroughItsFourPoints) {
    // The want values follow from the cubic's weights. At t 0.25 the second point weighs 3 x 0.25
    // x 0.75 x 0.75 = 0.421875, and 64 of that is 27. At t 0.5 the weights are 1, 3, 3, 1 over 8,
    // so 1, 2, 4, 8 give 27 / 8 = 3.375.
    struct Case {
        f32 t, p0, p1, p2, p3, want;
    } cases[] = {{0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 3.0f, 9.0f, 9.0f, 5.0f, 3.0f},
                 {1.0f, 3.0f, 9.0f, 9.0f, 5.0f, 5.0f}, {0.25f, 0.0f, 64.0f, 0.0f, 0.0f, 27.0f},
                 {0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 3.375f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(func_8014883C(c.t, c.p0, c.p1, c.p2, c.p3), c.want) << c.t;
}

TEST_F(Sprites, LeapersSpawnIdleAndLoadTheSheet) {
    LeaperGroup& g = Spawned<LeaperGroup>(4);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABD7C")[0].args[0], 0x10008u);
    EXPECT_EQ(D_8016C1B8, kSheet);
    EXPECT_EQ(g.h.flags & OBJ_ALL_VIEWS, OBJ_ALL_VIEWS);
    ExpectNear(At(g.h.pos), kK, 0.0f, "corner");
    // A t of -1 marks an idle leaper.
    for (const Leaper& p : g.leapers) EXPECT_EQ(p.t, -1.0f);
    // Rolls of 4 x ticks and up launch nothing.
    D_8017CC58 = 2;
    // With 2 ticks the threshold is 8, so a roll of exactly 8 is the lowest that must not launch.
    gRolls = {8, 8, 8, 8};
    Update(g);
    // One draw for each idle leaper. The exact list also shows that the spawn itself drew nothing.
    EXPECT_EQ(gRanges, (std::vector<s32>{256, 256, 256, 256}));
    for (const Leaper& p : g.leapers) EXPECT_EQ(p.t, -1.0f);
}

TEST_F(Sprites, ALaunchTakesItsNineDrawsInOrderAndTwoSteps) {
    LeaperGroup& g = Spawned<LeaperGroup>(4);
    // Leaper 0 launches: r0 200 (s 0.5), u 500, v 500, a 0, e any (d.X = 0),
    // b 0, f 0 (+256 along Y, away from the camera), h 0, g 0; the others stay idle.
    gRolls = {0, 200, 128, 64, 128, 77, 128, 0, 0, 0, 255, 255, 255};
    Update(g);
    // One launch roll and nine draws for leaper 0, then one launch roll for each of the three idle
    // leapers.
    EXPECT_EQ(gRanges, std::vector<s32>(13, 256));
    const Leaper& p = g.leapers[0];
    const Vec3 p0 = Box(500.0f, 500.0f, 0.0f), p6 = Box(500.0f, 756.0f, 0.0f);
    ExpectNear(At(p.points[0]), p0, 1e-3f, "P0");
    ExpectNear(At(p.points[6]), p6, 1e-3f, "P6");
    // The top of the leap: halfway between P0 and P6 along Y (500 + 128) and 200 up. P2 and P4 lie
    // s x 256 = 128 to either side of it, which puts them straight above P0 and P6, and P1 and P5
    // come halfway up those verticals.
    ExpectNear(At(p.points[3]), Box(500.0f, 628.0f, 200.0f), 1e-3f, "P3");
    ExpectNear(At(p.points[1]), Box(500.0f, 500.0f, 100.0f), 1e-3f, "P1");
    ExpectNear(At(p.points[5]), Box(500.0f, 756.0f, 100.0f), 1e-3f, "P5");
    ExpectNear(At(p.points[2]), Box(500.0f, 500.0f, 200.0f), 1e-3f, "P2");
    ExpectNear(At(p.points[4]), Box(500.0f, 756.0f, 200.0f), 1e-3f, "P4");
    EXPECT_FLOAT_EQ(p.rate, 0.01f);
    // The launching update already advances the leaper twice, hence 2 x 0.01.
    EXPECT_FLOAT_EQ(p.t, 0.02f);
    // On the rising curve at w = 2t.
    const f32 w = 2.0f * p.t;
    const Vec3 want{func_8014883C(w, p0.x, p0.x, p0.x, p0.x), func_8014883C(w, p0.y, p0.y + 100.0f, p0.y + 200.0f, p0.y + 200.0f),
                    func_8014883C(w, p0.z, p0.z, p0.z, p0.z + 128.0f)};
    ExpectNear(At(p.pos), want, 1e-3f, "position");
    // One step a frame after.
    gRolls = {255, 255, 255};
    Update(g);
    EXPECT_FLOAT_EQ(p.t, 0.03f);
}

TEST_F(Sprites, AShortLeapAimsTheOtherWayAndTheRateComesFromTheLastDraw) {
    // The two r0 values sit on either side of the switch between the short and the long leap. The
    // rate is 0.01 + 0.0075 x g / 256, so the highest roll, 255, gives 0.01747 and 0.0175 is never
    // reached.
    struct Case {
        s32 r0, g;
        f32 s, rate;
    } cases[] = {{127, 0, -0.75f, 0.01f}, {128, 255, 0.5f, 0.017470703f}};
    for (const Case& c : cases) {
        LeaperGroup& g = Spawned<LeaperGroup>(4);
        gRolls = {0, c.r0, 128, 64, 128, 128, 128, 0, 0, c.g, 255, 255, 255};
        Update(g);
        const Leaper& p = g.leapers[0];
        EXPECT_FLOAT_EQ(p.rate, c.rate) << c.r0;
        EXPECT_LT(p.rate, 0.0175f);
        // P2 = P3 - s (P6 - P0), with P6 - P0 = 256 along Y.
        EXPECT_NEAR(p.points[2][2], p.points[3][2] - c.s * 256.0f, 1e-3f) << c.r0;
        EXPECT_NEAR(p.points[4][2], p.points[3][2] + c.s * 256.0f, 1e-3f) << c.r0;
    }
}

TEST_F(Sprites, ALeapEndingOutsideTheBoxLandsOnItsEdgeOrCorner) {
    // The camera looks along X from the box's low x side, so e moves the end along X.
    View().pos[0] = -2000.0f;
    View().pos[2] = 300.0f;
    // Rolls of 128 for a, b, e and f add nothing. A 0 for a or b moves the end 40 on, and 255
    // moves it just under 40 back: u 255 starts at 996, so a 0 takes it to 1,036 and past the edge
    // at 1,000.
    struct Case {
        s32 u, v, a, e, b, f;
        f32 x, y;  // the end's box coordinates
    } cases[] = {
        {128, 64, 128, 128, 128, 128, 500.0f, 500.0f},        // straight up and down
        {255, 64, 0, 128, 128, 128, 1000.0f, 500.0f},         // x 1,036: the high edge
        {0, 64, 255, 128, 128, 128, 0.0f, 500.0f},            // x below 0: the corner's side
        {128, 255, 128, 128, 0, 128, 500.0f, 2000.0f},        // y 2,032
        {128, 0, 128, 128, 255, 128, 500.0f, 0.0f},           // y below 0
        {128, 64, 128, 0, 128, 128, 500.0f + 256.0f, 500.0f}, // e 0: 256 on along the view
    };
    for (const Case& c : cases) {
        LeaperGroup& g = Spawned<LeaperGroup>(4);
        // The first launch's P0 is (500 or so, 500): the view looks at it along +x.
        View().pos[1] = 50.0f;
        // The eye gets P0's own z, worked out from v just as the launch does, so the line from the
        // eye to P0 has no z part and e moves the end purely along X.
        View().pos[2] = kK.z + f32(c.v) * 2000.0f / 256.0f;
        gRolls = {0, 200, c.u, c.v, c.a, c.e, c.b, c.f, 0, 0, 255, 255, 255};
        Update(g);
        const Leaper& p = g.leapers[0];
        EXPECT_NEAR(p.points[6][0] - kK.x, c.x, 0.5f) << c.u << " " << c.v << " " << c.a << " " << c.e;
        EXPECT_NEAR(p.points[6][2] - kK.z, c.y, 0.5f) << c.u << " " << c.v << " " << c.b;
        // Whatever the rolls, the end stays at the height of the box's floor.
        EXPECT_EQ(p.points[6][1], kK.y);
    }
}

TEST_F(Sprites, ALeaperFallsOnTheSecondCurveAndTurnsIdleAfterT1) {
    LeaperGroup& g = Spawned<LeaperGroup>(4);
    Leaper& p = g.leapers[1];
    // The points are placed by hand, 100 apart along X, so the expected position depends on
    // nothing but the curve.
    for (int i = 0; i < 7; ++i) {
        const Vec3 q = Box(f32(100 * i), 0.0f, 0.0f);
        p.points[i][0] = q.x;
        p.points[i][1] = q.y;
        p.points[i][2] = q.z;
    }
    p.t = 0.74f;
    p.rate = 0.01f;
    // Leaper 1 is in flight, so only the other three roll.
    gRolls = {255, 255, 255};
    Update(g);
    // t 0.75: w = 0.5 on P6, P5, P4, P3.
    EXPECT_NEAR(p.pos[0], kK.x + func_8014883C(0.5f, 600.0f, 500.0f, 400.0f, 300.0f), 1e-2f);
    // The next step takes t to 1.005. The leaper turns idle without being moved again, so its
    // position stays at the last one reached and is not set to P6.
    p.t = 0.995f;
    const Vec3 before = At(p.pos);
    gRolls = {255, 255, 255};
    Update(g);
    EXPECT_EQ(p.t, -1.0f);
    ExpectNear(At(p.pos), before, 0.0f, "landed");
}

TEST_F(Sprites, LeapersDrawTheSetUpOnceThenOneQuadEachInView) {
    LeaperGroup& g = Spawned<LeaperGroup>(4);
    // Overwrites t, position and movement directly, so no launch is needed. Leaper 1 is left idle
    // and leaper 2 lies behind the eye, so only 0 and 3 may produce quads. Reading components
    // through &at.x relies on Vec3 being three floats in a row.
    auto place = [&](int k, f32 t, Vec3 at, Vec3 move) {
        Leaper& p = g.leapers[k];
        p.t = t;
        for (int c = 0; c < 3; ++c) {
            p.pos[c] = (&at.x)[c];
            p.move[c] = (&move.x)[c];
        }
    };
    place(0, 0.5f, {600.0f, 50.0f, 300.0f}, {3.0f, 0.0f, 0.0f});  // level: q = 1, alpha 191
    place(2, 0.1f, {600.0f, 50.0f, -4000.0f}, {3.0f, 0.0f, 0.0f});  // behind the camera
    place(3, 0.2f, {600.0f, 50.0f, 1000.0f}, {3.0f, 3.0f, 0.0f});  // 45 degrees: q = 1 - 0.7071, alpha 16
    std::vector<DlCommand> want = {{0xDE000000, GameWord(D_80093A98)}, {0xFC357FFF, 0x1FFCF238},
                                   {0xFD100000, kSheet + 0x400},      {0xE8000000, 0},
                                   {0xF5000100, 0x07000000},          {0xE6000000, 0},
                                   {0xF0000000, 0x073FC000},          {0xE7000000, 0},
                                   {0xFD500000, kSheet},              {0xF5500000, 0x07080200},
                                   {0xE6000000, 0},                   {0xF3000000, 0x071FF200},
                                   {0xE7000000, 0},                   {0xF5480800, 0x00080200},
                                   {0xF2000000, 0x0007C07C}};
    const u32 quad = GameWord(D_80160530);
    // k counts drawn quads, not leapers: leaper 3 takes the second matrix, 128 bytes after the
    // first. The low byte of the colour word is the alpha, 0xBF = 191 and 0x10 = 16.
    for (u32 k = 0; k < 2; ++k)
        want.insert(want.end(), {{0xDA380003, TestWord(kMatrices) + 128 * k},
                                 {0xFA000000, k == 0 ? 0xFFFFFFBFu : 0xFFFFFF10u},
                                 {0x01004008, quad},
                                 {0x06000204, 0x00000406},
                                 {0xE7000000, 0}});
    EXPECT_EQ(Drawn(g), want);
    // The movement is kept normalised.
    EXPECT_NEAR(g.leapers[3].move[0], 0.70710677f, 1e-6f);
    // Nothing for the inset view or a view without a racer.
    View().eventView = 1;
    // Even the shared set-up commands are left out, not just the quads.
    EXPECT_TRUE(Drawn(g).empty());
    View().eventView = 0;
    View().racer = 0;
    EXPECT_TRUE(Drawn(g).empty());
}

// ---- Swarm

TEST_F(Sprites, ASwarmSpawnsItsMembersInsideTheMiddleOfTheBox) {
    // Scripted before Spawned because the spawn draws the positions, three rolls for each of the
    // eight members.
    gRolls = {0, 128, 255};
    SwarmGroup& g = Spawned<SwarmGroup>(6);
    EXPECT_EQ(g.variant, 1);
    EXPECT_EQ(D_8016C1B8, kSheet);
    EXPECT_EQ(std::vector<s32>(gRanges.begin(), gRanges.end()), std::vector<s32>(24, 256));
    // Each coordinate is the box's size times (roll / 512 + 0.25), from a quarter to just under
    // three quarters. Roll 0 gives 250 of 1,000, roll 128 gives 1,000 of 2,000 and roll 255 about
    // 299 of 400.
    ExpectNear(At(g.members[0].pos), Box(250.0f, 1000.0f, 400.0f * (255.0f / 512.0f + 0.25f)), 1e-3f, "member 0");
    for (const SwarmMember& m : g.members) {
        ExpectNear(At(m.vel), {1.0f, 0.0f, 0.0f}, 1e-6f, "velocity");
        ExpectNear(At(m.target), {1.0f, 0.0f, 0.0f}, 1e-6f, "target");
    }
}

// Members all mid-box and still.
void MidBox(SwarmGroup& g) {
    for (int i = 0; i < kSwarmMembers; ++i) {
        // Not on one line, so that each member lies its own way from another.
        const Vec3 p = Box(200.0f + 50.0f * f32(i), 300.0f + 30.0f * f32(i * i), 150.0f + 10.0f * f32(i));
        g.members[i].pos[0] = p.x;
        g.members[i].pos[1] = p.y;
        g.members[i].pos[2] = p.z;
        for (int c = 0; c < 3; ++c) g.members[i].vel[c] = g.members[i].target[c] = 0.0f;
    }
}

TEST_F(Sprites, AMemberLeavingTheBoxIsPushedOntoTheFaceAndSteersBack) {
    struct Case {
        int axis;  // 0 X, 1 Y, 2 Z
        f32 from, speed;  // box coordinate and velocity along the axis
        f32 face, steer;
    } cases[] = {{0, 10.0f, -20.0f, 0.0f, 1.0f}, {0, 990.0f, 20.0f, 1000.0f, -1.0f},
                 {1, 1990.0f, 30.0f, 2000.0f, -1.0f}, {2, 5.0f, -10.0f, 0.0f, 1.0f}};
    const Vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SwarmGroup& g = Spawned<SwarmGroup>(5);
        MidBox(g);
        SwarmMember& m = g.members[0];
        const Vec3 a = axes[c.axis];
        const f32 at = (m.pos[0] - kK.x) * a.x + (m.pos[1] - kK.y) * a.y + (m.pos[2] - kK.z) * a.z;
        for (int k = 0; k < 3; ++k) {
            // Shifts the member along the tested axis alone. Its other two coordinates stay inside
            // the box, so only one face is involved.
            m.pos[k] += (c.from - at) * (&a.x)[k];
            m.vel[k] = c.speed * (&a.x)[k];
        }
        // Drops the spawn's 24 draws so that the first three entries belong to member 0.
        gRanges.clear();
        // A steered direction: the other two steers rolled to 0.
        gRolls = {0, 128, 128};
        Update(g);
        EXPECT_EQ(std::vector<s32>(gRanges.begin(), gRanges.begin() + 3), (std::vector<s32>{256, 256, 256}));
        const f32 now = (m.pos[0] - kK.x) * a.x + (m.pos[1] - kK.y) * a.y + (m.pos[2] - kK.z) * a.z;
        EXPECT_NEAR(now, c.face, 1e-3f) << c.axis << " " << c.from;
        // Z's share of the target is cut by a quarter.
        const f32 along = c.axis == 2 ? 12.0f * 0.75f : 12.0f;
        ExpectNear(At(m.target), {along * c.steer * a.x, along * c.steer * a.y, along * c.steer * a.z}, 1e-4f,
                   "target");
        // Each update moves the velocity a fortieth of the way to the target. In the first case
        // that is 0.025 x 12 + 0.975 x -20 = -19.2, so a member pushed back to the face is still
        // heading outward and turns only gradually.
        ExpectNear(At(m.vel), {0.025f * m.target[0] + 0.975f * c.speed * a.x, 0.025f * m.target[1] + 0.975f * c.speed * a.y,
                               0.025f * m.target[2] + 0.975f * c.speed * a.z},
                   1e-4f, "velocity");
    }
}

TEST_F(Sprites, AMemberNeverFollowsItself) {
    // A roll that picks the member itself passes to the next one (3 becomes 4, 0 becomes 1). Any
    // other roll is used as it is.
    struct Case {
        s32 i, roll, follows;
    } cases[] = {{3, 3, 4}, {0, 0, 1}, {2, 1, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        SwarmGroup& g = Spawned<SwarmGroup>(7);
        MidBox(g);
        gRolls.clear();
        for (s32 j = 0; j < c.i; ++j) gRolls.push_back(255);  // no new direction before i
        // The member under test takes three rolls: 0 for a new direction, 200 to follow another
        // member, then which one. The others take one each, so the padding before and after keeps
        // these three lined up with member i.
        gRolls.insert(gRolls.end(), {0, 200, c.roll});
        for (s32 j = c.i + 1; j < kSwarmMembers; ++j) gRolls.push_back(255);
        Update(g);
        const Vec3 d = At(g.members[c.follows].pos) - At(g.members[c.i].pos);
        const f32 n = std::hypot(d.x, d.y, d.z);
        // For member 3 following 4 the offset is (50, 10, 210) in world axes, length about 216, so
        // the target is about (2.78, 0.42, 11.66). World y is the box's Z, hence the 0.75 there.
        ExpectNear(At(g.members[c.i].target), {12.0f * d.x / n, 12.0f * 0.75f * d.y / n, 12.0f * d.z / n}, 1e-4f,
                   "member " + std::to_string(c.i));
        // Nothing left over shows that no member drew fewer rolls than scripted.
        EXPECT_TRUE(gRolls.empty());
    }
}

TEST_F(Sprites, EachSwarmVariantHasItsTint) {
    const u32 tints[3] = {0xC0C0C0FF, 0x6060FFFF, 0xC080C0FF};
    for (u32 variant = 0; variant < 3; ++variant) {
        SwarmGroup& g = Spawned<SwarmGroup>(5 + variant);
        MidBox(g);
        // MidBox leaves the members at rest, so each is given a velocity along +x before drawing.
        for (SwarmMember& m : g.members) m.vel[0] = 1.0f;
        D_8017C118 = 0;
        const std::vector<DlCommand> got = Drawn(g);
        // Sixteen set-up commands, then five for each of the eight members. Index 16 + 2 below is
        // thus the first member's third command.
        ASSERT_EQ(got.size(), 16u + 8u * 5u);
        EXPECT_EQ(got[1], (DlCommand{0xFB000000, tints[variant]}));
        EXPECT_EQ(got[2], (DlCommand{0xFC50FE6A, 0xF0FFF238}));
        EXPECT_EQ(got[16 + 2].w1, GameWord(D_80160570));
    }
}

// ---- Passing flyer

TEST_F(Sprites, TheFlyerStartsACrossingOnItsFirstUpdate) {
    PassingFlyer& p = Spawned<PassingFlyer>(8);
    EXPECT_EQ(D_8016C1BC, TestWord(kModel) + 0x100);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABE68")[0].args[0], 0x10068u);
    // A t of 1 means the crossing is over, which is why the first update draws a new one.
    EXPECT_EQ(p.t, 1.0f);
    ExpectNear(At(p.start), kK, 0.0f, "start");
    // Three offsets and the roll. Offsets are the draw over 255, so 255 reaches exactly 1 and 51
    // gives 0.2.
    gRolls = {0, 255, 51, 255};
    Update(p);
    EXPECT_EQ(gRanges, (std::vector<s32>{256, 256, 256, 256}));
    EXPECT_FLOAT_EQ(p.offsets[0], 0.0f);
    EXPECT_FLOAT_EQ(p.offsets[1], 1.0f);
    EXPECT_FLOAT_EQ(p.offsets[2], 0.2f);
    EXPECT_FLOAT_EQ(p.roll, 540.0f);
    EXPECT_FLOAT_EQ(p.t, 0.01f);
    // At t = 0.01: 10 along X, e(0.02) = 0.0008 of the way across Y, e(0.02) up Z.
    const f32 e = 2.0f * 0.02f * 0.02f;
    ExpectNear(At(p.h.pos), Box(10.0f, 2000.0f * e, 400.0f * e), 1e-3f, "t 0.01");
    // The heading along the path from its start, not from the corner's stand.
    const Vec3 d{10.0f, 400.0f * e, 2000.0f * e};
    const f32 n = std::hypot(d.x, d.y, d.z);
    ExpectNear(At(p.heading), {d.x / n, d.y / n, d.z / n}, 1e-5f, "heading");
}

TEST_F(Sprites, TheFlyersLoopIsKeptWithItsVolumeOverTheCrossing) {
    PassingFlyer& p = Spawned<PassingFlyer>(8);
    gRolls = {128, 128, 128, 128};
    // Starts the crossing and uses up the four draws, so the updates in the loop only advance the
    // t set by hand.
    Update(p);
    struct Case {
        f32 before;  // t before the update's 0.01
        s32 volume;
    } cases[] = {{0.19f, 36666}, {0.49f, 55000}, {0.29f, 54999}, {0.79f, 36666}, {0.69f, 55000}};
    for (const Case& c : cases) {
        zp2test::ClearWatchedCalls();
        p.t = c.before;
        Update(p);
        const auto calls = zp2test::WatchedCalls("func_8005E1B4");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[0], GameWord(p.h.pos));
        EXPECT_EQ(calls[0].args[2], 75u);
        EXPECT_NEAR(s32(calls[0].args[3]), c.volume, 1) << c.before;
        EXPECT_EQ(calls[0].args[4], GameWord(&p.handle));
        // Arguments are recorded as words, so the pitch is compared by its float bits.
        EXPECT_EQ(calls[0].args[5], FloatArg(0.8f));
    }
}

TEST_F(Sprites, TheFlyerFadesInAndOutAndDrawsTwoGlows) {
    PassingFlyer& p = Spawned<PassingFlyer>(8);
    gRolls = {128, 128, 128, 128};
    Update(p);
    struct Case {
        f32 t;
        u32 fade;
    } cases[] = {{0.1f, 127}, {0.5f, 255}, {0.9f, 127}, {0.0f, 0}};
    // Half of 255 is cut down to 127 at 0.1 from either end. At t 0 the fade is 0, yet the full
    // set of commands is still expected.
    for (const Case& c : cases) {
        p.t = c.t;
        D_8017C118 = 0;
        const std::vector<DlCommand> got = Drawn(p);
        ASSERT_EQ(got.size(), 6u + 6u + 4u + 2u * 3u);
        EXPECT_EQ(got[6], (DlCommand{0xFC127FFF, 0xFFFFFA38}));
        EXPECT_EQ(got[7], (DlCommand{0xFB000000, c.fade})) << c.t;
        // The mode word depends on the fade: one value when fully faded in, another for any lower
        // fade.
        EXPECT_EQ(got[8], (DlCommand{0xE200001C, c.fade == 255 ? 0xC8103078u : 0xC81049F8u})) << c.t;
        EXPECT_EQ(got[9], (DlCommand{0xDA380003, TestWord(kMatrices)}));
        EXPECT_EQ(got[10], (DlCommand{0xDE000000, TestWord(kModel) + 0x100}));
        EXPECT_EQ(got[12], (DlCommand{0xDE000000, GameWord(D_80093A98)}));
        EXPECT_EQ(got[13], (DlCommand{0xDE000000, GameWord(D_8015BC00)}));
        // The glows get half the model's fade in integer division, so 127 gives 63 and 255 gives
        // 127.
        EXPECT_EQ(got[14], (DlCommand{0xFA000000, 0x0000FF00 + c.fade / 2}));
        EXPECT_EQ(got[15], (DlCommand{0xFB000000, 0xC0D0FF00 | c.fade / 2}));
        for (u32 k = 0; k < 2; ++k) {
            // The model took the first matrix, so the glows use the second and third.
            EXPECT_EQ(got[16 + 3 * k], (DlCommand{0xDA380003, TestWord(kMatrices) + 128 * (k + 1)}));
            EXPECT_EQ(got[17 + 3 * k], (DlCommand{0xDE000000, GameWord(D_8015BBB0)}));
        }
    }
    View().eventView = 1;
    EXPECT_TRUE(Drawn(p).empty());
}

}  // namespace

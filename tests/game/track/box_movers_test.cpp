// The box rows' model movers spawned from rows the tests write, through the
// real object list, box fields and maths; the random draws are scripted and
// their ranges recorded, the model loads answer fixed models.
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
#include "port/romdata/romdata.h"
#include "tests/game/track/box_rows.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/scripted_random.h"
#include "zp2_data.h"


namespace {

using camera::operator-;
using zp2test::gRanges;
using zp2test::gRolls;
using zp2test::DlCommand;
using zp2test::TestWord;
using namespace boxrows;

// Offsets into the test's game memory, far enough apart that the model, the display list being
// written and the matrix pool do not overlap.
constexpr u32 kModel = 0x2000, kList = 0x20000, kMatrices = 0x40000;

// Objects hold their update and draw functions as 32-bit words, which have to be widened to
// pointer size before they can be called.
template <typename F>
F* Code(u32 word) {
    return reinterpret_cast<F*>(uintptr_t(word));
}

ViewRecord& View() { return D_80090EA0[0]; }

// Each test spawns a mover from a row, then steps it through the function words the spawner stored
// in it, so a wrong word fails the test as well as wrong maths. Update moves the object, and Drawn
// returns the commands its draw added.
class Movers : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        zp2test::ClearRolls();
        // A model: display lists 0 to 2 at kModel + 0x100 (n + 1).
        u32* lists = GamePtr<u32>(TestWord(kModel));
        for (u32 n = 0; n < 3; ++n) lists[n] = TestWord(kModel) + 0x100 * (n + 1);
        zp2test::SetAnswers("func_800ABE68", {TestWord(kModel)});
        // The number of ticks in a frame: movement scales with it, and one tick keeps the expected
        // steps small. The word after it is the frame counter that drives the loops and bobs.
        D_8017CC58 = 1;
        D_80091E74 = 0;
        ViewRecord& v = View();
        std::memset(&v, 0, sizeof v);
        v.farDistance = 6000;
        v.pos[2] = -3000.0f;
        v.up[1] = 1.0f;
        // Draws write at the first pointer and move it on. They take matrix slots from the pool at
        // the second, counted by the third, so a test that expects slot 0 needs that count at 0.
        D_80173CC0 = TestWord(kList);
        D_8017C7F0 = TestWord(kMatrices);
        D_8017C118 = 0;
    }
    template <typename T>
    static T& Spawned(s32 (*spawner)(u32)) {
        // The spawner leaves the new object's address here. Clearing it first keeps an earlier
        // object from passing for the new one.
        D_800B2A28 = 0;
        spawner(TestWord(kRow));
        EXPECT_NE(D_800B2A28, 0u);
        return *GamePtr<T>(D_800B2A28);
    }
    // The craft's spawner takes the variant as a second argument, so it cannot go through Spawned.
    // Variants 0 and 1 use rows 2 and 3.
    static HoverCraft& Craft(s32 variant) {
        NewRow(u32(2 + variant));
        D_800B2A28 = 0;
        func_80147E9C(TestWord(kRow), variant);
        return *GamePtr<HoverCraft>(D_800B2A28);
    }
    template <typename T>
    static void Update(T& m) {
        Code<void(u32, u32)>(m.h.update)(GameWord(&m), 0);
    }
    template <typename T>
    static std::vector<DlCommand> Drawn(T& m) {
        // The draw moves this pointer, so the old value is kept to mark where its own commands
        // begin.
        const u32 start = D_80173CC0;
        Code<void(u32, u32, s32)>(m.h.draw)(GameWord(&View()), GameWord(&m), 0);
        return zp2test::AppendedCommands(start);
    }
};

// The float matrix a draw loaded into pool slot k.
std::vector<f32> Loaded(u32 k) {
    // The buffer is shared by all calls, so the values are returned as a copy; two slots can then
    // be compared with each other.
    static f32 m[16];
    func_80057A94(TestWord(kMatrices) + 128 * k, GameWord(m));
    return {m, m + 16};
}

// The six commands that open the draw of all three kinds of mover. The index checks in the test
// for a missing model count on this length.
std::vector<DlCommand> LitSetUp() {
    return {{0xDE000000, D_80093B08},
            {0xD7000002, 0x80008000},
            {0xD9FFFFFF, 0x00020000},
            {0xDB020000, 0x00000018},
            {0xDC08060A, GameWord(D_80160500)},
            {0xDC08090A, GameWord(D_801604F8)}};
}

u32 List(u32 n) { return TestWord(kModel) + 0x100 * (n + 1); }
u32 Slot(u32 k) { return TestWord(kMatrices) + 128 * k; }

TEST_F(Movers, TheDrifterSpawnsAtItsCornerAndSitsMidBoxAtFrameZero) {
    NewRow(0);
    DriftingModel& m = Spawned<DriftingModel>(func_80147390);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABE68")[0].args[0], 0x10062u);
    EXPECT_EQ(D_8016C1A8, List(0));
    ExpectNear(At(m.h.pos), kK, 0.0f, "spawn");
    ExpectNear(At(m.heading), kX, 1e-6f, "heading");
    ExpectNear(At(m.up), kZ, 1e-6f, "up");
    EXPECT_FLOAT_EQ(m.size[1], 2000.0f);
    Update(m);
    // At frame 0 the sine is 0 and the cosine 1, so a and c are halfway, 500 of 1000 and 200 of
    // 400, while b is at its full 2000.
    ExpectNear(At(m.h.pos), Box(500.0f, 2000.0f, 200.0f), 1e-3f, "frame 0");
    // The heading is the way it moved, normalised; the up stays Z.
    const Vec3 moved = Box(500.0f, 2000.0f, 200.0f);
    // The first update jumps from the corner to that point, a move of about 2071 long, so the
    // heading is roughly 0.24 along X, 0.97 along Y and 0.10 along Z.
    const f32 n = std::hypot(moved.x - kK.x, moved.y - kK.y, moved.z - kK.z);
    ExpectNear(At(m.heading), {(moved.x - kK.x) / n, (moved.y - kK.y) / n, (moved.z - kK.z) / n}, 1e-5f, "moved");
    ExpectNear(At(m.up), kZ, 1e-6f, "up");
    // Standing still (the same frame again): no heading.
    Update(m);
    ExpectNear(At(m.heading), {0.0f, 0.0f, 0.0f}, 0.0f, "still");
    // A quarter of the slow loop later: a and c at their tops, b at its middle.
    D_80091E74 = 126;  // 126 x 0.0125 = 1.575
    Update(m);
    EXPECT_NEAR(m.h.pos[0], kK.x + 1000.0f * (0.5f * std::sin(1.575f) + 0.5f), 1e-2f);
    EXPECT_NEAR(m.h.pos[2], kK.z + 2000.0f * (0.5f * std::cos(1.575f) + 0.5f), 1e-2f);
}

TEST_F(Movers, FlyersAtDifferentAddressesAreOutOfStep) {
    NewRow(1);
    FlappingFlyer& a = Spawned<FlappingFlyer>(func_80147870);
    FlappingFlyer& b = Spawned<FlappingFlyer>(func_80147870);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABE68")[0].args[0], 0x10063u);
    EXPECT_EQ(D_8016C1AC, TestWord(kModel));
    ExpectNear(At(a.previous), kK, 0.0f, "previous at spawn");
    // The low 16 bits of a flyer's game address are added to the frame as its phase, which keeps
    // flyers from moving together.
    const u32 da = zp2_pc_to_n64(&a) & 0xFFFF, db = zp2_pc_to_n64(&b) & 0xFFFF;
    // The difference is unsigned and is added to the frame below, so b must have the higher
    // address for it to stay small.
    ASSERT_GT(db, da);
    // Flyer a gets the frames that b's address is ahead by, so both reach the same phase, 1000
    // plus b's low bits.
    D_80091E74 = 1000 + (db - da);
    Update(a);
    D_80091E74 = 1000;
    Update(b);
    const Vec3 pa = At(a.h.pos), pb = At(b.h.pos);
    // Out of step at one frame, in step once a's frame makes up b's place.
    ExpectNear(pa, pb, 1e-2f, "same phase");
    Update(a);
    EXPECT_GT(std::hypot(a.h.pos[0] - b.h.pos[0], a.h.pos[2] - b.h.pos[2]), 1.0f);
    // An update stores the old position before moving. The draw takes its direction from the two.
    ExpectNear(At(a.previous), pa, 0.0f, "previous");
    // Within the box: a below size X, b below size Y, c below size Z.
    for (int f = 0; f < 2000; f += 37) {
        D_80091E74 = u32(f);
        Update(b);
        EXPECT_GE(b.h.pos[0], kK.x);
        EXPECT_LE(b.h.pos[0], kK.x + 1000.0f + 1e-2f);
        EXPECT_GE(b.h.pos[1], kK.y);
        EXPECT_LE(b.h.pos[1], kK.y + 400.0f + 1e-2f);
        EXPECT_GE(b.h.pos[2], kK.z);
        EXPECT_LE(b.h.pos[2], kK.z + 2000.0f + 1e-2f);
    }
}

TEST_F(Movers, ACraftSpawnsAtItsCornerWithItsVariantsModel) {
    for (s32 variant : {0, 1}) {
        // Without this the first recorded load would still be that of variant 0 on the second
        // pass.
        zp2test::ClearWatchedCalls();
        HoverCraft& m = Craft(variant);
        EXPECT_EQ(m.variant, variant);
        EXPECT_EQ(zp2test::WatchedCalls("func_800ABE68")[0].args[0], variant == 0 ? 0x10061u : 0x10069u);
        EXPECT_EQ(variant == 0 ? D_8016C1B0 : D_8016C1B4, TestWord(kModel));
        ExpectNear(At(m.target), kK, 0.0f, "target");
        ExpectNear(At(m.ground), kK, 0.0f, "ground");
        ExpectNear(At(m.heading), kX, 1e-6f, "heading");
        EXPECT_EQ(m.height, 0.0f);
        EXPECT_EQ(m.targetHeight, 0.0f);
    }
}

TEST_F(Movers, ACraftDrawsANewTargetOnTheFloorAndAHoverHeight) {
    HoverCraft& m = Craft(0);
    // The first roll decides whether a target is drawn: 2 does, 3 does not. The next two are
    // fractions of 256, so 64 gives 0.25 x 1000 and 128 gives 0.5 x 2000. The height works the
    // same way, 14 drawing and 15 not, and its roll covers only the middle half of the box: (0.25
    // + 0.5 x 128 / 256) x 400 = 200.
    gRolls = {2, 64, 128,  // a new target at a quarter of X and half of Y
              14, 128};    // a new height: (0.25 + 0.25) x 400
    Update(m);
    EXPECT_EQ(gRanges, (std::vector<s32>{256, 256, 256, 256, 256}));
    ExpectNear(At(m.target), Box(250.0f, 1000.0f, 0.0f), 1e-3f, "target");
    EXPECT_FLOAT_EQ(m.targetHeight, 200.0f);
    // Rolls of 3 and 15 draw nothing more.
    gRanges.clear();
    gRolls = {3, 15};
    Update(m);
    EXPECT_EQ(gRanges, (std::vector<s32>{256, 256}));
}

TEST_F(Movers, ACraftNearItsTargetStopsAndOneFartherTurnsAndMoves) {
    // The distance counts in a straight line: (20, 20) is 28.28 away and stops, (20, 20.1) is
    // 28.36 and moves. A limit on each axis would not explain the last case, 29 along one axis.
    struct Case {
        f32 dx, dz;  // target from the ground
        bool moves;
    } cases[] = {{20.0f, 0.0f, false}, {20.0f, 20.0f, false}, {20.0f, 20.1f, true}, {0.0f, 29.0f, true}};
    for (const Case& c : cases) {
        HoverCraft& m = Craft(0);
        m.target[0] += c.dx;
        m.target[2] += c.dz;
        // Rolls of 255 draw neither a new target nor a new height, so the target set by the test
        // stays.
        gRolls = {255, 255};
        Update(m);
        const Vec3 moved = At(m.ground) - kK;
        if (!c.moves) {
            ExpectNear(moved, {0.0f, 0.0f, 0.0f}, 0.0f, "stopped");
            ExpectNear(At(m.heading), kX, 1e-6f, "heading kept");
            continue;
        }
        // One twentieth of the way towards the target, then 20 along the heading.
        const f32 n = std::hypot(c.dx, c.dz);
        // The old heading is X, hence the 0.95 on x alone. For a target 29 along z the blend is
        // (0.95, 0.05), which normalises to (0.9986, 0.0526) and moves the craft by about (19.97,
        // 1.05).
        const Vec3 blend{0.05f * c.dx / n + 0.95f, 0.0f, 0.05f * c.dz / n};
        const f32 b = std::hypot(blend.x, blend.z);
        ExpectNear(At(m.heading), {blend.x / b, 0.0f, blend.z / b}, 1e-5f, "heading");
        ExpectNear(moved, {20.0f * blend.x / b, 0.0f, 20.0f * blend.z / b}, 1e-3f, "moved");
    }
}

TEST_F(Movers, ManyTicksOvershootTheHeadingPastTheTarget) {
    HoverCraft& m = Craft(1);
    m.target[2] += 1000.0f;  // straight along Y; the heading is X
    // The turn is ticks / 20 and is not held to 1. With 2 the new heading is 2 x target - 1 x old
    // = (-1, 0, 2) before it is normalised, and the move is 40 x 20 = 800 along it.
    D_8017CC58 = 40;  // f = 2
    gRolls = {255, 255};
    Update(m);
    const f32 r5 = std::sqrt(5.0f);
    ExpectNear(At(m.heading), {-1.0f / r5, 0.0f, 2.0f / r5}, 1e-5f, "overshoot");
    ExpectNear(At(m.ground) - kK, {-800.0f / r5, 0.0f, 1600.0f / r5}, 1e-2f, "moved");
}

TEST_F(Movers, ACraftsHeightMovesInStepsOfEightAndBobs) {
    HoverCraft& m = Craft(0);
    m.targetHeight = 30.0f;
    // A step is taken only while it does not pass the target: from 24 another 8 would make 32,
    // over 30, so the height stays at 24 instead of closing the last 6.
    const f32 want[] = {8.0f, 16.0f, 24.0f, 24.0f};
    for (f32 h : want) {
        gRolls = {255, 255};
        Update(m);
        EXPECT_FLOAT_EQ(m.height, h);
        ExpectNear(At(m.h.pos), Box(0.0f, 0.0f, h), 1e-4f, "at frame 0");
    }
    // Going down uses the same step, so 24 becomes 16 here and 8 in the next update, which the bob
    // is then added to.
    m.targetHeight = -10.0f;
    gRolls = {255, 255};
    Update(m);
    EXPECT_FLOAT_EQ(m.height, 16.0f);
    // The bob: a quarter of size Z times sin(F / 96).
    D_80091E74 = 151;  // 151 / 96 = 1.5729
    gRolls = {255, 255};
    Update(m);
    // The bob goes into the position and not into the height, so it does not build up from frame
    // to frame.
    EXPECT_NEAR(m.h.pos[1], kK.y + 8.0f + 100.0f * std::sin(151.0f / 96.0f), 1e-3f);
}

TEST_F(Movers, TheDrawsListTheirCommandsAndNothingInTheInsetView) {
    NewRow(0);
    DriftingModel& d = Spawned<DriftingModel>(func_80147390);
    NewRow(1);
    FlappingFlyer& f = Spawned<FlappingFlyer>(func_80147870);
    HoverCraft& c = Craft(1);
    D_80091E74 = 10;
    Update(d);
    Update(f);
    gRolls = {255, 255};
    Update(c);
    std::vector<DlCommand> drifter = LitSetUp();
    // One matrix and one list make up the drifter. The flyer and the craft draw list 0 with the
    // object's matrix, then lists 1 and 2 with a matrix of their own for each part.
    drifter.insert(drifter.end(), {{0xDA380003, Slot(0)}, {0xDE000000, List(0)}, {0xE7000000, 0}});
    std::vector<DlCommand> flyer = LitSetUp();
    flyer.insert(flyer.end(), {{0xFC127FFF, 0xFFFFF238}, {0xDA380003, Slot(1)}, {0xDE000000, List(0)},
                               {0xDA380000, Slot(2)}, {0xDE000000, List(1)}, {0xD8380002, 0x40},
                               {0xDA380000, Slot(3)}, {0xDE000000, List(2)}, {0xE7000000, 0}});
    std::vector<DlCommand> craft = LitSetUp();
    craft.insert(craft.end(), {{0xFC127FFF, 0xFFFFF238}, {0xDA380003, Slot(4)}, {0xDE000000, List(0)},
                               {0xE7000000, 0}, {0xE200001C, 0xC81049D8}, {0xFC121BFF, 0xFFFFFE38},
                               {0xFB000000, 0x80}, {0xDA380000, Slot(5)}, {0xDE000000, List(1)},
                               {0xD8380002, 0x40}, {0xDA380000, Slot(6)}, {0xDE000000, List(2)},
                               {0xE7000000, 0}});
    // The order of the draws matters: the matrix count runs on from one to the next, giving the
    // drifter slot 0, the flyer 1 to 3 and the craft 4 to 6.
    EXPECT_EQ(Drawn(d), drifter);
    EXPECT_EQ(Drawn(f), flyer);
    EXPECT_EQ(Drawn(c), craft);
    View().eventView = 1;
    D_8017C118 = 0;
    EXPECT_TRUE(Drawn(d).empty());
    EXPECT_TRUE(Drawn(f).empty());
    EXPECT_TRUE(Drawn(c).empty());
    // A view with this flag set costs neither commands nor matrix slots.
    EXPECT_EQ(D_8017C118, 0);
}

TEST_F(Movers, TheObjectMatrixIsScaledFacesTheHeadingAndTheMoverFromTheCamera) {
    struct Case {
        int kind;  // 0 drifter, 1 flyer, 2 and 3 craft
        f32 scale;
    } cases[] = {{0, 0.75f}, {1, 0.15f}, {2, 0.035f}, {3, 0.65f}};
    for (const Case& c : cases) {
        // The count goes back to 0 for each kind, so the object's matrix is in slot 0 and the
        // parts' in slots 1 and 2.
        D_8017C118 = 0;
        D_80091E74 = 10;
        Vec3 pos, back;  // the model's place and the way its rows' third axis points
        if (c.kind == 0) {
            NewRow(0);
            DriftingModel& m = Spawned<DriftingModel>(func_80147390);
            Update(m);
            Drawn(m);
            pos = At(m.h.pos);
            back = At(m.heading);
        } else if (c.kind == 1) {
            NewRow(1);
            FlappingFlyer& m = Spawned<FlappingFlyer>(func_80147870);
            // The flyer faces the way it last moved, so it needs two updates at neighbouring
            // frames; after one, the previous position would still be the spawn corner.
            D_80091E74 = 9;
            Update(m);
            D_80091E74 = 10;
            Update(m);
            Drawn(m);
            pos = At(m.h.pos);
            const Vec3 d = At(m.previous) - pos;
            const f32 n = std::hypot(d.x, d.y, d.z);
            back = {-d.x / n, -d.y / n, -d.z / n};
        } else {
            HoverCraft& m = Craft(c.kind - 2);
            // (0.6, 0.8) is already of length 1, and the new craft stands on its target, so the
            // update leaves this heading unchanged.
            m.heading[0] = 0.6f;
            m.heading[2] = 0.8f;
            gRolls = {255, 255};
            Update(m);
            Drawn(m);
            pos = At(m.h.pos);
            back = At(m.heading);
        }
        const std::vector<f32> m = Loaded(0);
        // The first three rows must have the scale as their length, the third must point along the
        // heading, and the last row holds the position relative to the camera rather than in the
        // world.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(std::hypot(m[r * 4], m[r * 4 + 1], m[r * 4 + 2]), c.scale, 1e-4f) << c.kind << r;
        EXPECT_NEAR(m[8], c.scale * back.x, 1e-4f) << c.kind;
        EXPECT_NEAR(m[9], c.scale * back.y, 1e-4f) << c.kind;
        EXPECT_NEAR(m[10], c.scale * back.z, 1e-4f) << c.kind;
        EXPECT_NEAR(m[12], pos.x - View().pos[0], 2e-3f) << c.kind;
        EXPECT_NEAR(m[13], pos.y - View().pos[1], 2e-3f) << c.kind;
        EXPECT_NEAR(m[14], pos.z - View().pos[2], 2e-3f) << c.kind;
        if (c.kind == 0) continue;
        // The parts turn the same angle either way about z.
        const std::vector<f32> p = Loaded(1), q = Loaded(2);
        // Without this, two unturned parts would pass the next check. A rotation's opposite is its
        // transpose, so the parts mirror each other when p[i][j] equals q[j][i].
        EXPECT_GT(std::fabs(p[1]), 0.01f) << c.kind;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[i * 4 + j], q[j * 4 + i], 1e-4f) << c.kind << i << j;
        // At frame 10 the flyer's parts turn by 15 x sin(0.526), about 7.5 degrees, and the
        // craft's by 25 x sin(10), about 13.6 the other way. Sizes alone are compared, since the
        // check above already ties the two directions together.
        const f32 w = c.kind == 1 ? 15.0f * std::sin(10.0f * 0.05263158f) : 25.0f * std::sin(10.0f);
        EXPECT_NEAR(std::fabs(std::asin(p[1]) * 180.0f / 3.14159265f), std::fabs(w), 1e-2f) << c.kind;
    }
}

}  // namespace

namespace {

TEST_F(Movers, AModelThatDidNotLoadIsHeldAsNoList) {
    // The load answers 0. The spawners must then keep 0 as the list or model address instead of
    // reading the table of lists through it.
    zp2test::SetAnswers("func_800ABE68", {0});
    NewRow(0);
    DriftingModel& d = Spawned<DriftingModel>(func_80147390);
    EXPECT_EQ(D_8016C1A8, 0u);
    NewRow(1);
    FlappingFlyer& f = Spawned<FlappingFlyer>(func_80147870);
    EXPECT_EQ(D_8016C1AC, 0u);
    Update(d);
    D_80091E74 = 3;
    Update(f);
    // The draws still run, calling no list.
    const std::vector<DlCommand> drifter = Drawn(d);
    // Six opening commands, then matrix, list and closing command: the list call is at index 7.
    // The size is asserted so that this index exists.
    ASSERT_EQ(drifter.size(), 9u);
    EXPECT_EQ(drifter[7], (DlCommand{0xDE000000, 0}));
    const std::vector<DlCommand> flyer = Drawn(f);
    ASSERT_EQ(flyer.size(), 15u);
    // Index 8 calls the body's list and index 10 the first part's. Both come from the model's
    // table and so must be 0 as well.
    EXPECT_EQ(flyer[8], (DlCommand{0xDE000000, 0}));
    EXPECT_EQ(flyer[10], (DlCommand{0xDE000000, 0}));
}

}  // namespace

// The drop shadow on a scripted ground: its delay, the ray's hit and the
// fade with height, the flat case on a settled bike, the wreck fade, the
// second view's reuse without a cull, the shadow models, the rider's half
// size and a zero gravity that must not reach the racer or the shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/display_lists.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Runs the shadow's spawn, update and draw functions against a replaced ground query, so a test
// chooses how far down the ground lies and how it tilts. Updates only count down the delay and
// follow the racer; the ray, the fade and the matrix belong to the draw. The draw keeps its result
// for the current value of D_8017C8A4, so a test that changes the scene and draws again must
// advance that counter first. The fixture's Draw gathers the display list, matrix address and
// alpha, and the ray count shows whether the ground was queried at all.
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))

namespace {

// The ground: a hit this far along the ray (none when negative), with its normal.
f32 sGround = 0.0f;
// Handed over without being normalised, so tests can give whole numbers such as (0, 3, -4) and
// check that the shadow scales them to unit length.
f32 sGroundNormal[3] = {0, 1, 0};
// Counts every query, misses included. Tests use it to prove that a path took no ray, which the
// shadow's position alone might not show.
int sRays = 0;

}  // namespace

// Replaces the game's ground query. p2 goes in as the ray's end and comes back as the hit point;
// on a miss both it and the normal stay as the caller left them. A ray from y 100 straight down
// with sGround at 40 ends at y 60.
extern "C" s32 func_800FD030(u32 p1, u32 p2, u32 normalSum) {
    ++sRays;
    const f32* a = GamePtr<f32>(p1);
    f32* b = GamePtr<f32>(p2);
    // Taken before the loop below overwrites b, which is both the ray's end and the output.
    const f32 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (sGround < 0.0f || sGround > length) return 0;
    for (int i = 0; i < 3; ++i) b[i] = a[i] + d[i] / length * sGround;
    std::memcpy(GamePtr<f32>(normalSum), sGroundNormal, sizeof sGroundNormal);
    return 1;
}

namespace {

using zp2test::TestWord;

constexpr u32 kModel = 0x1000, kData = 0x200000, kPool = 0x300000;
constexpr u32 kShadowList = 0x06001D00;

// What one draw left behind. The commands are copies, but the matrix is an address into the pool,
// so it must be read before another Draw reuses the same pool.
struct Drawn {
    std::vector<zp2test::DlCommand> list;
    u32 matrix = 0;  // the pool slot loaded, 0 for none
    s32 alpha = -1;  // -1: not drawn
};

class DropShadowTest : public ::testing::Test {
protected:
    // Tests with several cases call this again for a clean start. It resets the tick count,
    // ground, racer and model word, so a case's own values have to be set after it.
    void SetUp() override {
        zp2test::NewObjectList();
        D_8017CC58 = 2;
        D_8017C958 = 0;
        // The spawn stamps the shadow with 39, one less than this, so the first draw counts as a
        // new frame and computes everything.
        D_8017C8A4 = 40;
        sGround = 100.0f;
        sGroundNormal[0] = 0, sGroundNormal[1] = 1, sGroundNormal[2] = 0;
        sRays = 0;
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.rearPoint[1] = 100;
        r.gravity[1] = -2;
        r.heading[2] = 1;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.kind = 1;
        m.specialPalette = kShadowList;
        m.frontRadius = 20, m.rearRadius = 30;
        for (ViewRecord* v : {&near_, &far_}) {
            std::memset(v, 0, sizeof *v);
            // Both views see 4000 units: near_ stands 300 away from the racer in z and so keeps
            // the shadow, while far_, 9000 away in x, culls it.
            v->farDistance = 4000;
        }
        near_.pos[2] = -300;
        far_.pos[0] = 9000;
        shadow_ = func_801262B0(GameWord(&r));
        ASSERT_NE(shadow_, 0u);
    }

    static RacerState& Racer() { return D_80170880[0]; }
    DropShadow& S() { return *GamePtr<DropShadow>(shadow_); }
    void Update() { func_801263E4(shadow_, 0); }
    // Five updates of two ticks use up the delay of 10. No ray is cast here, so sRays is still 0
    // afterwards.
    void Ready() {
        for (int f = 0; f < 5; ++f) Update();
        ASSERT_EQ(S().ready, 1);
    }
    Drawn Draw(const ViewRecord& view, bool pool = true) {
        D_80178690 = TestWord(kData);
        // Without a pool no matrix can be had, which is how a test reaches the draw's early way
        // out.
        D_8017C7F0 = pool ? TestWord(kPool) : 0;
        D_8017C118 = 0;
        func_80126450(GameWord(&view), shadow_, 0);
        Drawn d;
        // Stops at the end command, which is kept in the list; a draw that shows nothing therefore
        // has size 1. The limit of 64 keeps a list without an end from being read forever.
        for (u32 at = S().h.displayList, n = 0; n < 64; ++n, at += 8) {
            const zp2test::DlCommand c{GameLoad32(at), GameLoad32(at + 4)};
            d.list.push_back(c);
            if (c.w0 == 0xDA380003u) d.matrix = c.w1;
            // The whole colour word is taken, so a match with a plain alpha such as 128 also
            // proves that red, green and blue are zero.
            if (c.w0 == 0xFA000000u) d.alpha = s32(c.w1);
            if (c.w0 == 0xDF000000u) break;
        }
        return d;
    }
    f32 Fixed(u32 at, int i) { return zp2test::FixedElement(GamePtr<u32>(at), i); }

    zp2test::GameCore core_;
    ViewRecord near_, far_;
    u32 shadow_ = 0;
};

TEST_F(DropShadowTest, ItIsMadeWithItsSpawnValuesAndShownAfterTenTicks) {
    EXPECT_EQ(S().h.flags & OBJ_DEFERRED, OBJ_DEFERRED);
    EXPECT_EQ(S().alpha, 160);
    EXPECT_EQ(S().stamp, 39);
    EXPECT_EQ(S().normal[0], 0.0f);
    EXPECT_EQ(S().normal[1], 0.7f);
    EXPECT_EQ(S().normal[2], 0.0f);
    EXPECT_EQ(S().along[2], 1.0f);
    EXPECT_EQ(S().delay, 10);
    EXPECT_EQ(S().h.update, GameWord(reinterpret_cast<const void*>(&func_801263E4)));
    EXPECT_EQ(S().h.draw, GameWord(reinterpret_cast<const void*>(&func_80126450)));
    Racer().rearPoint[0] = 55;
    for (int f = 0; f < 4; ++f) {
        Update();
        EXPECT_EQ(S().ready, 0) << f;
        EXPECT_EQ(Draw(near_).list.size(), 1u);  // a lone end while hidden
    }
    EXPECT_EQ(S().h.pos[0], 55.0f);  // it follows the racer's rear point
    Update();
    EXPECT_EQ(S().ready, 1);
    // Neither the updates nor the draws made while hidden query the ground.
    EXPECT_EQ(sRays, 0);
    EXPECT_GE(Draw(near_).alpha, 0);
}

TEST_F(DropShadowTest, TheAlphaFadesWithTheHeightOfTheHitAndTheWreck) {
    struct Case {
        const char* name;
        f32 ground;  // -1: nothing within reach
        s32 wreck;
        s32 alpha;  // -1: nothing drawn
    };
    // The alpha is 128 less a quarter of the height, truncated: 257 gives 128 - 64.25 = 63.75, so
    // 63, and 509 gives 0.75, so 0, which is not drawn at all. The wreck count then scales that
    // down: 128 leaves about half, and 254 takes 64 to nothing.
    const Case cases[] = {
        {"on the ground", 0, 0, 128},        {"256 below", 256, 0, 64},         {"257 below", 257, 0, 63},
        {"508 below", 508, 0, 1},            {"509 below", 509, 0, -1},         {"a miss", -1, 0, -1},
        {"wreck 128 on full", 0, 128, 63},   {"wreck 255", 0, 255, -1},         {"wreck 254 on 64", 256, 254, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Ready();
        sGround = c.ground;
        Racer().wreckCount = c.wreck;
        const Drawn d = Draw(near_);
        EXPECT_EQ(d.alpha, c.alpha);
        EXPECT_EQ(d.list.back().w0, 0xDF000000u);
        if (c.alpha < 0) {
            EXPECT_EQ(d.list.size(), 1u);
            continue;
        }
        // The two commands not compared below, at 0 and 3, are the matrix load and the colour.
        ASSERT_EQ(d.list.size(), 6u);
        EXPECT_EQ(d.list[1], (zp2test::DlCommand{0xDE000000u, D_80093B08}));
        EXPECT_EQ(d.list[2], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015C450)}));
        EXPECT_EQ(d.list[4], (zp2test::DlCommand{0xDE000000u, kShadowList}));
        // On the ground point, made relative to the camera.
        EXPECT_NEAR(S().h.pos[1], 100.0f - c.ground, 1e-3f);
        EXPECT_NEAR(Fixed(d.matrix, 13), S().h.pos[1] - near_.pos[1], 1e-3f);
        EXPECT_NEAR(Fixed(d.matrix, 14), -near_.pos[2], 1e-3f);
    }
}

TEST_F(DropShadowTest, AMissFacesAgainstTheGravityAlongTheHeading) {
    Ready();
    sGround = -1;
    Draw(near_);
    EXPECT_EQ(S().normal[1], 1.0f);
    EXPECT_EQ(S().along[2], 1.0f);
    // A miss leaves the ray's end untouched, so the shadow sits at the ray's full reach of 768
    // below the rear point. These fields are updated even though nothing is drawn.
    EXPECT_EQ(S().h.pos[1], 100.0f - 768.0f);
    EXPECT_EQ(Racer().gravity[1], -1.0f);  // normalised in place
}

TEST_F(DropShadowTest, ATiltedGroundTurnsTheShadow) {
    Ready();
    sGround = 50;
    // The length is 5, giving (0, 0.6, -0.8). The heading (0, 0, 1) laid on that slope is (0,
    // 0.48, 0.36) before scaling: it climbs, but still points forward.
    sGroundNormal[0] = 0, sGroundNormal[1] = 3, sGroundNormal[2] = -4;  // normalised by the shadow
    const Drawn d = Draw(near_);
    ASSERT_EQ(d.alpha, 115);  // 128 - 12.5, truncated
    EXPECT_NEAR(S().normal[1], 0.6f, 1e-6f);
    EXPECT_NEAR(S().normal[2], -0.8f, 1e-6f);
    // along = normal x (heading x normal): the heading laid on the slope.
    const f32 dot = S().along[0] * S().normal[0] + S().along[1] * S().normal[1] + S().along[2] * S().normal[2];
    EXPECT_NEAR(dot, 0.0f, 1e-6f);
    // The reversed direction would be just as perpendicular to the normal, so the sign needs its
    // own check.
    EXPECT_GT(S().along[2], 0.0f);
}

TEST_F(DropShadowTest, ASettledBikeLiesFlatBelowItsWheelsWithoutARay) {
    Ready();
    RacerState& r = Racer();
    r.frontHit.normal[1] = 3, r.frontHit.normal[2] = 4;  // a slope: the flat shadow takes it, normalised
    // Kinds 0 and -1 both count as plain ground here; the second case shows that a kind of 2 sends
    // the draw back to the ray.
    r.frontHit.kind = 0, r.rearHit.kind = -1;
    r.frontMemoTicks = r.rearMemoTicks = 10;
    struct Case {
        const char* name;
        s32 frontKind, frontTicks;
        bool flat;
    };
    for (const Case c : {Case{"settled", 0, 10, true}, Case{"on a surface of a kind", 2, 10, false},
                         Case{"just landed", 0, 9, false}}) {
        SCOPED_TRACE(c.name);
        sRays = 0;
        // Without a new frame value the later cases would be given the first case's flat shadow
        // again.
        ++D_8017C8A4;
        r.frontHit.kind = c.frontKind;
        r.frontMemoTicks = c.frontTicks;
        // Far enough down to tell the paths apart: the ray gives 128 - 300 / 4 = 53, while the
        // flat case keeps the full 128.
        sGround = 300;
        const Drawn d = Draw(near_);
        EXPECT_EQ(sRays, c.flat ? 0 : 1);
        EXPECT_EQ(d.alpha, c.flat ? 128 : 128 - 75);
        // The flat shadow lies the front radius, 20, from the rear point along the gravity.
        // Measured along the tilted normal, the drop in y would be only 20 * 0.6 = 12.
        EXPECT_NEAR(S().h.pos[1], c.flat ? 100.0f - 20.0f : 100.0f - 300.0f, 1e-4f);
        if (c.flat) {
            EXPECT_NEAR(S().normal[1], 0.6f, 1e-6f);
            EXPECT_NEAR(S().normal[2], 0.8f, 1e-6f);
        }
    }
}

TEST_F(DropShadowTest, ItShowsOnceTenTicksHaveRunWhateverTheTickCount) {
    struct Case {
        s32 ticks;
        int updates;
    };
    // The number of updates is 10 / ticks rounded up. With 3 ticks the fourth update overshoots to
    // 12, so the delay need not land exactly on zero.
    for (const Case c : {Case{1, 10}, Case{2, 5}, Case{3, 4}, Case{4, 3}, Case{10, 1}}) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        D_8017CC58 = c.ticks;
        int n = 0;
        while (S().ready == 0 && n < 20) Update(), ++n;
        EXPECT_EQ(n, c.updates);
    }
}

TEST_F(DropShadowTest, ASettledBikeWithOnlyItsRearOnTheGroundFacesAgainstItsGravity) {
    Ready();
    RacerState& r = Racer();
    r.rearHit.normal[1] = 1;  // the front record's normal stays zero
    r.frontMemoTicks = r.rearMemoTicks = 10;
    const Drawn d = Draw(near_);
    EXPECT_EQ(sRays, 0);
    ASSERT_EQ(d.alpha, 128);
    EXPECT_EQ(S().normal[1], 1.0f);
    EXPECT_EQ(S().along[2], 1.0f);
    // The front normal is zero and cannot be normalised; dividing by its length would spread NaN
    // through the matrix.
    for (f32 v : S().matrix) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(std::fabs(S().matrix[5]), 1.0f, 1e-6f);
}

TEST_F(DropShadowTest, ABikeHeadingAlongItsGravityOrWithoutAModelOrAMatrixDrawsNothing) {
    Ready();
    RacerState& r = Racer();
    r.rearHit.normal[1] = 1;
    r.frontMemoTicks = r.rearMemoTicks = 10;
    // The up direction is (0, 1, 0) here, so the heading is parallel to it, both cross products
    // vanish and no forward axis is left.
    r.heading[1] = -1, r.heading[2] = 0;  // the shadow would face along its own up
    EXPECT_EQ(Draw(near_).list.size(), 1u);
    r.heading[1] = 0, r.heading[2] = 1;
    ++D_8017C8A4;
    const Drawn unpooled = Draw(near_, false);  // no matrix to be had
    EXPECT_EQ(unpooled.matrix, 0u);
    EXPECT_EQ(unpooled.list.size(), 1u);
    r.model = 0;
    ++D_8017C8A4;
    EXPECT_EQ(Draw(near_).list.size(), 1u);
}

TEST_F(DropShadowTest, TheSecondViewOfAFrameDrawsTheFirstViewsShadowWithoutACull) {
    Ready();
    sGround = 256;
    Drawn first = Draw(near_);
    ASSERT_EQ(first.alpha, 64);
    // Computed afresh this would give 128, so the 64 below shows that the stored result was used.
    // Only the matrix is made anew, relative to the second camera: 0 - 9000 = -9000.
    sGround = 0;  // the ground moved, but not within this frame
    const Drawn second = Draw(far_);
    EXPECT_EQ(sRays, 1);
    EXPECT_EQ(second.alpha, 64);
    EXPECT_NEAR(Fixed(second.matrix, 12), -far_.pos[0], 1e-2f);
    ++D_8017C8A4;
    EXPECT_EQ(Draw(far_).list.size(), 1u);  // a new frame: culled by the far view
    // The culled far draw did not claim the frame: the near view still computes its own shadow,
    // and the ray total of 2 shows that the culled one cast none.
    EXPECT_EQ(Draw(near_).alpha, 128);
    EXPECT_EQ(sRays, 2);
}

TEST_F(DropShadowTest, TheModelWordNamesTheShadow) {
    static u32 loaded[3][2] = {{0x06001E00, 0}, {0x06001F00, 0}, {0x06002000, 0}};
    struct Case {
        s32 word;
        u32 slot;  // 0: none loaded
        u32 list;  // 0: nothing drawn
    };
    // A positive word is the display list itself and 0 means no shadow. Negative words pick a slot
    // of D_8017CA50 as 28 - word, so -1 is slot 29 and -3 is slot 31; the list is the first word
    // of what the slot points to. An empty slot draws nothing.
    for (const Case c : {Case{0, 0, 0}, Case{-1, 29, 0x06001E00}, Case{-2, 30, 0x06001F00}, Case{-3, 31, 0x06002000},
                         Case{-2, 0, 0}, Case{0x06004400, 0, 0x06004400}}) {
        SCOPED_TRACE(c.word);
        SetUp();
        Ready();
        // Cleared for each case, since SetUp does not touch these slots and an earlier case's
        // model would hide the empty one.
        for (s32 k = 0; k < 3; ++k) D_8017CA50[29 + k] = 0;
        if (c.slot != 0) D_8017CA50[c.slot] = GameWord(loaded[c.slot - 29]);
        GamePtr<VehicleModel>(Racer().model)->specialPalette = u32(c.word);
        const Drawn d = Draw(near_);
        if (c.list == 0) {
            EXPECT_EQ(d.list.size(), 1u);
            continue;
        }
        ASSERT_EQ(d.list.size(), 6u);
        EXPECT_EQ(d.list[4].w1, c.list);
    }
}

TEST_F(DropShadowTest, ARidersBikeCastsAHalfSizeShadow) {
    for (const u32 kind : {1u, 0u}) {
        SCOPED_TRACE(kind);
        SetUp();
        Ready();
        GamePtr<VehicleModel>(Racer().model)->kind = kind;
        const Drawn d = Draw(near_);
        ASSERT_NE(d.matrix, 0u);
        const f32 scale = kind == 0 ? 0.5f : 1.0f;
        // On level ground with the heading along z the axes line up with the world's, so the
        // diagonal holds the scale alone. Absolute values leave the axes' signs open.
        for (int i : {0, 5, 10})
            EXPECT_NEAR(std::fabs(Fixed(d.matrix, i)), scale, 1e-4f) << i;
    }
}

TEST_F(DropShadowTest, AZeroGravityLeavesTheRacerAloneAndTheShadowFinite) {
    Ready();
    Racer().gravity[1] = 0;
    sGround = 40;
    const Drawn d = Draw(near_);
    EXPECT_EQ(Racer().gravity[0], 0.0f);
    EXPECT_EQ(Racer().gravity[1], 0.0f);
    EXPECT_EQ(Racer().gravity[2], 0.0f);
    // 128 - 40 / 4 = 118: with no gravity to follow, the ray still goes down and the usual fade
    // applies.
    EXPECT_EQ(d.alpha, 118);
    EXPECT_EQ(S().h.pos[1], 60.0f);  // straight down
    for (f32 v : S().matrix) EXPECT_TRUE(std::isfinite(v));
    sGround = -1;
    ++D_8017C8A4;
    Draw(near_);
    EXPECT_EQ(S().normal[1], 1.0f);  // a miss faces up
    for (f32 v : S().normal) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(DropShadowTest, InAnArenaEveryShadowLoadsTheThreeModels) {
    D_8017C958 = 1;
    // Forgets calls made before this point, so the three counted below belong to the spawn in this
    // test, made with D_8017C958 set.
    zp2test::ClearWatchedCalls();
    zp2test::SetAnswers("func_800ABE68", {0x5000, 0x5100, 0x5200});
    ASSERT_NE(func_801262B0(GameWord(&Racer())), 0u);
    const auto loads = zp2test::WatchedCalls("func_800ABE68");
    ASSERT_EQ(loads.size(), 3u);
    // The ids run from 0x1001E to 0x10020, and the answers land in slots 29 to 31 in the same
    // order, the slots that negative model words select.
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(loads[k].args[0], 0x1001Eu + k);
    EXPECT_EQ(D_8017CA50[29], 0x5000u);
    EXPECT_EQ(D_8017CA50[31], 0x5200u);
    D_8017C958 = 0;
}

}  // namespace

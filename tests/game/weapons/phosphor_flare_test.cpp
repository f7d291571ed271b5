// The Phosphor PhosphorFlare through the effect pool frame by frame with the real
// screen tints: its lifetime by tick count, the area wash (full inside the
// radius, fading out to 4,096), the owner spared, the last flare updated
// deciding, the pool full, and the fading sphere's draw.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Launches flares from one racer and reads their effect from the tint and tintHold of the others,
// with the sound call recorded instead of played. Launch puts a flare into the effect pool, and
// Frame then runs one frame of the given number of ticks. SetUp parks all eight racers out of
// reach, so a test has to Place those it wants washed, which also clears their tint. The draw
// tests call the draw function on the record directly, then check the commands it wrote and the
// matrix it took from the pool.
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kSphereModel = 0x1000, kSphereList = 0x80456780;

class PhosphorFlare : public ::testing::Test {
protected:
    u32 data = TestWord(0x200000);
    u32 pool = TestWord(0x280000);
    ViewRecord& view = D_80090EA0[0];

    void SetUp() override {
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) {
            D_80170880[n].player = n;
            D_80170880[n].position[0] = 50000.0f + 1000.0f * f32(n);  // out of reach
        }
        // Gives each colour byte a different value, 0x10, 0x11 and so on, so a byte copied from
        // the wrong place shows up.
        for (u32 i = 0; i < sizeof D_8015CF78; ++i) D_8015CF78[i] = u8(0x10 + i);
        D_80091968 = 8;
        D_8017CC58 = 1;
        D_80174C14 = 1;
        std::memset(&view, 0, sizeof view);
        view.lookAt[2] = 1, view.up[1] = 1, view.forward[2] = -1;
        view.pos[0] = 100, view.pos[1] = 200, view.pos[2] = 300;
        view.farDistance = 20000;
        view.rangeScale = 1;
        std::memset(D_8017CA50, 0, sizeof D_8017CA50);
        D_8017CA50[16] = TestWord(kSphereModel);
        // The draw finds the sphere's display list in the model's word at +12.
        GameStore32(TestWord(kSphereModel) + 12, kSphereList);
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 n) { return D_80170880[n]; }
    static u32 Word(s32 n) { return GameWord(&D_80170880[n]); }
    static void Frame(s32 ticks) { zp2test::EffectFrame(ticks); }
    static bool Active(u32 record) { return zp2test::EffectActive(record); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static FlareWork& Work(u32 record) { return WorkOf<FlareWork>(Slot(record)); }
    static void Place(s32 n, f32 x, f32 y, f32 z) {
        RacerState& r = Racer(n);
        r.position[0] = x, r.position[1] = y, r.position[2] = z;
        // Clears what earlier frames left, so the next check sees only washes made after the
        // placing.
        r.tint = 0, r.tintHold = 0;
    }
    // Launched by racer n at the origin, or at (x, 0, 0).
    static u32 Launch(s32 n, f32 x = 0) {
        static f32 at[3];
        at[0] = x, at[1] = 0, at[2] = 0;
        func_8012A7FC(Word(n), GameWord(at));
        // Returns the head of the list, which is the new flare only if one was made. With a full
        // pool it is an older record, so the full pool test compares the head itself.
        return D_80164918;
    }
};

// ---------------------------------------------------------------------------
// Lifetime.

// The age reaches 4096 in the last running frame (full radius 1,600, a racer
// there fully washed and held), and the flare ends in the next frame, which
// still washes at the full radius.
TEST_F(PhosphorFlare, ReachesFullAgeThenEndsInTheNextFrameWhateverTheTicks) {
    const struct {
        s32 ticks;
        s32 lastRunning;
    } kCases[] = {{1, 32}, {2, 16}, {3, 10}};
    // Age grows by 128 a tick. One tick a frame gives 4096 after 32 frames, and two ticks after
    // 16. Three ticks give 3840 after 10 frames, and the eleventh would pass 4096. Reaching 4096
    // exactly does not end the flare; the frame that would go beyond it does.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        const u32 rec = Launch(1);
        ASSERT_NE(rec, 0u);
        for (s32 f = 1; f <= c.lastRunning; ++f) {
            Frame(c.ticks);
            ASSERT_TRUE(Active(rec)) << f;
        }
        EXPECT_FLOAT_EQ(Work(rec).age, std::min(4096.0f, 128.0f * f32(c.ticks * c.lastRunning)));
        if (c.ticks != 3) {
            EXPECT_EQ(Work(rec).age, 4096.0f);
            EXPECT_EQ(Work(rec).scale, 40.0f);
        }
        // Placed only now, so the tints come from the ending frame alone. The full radius is 40
        // times the scale of 40, so 1600 is just inside and 1601 is one unit into the fade.
        Place(2, 1600, 0, 0);
        Place(3, 1601, 0, 0);
        Frame(c.ticks);
        EXPECT_FALSE(Active(rec));
        // An ended flare's slot is marked with type -1.
        EXPECT_EQ(Slot(rec).type, -1);
        EXPECT_EQ(Racer(2).tint, 1.0f);
        EXPECT_EQ(Racer(2).tintHold, 1.0f);
        EXPECT_FLOAT_EQ(Racer(3).tint, 1.0f - 1.0f / 4096.0f);
        EXPECT_EQ(Racer(3).tintHold, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// The area wash.

TEST_F(PhosphorFlare, FirstFrameWashByDistance) {
    // Age 128 after one tick: scale 1.734375, radius 69.375.
    Place(2, 4000, 0, 0);
    Place(3, 0, 69, 0);      // inside the radius
    Place(4, 0, 0, -4096);   // 4096 - 69.375 beyond it
    Place(5, 4096.5f, 0, 0); // beyond 4,096: untouched
    Racer(5).tint = 0.25f;
    const u32 rec = Launch(1);
    Frame(1);
    EXPECT_EQ(Work(rec).scale, 1.734375f);
    EXPECT_NEAR(Racer(2).tint, 1.0f - 3930.625f / 4096.0f, 1e-6);
    EXPECT_NEAR(Racer(2).tint, 0.0404, 1e-4);
    EXPECT_EQ(Racer(2).tintHold, 0.0f);
    EXPECT_EQ(Racer(2).tintColour[0], D_8015CF78[0]);
    EXPECT_EQ(Racer(2).tintColour[3], D_8015CF78[3]);
    EXPECT_EQ(Racer(3).tint, 1.0f);
    EXPECT_EQ(Racer(3).tintHold, 1.0f);
    // The limit of 4,096 is measured from the centre but the fade from the radius, so the tint is
    // still 69.375 / 4096, about 0.017, at the limit and does not run out to 0.
    EXPECT_NEAR(Racer(4).tint, 69.375f / 4096.0f, 1e-6);
    EXPECT_EQ(Racer(5).tint, 0.25f);
}

TEST_F(PhosphorFlare, TheOwnerIsSparedByItsOwnFlareButNotByAnother) {
    Place(1, 10, 0, 0);
    Launch(1);
    Frame(1);
    EXPECT_EQ(Racer(1).tint, 0.0f);
    // Both flares are live now. The owner's own flare is updated after this one, but it passes
    // over its owner and so leaves the other's full tint in place.
    Launch(2, 20);
    Frame(1);
    EXPECT_EQ(Racer(1).tint, 1.0f);
}

// The pool runs its newest record first, so the flare launched first is
// updated last and its wash stands, near or far.
TEST_F(PhosphorFlare, TheLastFlareUpdatedDecidesTheWash) {
    const struct {
        f32 first, second;
        // In the second case the near flare washes racer 5 fully first, and the far one then
        // lowers the tint to about 0.53: a later wash replaces an earlier one even when it is
        // weaker.
        f32 want;
    } kCases[] = {{0, 2000, 1.0f}, {2000, 0, 1.0f - (2000.0f - 69.375f) / 4096.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        SetUp();
        Place(5, 0, 0, 0);
        Launch(1, c.first);
        Launch(2, c.second);
        Frame(1);
        EXPECT_NEAR(Racer(5).tint, c.want, 1e-6);
    }
}

TEST_F(PhosphorFlare, AFullPoolGivesNoFlareAndNoSound) {
    // Every slot has to be handed out first; a free one would let the launch succeed.
    for (s32 i = 0; i < kEffectSlots; ++i) ASSERT_NE(func_800FF954(3), 0u);
    const u32 head = D_80164918;
    Place(2, 0, 0, 0);
    Launch(1);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8005E004").empty());
}

TEST_F(PhosphorFlare, TheLaunchPlaysSound54AtTheRacer) {
    Launch(3);
    const auto calls = WatchedCalls("func_8005E004");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(u32(calls[0].args[0]), Word(3));
    EXPECT_EQ(s32(calls[0].args[1]), 54);
}

// ---------------------------------------------------------------------------
// The draw.

TEST_F(PhosphorFlare, DrawsTheScaledSphereFadingWithAge) {
    const u32 rec = Launch(1, 500);
    const struct {
        s32 frames;
        u32 alpha;
    } kCases[] = {{0, 255}, {1, 247}, {16, 127}, {31, 7}, {32, 0}};
    s32 done = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frames);
        // The flare ages on from case to case, so the frame counts have to rise.
        for (; done < c.frames; ++done) Frame(1);
        // Rewinding the data pointer and the matrix count makes each draw write its list at data
        // and take the first matrix of the pool.
        D_80178690 = data;
        D_8017C118 = 0;
        func_8012A980(GameWord(&view), rec, 0);
        const u32* cmd = GamePtr<u32>(Slot(rec).displayList);
        ASSERT_EQ(Slot(rec).displayList, data);
        const std::vector<zp2test::DlCommand> want = {
            {kSubMatrixLoad, pool},
            {kSubCallList, D_80093B08},
            {kSubCallList, GameWord(D_8015CEF8)},
            {kSubPrimColour, 0xFFFFFF00u | c.alpha},
            {kSubCallList, kSphereList},
            {kSubEndList, 0},
        };
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(cmd[2 * i], want[i].w0) << i;
            EXPECT_EQ(cmd[2 * i + 1], want[i].w1) << i;
        }
        EXPECT_EQ(D_8017C118, 1);
        // The pool matrix: the uniform scale, translated by position - camera.
        alignas(8) static f32 m[16];
        func_80057A94(pool, GameWord(m));
        const f32 s = Work(rec).scale;
        EXPECT_NEAR(m[0], s, 1e-3);
        EXPECT_NEAR(m[5], s, 1e-3);
        EXPECT_NEAR(m[10], s, 1e-3);
        EXPECT_NEAR(m[1], 0, 1e-4);
        // The flare at (500, 0, 0) less the camera at (100, 200, 300) gives (400, -200, -300).
        EXPECT_NEAR(m[12], 400, 1e-3);
        EXPECT_NEAR(m[13], -200, 1e-3);
        EXPECT_NEAR(m[14], -300, 1e-3);
    }
}

TEST_F(PhosphorFlare, ADrawWithoutAMatrixSlotLeavesAnEmptyList) {
    const u32 rec = Launch(1);
    // With no matrix pool the draw has nowhere to put its transform, yet the list must still be
    // one that can be run.
    D_8017C7F0 = 0;
    func_8012A980(GameWord(&view), rec, 0);
    EXPECT_EQ(GamePtr<u32>(Slot(rec).displayList)[0], kSubEndList);
}

}  // namespace

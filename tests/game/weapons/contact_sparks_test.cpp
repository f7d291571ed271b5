// Contact sparks on a grinding wheel: the contact point by wheel, the lives
// emitted by tick count, the ring's overwriting, the rise, the warp's reset,
// and the draw's scale, fade, random window and the numbers it draws.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/scripted_random.h"
#include "zp2_data.h"

// Drives the spark object through its spawn, contact, update and draw functions on one scripted
// racer, then reads back its fields and the display list it wrote. The fixture fills in the racer
// and its model first, because the spawn reads the rear point and the wheel radii; tests then edit
// the hit records and step frames. Two calls are intercepted: the load faked here gives a scripted
// answer and is recorded, while the matrix conversion is copied and passed on. Random numbers come
// from a scripted list, so the draw's output can be compared exactly.
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))

namespace {

// The float matrices converted into the pool, as they were given.
std::vector<std::vector<f32>> sConverted;

}  // namespace

extern "C" {
void __real_func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz);
void __wrap_func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz) {
    const f32* m = GamePtr<f32>(source);
    // Copied before the real conversion runs, so the record keeps the caller's floats even if that
    // buffer is filled again for the next spark.
    sConverted.emplace_back(m, m + 16);
    __real_func_80056C2C(source, fixed, dx, dy, dz);
}
}

namespace {

using zp2test::TestWord;

constexpr u32 kModel = 0x1000, kData = 0x200000, kPool = 0x300000;
constexpr u32 kGrinding = 0x4000;

class ContactSparksTest : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearRolls();
        zp2test::ClearWatchedCalls();
        zp2test::SetAnswers("func_800ABD7C", {0x0A0F0000});
        sConverted.clear();
        D_8017CC58 = 2;
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        // The two points differ so that a result tells its wheel: z is 100 for the front, 0 for
        // the rear and 50 midway, while x is 7 at the rear only.
        r.frontPoint[2] = 100;
        r.rearPoint[0] = 7;
        r.gravity[1] = -2;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        // The object keeps the mean, (20 + 30) / 2 = 25, which neither wheel's own radius would
        // give.
        m.frontRadius = 20, m.rearRadius = 30;
        // Both hit records: push - normal is -y, so a contact lies a radius up the other way.
        r.frontHit.normal[1] = 1;
        r.rearHit.normal[1] = 1;
        sparks_ = func_8012EB58(GameWord(&r));
        ASSERT_NE(sparks_, 0u);
    }

    static RacerState& Racer() { return D_80170880[0]; }
    ContactSparks& O() { return *GamePtr<ContactSparks>(sparks_); }
    void Update() { func_8012EF5C(sparks_, 0); }
    void Grind(bool front, bool rear) {
        Racer().frontHit.kinds = front ? kGrinding : 0;
        Racer().rearHit.kinds = rear ? kGrinding : 0;
    }
    // Sorting drops the ring order, so tests compare which lives remain and not their slots. Slots
    // at zero or below count as dead and are left out.
    std::vector<s32> Lives() {
        std::vector<s32> out;
        for (s16 l : O().sparkLife)
            if (l > 0) out.push_back(l);
        std::sort(out.begin(), out.end());
        return out;
    }

    zp2test::GameCore core_;
    u32 sparks_ = 0;
};

TEST_F(ContactSparksTest, ItIsMadeEmptyWithItsTextureAndTheWheelsRadius) {
    EXPECT_EQ(D_8016B6A0, 0x0A0F0000u);
    ASSERT_EQ(zp2test::WatchedCalls("func_800ABD7C").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABD7C")[0].args[0], 0x1000Fu);
    EXPECT_EQ(O().radius, 25.0f);
    EXPECT_EQ(O().h.pos[0], 7.0f);  // at the rear point
    EXPECT_EQ(O().h.update, GameWord(reinterpret_cast<const void*>(&func_8012EF5C)));
    EXPECT_EQ(O().h.draw, GameWord(reinterpret_cast<const void*>(&func_8012F2A0)));
    EXPECT_EQ(O().h.flags & OBJ_DEFERRED, OBJ_DEFERRED);
    EXPECT_TRUE(Lives().empty());
}

TEST_F(ContactSparksTest, TheContactPointIsBelowTheGrindingWheels) {
    struct Case {
        const char* name;
        bool front, rear;
        s32 result;
        f32 y, z;
    };
    // Both points have y 0, so y is 25 in each contact case: the mean radius is used even when one
    // wheel grinds. With both wheels, z is (0 + 100) / 2 = 50.
    for (const Case c : {Case{"neither", false, false, 0, 0, 0}, Case{"rear", false, true, 1, 25, 0},
                         Case{"front", true, false, 1, 25, 100}, Case{"both", true, true, 1, 25, 50}}) {
        SCOPED_TRACE(c.name);
        Grind(c.front, c.rear);
        static f32 out[3];
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(func_8012EC2C(sparks_, GameWord(&Racer()), GameWord(out)), c.result);
        if (c.result == 0) continue;
        EXPECT_EQ(out[1], c.y);
        EXPECT_EQ(out[2], c.z);
    }
    // A contact with no direction into the surface is none.
    Grind(true, true);
    // Push minus normal is now 1 - 1 = 0 for both wheels, which leaves no direction to lay the
    // radius along, although both still report grinding.
    Racer().frontHit.push[1] = 1, Racer().rearHit.push[1] = 1;
    static f32 out[3];
    EXPECT_EQ(func_8012EC2C(sparks_, GameWord(&Racer()), GameWord(out)), 0);
}

TEST_F(ContactSparksTest, AFrameOfGrindingEmitsOneSparkPerTickByTheTickCount) {
    struct Case {
        s32 ticks;
        std::vector<s32> lives;  // after the second frame in contact
    };
    // From the second frame on, n ticks emit n sparks, aged as if one had come out on each tick.
    // With 3 ticks the first spark falls from 10 to 7, and the new ones hold 8, 9 and 10.
    const Case cases[] = {
        {1, {9, 10}},
        {2, {8, 9, 10}},  // the first spark aged 2, then 9 and 10
        {3, {7, 8, 9, 10}},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // the last ten overwrite lives -1 and 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // A fresh racer and an empty ring for each case. The tick count must be set afterwards,
        // because SetUp puts it back to 2.
        SetUp();
        D_8017CC58 = c.ticks;
        Grind(false, true);
        Update();
        EXPECT_EQ(Lives(), std::vector<s32>{10});  // the first contact: one, whatever the ticks
        // This flag carries over to the next frame, where it separates a first touch, worth one
        // spark, from continued grinding, worth one per tick.
        EXPECT_EQ(O().inContact, 1);
        Update();
        EXPECT_EQ(Lives(), c.lives);
        EXPECT_EQ(O().h.pos[1], 25.0f);
    }
}

TEST_F(ContactSparksTest, SparksRiseAgainstTheGravityAndAnotherSurfaceEmitsNone) {
    Grind(false, true);
    Update();
    const s16 first = O().newest;
    EXPECT_EQ(O().sparkPos[first][1], 25.0f);
    EXPECT_EQ(O().sparkVel[first][1], 2.0f);
    Racer().rearHit.kinds = 0x0004;  // grinding on another kind
    Update();
    // The spark lost two ticks, 10 to 8, and no new one joined it: 0x0004 lacks the grinding bit,
    // so the contact also ends.
    EXPECT_EQ(Lives(), std::vector<s32>{8});
    EXPECT_EQ(O().inContact, 0);
    // Each of the frame's two ticks moves it twice its velocity.
    EXPECT_EQ(O().sparkPos[first][1], 25.0f + 8.0f);
    // Four more frames take the life from 8 to 0. The frame that ends it still moves it, hence
    // five moves of 8 in all.
    for (int f = 0; f < 4; ++f) Update();
    EXPECT_TRUE(Lives().empty());  // it finished its ten ticks
    EXPECT_EQ(O().sparkPos[first][1], 25.0f + 8.0f * 5);
}

TEST_F(ContactSparksTest, EverySlotOfTheRingAges) {
    // Lives 3 to 12 lose two ticks and become 1 to 10. The values differ, so a slot skipped or
    // aged twice shows up by its index.
    for (s16 i = 0; i < 10; ++i) O().sparkLife[i] = s16(i + 3);
    Update();  // no contact
    for (s16 i = 0; i < 10; ++i) EXPECT_EQ(O().sparkLife[i], i + 1) << i;
}

TEST_F(ContactSparksTest, AWarpEmptiesTheRing) {
    Grind(false, true);
    Update();
    Update();
    ASSERT_EQ(Lives().size(), 3u);
    Racer().warpState = 1;
    Grind(false, false);
    // Two ticks of ageing alone would leave lives 6, 7 and 8, so an empty ring here can only come
    // from the warp.
    Update();
    EXPECT_TRUE(Lives().empty());
    EXPECT_EQ(O().newest, 0);
    EXPECT_EQ(O().inContact, 0);
}

TEST_F(ContactSparksTest, TheDrawGrowsAndFadesEachSparkAndDrawsTwoNumbersEvenForOneItSkips) {
    static ViewRecord view;  // in game memory
    std::memset(&view, 0, sizeof view);
    view.pos[2] = -100;
    view.up[1] = 1;
    view.lookAt[1] = 30, view.lookAt[2] = 50;  // looking a little down the road
    O().sparkLife[0] = 10, O().sparkLife[4] = 5, O().sparkLife[6] = 1, O().sparkLife[8] = 3;
    O().sparkPos[8][0] = 40000;  // beyond 32,767 of the camera
    // Each drawn spark takes three numbers: two for its texture window, then an angle below 360,
    // kept at 0. The far spark in slot 8 takes its two window numbers, 700 and 800, and is dropped
    // before the angle. Dead slots take none.
    zp2test::gRolls = {100, 200, 0, 300, 400, 0, 500, 600, 0, 700, 800};
    D_80178690 = TestWord(kData);
    D_8017C7F0 = TestWord(kPool);
    D_8017C118 = 0;
    func_8012F2A0(GameWord(&view), sparks_, 0);
    EXPECT_EQ(zp2test::gRanges,
              (std::vector<s32>{1024, 1024, 360, 1024, 1024, 360, 1024, 1024, 360, 1024, 1024}));
    std::vector<zp2test::DlCommand> list;
    for (u32 at = O().h.displayList, n = 0; n < 64; ++n, at += 8) {
        list.push_back({GameLoad32(at), GameLoad32(at + 4)});
        if (list.back().w0 == 0xDF000000u) break;
    }
    // Two opening calls, four commands for each of the three visible sparks, and the end: 15. The
    // far spark adds nothing.
    ASSERT_EQ(list.size(), 2u + 3u * 4u + 1u);
    EXPECT_EQ(list[0].w1, GameWord(D_80093A98));
    EXPECT_EQ(list[1].w1, GameWord(D_8015D598));
    // The scale grows by 0.2 per tick of age: life 10 gives 1, life 5 gives 1 + 5 * 0.2 = 2, and
    // life 1 gives 1 + 9 * 0.2 = 2.8, here with its float rounding.
    const f32 scales[3] = {1.0f, 2.0f, 2.8000002f};
    // 255 * life / 10, truncated: 127.5 becomes 127 and 25.5 becomes 25.
    const u32 alphas[3] = {255, 127, 25};
    const u32 windows[3][2] = {{100, 200}, {300, 400}, {500, 600}};
    ASSERT_EQ(sConverted.size(), 3u);
    alignas(8) static f32 facing[16];
    // The direction is the camera's position minus its target: (0, 0, -100) - (0, 30, 50) = (0,
    // -30, -150).
    func_80058294(GameWord(facing), 0, -30, -150, 0, 1, 0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(list[2 + 4 * k].w0, 0xDA380003u);
        EXPECT_EQ(list[3 + 4 * k], (zp2test::DlCommand{0xF2000000u | windows[k][0] << 12 | windows[k][1], 0}));
        EXPECT_EQ(list[4 + 4 * k], (zp2test::DlCommand{0xFA000000u, 0xFF000000u | alphas[k]}));
        EXPECT_EQ(list[5 + 4 * k].w1, GameWord(D_8015D678));
        // Unturned: the scale times the camera-facing orientation.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(sConverted[k][i], scales[k] * facing[i]) << i;
    }
}

}  // namespace

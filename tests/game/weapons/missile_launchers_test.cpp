// The Leader Missile launcher on the bike: take-up, the flaps opening in turn
// with their sounds, the missile's rise and launch, the stow and the draw.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

// The launch with the point it was given.
extern "C" u32 func_8011044C(u32 racer, u32 point) {
    const f32* p = GamePtr<f32>(point);
    zp2test::RecordCall("func_8011044C", {racer, std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                          std::bit_cast<u32>(p[2])});
    return 0x1234;
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;
constexpr u32 kData = 0x200000;

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

class LeaderLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        D_8017CC58 = 2;
        D_80174C14 = 0;  // no views: the matrices are built for the launch only
        D_80178690 = TestWord(kData);
        for (s32& c : D_8015BA34) c = 1024;
        D_8015BFF8[0] = 0, D_8015BFF8[1] = 0, D_8015BFF8[2] = 40;
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1;
        r.gravity[1] = -2;
        r.heading[2] = 1;
        r.rearPoint2[0] = 100, r.rearPoint2[1] = 200, r.rearPoint2[2] = 300;
        r.frontPoint[2] = 350;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.player = 0;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.mountHeight = 12, m.mountBack = 4;
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
        WeaponHolder& h = H();
        h.code = WEAPON_LEADER_MISSILE;
        h.state = HOLDER_READY;
        h.h.update = GameWord(reinterpret_cast<const void*>(&func_80117750));
        h.h.draw = GameWord(reinterpret_cast<const void*>(&func_80117F64));
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    void Update() { func_80117750(holder_, 0); }
    std::vector<s32> Sounds() {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls("func_8005E04C")) out.push_back(s32(c.args[1]));
        return out;
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(LeaderLauncher, TakeUpMakesItReadyAtOnce) {
    H().state = HOLDER_TAKING_UP;
    H().phase = 0x8000 - 384 * 2;
    Racer().fireRequest = 1;
    Racer().view = 0x40;
    Update();
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, 23);
    EXPECT_EQ(Racer().fireRequest, 0);
    const auto speech = WatchedCalls("func_8005CFE0");
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(s32(speech[0].args[0]), 128);
    EXPECT_EQ(Sounds(), (std::vector<s32>{81}));
}

// Flap 4, then 2, then 1, then 3, each from the frame the one before passed its mark;
// then the missile rises and leaves at 40, launched once from its matrix.
TEST_F(LeaderLauncher, LaunchesOnlyAfterTheFlapsOpenAndTheLiftReaches40) {
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Racer().fireRequest, 0);
    const f32* f = H().leader.flap;
    bool lifted = false;
    int frames = 0;
    while (H().state == HOLDER_FIRING && frames < 200) {
        const f32 before[4] = {f[0], f[1], f[2], f[3]};
        const f32 lift = H().leader.lift;
        Update();
        ++frames;
        EXPECT_EQ(Racer().weaponLock, 15) << frames;
        if (f[1] != before[1]) EXPECT_LE(f[3], -60) << frames;
        if (f[0] != before[0]) EXPECT_GE(f[1], 60) << frames;
        if (f[2] != before[2]) EXPECT_GE(f[0], 60) << frames;
        if (H().leader.lift != lift) {
            lifted = true;
            EXPECT_EQ(before[2], -90) << frames;
        }
        for (int k = 0; k < 4; ++k) EXPECT_LE(std::fabs(f[k]), 90) << frames;
        if (H().state == HOLDER_FIRING) EXPECT_TRUE(WatchedCalls("func_8011044C").empty()) << frames;
    }
    EXPECT_TRUE(lifted);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(H().leader.lift, 40);
    EXPECT_EQ(f[0], 90);
    EXPECT_EQ(f[1], 90);
    EXPECT_EQ(f[2], -90);
    EXPECT_EQ(f[3], -90);
    const auto launches = WatchedCalls("func_8011044C");
    ASSERT_EQ(launches.size(), 1u);
    // The missile's origin: 12 up and 4 behind the body point, the rack's
    // offset on the base (model -z forward: +z is behind).
    const f32* pos = H().h.pos;
    const f32* m = H().partMatrices[5];
    EXPECT_FLOAT_EQ(F(launches[0].args[1]), m[12] + pos[0]);
    EXPECT_FLOAT_EQ(F(launches[0].args[2]), m[13] + pos[1]);
    EXPECT_FLOAT_EQ(F(launches[0].args[3]), m[14] + pos[2]);
    EXPECT_NEAR(m[13], 40 + 26.534546f, 1e-3);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);  // used
    EXPECT_EQ(Racer().weaponLock, 15);
    Update();
    EXPECT_EQ(WatchedCalls("func_8011044C").size(), 1u);
}

TEST_F(LeaderLauncher, FlapSoundsOnlyWithAView) {
    for (const u32 view : {0u, 0x40u}) {
        SCOPED_TRACE(view);
        SetUp();
        Racer().view = view;
        Racer().fireRequest = 1;
        for (int i = 0; i < 200 && H().state != HOLDER_STOWING; ++i) Update();
        ASSERT_EQ(H().state, HOLDER_STOWING);
        if (view == 0) {
            EXPECT_TRUE(Sounds().empty());
            continue;
        }
        EXPECT_EQ(Sounds(), (std::vector<s32>{82, 82, 82, 82, 81, 83}));
        const auto calls = WatchedCalls("func_8005E04C");
        EXPECT_FLOAT_EQ(F(calls[0].args[3]), 1.4f);
        EXPECT_FLOAT_EQ(F(calls[5].args[3]), 0.75f);
    }
}

TEST_F(LeaderLauncher, StowingClosesTheFlapsAndThrowsItAway) {
    Racer().fireRequest = 1;
    for (int i = 0; i < 200 && H().state == HOLDER_READY; ++i) Update();
    for (int i = 0; i < 200 && H().state != HOLDER_STOWING; ++i) Update();
    int frames = 0;
    while (H().state == HOLDER_STOWING && frames < 200) {
        Update();
        ++frames;
    }
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(H().leader.flap[k], 0) << k;
    EXPECT_GT(frames, 1);
}

TEST_F(LeaderLauncher, DiscardThrowsItAwayBeforeUse) {
    H().discardRequest = 1;
    Racer().heldCode = 23;
    Update();
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
}

}  // namespace

// The Flame Exhaust on the bike, handed over by the real dispatcher with the
// bike's angle tables: the take-up and fitting, the nozzles' swing from rest
// to open and back, the 600-tick burn at any tick count with its looping
// sound, the flame effect started once (none from a full pool, the holder
// sounding all the same), the stow, the discard, the nozzle glows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))

// The looping sound: recorded, and an empty handle word given a handle.
extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x4400u + u32(sound));
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000, kHandling = 0x1200;
constexpr s32 kBike = 5;
constexpr f32 kRest[2] = {10, -20}, kOpen[2] = {100, -110};
constexpr u32 kAngles = 1400, kProgress = 1408, kStep = 1412, kLoop = 1340, kGlow = 1360;

class FlameHolder : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        zp2test::NewObjectList();
        func_800FF8E0();
        D_8017CC58 = 2;
        D_80174C14 = 0;
        std::memset(D_8015BD50, 0, sizeof D_8015BD50);
        std::memset(D_8015BDF8, 0, sizeof D_8015BDF8);
        D_8015BD50[2 * kBike] = kRest[0], D_8015BD50[2 * kBike + 1] = kRest[1];
        D_8015BDF8[2 * kBike] = kOpen[0], D_8015BDF8[2 * kBike + 1] = kOpen[1];
        D_8014D5B8[2 * 20 + 1] = 1;
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1;
        r.side[0] = 1;
        r.aim[2] = 1;
        r.gravity[1] = -2;
        r.heading[2] = 1;
        r.rearPoint2[0] = 100, r.rearPoint2[1] = 200, r.rearPoint2[2] = 300;
        r.frontPoint[2] = 350;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.player = 0;
        r.view = 0x40;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.pipes[0][0] = 20, m.pipes[0][1] = 14, m.pipes[0][2] = 30;
        m.pipes[1][0] = -20, m.pipes[1][1] = 14, m.pipes[1][2] = 30;
        const f32 mount[2] = {12, 8};  // height and back at +172, +176
        std::memcpy(GamePtr<u8>(r.model + 172), mount, sizeof mount);
        r.bikeData = TestWord(kHandling);
        GameStore32(r.bikeData + 32, kBike);
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    template <typename T>
    T& Field(u32 offset) {
        return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&H()) + offset);
    }
    f32 Angle(int n) { return Field<f32>(kAngles + 4 * u32(n)); }
    void Update() {
        const u32 update = H().h.update;
        GamePtr<void(u32, u32)>(update)(holder_, 0);
    }
    // Given the code and run until the holder is ready (frames taken).
    int Ready() {
        Racer().pendingCode = WEAPON_FLAME_EXHAUST;
        Update();  // the dispatcher takes it up
        int frames = 0;
        while (H().state != HOLDER_READY && frames < 500) Update(), ++frames;
        return frames;
    }
    std::vector<s32> SoundsOf(const char* name) {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls(name)) out.push_back(s32(c.args[1]));
        return out;
    }
    bool EffectLit() const { return D_80164918 != 0 && GamePtr<EffectSlot>(D_80164918)->type == 20; }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(FlameHolder, TakesUpThenFitsTheNozzlesIn30Ticks) {
    D_8017CC58 = 1;
    Racer().pendingCode = WEAPON_FLAME_EXHAUST;
    Update();
    ASSERT_EQ(H().state, HOLDER_TAKING_UP);
    EXPECT_EQ(Angle(0), kRest[0]);
    EXPECT_EQ(Angle(1), kRest[1]);
    int frames = 0;
    while (H().state == HOLDER_TAKING_UP) Update(), ++frames;
    EXPECT_EQ(frames, 86);
    EXPECT_EQ(H().state, HOLDER_RAISING);
    const auto speech = WatchedCalls("func_8005CFE0");
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(s32(speech[0].args[0]), 124);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);  // not usable while fitting
    frames = 0;
    while (H().state == HOLDER_RAISING) Update(), ++frames;
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, WEAPON_FLAME_EXHAUST);
    EXPECT_EQ(Racer().usesLeft, 1);
    EXPECT_EQ(SoundsOf("func_8005E04C"), (std::vector<s32>{81}));
}

// The burn lasts 600 ticks at any tick count: the loop is kept every frame of
// it but the last, which plays 34 and stops the loop by its handle.
TEST_F(FlameHolder, BurnsSixHundredTicksWithItsLoopWhateverTheTicks) {
    for (const s32 ticks : {1, 2, 3}) {
        SCOPED_TRACE(ticks);
        SetUp();
        D_8017CC58 = ticks;
        Ready();
        Racer().fireRequest = 1;
        Update();
        ASSERT_EQ(H().state, HOLDER_FIRING);
        EXPECT_EQ(Racer().fireRequest, 0);
        int opening = 0;
        while (Field<s32>(kStep) == 0 && opening < 100) Update(), ++opening;
        EXPECT_EQ(opening * ticks, 30);
        EXPECT_TRUE(EffectLit());
        EXPECT_EQ(SoundsOf("func_8005E004"), (std::vector<s32>{35}));
        int burning = 0;
        while (Field<s32>(kStep) == 1 && burning < 1000) {
            Update(), ++burning;
            EXPECT_EQ(Racer().weaponLock, 15);
        }
        EXPECT_EQ(burning * ticks, 600);
        EXPECT_EQ(SoundsOf("func_8005E09C"), std::vector<s32>(size_t(burning - 1), 33));
        EXPECT_EQ(SoundsOf("func_8005E004"), (std::vector<s32>{35, 34}));
        const auto stops = WatchedCalls("func_8005CE14");
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(u32(stops[0].args[0]), 0x4400u + 33);
        EXPECT_EQ(Field<u32>(kLoop), 0u);
        EXPECT_EQ(SoundsOf("func_8005E04C"), (std::vector<s32>{81, 83, 83}));
        // Only one flame for the whole burn.
        EXPECT_EQ(zp2test::ActiveEffects().size(), 1u);
    }
}

TEST_F(FlameHolder, NozzlesSwingFromTheBikesRestToOpenAndBack) {
    D_8017CC58 = 2;
    Ready();
    EXPECT_EQ(Angle(0), kRest[0]);
    EXPECT_EQ(Angle(1), kRest[1]);
    Racer().fireRequest = 1;
    Update();
    f32 last[2] = {Angle(0), Angle(1)};
    int frames = 0;
    while (Field<s32>(kStep) == 0) {
        Update(), ++frames;
        EXPECT_GE(Angle(0), last[0]);
        EXPECT_LE(Angle(1), last[1]);
        last[0] = Angle(0), last[1] = Angle(1);
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(Angle(0), kOpen[0]);
    EXPECT_EQ(Angle(1), kOpen[1]);
    while (Field<s32>(kStep) == 1) Update();
    EXPECT_EQ(Angle(0), kOpen[0]);
    frames = 0;
    while (H().state == HOLDER_FIRING) {
        Update(), ++frames;
        EXPECT_LE(Angle(0), last[0]);
        EXPECT_GE(Angle(1), last[1]);
        last[0] = Angle(0), last[1] = Angle(1);
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(Angle(0), kRest[0]);
    EXPECT_EQ(Angle(1), kRest[1]);
    frames = 0;
    while (H().state == HOLDER_STOWING) Update(), ++frames;
    // Fifteen float steps down from 4096 leave a sliver above 0.
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(Field<f32>(kProgress), 0.0f);
    for (int i = 0; i < 40 && H().state != HOLDER_IDLE; ++i) Update();
    EXPECT_EQ(H().state, HOLDER_IDLE);
}

TEST_F(FlameHolder, AFullPoolLightsNoFlameButTheHolderStillSounds) {
    for (s32 i = 0; i < kEffectSlots; ++i) ASSERT_NE(func_800FF954(3), 0u);
    const u32 head = D_80164918;
    Ready();
    Racer().fireRequest = 1;
    for (int i = 0; i < 30; ++i) Update();
    EXPECT_EQ(Field<s32>(kStep), 1);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
    EXPECT_EQ(SoundsOf("func_8005E004"), (std::vector<s32>{35}));
    EXPECT_FALSE(SoundsOf("func_8005E09C").empty());
}

TEST_F(FlameHolder, DiscardedWhenReadyItIsThrownAwayUnused) {
    Ready();
    H().discardRequest = 1;
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_FALSE(EffectLit());
}

TEST_F(FlameHolder, SoundsForTheViewOnlyButTheFlameSoundsAlways) {
    Racer().view = 0;
    Ready();
    Racer().fireRequest = 1;
    for (int i = 0; i < 20; ++i) Update();
    EXPECT_TRUE(SoundsOf("func_8005E04C").empty());
    EXPECT_EQ(SoundsOf("func_8005E004"), (std::vector<s32>{35}));
    EXPECT_FALSE(SoundsOf("func_8005E09C").empty());
}

// Seen by a view, the nozzles are built: the glow points sit at the
// nozzles' ends, the same distance from their pivots in every state.
TEST_F(FlameHolder, GlowsSitAtTheNozzleEnds) {
    D_80174C14 = 1;
    H().h.flags |= OBJ_ALL_VIEWS;
    D_80090EA0[0].mode = 0;
    Ready();
    Racer().fireRequest = 1;
    for (int frame = 0; frame < 40; ++frame) {
        H().h.viewMask = 0;
        Update();
        ASSERT_NE(H().h.viewMask, 0);
        for (int n = 0; n < 2; ++n) {
            const f32* m = H().partMatrices[n];
            const f32* g = &Field<f32>(kGlow + 12 * u32(n));
            const f32 dx = g[0] - H().h.pos[0] - m[12], dy = g[1] - H().h.pos[1] - m[13],
                      dz = g[2] - H().h.pos[2] - m[14];
            const f32 want = n == 0 ? 29.05358f : 29.01278f;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), want, 1e-2) << frame;
        }
    }
    // Open and fitted: the nozzle's pivot is the bike's exhaust point less the
    // mount's height and back, on the weapon's base (Z against the heading).
    const f32* m = H().partMatrices[0];
    EXPECT_NEAR(std::fabs(m[12]), 20.0f, 1e-3);
    EXPECT_NEAR(m[13], 14.0f - 12.0f, 1e-3);
    EXPECT_NEAR(std::fabs(m[14]), 30.0f - 8.0f, 1e-3);
}

}  // namespace

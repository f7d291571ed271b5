// The protective weapons on the holder: the Power Shield's take-up, firing,
// rise, 1,200 ticks on with its loop, fall and close, and its discard;
// Invisibility's panels, fade-out and hold; Invulnerability's shell sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "port/ultra/trig.h"
#include "tests/support/sine_table.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))
ZP2_FAKE(void, func_800FFA10, (), ())
ZP2_FAKE(void, func_8010B944, (), ())
ZP2_FAKE(void, func_8010C1EC, (u32 view, s32 parity), (view, parity))

// The loop sound: a handle the first time, kept after.
extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    *GamePtr<u32>(handle) = 0x900u + u32(sound);
}

namespace {

using zp2test::FieldAt;
using zp2test::TestWord;

constexpr u32 kData = 0x200000;


size_t Count(const char* name, s32 sound) {
    size_t n = 0;
    for (const auto& c : zp2test::WatchedCalls(name))
        if (c.args[1] == u64(sound)) ++n;
    return n;
}

class Protective : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTableToOne(std::vector<uint8_t>(gRom));
        zp2test::NewObjectList();
        D_8017CC58 = 2;
        D_80174C14 = 1;
        D_80178690 = TestWord(kData);
        for (s32& f : D_8015B9E0) f = 4096;  // eased values land at once
        for (s32& f : D_8015BA34) f = 4096;
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1.0f;
        r.heading[2] = 1.0f;
        r.gravity[1] = -2.0f;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.player = 0;
        r.view = GameWord(&D_80090EA0[0]);
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }

    // Hands the code over and runs the updates until it is ready.
    void Ready(s32 code, void (*update)(u32, u32)) {
        func_801114B0(GameWord(&Racer()), code);
        func_80111590(holder_, 0);
        ASSERT_EQ(H().state, HOLDER_TAKING_UP);
        for (int f = 0; f < 200 && H().state != HOLDER_READY; ++f) update(holder_, 0);
        ASSERT_EQ(H().state, HOLDER_READY);
        zp2test::ClearWatchedCalls();
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(Protective, ThePowerShieldRisesInEightFramesStaysOnSixHundredAndClosesUsed) {
    func_801114B0(GameWord(&Racer()), WEAPON_POWER_SHIELD);
    func_80111590(holder_, 0);
    int frames = 0;
    while (H().state == HOLDER_TAKING_UP && frames < 100) {
        func_8011B944(holder_, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 43);  // 0x8000 at 768 a frame
    ASSERT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, WEAPON_POWER_SHIELD);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CFE0").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CFE0")[0].args[0], 117u);
    EXPECT_EQ(Count("func_8005E04C", 81), 1u);

    zp2test::ClearWatchedCalls();
    func_8011B944(holder_, 0);  // no request: still ready
    EXPECT_EQ(H().state, HOLDER_READY);
    Racer().fireRequest = 1;
    func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Racer().fireRequest, 0);
    EXPECT_EQ(Count("func_8005E04C", 83), 1u);

    func_8011B944(holder_, 0);  // opened at once with a full blend
    EXPECT_EQ(FieldAt<f32>(H(), 1360), 220.0f);
    EXPECT_EQ(FieldAt<f32>(H(), 1364), -140.0f);
    EXPECT_EQ(FieldAt<s32>(H(), 1368), 1);
    EXPECT_EQ(Racer().weaponLock, 15);
    for (int f = 1; f <= 8; ++f) {
        func_8011B944(holder_, 0);
        EXPECT_EQ(FieldAt<s32>(H(), 1376), std::min(32 * f, 255)) << f;
        EXPECT_EQ(FieldAt<s32>(H(), 1368), f < 8 ? 1 : 2) << f;
        const s32 shimmer = FieldAt<s32>(H(), 1380);
        EXPECT_GE(shimmer, 0);
        EXPECT_LT(shimmer, 2048);
    }
    EXPECT_EQ(Count("func_8005E04C", 66), 1u);

    zp2test::ClearWatchedCalls();
    int on = 0;
    while (FieldAt<s32>(H(), 1368) == 2 && on < 1000) {
        func_8011B944(holder_, 0);
        ++on;
    }
    EXPECT_EQ(on, 600);
    EXPECT_EQ(Count("func_8005E09C", 68), 599u);  // not in the frame it ends
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CE14")[0].args[0], 0x900u + 68);
    EXPECT_EQ(FieldAt<u32>(H(), 1340), 0u);
    EXPECT_EQ(Count("func_8005E04C", 67), 1u);
    EXPECT_EQ(Racer().heldCode, WEAPON_POWER_SHIELD);  // protects until closed

    zp2test::ClearWatchedCalls();
    for (int f = 0; f < 8; ++f) func_8011B944(holder_, 0);
    EXPECT_EQ(FieldAt<s32>(H(), 1376), 0);
    EXPECT_EQ(FieldAt<s32>(H(), 1368), 4);
    EXPECT_EQ(Count("func_8005E04C", 83), 1u);
    EXPECT_EQ(Count("func_8005E09C", 68), 0u);
    func_8011B944(holder_, 0);  // closed at once
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_EQ(Racer().firedCode, WEAPON_POWER_SHIELD);
    func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(Racer().stowTicks, 20);
    for (int f = 0; f < 100 && H().state != HOLDER_IDLE; ++f) func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_IDLE);
}

TEST_F(Protective, APowerShieldDiscardedWhileReadyNeverRisesAndLetsGoAtOnce) {
    Ready(WEAPON_POWER_SHIELD, func_8011B944);
    H().discardRequest = 1;
    Racer().fireRequest = 1;  // the discard wins
    func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_EQ(Racer().fireRequest, 0);
    for (int f = 0; f < 100 && H().state != HOLDER_IDLE; ++f) {
        func_8011B944(holder_, 0);
        EXPECT_EQ(FieldAt<s32>(H(), 1376), 0);
    }
    EXPECT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(Count("func_8005E04C", 66), 0u);
}

TEST_F(Protective, AComputersShieldIsSilentToItselfButSoundsItsRise) {
    Racer().view = 0;
    Ready(WEAPON_POWER_SHIELD, func_8011B944);
    Racer().fireRequest = 1;
    for (int f = 0; f < 10; ++f) func_8011B944(holder_, 0);
    EXPECT_EQ(Count("func_8005E04C", 83), 0u);
    EXPECT_EQ(Count("func_8005E04C", 66), 1u);
}

TEST_F(Protective, InvisibilityOpensItsPanelsInTurnAndCannotFireBeforeTheLast) {
    D_8017CC58 = 3;
    for (s32& f : D_8015BA34) f = 1024;  // a quarter of the way a frame
    D_8014D5B8[2 * WEAPON_INVISIBILITY + 1] = 1;
    func_801114B0(GameWord(&Racer()), WEAPON_INVISIBILITY);
    func_80111590(holder_, 0);
    while (H().state == HOLDER_TAKING_UP) func_8011F344(holder_, 0);
    ASSERT_EQ(H().state, HOLDER_RAISING);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CFE0")[0].args[0], 132u);
    std::vector<int> openedAt(10, -1);
    int frame = 0;
    while (H().state == HOLDER_RAISING && frame < 500) {
        Racer().fireRequest = 1;  // pressing all along does nothing yet
        func_8011F344(holder_, 0);
        ++frame;
        for (int i = 0; i < 10; ++i)
            if (openedAt[i] < 0 && FieldAt<s32>(H(), 1464 + 4 * i) == -1) openedAt[i] = frame;
        if (H().state == HOLDER_RAISING) {
            EXPECT_NE(Racer().heldCode, WEAPON_INVISIBILITY);
        }
    }
    ASSERT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, WEAPON_INVISIBILITY);
    EXPECT_EQ(Racer().usesLeft, 1);
    EXPECT_EQ(Racer().fireRequest, 0);
    EXPECT_EQ(FieldAt<f32>(H(), 1384 + 36), -90.0f);
    EXPECT_EQ(FieldAt<f32>(H(), 1384), 90.0f);
    for (int i = 1; i < 10; ++i) EXPECT_GT(openedAt[i], openedAt[i - 1]) << i;
    EXPECT_EQ(openedAt[9], frame);
    // Panel 9 starts moving once its 72 ticks are spent: 24 frames at 3.
    EXPECT_EQ(Count("func_8005E04C", 84), 9u);  // panel 0 had no delay to end
}

TEST_F(Protective, InvisibilityFadesTheRiderOutAndKeepsThemHiddenAfterTheHolderIsIdle) {
    D_8017CC58 = 3;
    Ready(WEAPON_INVISIBILITY, func_8011F344);
    Racer().fireRequest = 1;
    func_8011F344(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(H().invisibleTime, 1197);  // the fire's own update counts
    ASSERT_EQ(zp2test::WatchedCalls("func_8005E004").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005E004")[0].args[1], 69u);
    int updates = 0;
    H().discardRequest = 1;  // no discard while firing
    while (H().state == HOLDER_FIRING && updates < 100) {
        func_8011F344(holder_, 0);
        ++updates;
        if (updates == 1) {
            EXPECT_EQ(Racer().wreckCount, 5);
        }
    }
    EXPECT_EQ(updates, 43);
    EXPECT_EQ(Racer().wreckCount, 255);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    H().discardRequest = 0;
    s32 ticks = 3 * 44;  // the fire's update and the 43
    while (H().state != HOLDER_IDLE && ticks < 1200) {
        func_8011F344(holder_, 0);
        ticks += 3;
    }
    ASSERT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(Racer().wreckCount, 255);
    for (;;) {
        func_80111590(holder_, 0);
        ticks += 3;
        if (H().invisibleTime <= 63) break;
        EXPECT_EQ(Racer().wreckCount, 255);
    }
    EXPECT_EQ(Racer().wreckCount, 4 * H().invisibleTime);
    EXPECT_GE(ticks, 1200 - 63);
    while (H().invisibleTime > 0) func_80111590(holder_, 0);
    EXPECT_EQ(Racer().wreckCount, 0);
}

TEST_F(Protective, InvulnerabilitysFireIsHeardByAllAndItsLoopEndsWithTheShell) {
    Racer().view = 0;
    Ready(WEAPON_INVULNERABILITY, func_801234E0);
    EXPECT_EQ(Racer().heldCode, WEAPON_INVULNERABILITY);
    EXPECT_EQ(FieldAt<f32>(H(), 1408), 30.0f);
    Racer().fireRequest = 1;
    func_801234E0(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Count("func_8005E04C", 66), 1u);
    int frames = 0;
    while (H().state == HOLDER_FIRING && frames < 1000) {
        func_801234E0(holder_, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 474);  // 948 ticks at 2
    EXPECT_EQ(Count("func_8005E09C", 71), 473u);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
    EXPECT_EQ(Count("func_8005E04C", 67), 1u);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    for (int f = 0; f < 200 && H().state != HOLDER_IDLE; ++f) func_801234E0(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(FieldAt<f32>(H(), 1408), 0.0f);
}

}  // namespace

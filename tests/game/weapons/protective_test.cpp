// The protective weapons on the holder: the Power Shield's take-up, firing,
// rise, 1,200 ticks on with its loop, fall and close, and its discard;
// Invisibility's panels, fade-out and hold; Invulnerability's shell sounds;
// the part matrices, glow and sparkle points, and what the three draws emit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "port/ultra/trig.h"
#include "tests/support/sine_table.h"
#include "tests/support/call_watch.h"
#include "tests/support/display_lists.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/row_matrix.h"
#include "zp2_data.h"

// Replaces the game's sound, light and particle calls with fakes that record their arguments, then
// steps a weapon holder update by update and checks its state, raw fields and recorded calls after
// each stage. A fixture puts one racer and one holder in a known pose, and a helper drives a
// handed-over weapon up to ready, so that a test starts at the stage it cares about. Fields
// without a name are reached by byte offset into the holder. The draw tests add marked model lists
// and a camera, rewind the command and matrix buffers before each draw, and read back what was
// emitted.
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
    // The sound goes in as the second argument, the place where Count looks for it. The handle
    // written next depends on the sound alone, so sound 68 gives 0x944, and a test can tell which
    // loop was stopped.
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    *GamePtr<u32>(handle) = 0x900u + u32(sound);
}

namespace {

using zp2test::FieldAt;
using zp2test::TestWord;

// The tests' own area for data taken during updates and draws. Draw rewinds to it, so repeated
// draws don't use it up.
constexpr u32 kData = 0x200000;


// Counts the calls since the last clear whose second argument is the sound. It doesn't fit
// func_8005CFE0, which takes its sample first, or func_8005CE14, which takes only a handle; the
// tests read those arguments directly.
size_t Count(const char* name, s32 sound) {
    size_t n = 0;
    for (const auto& c : zp2test::WatchedCalls(name))
        if (c.args[1] == u64(sound)) ++n;
    return n;
}

// Owns the game core and the holder for one test. Tests that run several cases call SetUp again by
// hand to get a cleared racer and a new holder.
class Protective : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTableToOne(std::vector<uint8_t>(gRom));
        zp2test::NewObjectList();
        // Ticks that pass in one update. The frame counts below follow from it: 1,200 ticks take
        // 600 updates at 2, and tests that set 3 get their own counts.
        D_8017CC58 = 2;
        D_80174C14 = 1;
        D_80178690 = TestWord(kData);
        for (s32& f : D_8015B9E0) f = 4096;  // eased values land at once
        for (s32& f : D_8015BA34) f = 4096;
        RacerState& r = Racer();
        // Clears all that an earlier case left on the racer, such as wreckCount or a pending
        // request. Any pose or view a test wants has to be set after this.
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1.0f;
        r.heading[2] = 1.0f;
        r.gravity[1] = -2.0f;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.player = 0;
        // A racer with a view is a player's. Tests that want a computer's racer set this to 0
        // before they hand the weapon over.
        r.view = GameWord(&D_80090EA0[0]);
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
    }

    static RacerState& Racer() { return D_80170880[0]; }
    // Looks the holder up from its address on each call, so it follows holder_ when SetUp has made
    // a new one.
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }

    // Hands the code over and runs the updates until it is ready.
    void Ready(s32 code, void (*update)(u32, u32)) {
        // The code is first given to the racer, and the holder's idle update then picks it up. The
        // weapon's own update is only run once the state has left idle.
        func_801114B0(GameWord(&Racer()), code);
        func_80111590(holder_, 0);
        ASSERT_EQ(H().state, HOLDER_TAKING_UP);
        // The limit of 200 turns a weapon that never gets ready into a failed check instead of an
        // endless loop.
        for (int f = 0; f < 200 && H().state != HOLDER_READY; ++f) update(holder_, 0);
        ASSERT_EQ(H().state, HOLDER_READY);
        // Drops the take-up's sounds, so that counts in the test start from the ready state.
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
    // 32768 / 768 is 42.67, so the 43rd update is the one that reaches the end.
    EXPECT_EQ(frames, 43);  // 0x8000 at 768 a frame
    ASSERT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, WEAPON_POWER_SHIELD);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CFE0").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CFE0")[0].args[0], 117u);
    EXPECT_EQ(Count("func_8005E04C", 81), 1u);

    zp2test::ClearWatchedCalls();
    // Waiting must not start anything: without a request the shield can stay ready for any number
    // of updates.
    func_8011B944(holder_, 0);  // no request: still ready
    EXPECT_EQ(H().state, HOLDER_READY);
    Racer().fireRequest = 1;
    func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_FIRING);
    // The request is used up by the update that acts on it, so one press fires once.
    EXPECT_EQ(Racer().fireRequest, 0);
    EXPECT_EQ(Count("func_8005E04C", 83), 1u);

    // Firing takes one update and opening the next. At a blend of 4096 both arm angles land on
    // their targets in that single update, and step 1, the rise, begins.
    func_8011B944(holder_, 0);  // opened at once with a full blend
    EXPECT_EQ(FieldAt<f32>(H(), 1360), 220.0f);
    EXPECT_EQ(FieldAt<f32>(H(), 1364), -140.0f);
    EXPECT_EQ(FieldAt<s32>(H(), 1368), 1);
    EXPECT_EQ(Racer().weaponLock, 15);
    for (int f = 1; f <= 8; ++f) {
        func_8011B944(holder_, 0);
        // The level climbs 32 an update, 16 for each tick. The eighth would give 256 and is held
        // at 255, and that same update moves on to step 2.
        EXPECT_EQ(FieldAt<s32>(H(), 1376), std::min(32 * f, 255)) << f;
        EXPECT_EQ(FieldAt<s32>(H(), 1368), f < 8 ? 1 : 2) << f;
        // The shimmer has to stay within 0 to 2047 whatever the update; the draw uses it as a
        // texture offset.
        const s32 shimmer = FieldAt<s32>(H(), 1380);
        EXPECT_GE(shimmer, 0);
        EXPECT_LT(shimmer, 2048);
    }
    EXPECT_EQ(Count("func_8005E04C", 66), 1u);

    zp2test::ClearWatchedCalls();
    int on = 0;
    // Step 2 is the time the shield is on. The limit of 1000 lies well above the 600 updates
    // expected and only guards against a step that never ends.
    while (FieldAt<s32>(H(), 1368) == 2 && on < 1000) {
        func_8011B944(holder_, 0);
        ++on;
    }
    EXPECT_EQ(on, 600);
    EXPECT_EQ(Count("func_8005E09C", 68), 599u);  // not in the frame it ends
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
    // The stop must get the handle that the loop's fake wrote, 0x944, and not the address of the
    // field holding it. The field is then zeroed, so that no ended sound is kept.
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CE14")[0].args[0], 0x900u + 68);
    EXPECT_EQ(FieldAt<u32>(H(), 1340), 0u);
    EXPECT_EQ(Count("func_8005E04C", 67), 1u);
    EXPECT_EQ(Racer().heldCode, WEAPON_POWER_SHIELD);  // protects until closed

    zp2test::ClearWatchedCalls();
    // The fall mirrors the rise: eight updates of 32 would take 255 to -1, which is held at 0.
    // Step 4, the closing of the arms, follows in the same update.
    for (int f = 0; f < 8; ++f) func_8011B944(holder_, 0);
    EXPECT_EQ(FieldAt<s32>(H(), 1376), 0);
    EXPECT_EQ(FieldAt<s32>(H(), 1368), 4);
    EXPECT_EQ(Count("func_8005E04C", 83), 1u);
    EXPECT_EQ(Count("func_8005E09C", 68), 0u);
    func_8011B944(holder_, 0);  // closed at once
    EXPECT_EQ(H().state, HOLDER_STOWING);
    // Protection ends here, when the arms have closed, and not when the level reached 0. The code
    // moves to firedCode in the same update.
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
    // Both requests are waiting in one update. The discard is taken and the fire request is
    // cleared too, so it can't fire a later weapon.
    func_8011B944(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_EQ(Racer().fireRequest, 0);
    for (int f = 0; f < 100 && H().state != HOLDER_IDLE; ++f) {
        func_8011B944(holder_, 0);
        // The level is checked on each update of the discard, since a rise that started and fell
        // back would not show at the end.
        EXPECT_EQ(FieldAt<s32>(H(), 1376), 0);
    }
    EXPECT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(Count("func_8005E04C", 66), 0u);
}

TEST_F(Protective, AComputersShieldIsSilentToItselfButSoundsItsRise) {
    Racer().view = 0;
    Ready(WEAPON_POWER_SHIELD, func_8011B944);
    Racer().fireRequest = 1;
    // Ten updates cover the fire, the opening and the eight of the rise, enough for both sounds to
    // have had their chance.
    for (int f = 0; f < 10; ++f) func_8011B944(holder_, 0);
    EXPECT_EQ(Count("func_8005E04C", 83), 0u);
    EXPECT_EQ(Count("func_8005E04C", 66), 1u);
}

TEST_F(Protective, InvisibilityOpensItsPanelsInTurnAndCannotFireBeforeTheLast) {
    D_8017CC58 = 3;
    // With full blends the panels would snap into place. A quarter step makes each take several
    // updates, so the order in which they finish can be seen.
    for (s32& f : D_8015BA34) f = 1024;  // a quarter of the way a frame
    D_8014D5B8[2 * WEAPON_INVISIBILITY + 1] = 1;
    func_801114B0(GameWord(&Racer()), WEAPON_INVISIBILITY);
    func_80111590(holder_, 0);
    while (H().state == HOLDER_TAKING_UP) func_8011F344(holder_, 0);
    ASSERT_EQ(H().state, HOLDER_RAISING);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CFE0")[0].args[0], 132u);
    // The update in which each panel was first seen finished, with -1 for not yet. A panel's own
    // word at 1464 + 4 * i also turns to -1 when it is done, which is what the loop watches for.
    std::vector<int> openedAt(10, -1);
    int frame = 0;
    while (H().state == HOLDER_RAISING && frame < 500) {
        // Set again before each update, so the last raising update has a request as well. The
        // holder must still end up ready and not firing, with the request cleared.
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
    // The ten angles lie 4 bytes apart from 1384, so + 36 is panel 9. The fan ends at 90 degrees
    // for panel 0 and -90 for panel 9.
    EXPECT_EQ(FieldAt<f32>(H(), 1384 + 36), -90.0f);
    EXPECT_EQ(FieldAt<f32>(H(), 1384), 90.0f);
    for (int i = 1; i < 10; ++i) EXPECT_GT(openedAt[i], openedAt[i - 1]) << i;
    // The holder becomes ready in the very update that finishes the last panel, with no idle
    // update between.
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
    // 1,200 ticks less the 3 of this update.
    EXPECT_EQ(H().invisibleTime, 1197);  // the fire's own update counts
    ASSERT_EQ(zp2test::WatchedCalls("func_8005E004").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005E004")[0].args[1], 69u);
    int updates = 0;
    // Left set through the whole fade. The state that follows has to be stowing, which shows that
    // firing ignored the request.
    H().discardRequest = 1;  // no discard while firing
    while (H().state == HOLDER_FIRING && updates < 100) {
        func_8011F344(holder_, 0);
        ++updates;
        if (updates == 1) {
            EXPECT_EQ(Racer().wreckCount, 5);
        }
    }
    // 43 updates of 3 ticks are 129 ticks, and by then the rider is wholly hidden at 255.
    EXPECT_EQ(updates, 43);
    EXPECT_EQ(Racer().wreckCount, 255);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    // Taken back before the stow, so that the rest of the test follows the ordinary way to idle.
    H().discardRequest = 0;
    s32 ticks = 3 * 44;  // the fire's update and the 43
    while (H().state != HOLDER_IDLE && ticks < 1200) {
        func_8011F344(holder_, 0);
        ticks += 3;
    }
    ASSERT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(Racer().wreckCount, 255);
    for (;;) {
        // With the holder idle, the common update carries the countdown on; the weapon's own
        // update is no longer called.
        func_80111590(holder_, 0);
        ticks += 3;
        if (H().invisibleTime <= 63) break;
        EXPECT_EQ(Racer().wreckCount, 255);
    }
    // The rider comes back at 4 a tick over the last 63 ticks. At 63 left the value is 252, while
    // 64 would give 256, above the full 255, so the hold lasts until then.
    EXPECT_EQ(Racer().wreckCount, 4 * H().invisibleTime);
    EXPECT_GE(ticks, 1200 - 63);
    while (H().invisibleTime > 0) func_80111590(holder_, 0);
    EXPECT_EQ(Racer().wreckCount, 0);
}

TEST_F(Protective, InvulnerabilitysFireIsHeardByAllAndItsLoopEndsWithTheShell) {
    // Without a view the shield's own fire sound stays silent, but here the start, loop and end
    // sounds are all still expected.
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
    // One fewer than the frames, since the update that ends the shell stops the loop instead of
    // renewing it.
    EXPECT_EQ(Count("func_8005E09C", 71), 473u);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
    EXPECT_EQ(Count("func_8005E04C", 67), 1u);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    for (int f = 0; f < 200 && H().state != HOLDER_IDLE; ++f) func_801234E0(holder_, 0);
    EXPECT_EQ(H().state, HOLDER_IDLE);
    // The wings opened to 30 degrees when ready and must be folded again by the time the holder is
    // idle.
    EXPECT_EQ(FieldAt<f32>(H(), 1408), 0.0f);
}

using zp2test::ExpectNear;
using zp2test::Mul;
using zp2test::M4;
using zp2test::Ry;
using zp2test::Rz;
using zp2test::T;
// The frame that the part matrices are built on, taken from the holder's own directions. It holds
// no world position; the holder's position is added separately.
M4 Base(const WeaponHolder& h) { return zp2test::Facing(h.forwardDir, h.upDir); }
M4 Part(const WeaponHolder& h, int i) { return zp2test::MatrixAt(h.partMatrices[i]); }
// Where a model point ends up in the world: turned by the part's matrix, then moved by the
// holder's position.
std::array<f32, 3> Placed(const M4& m, const f32* p, const WeaponHolder& h) { return zp2test::Through(m, p, h.h.pos); }
// Compares three floats in a row at a byte offset. The tolerance of 1e-3 leaves room for rounding
// in world coordinates.
void ExpectPoint(const WeaponHolder& h, u32 offset, const std::array<f32, 3>& want, const std::string& what) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(FieldAt<f32>(h, offset + 4u * u32(j)), want[j], 1e-3f) << what << " " << j;
}
// The writing counterpart of FieldAt, used to put the holder into a chosen moment. The offset is
// in bytes, and the type has to match what the update keeps there.
template <typename T>
T& Ref(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

// A heading off the axes, so that a factor in the wrong order shows.
// The body points apart, so that the mount offset has a direction.
void Slanted(RacerState& r) {
    // 0.6 and 0.8 make a unit vector, and the front point (30, 0, 40) lies along it at distance
    // 50. SetUp clears the racer, so this has to be called after it.
    r.heading[0] = 0.6f;
    r.heading[2] = 0.8f;
    r.frontPoint[0] = 30.0f;
    r.frontPoint[2] = 40.0f;
}

TEST_F(Protective, ThePowerShieldsArmsHingeOnTheBaseAtTheirOffsets) {
    Slanted(Racer());
    Ready(WEAPON_POWER_SHIELD, func_8011B944);
    H().h.flags |= OBJ_ALL_VIEWS;
    Racer().fireRequest = 1;
    func_8011B944(holder_, 0);
    Ref<s32>(H(), 1368) = 2;  // on: the angles stay where they are put
    // The time left of the on step. 500 is far more than the 2 ticks of the next update, so the
    // step can't end and start closing the arms.
    Ref<s32>(H(), 1372) = 500;
    Ref<f32>(H(), 1360) = 37.0f;
    Ref<f32>(H(), 1364) = -52.0f;
    func_8011B944(holder_, 0);
    const WeaponHolder& h = H();
    const M4 base = Part(h, 0);
    ExpectNear(base, Base(h), "base");
    // Checks the base directly as well, so the test doesn't rest on Facing alone. The second row
    // is up and the third is the reverse of forward, so the model looks along its negative z.
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(base[4 + j], h.upDir[j], 1e-5f);
        EXPECT_NEAR(base[8 + j], -h.forwardDir[j], 1e-5f);
    }
    const M4 a = Rz(37.0f);
    // Factors apply from left to right: the hinge turns first, then the arm is swung and moved to
    // its place, and the base comes last. Swapping the swing and the move would put the arm
    // elsewhere.
    const M4 inner[6] = {
        Mul(Mul(a, T(-30.011395f, 0, 0)), base),
        Mul(Mul(Mul(a, T(-30.011395f, 0, 0)), Ry(180.0f)), base),
        Mul(Mul(Mul(a, Ry(-45.0f)), T(-21.18597f, 0.001143f, -35.31184f)), base),
        Mul(Mul(Mul(a, Ry(45.0f)), T(-21.41398f, -0.001143f, 35.304203f)), base),
        Mul(Mul(Mul(a, Ry(-135.0f)), T(21.303648f, 0.001143f, -35.31184f)), base),
        Mul(Mul(Mul(a, Ry(135.0f)), T(21.189644f, -0.001143f, 35.304203f)), base),
    };
    // An outer arm turns on its own hinge, moves out to the end of the inner arm, and then goes
    // through the inner arm's whole matrix, so it follows wherever that one turns.
    const M4 outerStep = Mul(Rz(-52.0f), T(30.011395f, 5.04484f, 0.000164f));
    // Inner and outer arms alternate after the base: pair 0 uses matrices 1 and 2, and pair 5 uses
    // 11 and 12, which makes 13 in all.
    for (int k = 0; k < 6; ++k) {
        ExpectNear(Part(h, 1 + 2 * k), inner[k], "inner " + std::to_string(k));
        ExpectNear(Part(h, 2 + 2 * k), Mul(outerStep, inner[k]), "outer " + std::to_string(k));
    }
}

TEST_F(Protective, InvulnerabilitysWingsTurnApartAndCarryTheirGlowPoints) {
    Slanted(Racer());
    // Gives each coordinate a value of its own, starting 1.5, -4, 4.5, so that a wrong point or a
    // swapped axis can't match by chance.
    for (int i = 0; i < 36; ++i) D_8015C370[i] = f32(i + 1) * (i % 2 == 0 ? 1.5f : -2.0f);
    Ready(WEAPON_INVULNERABILITY, func_801234E0);
    H().h.flags |= OBJ_ALL_VIEWS;
    Ref<f32>(H(), 1408) = 25.0f;
    // The index picks the second pair of glow points: 6 gives points 6 and 7, which start at
    // floats 18 and 21. The first pair stays at points 0 and 1. Even points ride on the left wing
    // and odd ones on the right.
    Ref<s32>(H(), 1412) = 6;
    // A timer of 100 can't run out in one update of 2 ticks, so the index stays as set.
    Ref<s32>(H(), 1416) = 100;
    func_801234E0(holder_, 0);
    const WeaponHolder& h = H();
    const M4 base = Base(h);
    const M4 left = Mul(Rz(25.0f), base), right = Mul(Rz(-25.0f), base);
    ExpectNear(Part(h, 0), left, "left wing");
    ExpectNear(Part(h, 1), right, "right wing");
    ExpectPoint(h, 1360, Placed(left, &D_8015C370[0], h), "point 0");
    ExpectPoint(h, 1372, Placed(right, &D_8015C370[3], h), "point 1");
    ExpectPoint(h, 1384, Placed(left, &D_8015C370[18], h), "point 6");
    ExpectPoint(h, 1396, Placed(right, &D_8015C370[21], h), "point 7");
}

TEST_F(Protective, InvisibilitysPanelsTurnAtTheirOffsetsAndTheSparkleFollowsItsIndex) {
    Slanted(Racer());
    for (int i = 0; i < 30; ++i) D_8015C220[i] = f32(i) * 3.0f - 40.0f;
    for (int i = 0; i < 15; ++i) D_8015C298[i] = f32(i) * -7.0f + 11.0f;
    Ready(WEAPON_INVISIBILITY, func_8011F344);
    H().h.flags |= OBJ_ALL_VIEWS;
    // Ten different angles, from -45 to 45 in steps of 10, so that panels in the wrong order would
    // show.
    for (int i = 0; i < 10; ++i) Ref<f32>(H(), 1384 + 4u * u32(i)) = f32(10 * i - 45);
    Ref<s32>(H(), 1376) = 3;
    Ref<s32>(H(), 1380) = 100;
    func_8011F344(holder_, 0);
    const WeaponHolder& h = H();
    const M4 base = Part(h, 0);
    ExpectNear(base, Base(h), "base");
    for (int i = 0; i < 10; ++i)
        ExpectNear(Part(h, 1 + i), Mul(Mul(Rz(f32(10 * i - 45)), T(D_8015C220[3 * i], D_8015C220[3 * i + 1],
                                                                   D_8015C220[3 * i + 2])),
                                       base),
                   "panel " + std::to_string(i));
    // Index 3 starts at float 9 of the table, the point (-52, -59, -66). It is placed by the base
    // and doesn't turn with any panel.
    ExpectPoint(h, 1360, Placed(base, &D_8015C298[9], h), "sparkle");

    // Taking up and dropping leave the sparkle point where it was.
    for (const s32 state : {HOLDER_TAKING_UP, HOLDER_DROPPING}) {
        // A mark that no update would compute here; if it is still there afterwards, the point was
        // not written.
        Ref<f32>(H(), 1360) = 1234.0f;
        H().state = state;
        H().phase = 0x1000;
        func_8011F344(holder_, 0);
        EXPECT_EQ(FieldAt<f32>(H(), 1360), 1234.0f) << state;
    }
}

// The glow and sparkle timers: at 0 or below the index moves on, with the
// timer of the state after the step.
TEST_F(Protective, GlowAndSparkleIndicesMoveOnWhenTheirTimersRunOut) {
    struct Case {
        const char* name;
        s32 code, state, index, timer;
        s32 indexAfter, timerAfter;
    };
    // Each update takes 2 ticks off the timer: 2 becomes 0 and moves the index, 3 becomes 1 and
    // does not. The glow index goes by pairs, from 10 back to 2, so the fixed pair 0 and 1 is
    // never chosen; the sparkle's goes by one, from 4 back to 0. Stowing touches neither value, so
    // the timer stays at 2.
    const Case cases[] = {
        {"glow ready at 0", WEAPON_INVULNERABILITY, HOLDER_READY, 4, 2, 6, 8},
        {"glow ready below 0", WEAPON_INVULNERABILITY, HOLDER_READY, 4, 1, 6, 8},
        {"glow ready left", WEAPON_INVULNERABILITY, HOLDER_READY, 4, 3, 4, 1},
        {"glow wraps to 2", WEAPON_INVULNERABILITY, HOLDER_READY, 10, 2, 2, 8},
        {"glow firing", WEAPON_INVULNERABILITY, HOLDER_FIRING, 2, 2, 4, 4},
        {"sparkle ready at 0", WEAPON_INVISIBILITY, HOLDER_READY, 1, 2, 2, 16},
        {"sparkle ready left", WEAPON_INVISIBILITY, HOLDER_READY, 1, 3, 1, 1},
        {"sparkle wraps to 0", WEAPON_INVISIBILITY, HOLDER_READY, 4, 2, 0, 16},
        {"sparkle firing", WEAPON_INVISIBILITY, HOLDER_FIRING, 1, 2, 2, 4},
        {"sparkle raising", WEAPON_INVISIBILITY, HOLDER_RAISING, 0, 2, 1, 16},
        {"no sparkle once stowed", WEAPON_INVISIBILITY, HOLDER_STOWING, 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, because the last one was forced into a state and its fields
        // overwritten.
        SetUp();
        const bool glow = c.code == WEAPON_INVULNERABILITY;
        Ready(c.code, glow ? func_801234E0 : func_8011F344);
        // The state is set by hand after the ready state is reached, so the weapon's setup has run
        // and only the one step under test follows.
        H().state = c.state;
        H().phase = 500;
        Ref<s32>(H(), glow ? 1412 : 1376) = c.index;
        Ref<s32>(H(), glow ? 1416 : 1380) = c.timer;
        (glow ? func_801234E0 : func_8011F344)(holder_, 0);
        EXPECT_EQ(FieldAt<s32>(H(), glow ? 1412 : 1376), c.indexAfter);
        EXPECT_EQ(FieldAt<s32>(H(), glow ? 1416 : 1380), c.timerAfter);
    }
}

// What a draw left: the model's lists (slot and number) in the main list and
// in the deferred list, and the deferred list's commands.
struct Drawn {
    std::vector<zp2test::DlCommand> main, deferred;
    std::vector<u32> mainLists, deferredLists;
    // How many pool matrices the draw took. Draw sets the counter to 0 first, so this is for one
    // draw alone.
    s32 matrices = 0;
};

constexpr u32 kMainList = 0x280000, kPool = 0x300000;
// Puts slot and list number into an address that can be read back: slot 10, list 3 is 0x06000A03,
// and its low half 0x0A03 is what the tests compare.
u32 ModelWord(s32 slot, s32 n) { return 0x06000000u + 0x100u * u32(slot) + u32(n); }
// The top byte must match as well, so calls to the game's own shared lists, such as the one at
// D_80093B08, are not taken for model parts.
bool IsModelList(const zp2test::DlCommand& c) { return c.w0 == 0xDE000000u && (c.w1 >> 24) == 0x06; }
ViewRecord sCamera;  // a view that is not the rider's own

// Element i of a fixed-point matrix in the pool.
f32 Fixed(u32 at, int i) { return zp2test::FixedElement(GamePtr<u32>(at), i); }

// Adds what a draw needs besides the holder: models in the three weapons' slots, the bubble's
// texture, and a camera away from the origin, so that a missing camera offset would show.
class ProtectiveDraw : public Protective {
protected:
    void SetUp() override {
        Protective::SetUp();
        // Static, since the game's table keeps the addresses of these arrays after SetUp has
        // returned.
        static u32 models[32][8];
        for (s32 slot : {7, 10, 11}) {
            for (s32 n = 0; n < 8; ++n) models[slot][n] = ModelWord(slot, n);
            D_8017CA50[slot] = GameWord(models[slot]);
        }
        D_801747D0[57] = 0x0A570000;
        Slanted(Racer());
        std::memset(&sCamera, 0, sizeof sCamera);
        sCamera.pos[0] = 100.0f;
        sCamera.pos[1] = 50.0f;
        sCamera.pos[2] = -30.0f;
    }

    Drawn Draw(void (*draw)(u32, u32, s32), u32 view = GameWord(&sCamera)) {
        // Rewinding the command list and the matrix pool makes each draw start at a known address,
        // so the tests can expect exact matrix addresses.
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80178690 = TestWord(kData);
        draw(view, holder_, 0);
        Drawn d;
        d.main = zp2test::AppendedCommands(TestWord(kMainList));
        // Reads the deferred list command by command, 8 bytes each, up to and including its end.
        // An empty list therefore has size 1, and the limit of 256 stops the reading if no end is
        // found.
        for (u32 at = H().h.displayList, n = 0; n < 256; ++n, at += 8) {
            const zp2test::DlCommand c{GameLoad32(at), GameLoad32(at + 4)};
            d.deferred.push_back(c);
            if (c.w0 == 0xDF000000u) break;
        }
        for (const auto& c : d.main)
            if (IsModelList(c)) d.mainLists.push_back(c.w1 & 0xFFFF);
        for (const auto& c : d.deferred)
            if (IsModelList(c)) d.deferredLists.push_back(c.w1 & 0xFFFF);
        d.matrices = D_8017C118;
        return d;
    }

    // Puts the holder straight into a state of a code with its draw pair.
    void Holding(s32 code, s32 state) {
        // Ready needs the update that belongs to the code. Codes other than the first two are
        // taken as Invulnerability.
        Ready(code, code == WEAPON_POWER_SHIELD     ? func_8011B944
                    : code == WEAPON_INVISIBILITY ? func_8011F344
                                                  : func_801234E0);
        H().state = state;
        // Half of 0x8000, so a state that fades in or out is caught in the middle, neither wholly
        // shown nor wholly gone.
        H().phase = 0x4000;
    }
};

// Keeps the same low half as Draw does, so both sides can be compared directly.
std::vector<u32> Lists(s32 slot, std::initializer_list<s32> numbers) {
    std::vector<u32> out;
    for (s32 n : numbers) out.push_back(ModelWord(slot, n) & 0xFFFF);
    return out;
}

TEST_F(ProtectiveDraw, ThePowerShieldDrawsItsArmsAndTheBubbleOnlyWhileItIsUp) {
    struct Case {
        const char* name;
        s32 state, level;
        bool texture;
        s32 altSetup, wreck;
        bool ownView;
        s32 bubbleAlpha;  // -1: no bubble
        std::vector<u32> geometry;  // after the bubble
    };
    // The bubble needs firing, a level above 0 and its texture, all three. Hidden by 127, it keeps
    // 128/255 of its level: 200 becomes 100. In the rider's own view it fades about half as much,
    // to 150, so riders can still see their own shield.
    const Case cases[] = {
        {"ready", HOLDER_READY, 0, true, 0, 0, false, -1, {}},
        {"firing at level 0", HOLDER_FIRING, 0, true, 0, 0, false, -1, {}},
        {"ready at a level", HOLDER_READY, 200, true, 0, 0, false, -1, {}},
        {"up", HOLDER_FIRING, 200, true, 0, 0, false, 200, {0x00020400}},
        {"up in a mirrored view", HOLDER_FIRING, 200, true, 1, 0, false, 200, {0x00020200, 0x00020400}},
        {"up without its texture", HOLDER_FIRING, 200, false, 0, 0, false, -1, {}},
        {"half hidden", HOLDER_FIRING, 200, true, 0, 127, false, 100, {0x00020400}},
        {"half hidden in its own view", HOLDER_FIRING, 200, true, 0, 127, true, 150, {0x00020400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Holding(WEAPON_POWER_SHIELD, c.state);
        Ref<s32>(H(), 1376) = c.level;
        Ref<s32>(H(), 1380) = 1234;
        if (!c.texture) D_801747D0[57] = 0;
        Racer().wreckCount = c.wreck;
        ViewRecord& view = c.ownView ? D_80090EA0[0] : sCamera;
        view.altSetup = c.altSetup;
        const Drawn d = Draw(func_8011C100, GameWord(&view));
        // The base once, then an inner and an outer arm six times. They come out the same in all
        // cases, with or without the bubble.
        EXPECT_EQ(d.mainLists, Lists(10, {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
        EXPECT_EQ(d.matrices, 13);
        std::vector<u32> loads;
        for (const auto& cmd : d.main)
            if (cmd.w0 == 0xDA380003u) loads.push_back(cmd.w1);
        ASSERT_EQ(loads.size(), 13u);
        // The matrices are loaded in the order they were taken from the pool, 128 bytes apart, so
        // the third is at the pool's start plus 256.
        for (size_t k = 0; k < loads.size(); ++k) EXPECT_EQ(loads[k], TestWord(kPool) + 128u * u32(k));
        // The base's translation made relative to the camera.
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Fixed(loads[0], 12 + j), H().partMatrices[0][12 + j] + H().h.pos[j] - view.pos[j], 1e-3f);

        const auto& list = d.deferred;
        const auto colour = std::find_if(list.begin(), list.end(), [](const auto& x) { return x.w0 == 0xFA000000u; });
        if (c.bubbleAlpha < 0) {
            EXPECT_EQ(list.size(), 1u);  // the lone end
            continue;
        }
        ASSERT_NE(colour, list.end());
        // Cyan in the upper three bytes and the alpha in the lowest: 200 gives 0x00FFFFC8.
        EXPECT_EQ(colour->w1, 0x00FFFF00u | u32(c.bubbleAlpha));
        ASSERT_GE(list.size(), 4u);
        // The deferred list can't rely on a matrix loaded in the main list, so it loads the base's
        // again. It is the same address, and the count of 13 matrices doesn't grow.
        EXPECT_EQ(list[0], (zp2test::DlCommand{0xDA380003u, loads[0]}));  // the base again
        EXPECT_EQ(list[1], (zp2test::DlCommand{0xDE000000u, D_80093B08}));
        EXPECT_EQ(list[2].w0, 0xE200001Cu);
        EXPECT_NE(list[2].w1, 0xC8103078u);  // not the opaque mode
        const auto image = std::find_if(list.begin(), list.end(), [](const auto& x) { return x.w0 >> 24 == 0xFD; });
        ASSERT_NE(image, list.end());
        EXPECT_EQ(image->w1, 0x0A570000u);
        const auto tile = std::find_if(list.begin(), list.end(), [](const auto& x) { return x.w0 >> 24 == 0xF2; });
        ASSERT_NE(tile, list.end());
        // The tile's start along s sits in bits 12 to 23, so the value put into the shimmer field
        // must come back unchanged.
        EXPECT_EQ((tile->w0 >> 12) & 0xFFF, 1234u);  // the shimmer along s
        EXPECT_EQ(d.deferredLists, Lists(10, {3}));
        std::vector<u32> geometry;
        for (const auto& cmd : list)
            if (cmd.w0 == 0xD9FFFFFFu) geometry.push_back(cmd.w1);
        EXPECT_EQ(geometry, c.geometry);
        EXPECT_EQ(list.back().w0, 0xDF000000u);
    }
}

TEST_F(ProtectiveDraw, ThePowerShieldFadingInGoesWhollyIntoTheDeferredListAndAHiddenOneDrawsNothing) {
    Holding(WEAPON_POWER_SHIELD, HOLDER_TAKING_UP);
    // A level that would give a bubble when firing. List 3 is missing from the deferred lists
    // below, so the level alone doesn't bring it out.
    Ref<s32>(H(), 1376) = 200;
    Drawn d = Draw(func_8011C100);
    EXPECT_TRUE(d.mainLists.empty());
    EXPECT_EQ(d.deferredLists, Lists(10, {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));

    H().state = HOLDER_FIRING;
    Racer().wreckCount = 255;  // wholly invisible to another view
    d = Draw(func_8011C100);
    EXPECT_TRUE(d.main.empty());
    EXPECT_EQ(d.deferred.size(), 1u);
    // A hidden shield leaves before taking any matrix, not just before drawing.
    EXPECT_EQ(d.matrices, 0);
}

TEST_F(ProtectiveDraw, InvulnerabilityDrawsBothWingsAndFourCyanGlowsAtItsPoints) {
    Holding(WEAPON_INVULNERABILITY, HOLDER_READY);
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j) Ref<f32>(H(), 1360 + 12u * u32(g) + 4u * u32(j)) = f32(100 * g + 10 * j + 7);
    // Half hidden, the glows fade, but the wings still go into the main list.
    Racer().wreckCount = 127;
    const Drawn d = Draw(func_801239CC);
    EXPECT_EQ(d.mainLists, Lists(11, {0, 1}));
    std::vector<u32> colours, matrices;
    for (const auto& cmd : d.deferred) {
        if (cmd.w0 == 0xFA000000u) colours.push_back(cmd.w1);
        if (cmd.w0 == 0xDA380003u) matrices.push_back(cmd.w1);
    }
    // Alpha = the fade's scale x alpha: 128/255 x 128.
    EXPECT_EQ(colours, std::vector<u32>(4, 0x00FFFF00u | 64u));
    // Only the glows load matrices in the deferred list, one for each point. The points are in the
    // world, so the camera is taken off: glow 1 has y 117 and ends at 67.
    ASSERT_EQ(matrices.size(), 4u);
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Fixed(matrices[g], 12 + j), f32(100 * g + 10 * j + 7) - sCamera.pos[j], 1e-3f) << g;
    EXPECT_EQ(d.deferred.back().w0, 0xDF000000u);
}

TEST_F(ProtectiveDraw, InvisibilityDrawsItsTenPanelsAndTheSparkleButNotWhileComingOrGoing) {
    struct Case {
        s32 state;
        bool deferred;
        size_t glows;
    };
    // The states that fade put the panels into the deferred list. A discard fades too but keeps
    // its sparkle, while taking up and dropping have none.
    for (const Case c : {Case{HOLDER_READY, false, 1}, Case{HOLDER_FIRING, false, 1}, Case{HOLDER_TAKING_UP, true, 0},
                         Case{HOLDER_DROPPING, true, 0}, Case{HOLDER_DISCARDING, true, 1}}) {
        SCOPED_TRACE(c.state);
        SetUp();
        Holding(WEAPON_INVISIBILITY, c.state);
        for (int j = 0; j < 3; ++j) Ref<f32>(H(), 1360 + 4u * u32(j)) = f32(40 * j - 9);
        const Drawn d = Draw(func_8011F850);
        // The base comes first, then the ten panels, which share six lists between them.
        const std::vector<u32> panels = Lists(7, {0, 1, 4, 2, 5, 3, 6, 2, 5, 1, 4});
        EXPECT_EQ(c.deferred ? d.deferredLists : d.mainLists, panels);
        std::vector<u32> glows;
        for (const auto& cmd : d.deferred)
            if (cmd.w0 == 0xFA000000u && (cmd.w1 >> 8) == 0x00FFFFu) glows.push_back(cmd.w1);
        EXPECT_EQ(glows.size(), c.glows);
        if (c.glows == 1) {
            // Searched from the back, because during a discard the panels load their matrices into
            // this list as well; the sparkle is drawn last, so the last load is its own.
            const auto m = std::find_if(d.deferred.rbegin(), d.deferred.rend(),
                                        [](const auto& x) { return x.w0 == 0xDA380003u; });
            ASSERT_NE(m, d.deferred.rend());
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(Fixed(m->w1, 12 + j), f32(40 * j - 9) - sCamera.pos[j], 1e-3f);
        }
    }
}

}  // namespace

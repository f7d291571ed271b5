// The weapons on the bike that launch item effects, handed over by the real
// dispatcher: the Smoke Exhaust's pods and timings with its two trails, the
// Magnetic Mine's release from the prong tips (seen or not) and its sparks,
// the Phosphor Flare's spin, launch and flash light, the Static Pulse's arms
// and its stow on the press.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// Drives a weapon holder frame by frame through the update function it holds, from take-up through
// ready, firing and stowing to dropping, and checks what it asks of the rest of the game. The
// functions replaced here log their calls, so a test reads launches, sounds and lights back with
// WatchedCalls, and the weapon's own values from raw offsets in the holder. SetUp builds racer,
// bike and holder anew; a test then hands over a code with Ready, sets fireRequest and counts
// updates until a state or a logged call appears.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))
ZP2_FAKE(u32, func_80144DA0, (u32 racer, u32 followed, s32 mode), (racer, followed, mode))

extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    // An empty handle gets a nonzero value made from the sound id, and a handle already set is
    // kept: sound 5 gives 0x3605. A caller that repeats the call every frame therefore keeps one
    // handle, which can later be stopped.
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x3600u + u32(sound));
}
// A pushed light with its squared reach as it was then.
extern "C" void func_800EED20(u32 light) {
    // The reach goes into the log by value because the same light record changes from tick to
    // tick; read after the run, it would show just its last value.
    zp2test::RecordCall("func_800EED20", {light, std::bit_cast<u32>(GamePtr<DynamicLight>(light)->reach2)});
}
// The effects launched, with their points.
extern "C" void func_8013FC48(u32 racer, u32 a, u32 b) {
    const f32* p = GamePtr<f32>(a);
    const f32* q = GamePtr<f32>(b);
    // The points arrive as addresses, so their floats are logged bit for bit: argument 0 is the
    // racer, 1 to 3 the first point, 4 to 6 the second. Coordinate i of point n is argument 1 + 3n
    // + i.
    zp2test::RecordCall("func_8013FC48", {racer, std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                          std::bit_cast<u32>(p[2]), std::bit_cast<u32>(q[0]),
                                          std::bit_cast<u32>(q[1]), std::bit_cast<u32>(q[2])});
}
extern "C" void func_8012A7FC(u32 racer, u32 point) {
    const f32* p = GamePtr<f32>(point);
    // The same layout with a single point: the racer, then x, y and z as float bits in arguments 1
    // to 3.
    zp2test::RecordCall("func_8012A7FC", {racer, std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                          std::bit_cast<u32>(p[2])});
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

// Places in the test memory, which TestWord turns into game addresses. They lie 0x200 bytes apart,
// and the model record has to fit in that gap.
constexpr u32 kModel = 0x1000, kHandling = 0x1200;

// Undoes the bit_cast of the logging functions: a logged argument has 64 bits, and the low 32 are
// the float.
f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

// Holds the racer in slot 0 and a holder made for it. Several tests call SetUp again inside a loop
// to start each case afresh, so whatever a case changes, such as the tick count or the views, must
// be set after that call.
class EffectLaunchers : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        zp2test::NewObjectList();
        // The ticks that pass in one update. Tests at another rate overwrite it after SetUp.
        D_8017CC58 = 2;
        D_80174C14 = 0;  // no views
        for (s32& c : D_8015BA34) c = 1024;
        // Closed angles here, open angles in the next table, both in row 3. The row is the 3
        // stored at bikeData + 32 below; the Smoke Exhaust test expects 80 and -80 when open and 5
        // again once closed.
        D_8015BD50[2 * 3] = 5, D_8015BD50[2 * 3 + 1] = -5;
        D_8015BDF8[2 * 3] = 80, D_8015BDF8[2 * 3 + 1] = -80;
        for (s32 code : {17, 22, 27, 29}) D_8014D5B8[2 * code + 1] = 1;
        for (s32 i = 0; i < 54; ++i) D_8015C10C[i] = f32(i);
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        // The bike stands unrotated: up is +y, side +x, aim and heading +z.
        r.up[1] = 1;
        r.side[0] = 1;
        r.aim[2] = 1;
        r.gravity[1] = -2;
        r.heading[2] = 1;
        // The front point keeps x and y at 0, so the line from rear to front is (-100, -200, 50).
        // It is parallel to no axis, which tells an offset along this line from one along the
        // heading.
        r.rearPoint2[0] = 100, r.rearPoint2[1] = 200, r.rearPoint2[2] = 300;
        r.frontPoint[2] = 350;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.view = 0x40;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.pipes[0][0] = 20, m.pipes[0][1] = 14, m.pipes[0][2] = 30;
        m.pipes[1][0] = -20, m.pipes[1][1] = 14, m.pipes[1][2] = 30;
        m.mountHeight = 6, m.mountBack = 2;
        // The second mount, height then distance back, written by offset at +172 and +176. Its
        // values differ from the first mount's 6 and 2, so a weapon placed at the wrong mount
        // shows.
        const f32 mount[2] = {12, 8};
        std::memcpy(GamePtr<u8>(r.model + 172), mount, sizeof mount);
        r.bikeData = TestWord(kHandling);
        GameStore32(r.bikeData + 32, 3);
        // The holder is made last, from the filled-in racer; an answer of 0 fails the test here.
        // The log is cleared afterwards so that tests count calls from their own updates.
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    // Gives a live reference into the holder's memory at a byte offset, so later updates show
    // through it. Nothing checks the offset or the type; both must match what the weapon in hand
    // keeps there.
    template <typename T>
    T& Field(u32 offset) {
        return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&H()) + offset);
    }
    // Calls whatever function the holder's update field names at that moment, so a change of the
    // field takes effect with the next call.
    void Update() { GamePtr<void(u32, u32)>(H().h.update)(holder_, 0); }
    // Given the code and run until it is ready (frames of the take-up and raising).
    int Ready(s32 code) {
        // The first update is not counted. The loop gives up after 500 more, so a weapon that does
        // not get ready fails a later check and does not hang the test.
        Racer().pendingCode = code;
        Update();
        int frames = 0;
        while (H().state != HOLDER_READY && frames < 500) Update(), ++frames;
        return frames;
    }
    // Tests the condition before each update: the answer is 0 if it is already false, otherwise
    // the number of updates run until it turned false. An answer equal to limit can mean that it
    // never did.
    int FramesWhile(const std::function<bool()>& more, int limit = 2000) {
        int n = 0;
        while (more() && n < limit) Update(), ++n;
        return n;
    }
    // Puts one view in play and flags the holder for all views, so its place does not matter. Call
    // it after SetUp, which sets the view count to 0 and makes a new holder.
    void Seen() {
        D_80174C14 = 1;
        D_80090EA0[0].mode = 0;
        H().h.flags |= OBJ_ALL_VIEWS;
    }

    // Built with the fixture, so it exists before SetUp writes to game memory.
    zp2test::GameCore core_;
    u32 holder_ = 0;
};

// ---------------------------------------------------------------------------
// Smoke Exhaust.

TEST_F(EffectLaunchers, SmokeExhaustTimingsAtTwoTicks) {
    Ready(WEAPON_SMOKE_EXHAUST);
    EXPECT_EQ(Racer().heldCode, WEAPON_SMOKE_EXHAUST);
    Racer().fireRequest = 1;
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    // A reference, not a copy, so the conditions below see it change: 0 while opening, 1 while
    // smoking, and another value while closing, still in the firing state.
    s32& step = Field<s32>(1436);
    const int opening = FramesWhile([&] { return step == 0; });
    EXPECT_EQ(opening, 15);
    const auto trails = WatchedCalls("func_80144DA0");
    // Both trails exist by the end of the opening, the one with mode 0 started before the one with
    // mode 1.
    ASSERT_EQ(trails.size(), 2u);
    EXPECT_EQ(s32(trails[0].args[2]), 0);
    EXPECT_EQ(s32(trails[1].args[2]), 1);
    EXPECT_EQ(Field<f32>(1432), 4096.0f);
    EXPECT_EQ(Field<f32>(1424), 80.0f);  // the bike's open angles
    EXPECT_EQ(Field<f32>(1428), -80.0f);
    EXPECT_EQ(WatchedCalls("func_8005E004").size(), 1u);
    const int smoking = FramesWhile([&] { return step == 1; });
    // 300 updates of 2 ticks are 600 ticks. The sound call is made 299 times, one fewer than the
    // updates, and the sound is stopped once.
    EXPECT_EQ(smoking, 300);
    EXPECT_EQ(WatchedCalls("func_8005E09C").size(), 299u);
    EXPECT_EQ(WatchedCalls("func_8005CE14").size(), 1u);
    const int closing = FramesWhile([&] { return H().state == HOLDER_FIRING; });
    EXPECT_EQ(closing, 15);
    EXPECT_EQ(Field<f32>(1424), 5.0f);
    const int folding = FramesWhile([&] { return H().state == HOLDER_STOWING; });
    // Fifteen float steps down from 4096 leave a sliver above 0.
    EXPECT_EQ(folding, 16);
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    // Each stowing update adds ten times its ticks: 10 x 2 x 16 = 320.
    EXPECT_EQ(Racer().stowTicks, 10 * 2 * folding);
}

// ---------------------------------------------------------------------------
// Magnetic Mine.

// Released in the update the tilt reaches 0, seen by no view, from the prong
// tips of that pose: the base moved by each prong's offset.
TEST_F(EffectLaunchers, MagneticMineIsReleasedFromTheProngTipsUnseen) {
    Ready(WEAPON_MAGNETIC_MINE);
    EXPECT_EQ(Racer().heldCode, WEAPON_MAGNETIC_MINE);
    Racer().fireRequest = 1;
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    FramesWhile([&] { return H().state == HOLDER_FIRING; });
    EXPECT_EQ(H().h.viewMask, 0);
    const auto released = WatchedCalls("func_8013FC48");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(Field<f32>(1384), 0.0f);
    EXPECT_EQ(Field<f32>(1388), 0.0f);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    alignas(8) static f32 base[16];
    const WeaponHolder& h = H();
    // Rebuilds the weapon's rotation from its forward and up vectors, so the expected points are
    // worked out apart from the launch code. Elements 0, 4 and 8 start the rows for x, y and z.
    func_80058294(GameWord(base), h.forwardDir[0], h.forwardDir[1], h.forwardDir[2], h.upDir[0], h.upDir[1],
                  h.upDir[2]);
    // The prong tips in the weapon's own space: nearly mirrored in x, equal in y and z.
    const f32 prong[2][3] = {{-22.633368f, -16.79372f, 13.993795f}, {22.598276f, -16.79372f, 13.993795f}};
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < 3; ++i) {
            // Offset times rotation plus the holder's position. Argument 0 is the racer, so the z
            // of the second point is argument 1 + 3 + 2 = 6.
            const f32 want = prong[n][0] * base[i] + prong[n][1] * base[4 + i] + prong[n][2] * base[8 + i] + h.h.pos[i];
            EXPECT_NEAR(F(released[0].args[1 + 3 * n + i]), want, 1e-3) << n << " " << i;
        }
    // Running on through the stowing shows that the mine is not released a second time.
    FramesWhile([&] { return H().state == HOLDER_STOWING; });
    EXPECT_EQ(WatchedCalls("func_8013FC48").size(), 1u);
}

TEST_F(EffectLaunchers, MagneticMineSparksStepEvery4TicksNineApart) {
    // Each case runs 60 updates. At 1 tick the steps fall on ticks 10, 14 and so on to 58, 13 in
    // all; at 2 ticks on updates 5, 7 and so on to 59, 28 in all; at 4 ticks the first comes in
    // update 3 and then one in each update, 58 in all.
    const struct {
        s32 ticks, steps;
    } kCases[] = {{1, 13}, {2, 28}, {4, 58}};
    for (const auto& c : kCases) {
        const s32 ticks = c.ticks;
        SCOPED_TRACE(ticks);
        SetUp();
        D_8017CC58 = ticks;
        Seen();
        Racer().pendingCode = WEAPON_MAGNETIC_MINE;
        Update();
        s32 steps = 0, last = Field<s32>(1392);
        for (int f = 1; f <= 60; ++f) {
            Update();
            const s32 a = Field<s32>(1392), b = Field<s32>(1396);
            // The two sparks stay half a ring of 18 apart. Adding 18 keeps the remainder positive
            // when b is below a: a = 12 and b = 3 give 9.
            EXPECT_EQ((b - a + 18) % 18, 9) << f;
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 18);
            // Counts changes, not distances, which is enough because no rate used here moves a
            // spark more than one step in an update.
            if (a != last) ++steps, last = a;
        }
        // Ten ticks from the set-up, then one every four (the overshoot dropped).
        EXPECT_EQ(steps, c.steps);
    }
}

// ---------------------------------------------------------------------------
// Phosphor Flare.

TEST_F(EffectLaunchers, PhosphorFlareSpinsUnwrappedWhileTakenUpAndWithin360WhenReady) {
    D_8017CC58 = 3;
    Ready(WEAPON_PHOSPHOR_FLARE);
    EXPECT_GT(Field<f32>(1440), 360.0f);  // the take-up does not wrap
    // Ready stops in the update that ends the take-up, with the angle still above 360, so the
    // range is checked only after a further update.
    for (int f = 0; f < 200; ++f) {
        Update();
        for (u32 o : {1436u, 1440u}) {
            EXPECT_GE(Field<f32>(o), 0.0f) << f;
            EXPECT_LT(Field<f32>(o), 360.0f) << f;
        }
    }
}

// The flash light reaches 1,500 in the launch frame, 46 less a tick after;
// unseen, only the launch frame pushes it.
TEST_F(EffectLaunchers, PhosphorFlareFlashLightByPhaseAndView) {
    for (const bool seen : {false, true}) {
        SCOPED_TRACE(seen);
        SetUp();
        D_8017CC58 = 1;
        if (seen) Seen();
        Ready(WEAPON_PHOSPHOR_FLARE);
        // Lights pushed during the take-up must not enter the count below.
        zp2test::ClearWatchedCalls();
        Racer().fireRequest = 1;
        FramesWhile([&] { return WatchedCalls("func_8012A7FC").empty(); });
        ASSERT_EQ(WatchedCalls("func_8012A7FC").size(), 1u);
        FramesWhile([&] { return H().state == HOLDER_FIRING; });
        const auto pushed = WatchedCalls("func_800EED20");
        // Seen, the light is pushed in the launch frame and 31 more. The last reach is 1500 - 31 x
        // 46 = 74, whose square is 5476; the first is 1500 squared, 2250000.
        ASSERT_EQ(pushed.size(), seen ? 32u : 1u);
        EXPECT_EQ(F(pushed.front().args[1]), 2250000.0f);
        if (seen) {
            EXPECT_EQ(F(pushed.back().args[1]), 5476.0f);
        }
        EXPECT_EQ(u32(pushed.front().args[0]), holder_ + 1360);
    }
}

TEST_F(EffectLaunchers, PhosphorFlareLaunchesFromItsCore) {
    D_8017CC58 = 2;
    Ready(WEAPON_PHOSPHOR_FLARE);
    Racer().fireRequest = 1;
    FramesWhile([&] { return WatchedCalls("func_8012A7FC").empty(); });
    const auto launch = WatchedCalls("func_8012A7FC");
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_EQ(Field<f32>(1444), 45.0f);
    // The core is part 5. Its matrix holds the translation in elements 12 to 14, relative to the
    // holder, so the holder's position is added.
    const f32* core = H().partMatrices[5];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F(launch[0].args[1 + i]), core[12 + i] + H().h.pos[i], 1e-3);
    // The sounds of the press and the stop of the spin, for the viewer.
    std::vector<s32> sounds;
    for (const auto& c : WatchedCalls("func_8005E04C")) sounds.push_back(s32(c.args[1]));
    // The run stops at the launch, so sound 82, which comes before the drop, is not in the list
    // yet.
    EXPECT_EQ(sounds, (std::vector<s32>{81, 84, 83}));
}

// ---------------------------------------------------------------------------
// Static Pulse.

TEST_F(EffectLaunchers, StaticPulseRaisesItsArmsThenStowsInOneUpdateOnThePress) {
    Ready(WEAPON_STATIC_PULSE);
    EXPECT_EQ(Field<f32>(1420), -30.0f);
    EXPECT_EQ(Field<f32>(1424), -60.0f);
    EXPECT_EQ(Racer().heldCode, WEAPON_STATIC_PULSE);
    Racer().fireRequest = 1;
    // One update takes the press: the holder is found stowing, not firing, with the request used
    // up and the lock set. The next update already ends the stowing, for which the Smoke Exhaust
    // needs 16.
    Update();
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(Racer().fireRequest, 0);
    EXPECT_EQ(Racer().weaponLock, 15);
    Update();
    EXPECT_EQ(H().state, HOLDER_DROPPING);
}

TEST_F(EffectLaunchers, DiscardedWhenReadyEachIsThrownAwayUnused) {
    for (const s32 code : {17, 22, 27, 29}) {
        SCOPED_TRACE(code);
        SetUp();
        Ready(code);
        // Both requests are set before the same update, which settles the precedence: the discard
        // wins and nothing is launched.
        H().discardRequest = 1;
        Racer().fireRequest = 1;
        Update();
        EXPECT_EQ(H().state, HOLDER_DISCARDING);
        EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
        for (int f = 0; f < 40; ++f) Update();
        EXPECT_EQ(H().state, HOLDER_IDLE);
        EXPECT_TRUE(WatchedCalls("func_8013FC48").empty());
        EXPECT_TRUE(WatchedCalls("func_8012A7FC").empty());
        EXPECT_TRUE(WatchedCalls("func_80144DA0").empty());
    }
}

// Codes 22, 29 and 27 sit at the bike's second mount (+172, +176), the
// Static Pulse at the launchers' (+160, +164).
TEST_F(EffectLaunchers, EachSitsAtItsMount) {
    const struct {
        s32 code;
        f32 height, back;
    } kCases[] = {{22, 12, 8}, {29, 12, 8}, {27, 12, 8}, {17, 6, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        SetUp();
        Ready(c.code);
        // The offset must still hold after 100 further updates in hand.
        for (int f = 0; f < 100; ++f) Update();
        const RacerState& r = Racer();
        f32 d[3];
        for (int i = 0; i < 3; ++i) d[i] = r.frontPoint[i] - r.rearPoint2[i];
        const f32 l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Height along the bike's up, less the distance back along the unit vector from rear to
        // front. With SetUp's points the length is about 229.1, so height 12 and back 8 give about
        // (3.49, 18.98, -1.75).
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(H().mountOffset[i], r.up[i] * c.height - d[i] / l * c.back, 1e-3) << i;
    }
}

// Ready: the base, arms and holders in the main list (culling off before the
// holders), the spinning core in the deferred list. Flashing: the flash quad
// with alpha 256 - 8 x phase, low 8 bits, and no core.
TEST_F(EffectLaunchers, PhosphorFlareDrawsItsPartsCoreAndFlash) {
    constexpr u32 kFlareModel = 0x1400;
    std::memset(D_8017CA50, 0, sizeof D_8017CA50);
    D_8017CA50[16] = TestWord(kFlareModel);
    // Six made-up display list addresses. The upper half 0x8016 marks them as parts of this model
    // and the low digit is the part number.
    for (u32 k = 0; k < 6; ++k) GameStore32(TestWord(kFlareModel) + 4 * k, 0x80160000u + k);
    D_8017CC58 = 1;
    Seen();
    Ready(WEAPON_PHOSPHOR_FLARE);
    // Draws the weapon once and sorts the commands written into part numbers for each list and the
    // alphas of the deferred one.
    auto draw = [&](std::vector<u32>& main, std::vector<u32>& deferred, std::vector<u32>& alphas) {
        // The buffers go back to the same places before each draw, so the second reading does not
        // run on from the first.
        const u32 mainList = TestWord(0x300000);
        D_80173CC0 = mainList;
        D_80178690 = TestWord(0x200000);
        D_8017C7F0 = TestWord(0x280000);
        D_8017C118 = 0;
        func_801206E0(GameWord(&D_80090EA0[0]), holder_, 0);
        main.clear(), deferred.clear(), alphas.clear();
        for (const auto& c : zp2test::AppendedCommands(mainList)) {
            if (c.w0 == 0xDE000000 && (c.w1 >> 16) == 0x8016) main.push_back(c.w1 & 0xF);
            // The marker 99 stands for culling being turned off, so the comparison also checks its
            // place among the parts.
            if (c.w0 == 0xD9FFF9FF) main.push_back(99);
        }
        // Steps two words at a time, one command, up to the end command 0xDF000000. The loop has
        // no other limit and needs a terminated list.
        for (const u32* c = GamePtr<u32>(H().h.displayList);; c += 2) {
            if (c[0] == 0xDE000000 && (c[1] >> 16) == 0x8016) deferred.push_back(c[1] & 0xF);
            // The flash quad has no part list to go by, so it is known by its texture load; 28 is
            // the texture's index in the table.
            if (c[0] == 0xFD100000 && c[1] == D_801747D0[28]) deferred.push_back(28);
            if ((c[0] >> 24) == 0xFA) alphas.push_back(c[1] & 0xFF);
            if (c[0] == 0xDF000000) break;
        }
    };
    std::vector<u32> main, deferred, alphas;
    // An upper half other than 0x8016, so the texture cannot be taken for a part.
    D_801747D0[28] = 0x80280000;
    ViewRecord& view = D_80090EA0[0];
    // Away from the origin, so a core matrix that ignored the camera would show.
    view.pos[0] = 100, view.pos[1] = 200, view.pos[2] = 300;
    draw(main, deferred, alphas);
    EXPECT_EQ(main, (std::vector<u32>{0, 1, 2, 99, 4, 5}));
    EXPECT_EQ(deferred, (std::vector<u32>{3}));
    // The core's matrix: its spin with the weapon's place from the camera.
    u32 coreMatrix = 0;
    for (const u32* c = GamePtr<u32>(H().h.displayList); c[0] != 0xDF000000 && coreMatrix == 0; c += 2)
        if (c[0] == 0xDA380003) coreMatrix = c[1];  // the first: the glows' follow
    ASSERT_NE(coreMatrix, 0u);
    alignas(8) static f32 m[16];
    func_80057A94(coreMatrix, GameWord(m));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m[12 + i], H().partMatrices[5][12 + i] + H().h.pos[i] - view.pos[i], 1e-2) << i;
    Racer().fireRequest = 1;
    FramesWhile([&] { return WatchedCalls("func_8012A7FC").empty(); });
    // One update past the launch alpha is 256 - 8 = 248, whereas at phase 0 the low 8 bits of 256
    // would be 0.
    Update();  // phase 1
    ASSERT_EQ(H().phase, 1);
    draw(main, deferred, alphas);
    EXPECT_EQ(deferred, (std::vector<u32>{28}));
    ASSERT_GE(alphas.size(), 1u);
    EXPECT_EQ(alphas[0], 248u);
}

// What a viewer hears from each, pickup to throw: id, volume, pitch.
TEST_F(EffectLaunchers, TheViewersSoundsFromPickupToThrow) {
    struct Heard {
        s32 id, volume;
        f32 pitch;
        // Lets whole vectors be compared, so the number and order of the sounds count as well as
        // their values.
        bool operator==(const Heard&) const = default;
    };
    const struct {
        s32 code;
        std::vector<Heard> heard;
    } kCases[] = {
        {22, {{81, 0x10000, 1.0f}, {83, 0x10000, 0.8f}, {83, 0x10000, 0.8f}, {82, 0x10000, 1.1f}}},
        {29, {{81, 0x10000, 1.0f}, {83, 0x10000, 1.0f}, {82, 0x10000, 1.1f}}},
        {27, {{81, 0x10000, 1.0f}, {84, 0x10000, 1.0f}, {83, 0x10000, 0.8f}, {82, 0x10000, 1.1f}}},
        {17, {{81, 0x10000, 1.0f}, {83, 0x10000, 0.7f}, {82, 0x10000, 1.1f}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        SetUp();
        Ready(c.code);
        Racer().fireRequest = 1;
        // The log has not been cleared since SetUp, so it still holds the pickup sounds. The run
        // ends at the drop, after the throw's sound 82.
        FramesWhile([&] { return H().state != HOLDER_DROPPING; }, 3000);
        std::vector<Heard> heard;
        for (const auto& call : WatchedCalls("func_8005E04C"))
            heard.push_back({s32(call.args[1]), s32(call.args[2]), F(call.args[3])});
        EXPECT_EQ(heard, c.heard);
    }
}

}  // namespace

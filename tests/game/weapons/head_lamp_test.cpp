// The Head Lamp handed over by the real dispatcher: its lit time and the
// light pushed only while lit, the beam texture's run with the speed, the
// beam's draw and fade, and the dark track's time trial where the place in
// the lap switches it on and off and no speech or raising sound plays.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/holder_rig.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// Both sound fakes, func_8005E004 and func_8005E04C, take the sound as their second argument;
// Count relies on that order.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

// Offsets into the test memory, turned into game addresses by TestWord. The main list and the pool
// lie apart so that commands and matrices written by a draw don't overlap.
constexpr u32 kModel = 0x1000, kData = 0x200000, kMainList = 0x280000, kPool = 0x300000;
// Byte offsets of the lamp's own fields in the holder: the step is an s32 (0 raising, 1 lit, 2
// lowering), the texture run an f32.
constexpr u32 kStep = 1488, kRun = 1484;

// Reaches a holder field by byte offset. The type given has to match what the game keeps there,
// such as s32 for kStep and f32 for kRun.
template <typename T>
T& At(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

// A made-up display list address for model part n. The parts share the upper 24 bits, 0x060019, by
// which the draw test picks them out of the main list.
u32 ModelWord(s32 n) { return 0x06001900u + u32(n); }

// Counts the calls with this sound since the watched calls were last cleared, so a test sees the
// total so far and not the last frame's share.
size_t Count(const char* name, s32 sound) {
    size_t n = 0;
    for (const auto& c : WatchedCalls(name))
        if (s32(c.args[1]) == sound) ++n;
    return n;
}

class HeadLamp : public ::testing::Test {
protected:
    // Tests with a table of cases call this again for a fresh holder per case, so whatever a case
    // changes has to be set back here. The calls are cleared last, to keep those made while
    // building the holder out of the counts.
    void SetUp() override {
        zp2test::InstallSineTable();
        holder_ = zp2test::HolderRig(TestWord(kModel), TestWord(kData));
        ASSERT_NE(holder_, 0u);
        for (s32& c : D_8015BA88) c = 1024;
        D_8014D5B8[2 * 26 + 1] = 1;
        D_80182EA8.setup.mode = 0;
        D_80182EA8.setup.layout = 0;
        D_80091E68 = 2;
        Racer().view = 0x40;
        Racer().player = 1;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    s32 Step() { return At<s32>(H(), kStep); }
    void Update() { func_8011E4C0(holder_, 0); }
    // The dispatcher runs once to take up the pending code; after that the lamp's own update is
    // called directly. The limit of 200 updates turns a holder that never gets ready into a
    // failure instead of a hang.
    void Ready() {
        Racer().pendingCode = WEAPON_HEAD_LAMP;
        func_80111590(holder_, 0);
        for (int f = 0; f < 200 && H().state != HOLDER_READY; ++f) Update();
        ASSERT_EQ(H().state, HOLDER_READY);
    }
    // The place in the lap works the switch under mode 1 together with 11 in D_80091E68; mode 1
    // with another value there leaves the lamp to the button.
    void DarkTrial(s32 layout) {
        D_80182EA8.setup.mode = 1;
        D_80182EA8.setup.layout = layout;
        D_80091E68 = 11;
    }
    // Jumps straight to the lit step without the raising. The phase of 600 matches the full lit
    // time, 300 frames of 2 ticks.
    void Lit() {
        H().state = HOLDER_FIRING;
        At<s32>(H(), kStep) = 1;
        H().phase = 600;
    }
    // The place is the low 16 bits of lapProgress, so p must stay below 65536. The 3 in the upper
    // half makes sure the switch ignores it: 34000 is stored as 230608 and must still count as
    // 34000.
    void Place(u32 p) { Racer().tracker.lapProgress = 0x30000 | p; }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(HeadLamp, ItIsLitThreeHundredFramesAtTwoTicksAndGivesLightOnlyThen) {
    Ready();
    EXPECT_EQ(Racer().heldCode, WEAPON_HEAD_LAMP);
    ASSERT_EQ(WatchedCalls("func_8005CFE0").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8005CFE0")[0].args[0], 130u);
    Racer().fireRequest = 1;
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Count("func_8005E04C", 85), 1u);
    int lit = 0, dark = 0, frames = 0;
    for (; frames < 2000 && H().state == HOLDER_FIRING; ++frames) {
        // Comparing the number of pushes before and after the update ties each push to its own
        // frame, so a light given one frame early or late fails.
        const size_t pushes = WatchedCalls("func_800EED20").size();
        Update();
        const bool pushed = WatchedCalls("func_800EED20").size() != pushes;
        // Read after the update, so the frame that reaches step 1 counts as lit and the frame that
        // leaves it counts as dark. The state is checked too because the step alone doesn't tell
        // that firing has ended.
        const bool on = Step() == 1 && H().state == HOLDER_FIRING;
        (on ? lit : dark) += 1;
        EXPECT_EQ(pushed, on) << frames;
    }
    // 600 ticks at 2 ticks a frame.
    EXPECT_EQ(lit, 300);
    EXPECT_GT(dark, 2);  // raising and lowering gave none
    EXPECT_EQ(Racer().firedCode, WEAPON_HEAD_LAMP);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    // Sound 60 plays when the light goes on and again when it goes off; sound 85 goes with the
    // raising and the lowering.
    EXPECT_EQ(Count("func_8005E004", 60), 2u);
    EXPECT_EQ(Count("func_8005E04C", 85), 2u);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    const s32 score = Racer().stowTicks;
    Update();
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    // A single update of stowing moves on to dropping and adds 20 to stowTicks.
    EXPECT_EQ(Racer().stowTicks, score + 20);
}

TEST_F(HeadLamp, TheLightFollowsTheLampHead) {
    Ready();
    Racer().fireRequest = 1;
    for (int f = 0; f < 200 && Step() != 1; ++f) Update();
    ASSERT_EQ(Step(), 1);
    // The light is kept inside the holder, at byte 1360, and is pushed by its address, which the
    // last check compares.
    const DynamicLight& l = *reinterpret_cast<DynamicLight*>(&At<u8>(H(), 1360));
    const f32* head = H().partMatrices[1];
    // The lamp's body: its tilt (0 while lit) on the weapon's base orientation.
    alignas(8) static f32 base[16];
    const WeaponHolder& h = H();
    // Builds the orientation from the holder's forward and up vectors alone. With no tilt the body
    // must equal it in the first three rows; the fourth, the translation, is left out of the
    // comparison.
    func_80058294(GameWord(base), h.forwardDir[0], h.forwardDir[1], h.forwardDir[2], h.upDir[0], h.upDir[1],
                  h.upDir[2]);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(h.partMatrices[0][i], base[i], 1e-6f) << i;
    // A fixed point in the head's own space. It goes through the head's matrix, row by row plus
    // the translation, and then the holder's position is added because the part matrices are
    // relative to the holder.
    const f32 at[3] = {-0.006436f, 10.058655f, -26.608643f};
    for (int i = 0; i < 3; ++i) {
        const f32 want = at[0] * head[i] + at[1] * head[4 + i] + at[2] * head[8 + i] + head[12 + i];
        EXPECT_NEAR(l.pos[i], want + H().h.pos[i], 1e-3f) << i;
        EXPECT_NEAR(l.dir[i], -head[8 + i] + head[12 + i], 1e-5f) << i;  // the head's translation in it
    }
    EXPECT_EQ(l.kind, 1);
    EXPECT_EQ(l.reach2, 1000000.0f);
    // The loop above stops on the first lit update, so exactly one push has been made.
    ASSERT_EQ(WatchedCalls("func_800EED20").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_800EED20")[0].args[0], GameWord(&l));
}

TEST_F(HeadLamp, TheWeaponCountdownRunsDownInEveryState) {
    Ready();
    Racer().weaponLock = 9;
    Update();
    // One update is 2 ticks, so 9 becomes 7 with the lamp merely ready and not fired.
    EXPECT_EQ(Racer().weaponLock, 7);
}

TEST_F(HeadLamp, TheBeamTextureRunsWithTheSpeed) {
    struct Case {
        f32 vx, vz;
        // The speed over X and Z divided by 8, but at least 1: (30, 40) is a speed of 50 and gives
        // 6.25, while a speed of 3 would give 0.375 and is raised to 1.
        f32 perTick;
    };
    for (const Case c : {Case{0, 40, 5}, Case{30, 40, 6.25f}, Case{0, 16, 2}, Case{0, 8, 1}, Case{0, 3, 1},
                         Case{0, 0, 1}}) {
        SCOPED_TRACE(c.vz);
        SetUp();
        Ready();
        Lit();
        At<f32>(H(), kRun) = 100;
        Racer().velocity[0] = c.vx, Racer().velocity[2] = c.vz;
        Update();
        // Two ticks pass in the update, so a rate of 6.25 takes the run from 100 to 112.5.
        EXPECT_FLOAT_EQ(At<f32>(H(), kRun), 100 + 2 * c.perTick);
    }
}

// What a draw left: the main list's commands and the deferred list's.
struct Drawn {
    std::vector<zp2test::DlCommand> main, deferred;
};

class HeadLampDraw : public HeadLamp {
protected:
    void SetUp() override {
        HeadLamp::SetUp();
        // Static because the game keeps only its address, which must stay good after SetUp
        // returns. Parts 0 and 1 are the body and part 2 is the beam.
        static u32 model[4];
        for (s32 n = 0; n < 4; ++n) model[n] = ModelWord(n);
        D_8017CA50[25] = GameWord(model);
        D_801747D0[62] = 0x0A620000;
        D_801747D0[63] = 0x0A630000;
        std::memset(&camera_, 0, sizeof camera_);
        // A second viewpoint, distinct from D_80090EA0[0], which the test makes the rider's own
        // view.
        camera_.pos[2] = -500;
    }
    // Points the list and the matrix pool back at their starts before drawing, so the result holds
    // this draw alone and the first matrix lands exactly at kPool.
    Drawn Draw(u32 view) {
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80178690 = TestWord(kData);
        func_8011EC50(view, holder_, 0);
        Drawn d;
        d.main = zp2test::AppendedCommands(TestWord(kMainList));
        // Commands are 8 bytes, two words each. The walk ends after the end command 0xDF, or after
        // 256 commands if none turns up.
        for (u32 at = H().h.displayList, n = 0; n < 256; ++n, at += 8) {
            const zp2test::DlCommand c{GameLoad32(at), GameLoad32(at + 4)};
            d.deferred.push_back(c);
            if (c.w0 == 0xDF000000u) break;
        }
        return d;
    }
    ViewRecord camera_;
};

TEST_F(HeadLampDraw, TheBeamShowsWhileLitFadedWithItsRider) {
    struct Case {
        const char* name;
        s32 step, wreck;
        bool own;
        // With the rider invisible the beam is drawn at half strength, 64 for 128, in the rider's
        // own view, and other views get neither beam nor body.
        s32 alpha;  // -1: no beam
        bool body;
    };
    const Case cases[] = {
        {"lit", 1, 0, false, 128, true},
        {"lit in its own view", 1, 0, true, 128, true},
        {"raising", 0, 0, false, -1, true},
        {"lowering", 2, 0, false, -1, true},
        {"rider invisible, own view", 1, 255, true, 64, true},
        {"rider invisible, another view", 1, 255, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Ready();
        Lit();
        At<s32>(H(), kStep) = c.step;
        // The fraction is there to show that the run is cut to a whole number: 5000.7 becomes
        // 5000, and 12 bits of that leave 904 for the tile.
        At<f32>(H(), kRun) = 5000.7f;
        Racer().wreckCount = c.wreck;
        Racer().view = GameWord(&D_80090EA0[0]);
        const Drawn d = Draw(c.own ? GameWord(&D_80090EA0[0]) : GameWord(&camera_));
        std::vector<u32> lists;
        // 0xDE calls a display list. The address test leaves out calls to lists that aren't this
        // model's parts.
        for (const auto& cmd : d.main)
            if (cmd.w0 == 0xDE000000u && cmd.w1 >> 8 == 0x060019u) lists.push_back(cmd.w1);
        const std::vector<u32> body = {ModelWord(0), ModelWord(1)};
        EXPECT_EQ(lists, c.body ? body : std::vector<u32>());
        if (c.alpha < 0) {
            EXPECT_EQ(d.deferred.size(), 1u);  // the lone end
            continue;
        }
        const std::vector<zp2test::DlCommand>& l = d.deferred;
        // Stops a short list here, before the fixed positions below are read.
        ASSERT_GE(l.size(), 6u);
        EXPECT_EQ(l[0], (zp2test::DlCommand{0xDA380003u, TestWord(kPool)}));  // the body again
        EXPECT_EQ(l[1].w1, GameWord(D_80093A98));
        EXPECT_EQ(l[2].w1, GameWord(D_8015C1E8));
        std::vector<u32> images, colours, tiles;
        for (const auto& cmd : l) {
            if (cmd.w0 >> 24 == 0xFD) images.push_back(cmd.w1);
            if (cmd.w0 >> 24 == 0xFA) colours.push_back(cmd.w1);
            // 0xF2 sets the tile size, and the low 12 bits of its first word are the tile's upper
            // T edge, which is where the texture run shows up.
            if (cmd.w0 >> 24 == 0xF2) tiles.push_back(cmd.w0 & 0xFFF);
        }
        EXPECT_EQ(images, (std::vector<u32>{0x0A620000, 0x0A630000}));
        // White with the alpha in the lowest byte: 128 gives 0xFFFFFF80 and 64 gives 0xFFFFFF40.
        EXPECT_EQ(colours, std::vector<u32>{0xFFFFFF00u | u32(c.alpha)});
        EXPECT_EQ(tiles, std::vector<u32>{5000 & 0xFFF});
        EXPECT_EQ(l[l.size() - 2], (zp2test::DlCommand{0xDE000000u, ModelWord(2)}));
        EXPECT_EQ(l.back().w0, 0xDF000000u);
    }
}

// ---------------------------------------------------------------------------
// The dark track's time trial.

TEST_F(HeadLamp, InTheDarkTrialThePlaceInTheLapSwitchesItAndItIsNeverThrownAway) {
    // Set before Ready, so the take-up itself already runs under the trial's rules and must give
    // no speech.
    DarkTrial(0);
    Ready();
    EXPECT_TRUE(WatchedCalls("func_8005CFE0").empty());
    // Short of layout 0's lit stretch, which begins at 33281, so neither the place nor the buttons
    // may start the lamp.
    Place(30000);
    H().discardRequest = 1;
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_READY);  // buttons do nothing here
    // The request is cleared even though it is ignored, so it can't take effect on a later frame.
    EXPECT_EQ(H().discardRequest, 0);
    Place(34000);
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    int frames = 0;
    while (Step() != 1 && frames < 200) Update(), ++frames;
    EXPECT_EQ(Count("func_8005E004", 60), 1u);
    // 1000 updates are 2000 ticks, far past the usual 600, so the lit time can't be what keeps the
    // lamp on or puts it out here.
    for (int f = 0; f < 1000; ++f) Update();
    EXPECT_EQ(Step(), 1);  // held on while within the lit stretch
    Place(39000);
    Update();
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Count("func_8005E004", 60), 2u);
    while (H().state == HOLDER_FIRING && frames < 2000) Update(), ++frames;
    // Back to ready and not to stowing as after a normal use, which is what lets the next lap
    // light it again.
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Count("func_8005E04C", 85), 0u);
    Place(34000);
    Update();
    EXPECT_EQ(H().state, HOLDER_FIRING);  // and on again next lap
}

TEST_F(HeadLamp, ATimeTrialElsewhereUsesTheButtonButStaysSilent) {
    D_80182EA8.setup.mode = 1;
    D_80091E68 = 4;
    Ready();
    EXPECT_TRUE(WatchedCalls("func_8005CFE0").empty());
    // This place would light the lamp on the dark track in the same layout, 0; here it must do
    // nothing.
    Place(34000);
    Update();
    EXPECT_EQ(H().state, HOLDER_READY);
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_FIRING);
    for (int f = 0; f < 500 && H().state == HOLDER_FIRING; ++f) Update();
    // Outside the dark track the lamp is used up as in a race; only the speech and sound 85 are
    // missing.
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(Count("func_8005E004", 60), 2u);
    EXPECT_EQ(Count("func_8005E04C", 85), 0u);
}

TEST_F(HeadLamp, TheDarkTrialsSwitchRangesByLayout) {
    struct Case {
        s32 layout;
        u32 p;
        // What one update does at this place: on is whether a ready lamp starts, off is whether a
        // lit lamp begins to lower. Where both are false the lamp keeps the state it had.
        bool on, off;
    };
    // The cases sit on both sides of each limit. In layout 0 the lamp goes on from 33281 to 38232
    // and off from 38234, while 38233 between them changes nothing. Layout 2 has three lit
    // stretches, and the points tried for layouts 3, 4 and 5 answer like 0, 1 and 2.
    const Case cases[] = {
        {0, 33280, false, false}, {0, 33281, true, false},  {0, 38232, true, false},  {0, 38233, false, false},
        {0, 38234, false, true},  {0, 65535, false, true},  {0, 0, false, false},     {3, 33281, true, false},
        {3, 38234, false, true},  {1, 52480, false, false}, {1, 52481, true, false},  {1, 60514, true, false},
        {1, 60515, false, false}, {1, 60516, false, true},  {4, 52481, true, false},  {2, 32256, false, false},
        {2, 32257, true, false},  {2, 35853, true, false},  {2, 35854, false, false}, {2, 35855, false, true},
        {2, 41215, false, true},  {2, 41216, false, false}, {2, 41217, true, false},  {2, 47586, true, false},
        {2, 47587, false, false}, {2, 47588, false, true},  {2, 53759, false, true},  {2, 53760, false, false},
        {2, 53761, true, false},  {2, 61846, true, false},  {2, 61847, false, false}, {2, 61848, false, true},
        {2, 65535, false, true},  {5, 41217, true, false},  {5, 53760, false, false}, {5, 61848, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " at " << c.p);
        SetUp();
        Ready();
        // The trial begins only after the lamp is ready, so the single update after Place decides
        // the result.
        DarkTrial(c.layout);
        Place(c.p);
        Update();
        EXPECT_EQ(H().state == HOLDER_FIRING, c.on);
        // A second fresh holder, since the first may have started firing; this one is forced lit
        // to try the switching off.
        SetUp();
        Ready();
        DarkTrial(c.layout);
        Lit();
        Place(c.p);
        Update();
        EXPECT_EQ(Step() == 2, c.off);
    }
}

}  // namespace

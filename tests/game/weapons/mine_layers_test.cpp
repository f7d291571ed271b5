// The mine layers on the bike. Proximity Mine: six throws from index 5 down
// to 0 whatever the tick count, five ticks apart, the mines on board gone one
// by one from the highest index. Laser Mine: the spin wraps while carried and
// stops at 360 when released; one mine released at the mine's centre, none
// when the weapon is thrown away first.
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
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Steps the two mine layers frame by frame on racer 0 and checks what each update and draw leaves
// behind. The throw and release functions are replaced by ones that store their arguments in
// sThrows and sDrops, and the other replaced calls are read back through WatchedCalls. A test runs
// SetUp, then Hold to put the holder straight into a weapon and state, then sets the fields it
// cares about, since Hold clears the weapon's own fields. Update picks the weapon's function by
// the holder's code. The draw tests put the list pointers at known places and read the commands
// written there.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

namespace {
// The start point is relative to the holder, the direction is kept as passed, and frame is sFrame
// during the update that threw, so the first Update after SetUp stamps 0.
struct Throw {
    f32 from[3], dir[3];
    s32 frame;
};
std::vector<Throw> sThrows;
// One entry for each release: x, y, z, then the racer's heldCode at that moment, turned to a float
// to fit the row.
std::vector<std::vector<f32>> sDrops;
s32 sFrame = 0;
}  // namespace

// A throw, its point taken relative to the holder's position.
extern "C" void func_80100704(u32 racer, u32 position, u32 direction) {
    Throw t;
    const f32* at = GamePtr<WeaponHolder>(GamePtr<RacerState>(racer)->holder)->h.pos;
    // Taking the holder's position away leaves the rest point in the weapon's own frame, which is
    // what lets MineOf read the mine's index from the height.
    for (int i = 0; i < 3; ++i) t.from[i] = GamePtr<f32>(position)[i] - at[i];
    std::memcpy(t.dir, GamePtr<f32>(direction), sizeof t.dir);
    t.frame = sFrame;
    sThrows.push_back(t);
}

extern "C" u32 func_80139840(u32 racer, u32 point) {
    const f32* p = GamePtr<f32>(point);
    // The code is stored during the call because the same update clears it; looked at afterwards,
    // it would already be WEAPON_NONE.
    sDrops.push_back({p[0], p[1], p[2], f32(GamePtr<RacerState>(racer)->heldCode)});
    return 0x1234;
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;
constexpr u32 kData = 0x200000;

// Tests with several cases call SetUp again by hand for a new holder and empty records. The core_
// member is built once per test, so it lasts through all the cases of that test.
class MineLayer : public ::testing::Test {
protected:
    void SetUp() override {
        holder_ = zp2test::HolderRig(TestWord(kModel), TestWord(kData));
        ASSERT_NE(holder_, 0u);
        // Rest points k at (k, 10 + k, 20 + k); aim points 30 behind each.
        for (s32 k = 0; k < 6; ++k) {
            // Heights run from 10 to 15 with no two alike, so the height alone names the mine.
            // Changing them means changing MineOf too.
            D_8015C004[3 * k] = f32(k), D_8015C004[3 * k + 1] = 10.0f + f32(k), D_8015C004[3 * k + 2] = 20.0f + f32(k);
            D_8015C04C[3 * k] = f32(k), D_8015C04C[3 * k + 1] = 10.0f + f32(k), D_8015C04C[3 * k + 2] = 50.0f + f32(k);
        }
        sThrows.clear();
        sDrops.clear();
        sFrame = 0;
        // Cleared last, so that calls made while the holder was being set up are not counted by a
        // test.
        zp2test::ClearWatchedCalls();
    }

    // Skips the taking up and raising by writing the state directly. Fields such as laser.spin
    // must be set after this call, because the memset zeroes them.
    void Hold(s32 code, s32 state) {
        WeaponHolder& h = H();
        h.code = code;
        h.state = state;
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        if (code == WEAPON_PROXIMITY_MINE) {
            // Mine 5 is the first to go, and 53 is the fully open hatch, the value at which
            // raising ends.
            h.proximity.next = 5;
            h.proximity.hatch = 53;
            Racer().heldCode = WEAPON_NONE;  // marked used by the item use
        } else {
            // The carried pose. Firing brings the arm from 26 to -50, where the mine is released.
            h.laser.arm = 26, h.laser.elbow = -110;
            Racer().heldCode = code;
        }
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    // Any code other than the Proximity Mine goes to the laser function, so Hold has to come
    // first.
    void Update() {
        if (H().code == WEAPON_PROXIMITY_MINE)
            func_80118600(holder_, 0);
        else
            func_80119260(holder_, 0);
        // Counted after the call, so throws made in the n-th update carry n - 1.
        ++sFrame;
    }
    // Which rest point a throw left from: its height above the weapon is 10 + k.
    static s32 MineOf(const Throw& t) { return s32(std::lround(t.from[1] - 10.0f)); }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(MineLayer, ProximityThrowsSixMinesFromFiveDownToZeroWhateverTheTicks) {
    // Tick counts below, at and well above the spacing between throws, to show that a long frame
    // neither skips a mine nor changes the order.
    for (const s32 ticks : {1, 2, 3, 5, 7, 19}) {
        SCOPED_TRACE(ticks);
        // Needed for each tick count: without it the throws of the case before would still be in
        // sThrows and the count of six would fail.
        SetUp();
        D_8017CC58 = ticks;
        Hold(WEAPON_PROXIMITY_MINE, HOLDER_READY);
        Racer().fireRequest = 1;
        // A view that is not zero lets the weapon's sounds through.
        Racer().view = 0x40;
        // The limit of 100 frames keeps a weapon that never stows from hanging the test; the
        // ASSERT after the loop reports it instead.
        for (int f = 0; f < 100 && H().state != HOLDER_STOWING; ++f) {
            const size_t before = sThrows.size();
            Update();
            // Growth of sThrows marks the updates that threw, and the lock is read right after
            // each of them.
            if (sThrows.size() != before) {
                EXPECT_EQ(Racer().weaponLock, 15);
            }
        }
        ASSERT_EQ(H().state, HOLDER_STOWING);
        // next counts down past mine 0, so -1 stands for none left.
        EXPECT_EQ(H().proximity.next, -1);
        // Only the closing sounds, and only for a racer with a view.
        const auto sounds = WatchedCalls("func_8005E04C");
        // Exactly one sound in the whole run, so the six throws themselves add none through this
        // function.
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(s32(sounds[0].args[1]), 84);
        EXPECT_EQ(Racer().fireRequest, 0);
        ASSERT_EQ(sThrows.size(), 6u);
        for (s32 i = 0; i < 6; ++i) {
            EXPECT_EQ(MineOf(sThrows[i]), 5 - i);
            // Each from its own rest point towards its aim point, 30 behind
            // (the model's +z is behind the bike, which heads along +z).
            EXPECT_NEAR(sThrows[i].dir[0], 0.0f, 1e-4);
            EXPECT_NEAR(sThrows[i].dir[1], 0.0f, 1e-4);
            // The direction is not brought to unit length: it keeps the full 30 between rest point
            // and aim point.
            EXPECT_NEAR(sThrows[i].dir[2], -30.0f, 1e-3);
        }
    }
}

TEST_F(MineLayer, ProximityThrowsSixFramesApartAtOneTickAFrame) {
    D_8017CC58 = 1;
    Hold(WEAPON_PROXIMITY_MINE, HOLDER_READY);
    Racer().fireRequest = 1;
    for (int f = 0; f < 100 && H().state != HOLDER_STOWING; ++f) Update();
    ASSERT_EQ(sThrows.size(), 6u);
    EXPECT_EQ(sThrows[0].frame, 1);  // the frame after the press
    // At one tick a frame the frame numbers count ticks, so the throws fall on frames 1, 7, 13,
    // 19, 25 and 31.
    for (size_t i = 1; i < sThrows.size(); ++i) EXPECT_EQ(sThrows[i].frame - sThrows[i - 1].frame, 6);
}

TEST_F(MineLayer, ProximityMinesOnBoardGoOneByOneFromTheHighestIndex) {
    static u32 model[8];
    for (u32 n = 0; n < 8; ++n) model[n] = 0x06001600u + n;
    D_8017CA50[22] = GameWord(model);
    D_8017CC58 = 1;
    Hold(WEAPON_PROXIMITY_MINE, HOLDER_READY);
    Racer().fireRequest = 1;
    std::vector<s32> onBoard;
    for (int f = 0; f < 60 && (H().state == HOLDER_READY || H().state == HOLDER_FIRING); ++f) {
        const size_t thrown = sThrows.size();
        Update();
        // A throw builds the matrices of the mines still on board, each at its rest point.
        if (sThrows.size() != thrown) {
            // next has already gone down by the time the throw is seen. After the first throw it
            // is 4, so matrices 3 to 7 are checked; element 13 is the height relative to the
            // holder.
            for (s32 k = 0; k <= H().proximity.next; ++k) {
                EXPECT_NEAR(H().partMatrices[3 + k][13], 10.0f + f32(k), 1e-3) << k;
            }
        }
        const u32 mainList = TestWord(0x280000);
        // Put back to the start before each draw, so that the commands counted belong to this
        // frame only.
        D_80173CC0 = mainList;
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        func_80118BE8(GameWord(&view), holder_, 0);
        s32 mines = 0;
        for (const auto& cmd : zp2test::AppendedCommands(mainList))
            if (cmd.w0 == 0xDE000000u && cmd.w1 == 0x06001603u) ++mines;
        // Only changes are kept: counts of 6, 6, 5, 5 become 6, 5. The exact list at the end then
        // shows that no step is skipped and no mine comes back.
        if (onBoard.empty() || onBoard.back() != mines) onBoard.push_back(mines);
        EXPECT_EQ(mines, H().proximity.next + 1);
    }
    EXPECT_EQ(onBoard, (std::vector<s32>{6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(MineLayer, ProximityHatchOpensThenHoldsTheCodeAndClosesAfterTheLastMine) {
    Hold(WEAPON_PROXIMITY_MINE, HOLDER_RAISING);
    // Undoes the open hatch that Hold set, so that raising starts from closed.
    H().proximity.hatch = 0;
    int frames = 0;
    while (H().state == HOLDER_RAISING && frames < 100) {
        // Checked before each update, so the code may appear only in the update that ends the
        // raising.
        EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
        Update();
        ++frames;
    }
    EXPECT_EQ(H().state, HOLDER_READY);
    // Exact equality holds only because the angle is clamped to its end value; a plain sum of
    // steps could run past it.
    EXPECT_EQ(H().proximity.hatch, 53.0f);
    EXPECT_EQ(Racer().heldCode, WEAPON_PROXIMITY_MINE);
    H().state = HOLDER_STOWING;
    for (frames = 0; H().state == HOLDER_STOWING && frames < 100; ++frames) Update();
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(H().proximity.hatch, 0.0f);
}

TEST_F(MineLayer, LaserSpinWrapsBelow360WhileCarriedAndStopsAt360WhenReleased) {
    struct Case {
        s32 state;
        f32 spin;
        s32 ticks;
        f32 after;
    };
    // The spin gains 3 degrees a tick and loses 360 once past it: 357 + 6 = 363 gives 3, 350 + 9 =
    // 359 stays, 359 + 3 = 362 gives 2, and 356 + 57 = 413 gives 53.
    for (const Case& c : {Case{HOLDER_TAKING_UP, 357.0f, 2, 3.0f}, Case{HOLDER_TAKING_UP, 350.0f, 3, 359.0f},
                          Case{HOLDER_READY, 359.0f, 1, 2.0f}, Case{HOLDER_READY, 356.0f, 19, 53.0f}}) {
        SCOPED_TRACE(c.spin);
        SetUp();
        D_8017CC58 = c.ticks;
        Hold(WEAPON_LASER_MINE, c.state);
        H().laser.spin = c.spin;
        Update();
        EXPECT_FLOAT_EQ(H().laser.spin, c.after);
    }
    SetUp();
    Hold(WEAPON_LASER_MINE, HOLDER_READY);
    H().laser.spin = 300;
    Racer().fireRequest = 1;
    f32 last = 0;
    for (int f = 0; f < 200 && H().state != HOLDER_STOWING; ++f) {
        Update();
        EXPECT_LE(H().laser.spin, 360.0f);
        // A spin that never goes down cannot have wrapped, so with the limit of 360 above it must
        // come to rest there.
        EXPECT_GE(H().laser.spin, last);
        last = H().laser.spin;
    }
    EXPECT_EQ(H().laser.spin, 360.0f);
}

TEST_F(MineLayer, LaserReleasesOneMineAtItsCentreThenFoldsAway) {
    Hold(WEAPON_LASER_MINE, HOLDER_READY);
    Racer().fireRequest = 1;
    Racer().view = 0x40;
    bool released = false;
    for (int f = 0; f < 400 && H().state != HOLDER_IDLE; ++f) {
        // Taken before the update, to show that the arm reached -50 in the very update that
        // released the mine and not earlier.
        const f32 arm = H().laser.arm;
        Update();
        if (!released && !sDrops.empty()) {
            released = true;
            EXPECT_EQ(H().state, HOLDER_STOWING);
            EXPECT_EQ(arm > -50.0f, true);
            EXPECT_EQ(H().laser.arm, -50.0f);
            const f32* m = H().partMatrices[4];
            // The matrices are relative to the holder, so its position is added to get the point
            // passed to the release.
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sDrops[0][i], m[12 + i] + H().h.pos[i]);
            // Half-way between the arm tips, 40.19 along each second segment
            // (at -20 degrees on the first, 24.82 long, at -50): straight above or
            // below the weapon's point.
            const f32 rad = 3.14159265f / 180.0f;
            // The second segment's angle adds to the first's: -50 - 20 = -70 degrees. That gives
            // about -37.77 - 19.01 = -56.78; the check compares sizes only, so either side of the
            // weapon passes.
            const f32 drop = 40.18966f * std::sin(-70.0f * rad) + 24.816122f * std::sin(-50.0f * rad);
            EXPECT_NEAR(std::fabs(sDrops[0][1] - H().h.pos[1]), std::fabs(drop), 1e-3);
            EXPECT_NEAR(sDrops[0][0], H().h.pos[0], 1e-3);
            EXPECT_NEAR(sDrops[0][2], H().h.pos[2], 1e-3);
            EXPECT_EQ(sDrops[0][3], f32(WEAPON_LASER_MINE));  // still held as it drops
            EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
            EXPECT_EQ(Racer().fireRequest, 0);
        }
    }
    // Counted after the weapon has gone all the way to idle, so a second release while folding
    // away would show.
    EXPECT_EQ(sDrops.size(), 1u);
    EXPECT_EQ(H().state, HOLDER_IDLE);
    std::vector<s32> sounds;
    for (const auto& c : WatchedCalls("func_8005E04C")) sounds.push_back(s32(c.args[1]));
    // Only the first two sounds are fixed; later ones may follow while the arms fold.
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], 84);
    EXPECT_EQ(sounds[1], 83);
}

TEST_F(MineLayer, LaserThrownAwayBeforeFiringDropsNothing) {
    Hold(WEAPON_LASER_MINE, HOLDER_READY);
    // Both requests stand in the same frame, and the discard has to win over the press.
    H().discardRequest = 1;
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    H().discardRequest = 0;
    for (int f = 0; f < 100 && H().state != HOLDER_IDLE; ++f) Update();
    EXPECT_EQ(H().state, HOLDER_IDLE);
    EXPECT_TRUE(sDrops.empty());
}

// The layers' part lists in the order drawn (slot s, list n is the word
// 0x06000000 + 0x100 s + n) and their glows' colours.
TEST_F(MineLayer, DrawsItsPartListsAsTheStateAllowsAndItsGlows) {
    using Draw = void (*)(u32, u32, s32);
    // next matters only to the Proximity Mine cases; glows is how many times the colour rgb must
    // turn up.
    struct Case {
        const char* name;
        s32 code, state, next;
        Draw draw;
        s32 slot;
        std::vector<u32> lists;
        u32 rgb;
        size_t glows;
    };
    // List 3 is drawn once for each mine on board, so next = 2 gives three of them and -1 gives
    // none. While closing no mine is drawn, although next is still 5. The laser's lists 0 and 1
    // drop out once it folds.
    const Case cases[] = {
        {"proximity ready", 18, HOLDER_READY, 5, func_80118BE8, 22, {0, 1, 2, 3, 3, 3, 3, 3, 3}, 0xFFFF00, 2},
        {"proximity laying", 18, HOLDER_FIRING, 2, func_80118BE8, 22, {0, 1, 2, 3, 3, 3}, 0xFFFF00, 2},
        {"proximity all gone", 18, HOLDER_FIRING, -1, func_80118BE8, 22, {0, 1, 2}, 0xFFFF00, 2},
        {"proximity closing", 18, HOLDER_STOWING, 5, func_80118BE8, 22, {0, 1, 2}, 0xFFFF00, 2},
        {"proximity discarded", 18, HOLDER_DISCARDING, 5, func_80118BE8, 22, {0, 1, 2, 3, 3, 3, 3, 3, 3}, 0xFFFF00, 2},
        {"laser ready", 24, HOLDER_READY, 0, func_801198FC, 23, {2, 3, 2, 3, 0, 1}, 0x00FFFF, 4},
        {"laser releasing", 24, HOLDER_FIRING, 0, func_801198FC, 23, {2, 3, 2, 3, 0, 1}, 0x00FFFF, 4},
        {"laser folding", 24, HOLDER_STOWING, 0, func_801198FC, 23, {2, 3, 2, 3}, 0x00FFFF, 4},
    };
    static u32 models[2][8];
    for (s32 m = 0; m < 2; ++m) {
        // The slot and list number are packed into the word so both can be read back: slot 22,
        // list 3 is 0x06001603.
        for (u32 n = 0; n < 8; ++n) models[m][n] = 0x06000000u + 0x100u * u32(22 + m) + n;
        D_8017CA50[22 + m] = GameWord(models[m]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Hold(c.code, c.state);
        if (c.code == WEAPON_PROXIMITY_MINE) H().proximity.next = c.next;
        const u32 mainList = TestWord(0x280000);
        D_80173CC0 = mainList;
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        // When discarding, the part lists are looked for in the holder's own display list only,
        // not in the main one.
        const bool deferred = c.state == HOLDER_DISCARDING;
        c.draw(GameWord(&view), holder_, 0);
        std::vector<u32> lists;
        std::vector<u32> colours;
        // Sorts one command into part lists or colours. White is left out, and the shift drops the
        // low byte, so only the glows' own red, green and blue are compared.
        const auto take = [&](u32 w0, u32 w1) {
            if (w0 == 0xDE000000u && (w1 >> 24) == 0x06) {
                EXPECT_EQ((w1 >> 8) & 0xFF, u32(c.slot));
                lists.push_back(w1 & 0xFF);
            }
            if (w0 == 0xFA000000u && (w1 >> 8) != 0xFFFFFFu) colours.push_back(w1 >> 8);
        };
        if (!deferred)
            for (const auto& cmd : zp2test::AppendedCommands(mainList)) take(cmd.w0, cmd.w1);
        // Commands are 8 bytes each. The walk ends at the 0xDF000000 word, or after 128 commands
        // if that word never comes.
        for (u32 at = H().h.displayList, n = 0; n < 128; ++n, at += 8) {
            const u32 w0 = GameLoad32(at), w1 = GameLoad32(at + 4);
            if (w0 == 0xDF000000u) break;
            take(w0, w1);
        }
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(colours, std::vector<u32>(c.glows, c.rgb));
        bool glowSetUp = false;
        // A second walk, because take keeps only words beginning with 0x06 and so passes over the
        // glow set-up list.
        for (u32 at = H().h.displayList, n = 0; n < 128; ++n, at += 8) {
            if (GameLoad32(at) == 0xDF000000u) break;
            glowSetUp |= GameLoad32(at) == 0xDE000000u && GameLoad32(at + 4) == GameWord(D_8015BC00);
        }
        EXPECT_TRUE(glowSetUp);
    }
}

// The hatches turn about the same pivot, 15.1 above the base, one mirrored:
// a glow 10 out on each stands equally high and equally far to its side.
TEST_F(MineLayer, ProximityGlowsSitOnTheTurnedHatches) {
    // Replaces the glow points with ones 10 out to either side on the hatch's own axis, so the
    // expected place is plain sine and cosine of the hatch angle.
    D_8015C094[0] = 10, D_8015C094[1] = 0, D_8015C094[2] = 0;
    D_8015C0A0[0] = -10, D_8015C0A0[1] = 0, D_8015C0A0[2] = 0;
    Hold(WEAPON_PROXIMITY_MINE, HOLDER_READY);
    H().proximity.next = 0;
    Racer().fireRequest = 1;
    Update();  // laying
    Update();  // the throw builds the parts
    ASSERT_EQ(sThrows.size(), 1u);
    const f32* pos = H().h.pos;
    const f32* left = H().proximity.glow[0];
    const f32* right = H().proximity.glow[1];
    // With the hatch at 53 degrees, 10 out becomes about 7.99 in height and 6.02 to the side.
    const f32 rise = 10.0f * std::sin(53.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(left[1] - pos[1], right[1] - pos[1], 1e-3);
    EXPECT_NEAR(std::fabs(left[1] - pos[1] - 15.096753f), rise, 1e-3);
    EXPECT_NEAR(left[0] - pos[0], -(right[0] - pos[0]), 1e-3);
    EXPECT_NEAR(std::fabs(left[0] - pos[0]), 10.0f * std::cos(53.0f * 3.14159265f / 180.0f), 1e-3);
}

}  // namespace

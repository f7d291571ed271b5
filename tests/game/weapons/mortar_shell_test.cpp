// Mortar shells in the effect pool over a small fixture of their own: a wall
// across the way at z = kWall, a gap without a section for kGapX <= x. The
// shot, the three unarmed updates, the gap in and out of arenas, the 200
// updates, the ending frame and the free, the trail block shared by the
// views, its ribbon, and a full pool.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// Fires shells through the game's own launch, update and draw functions, while the wall sweep, the
// section lookup and the blast are replaced by small fakes. A test calls Fire, steps the effect
// pool with Run and reads the record in place through Slot and Work. The fakes take the pull from
// sPull and report through sSweeps and sBlasts; these are shared by the whole file, so SetUp has
// to reset them before each case. Sound and rumble calls are recorded and read back with
// WatchedCalls. The drawing tests call NewFrame before Draw, so that lists and vertices land at
// known addresses.
ZP2_FAKE(void, func_8009B7FC, (u32 record), (record))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_800732D8, (u32 racer, s32 length, s32 period), (racer, length, period))

namespace {

constexpr f32 kWall = 1000.0f, kGapX = 5000.0f;
// Only x and y reach the shell, since the section fake leaves z out. The game applies its own
// strength: a y of -1 arrives as -0.7 in the blast.
f32 sPull[3] = {0.0f, 0.0f, 0.0f};  // the route's along x across, chosen per test
int sSweeps = 0;
// One recorded blast. The wall test matches a with the shell's velocity and b with the route's
// pull.
struct Blast {
    u32 owner;
    f32 pos[3], a[3], b[3];
};
std::vector<Blast> sBlasts;

void Copy(f32* to, u32 from) { std::memcpy(to, GamePtr<f32>(from), 12); }

}  // namespace

extern "C" {
// The wall stops the sphere short of it.
void func_800FDA98(u32, u32 to, s32 radius, u32 hitOut) {
    ++sSweeps;
    // The position is corrected in place, so the caller goes on from the stopped point. Kind -1
    // stands for no hit and 0 for a hit. With a radius of 10, a centre at z = 1040 is put back to
    // 990.
    CollisionHit& hit = *GamePtr<CollisionHit>(hitOut);
    hit.kind = -1;
    f32* p = GamePtr<f32>(to);
    if (p[2] > kWall - f32(radius)) {
        p[2] = kWall - f32(radius);
        hit.kind = 0;
    }
}
// Sections everywhere but past the gap's edge.
s32 func_800F1604(u32 tracker, u32 point, u32 down) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    const f32* p = GamePtr<f32>(point);
    const bool gap = p[0] >= kGapX;
    // The answer goes into the tracker's current side and the other side is set to -1, so past the
    // gap's edge neither side names a section.
    const int side = t.side == 1 ? 1 : 0;
    t.section[side] = gap ? s16(-1) : s16(5);
    t.section[side ^ 1] = -1;
    // forward x across = the pull's direction.
    t.forward[side][0] = 0, t.forward[side][1] = 0, t.forward[side][2] = 1;
    // With forward (0, 0, 1) the product comes out as (sPull[0], sPull[1], 0). A pull of (0, -1,
    // 0) therefore needs a side axis along -x.
    t.sideAxis[side][0] = sPull[1], t.sideAxis[side][1] = -sPull[0], t.sideAxis[side][2] = 0;
    std::memset(GamePtr<f32>(down), 0, 12);
    return 0;
}
void func_80100DD8(u32 owner, u32 position, u32 a, u32 b) {
    // The vectors are copied during the call, so later updates of the shell cannot change what was
    // recorded.
    Blast x{owner, {}, {}, {}};
    Copy(x.pos, position);
    Copy(x.a, a);
    Copy(x.b, b);
    sBlasts.push_back(x);
}
}

namespace {

using zp2test::TestWord;

constexpr u32 kData = 0x200000, kMainList = 0x280000, kPool = 0x300000;

EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
MortarWork& Work(u32 record) { return *reinterpret_cast<MortarWork*>(Slot(record).work); }

// Walks the list of live records from its head. The bound of 30 stops the walk if the links ever
// form a loop, and is also the highest count it can return.
s32 Active() {
    s32 n = 0;
    for (u32 at = D_80164918; at != 0 && n < 30; at = Slot(at).next) ++n;
    return n;
}

class MortarShell : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        // Empties the effect pool; the gap test calls SetUp again for each case and counts on a
        // fresh list.
        func_800FF8E0();
        D_8017CC58 = 1;
        D_8017C958 = 0;
        D_80174C14 = 0;
        sPull[0] = sPull[1] = sPull[2] = 0.0f;
        sSweeps = 0;
        sBlasts.clear();
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.heldCode = WEAPON_NONE;  // moved to the fired slot at the press
        r.up[1] = 1.0f;
        r.heading[2] = 1.0f;
        r.velocity[2] = 30.0f;
        // The racer is on section 5 through side 0, the same number the section fake gives, so a
        // shell sees no other section before the gap.
        r.tracker.section[0] = 5;
        r.tracker.section[1] = -1;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }

    // A shell from `at` aimed along `aim`; its record.
    u32 Fire(f32 x, f32 y, f32 z, f32 ax, f32 ay, f32 az) {
        static f32 at[3], aim[3];
        at[0] = x, at[1] = y, at[2] = z;
        aim[0] = ax, aim[1] = ay, aim[2] = az;
        // A new record becomes the head of the list, so an unchanged head means that no shell was
        // made, and Fire returns 0. The arrays are static, so their addresses stay valid after the
        // return, but the next shot overwrites them.
        const u32 before = D_80164918;
        func_80125458(GameWord(&Racer()), GameWord(at), GameWord(aim));
        return D_80164918 != before ? D_80164918 : 0;
    }
    void Run() { func_800FFA10(); }

    zp2test::GameCore core_;
};

TEST_F(MortarShell, TheShotTakesTheHeldCodeFliesAlongTheAimAndSounds) {
    const u32 s = Fire(10, 20, 30, 0, 0.6f, 0.8f);
    ASSERT_NE(s, 0u);
    const EffectSlot& e = Slot(s);
    const MortarWork& w = Work(s);
    EXPECT_EQ(e.type, WEAPON_NONE);
    EXPECT_EQ(e.drawFlags & 1, 1);
    EXPECT_EQ(e.pos[0], 10.0f);
    EXPECT_EQ(e.pos[2], 30.0f);
    EXPECT_FLOAT_EQ(w.vel[0], 0.0f);
    EXPECT_FLOAT_EQ(w.vel[1], 24.0f);
    EXPECT_FLOAT_EQ(w.vel[2], 32.0f + 30.0f);  // 40 x aim + heading x the racer's speed
    EXPECT_EQ(w.up[1], 1.0f);
    EXPECT_EQ(w.speed, 30.0f);
    EXPECT_EQ(w.arming, 3);
    EXPECT_EQ(w.flight, 200);
    EXPECT_EQ(w.state, 0);
    // Neither 0 nor 1, the parities the drawing tests pass, so the first draw finds no trail block
    // it could reuse.
    EXPECT_EQ(w.builtParity, -1);
    EXPECT_EQ(w.route[1], 5);
    EXPECT_EQ(w.widthMax, 40.0f);
    // This is 40 / 13, the maximum width spread over thirteen steps.
    EXPECT_FLOAT_EQ(w.widthGrow, 3.0769231f);
    EXPECT_EQ(w.widthShrink, -10.0f);
    // The size of the spin is fixed but its sign is not, so both directions pass.
    EXPECT_TRUE(w.spin == 4096 || w.spin == -4096);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005E004").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005E004")[0].args, (std::vector<u64>{GameWord(&Racer()), 51}));
    ASSERT_EQ(zp2test::WatchedCalls("func_800732D8").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_800732D8")[0].args, (std::vector<u64>{GameWord(&Racer()), 8, 0}));
}

TEST_F(MortarShell, AFullPoolTakesNoShellAndMakesNoSoundOrRumble) {
    // Takes records until the allocator returns 0, so the shot below finds none left.
    while (func_800FF954(90) != 0) {
    }
    EXPECT_EQ(Fire(0, 0, 0, 0, 0, 1), 0u);
    EXPECT_TRUE(zp2test::WatchedCalls("func_8005E004").empty());
    EXPECT_TRUE(zp2test::WatchedCalls("func_800732D8").empty());
}

// The wall is crossed in the first update already, but the first three test
// nothing.
TEST_F(MortarShell, AShellIntoAWallExplodesAtTheEarliestOnItsFourthUpdateAndIsFreedTheNext) {
    sPull[1] = -1.0f;
    // The 40 of the shot and the racer's 30 add up to 70 along z, so the first update carries the
    // shell from 970 to 1040, beyond the 990 where the fake stops it.
    const u32 s = Fire(0, 100, kWall - 30, 0, 0, 1);
    ASSERT_NE(s, 0u);
    for (int u = 1; u <= 3; ++u) {
        // Read before the update, because Run changes the velocity in place.
        const f32 climb = Work(s).vel[1];
        Run();
        EXPECT_FLOAT_EQ(Work(s).vel[1], climb - 1.4f) << u;  // twice the pull of 0.7 an update
        EXPECT_EQ(sSweeps, 0) << u;
        EXPECT_TRUE(sBlasts.empty()) << u;
        EXPECT_EQ(Work(s).state, 0) << u;
    }
    Run();
    EXPECT_EQ(sSweeps, 1);
    ASSERT_EQ(sBlasts.size(), 1u);
    const Blast& b = sBlasts[0];
    EXPECT_EQ(b.owner, 0u);  // spares nobody
    EXPECT_EQ(b.pos[2], kWall - 10.0f);  // where the sphere stopped
    EXPECT_FLOAT_EQ(b.b[1], -0.7f);  // the route's pull
    EXPECT_FLOAT_EQ(b.a[2], Work(s).vel[2]);
    EXPECT_EQ(Work(s).state, 1);
    EXPECT_EQ(Work(s).flight, 0);
    // The shell has exploded but is still linked for its ending frame; the next update frees it
    // and must not add a second blast.
    EXPECT_EQ(Active(), 1);
    Run();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(sBlasts.size(), 1u);
}

TEST_F(MortarShell, OverAGapAShellVanishesOutsideArenasAndFliesOnInOne) {
    struct Case {
        s32 arena;
        bool ends;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.arena);
        // Each case needs an empty pool and no recorded blasts. SetUp also clears the arena flag,
        // so the flag is set after it.
        SetUp();
        D_8017C958 = c.arena;
        // Along x only the shot's own 40 counts, so one update takes the shell from 4980 to 5020,
        // past the edge at 5000.
        const u32 s = Fire(kGapX - 20, 100, 0, 1, 0, 0);
        ASSERT_NE(s, 0u);
        Run();  // over the gap
        EXPECT_EQ(Work(s).state, c.ends ? 1 : 0);
        EXPECT_EQ(Work(s).flight, c.ends ? 0 : 199);
        // Ten more updates free the ended shell, and carry the other well past its three unarmed
        // updates while it is still over the gap.
        for (int u = 0; u < 10; ++u) Run();
        EXPECT_EQ(Active(), c.ends ? 0 : 1);
        EXPECT_TRUE(sBlasts.empty());
    }
}

TEST_F(MortarShell, AShellThatTouchesNothingEndsAfter200UpdatesWithoutABlast) {
    // Starts far in front of the wall and flies away from it, with x staying at 0, so neither the
    // wall nor the gap can end the flight early.
    const u32 s = Fire(0, 100, -100000, 0, 0, -1);
    ASSERT_NE(s, 0u);
    int updates = 0;
    // The limit of 500 keeps a shell that never ends from hanging the test; the count below would
    // then fail.
    while (Work(s).state == 0 && updates < 500) {
        Run();
        ++updates;
    }
    EXPECT_EQ(updates, 200);
    EXPECT_TRUE(sBlasts.empty());
    EXPECT_EQ(Active(), 1);
    Run();
    EXPECT_EQ(Active(), 0);
}

class MortarShellDraw : public MortarShell {
protected:
    void SetUp() override {
        MortarShell::SetUp();
        static u32 model[16];
        model[8] = 0x06000E20;  // the shell's list, word +32
        D_8017CA50[14] = GameWord(model);
        D_801747D0[7] = 0x0A070000;
        D_801747D0[1] = 0x0A010000;
        D_80093B08 = 0x06000B08;
    }
    void Draw(const ViewRecord& view, u32 record, s32 parity) {
        // The parity is passed both in the global and as an argument, and the two have to agree.
        D_80091E70 = parity;
        func_80125BFC(GameWord(&view), record, parity);
    }
    void NewFrame() {
        // Rewinds the main list, the matrix pool with its count, and the data buffer. Without this
        // the tests could not name the addresses they expect.
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80178690 = TestWord(kData);
    }
};

TEST_F(MortarShellDraw, TwoViewsShareOneTrailBlockAFrameAndEachDrawsShellAndTrail) {
    const u32 s = Fire(0, 100, 0, 0, 0, -1);
    for (int u = 0; u < 5; ++u) Run();
    static ViewRecord views[2];
    std::memset(views, 0, sizeof views);
    // A second camera position shows that the block does not depend on the view.
    views[1].pos[0] = 300.0f;
    NewFrame();
    Draw(views[0], s, 0);
    const u32 block = Work(s).trailBlock;
    EXPECT_EQ(block, TestWord(kData));
    const u32 after = D_80178690;
    Draw(views[1], s, 0);
    EXPECT_EQ(Work(s).trailBlock, block);
    // The trail block is 16 points of 4 vertices at 16 bytes each, 1024 bytes. Taking that from
    // the first draw's use leaves the size of one list.
    EXPECT_EQ(D_80178690 - after, after - block - 1024);  // only its own list the second time
    const auto main = zp2test::AppendedCommands(TestWord(kMainList));
    std::vector<u32> calls;
    for (const auto& c : main)
        if (c.w0 == 0xDE000000u) calls.push_back(c.w1);
    EXPECT_EQ(calls, (std::vector<u32>{0x06000B08, GameWord(D_8015C400), 0x06000E20, 0x06000B08,
                                       GameWord(D_8015C400), 0x06000E20}));
    // The second view's trail list: set-up, textures 7 and 1, the blocks.
    std::vector<zp2test::DlCommand> list;
    // Reads two words per command up to the end command, and gives up after 32 if there is none.
    for (u32 at = Slot(s).displayList, n = 0; n < 32; ++n, at += 8) {
        list.push_back({GameLoad32(at), GameLoad32(at + 4)});
        if (list.back().w0 == 0xDF000000u) break;
    }
    std::vector<zp2test::DlCommand> want = {{0xDE000000u, GameWord(D_80093A98)}, {0xDE000000u, GameWord(D_8015C420)}};
    ASSERT_GE(list.size(), 17u);
    EXPECT_EQ(list[0], want[0]);
    EXPECT_EQ(list[1], want[1]);
    EXPECT_EQ(list[2].w1, 0x0A070000u);
    EXPECT_EQ(list[6].w1, 0x0A010000u);
    EXPECT_EQ(list[10].w0, 0xDA380003u);
    // The first two loads take 32 vertices each and the last takes 8. They start at vertices 0, 28
    // and 56, which are points 0, 7 and 14, so neighbouring loads share a point and the ribbon has
    // no break.
    EXPECT_EQ(list[11], (zp2test::DlCommand{0x01020040u, block}));
    EXPECT_EQ(list[12], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015CFD8)}));
    EXPECT_EQ(list[13], (zp2test::DlCommand{0x01020040u, block + 28 * 16}));
    EXPECT_EQ(list[14], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015CFD8)}));
    EXPECT_EQ(list[15], (zp2test::DlCommand{0x01008010u, block + 56 * 16}));
    EXPECT_EQ(list[16], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015D088)}));

    // The next frame builds its own.
    Run();
    NewFrame();
    // NewFrame has just rewound the buffer to kData, where the old block lies. Moving it on makes
    // a rebuilt block differ from a reused one by its address.
    D_80178690 = TestWord(kData + 0x10000);
    Draw(views[0], s, 1);
    EXPECT_EQ(Work(s).trailBlock, TestWord(kData + 0x10000));
}

TEST_F(MortarShellDraw, InItsEndingFrameNeitherShellNorTrailIsDrawn) {
    const u32 s = Fire(0, 100, kWall - 30, 0, 0, 1);
    // Three unarmed updates and the one that explodes; a fifth would free the record before it
    // could be drawn.
    for (int u = 0; u < 4; ++u) Run();
    ASSERT_EQ(Work(s).state, 1);
    static ViewRecord view;
    std::memset(&view, 0, sizeof view);
    NewFrame();
    Draw(view, s, 0);
    // The list still has to be valid, so it holds just the end command, while no matrix, vertex
    // data or main list command is used.
    EXPECT_EQ(GameLoad32(Slot(s).displayList), 0xDF000000u);
    EXPECT_TRUE(zp2test::AppendedCommands(TestWord(kMainList)).empty());
    EXPECT_EQ(D_8017C118, 0);
    EXPECT_EQ(D_80178690, TestWord(kData));
}

// Flying straight along -z: the newest point at the shell, the others 70
// further back an update; the blades at right angles to the flight, a third
// of a turn apart; the widths grow 40/13 a point to 40, then fall by 10.
TEST_F(MortarShellDraw, TheRibbonTrailsBehindWithThreeBladesAndItsWidths) {
    const u32 s = Fire(0, 100, 0, 0, 0, -1);
    // More updates than the ribbon's 16 points, so every point lies on the path flown.
    for (int u = 0; u < 20; ++u) Run();
    static ViewRecord view;
    std::memset(&view, 0, sizeof view);
    NewFrame();
    Draw(view, s, 0);
    const DrawVertex* v = GamePtr<DrawVertex>(Work(s).trailBlock);
    // Point 0 is the oldest. The width is 38.8 at point 11 and 41.9 at point 12: passing 40 turns
    // the growth round but does not cut the width to 40. Points 13 to 15 then have 31.9, 21.9 and
    // 11.9.
    f32 width = 5.0f, grow = 40.0f / 13.0f;
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const DrawVertex* q = v + 4 * k;
        EXPECT_EQ(q[0].x, 0);
        EXPECT_EQ(q[0].y, 0);
        EXPECT_EQ(q[0].z, s16(70 * (15 - k)));  // behind the shell, along +z
        // The inner points step down by 0x300, from 0x2A00 at point 1 to 0x300 at point 14; the
        // two end points have values of their own outside that row.
        const s16 a = s16(k == 0 ? 0x2F80 : k == 15 ? 0x80 : 0x2D00 - 0x300 * k);
        EXPECT_EQ(q[0].s, a);
        EXPECT_EQ(q[0].t, 0x700);
        f32 d[3][3];
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(q[1 + b].s, a);
            EXPECT_EQ(q[1 + b].t, 0x100);
            d[b][0] = f32(q[1 + b].x - q[0].x), d[b][1] = f32(q[1 + b].y - q[0].y), d[b][2] = f32(q[1 + b].z - q[0].z);
            const f32 len = std::sqrt(d[b][0] * d[b][0] + d[b][1] * d[b][1] + d[b][2] * d[b][2]);
            EXPECT_NEAR(len, width, 1.5f);
            EXPECT_NEAR(d[b][2], 0.0f, 1.0f);  // across the flight
        }
        // Vertex coordinates are whole numbers, so on short blades rounding would spoil the angle.
        // Points 5 to 14 are wide enough.
        if (width > 20.0f) {
            for (int b = 0; b < 3; ++b) {
                const f32* x = d[b];
                const f32* y = d[(b + 1) % 3];
                const f32 c = (x[0] * y[0] + x[1] * y[1]) /
                              (std::sqrt(x[0] * x[0] + x[1] * x[1]) * std::sqrt(y[0] * y[0] + y[1] * y[1]));
                // The cosine of 120 degrees.
                EXPECT_NEAR(c, -0.5f, 0.08f);
            }
        }
        width += grow;
        if (width >= 40.0f) grow = -10.0f;
    }
}

}  // namespace

// Flame billboards, smoke plumes and the wind over a fake object allocator
// and heap handing out test blocks, the random generator scripted where a
// case needs it, and the draws' float matrices watched on their way to the
// matrix pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;

// Objects and heap blocks from test memory; the heap gives out sHeapBlocks more.
u32 sNext = 0;
// Counts blocks from func_8004D4A8 only. Objects from func_800978BC are not charged, so an object
// can still be made when the heap is empty.
s32 sHeapBlocks = 1000;
std::deque<s32> sRandom;  // scripted answers of the random generator, then the real one

// Hands out addresses in rising order, rounded up to 16 bytes, so 24 bytes move sNext by 32. The
// 0xEE fill makes a field that a spawner forgets to set stand out from a zero. Reset must run
// first to give sNext its start.
u32 Take(u32 size) {
    const u32 at = sNext;
    sNext += (size + 15) & ~15u;
    std::memset(GamePtr(at), 0xEE, size);
    return at;
}

// Puts the globals that the spawners read back to a known state. Taking starts again from the same
// address, so objects and references from before a Reset are overwritten by the next takes and
// must not be used after it.
void Reset() {
    sNext = zp2test::TestWord(0x100000);
    sHeapBlocks = 1000;
    sRandom.clear();
    // With no animator here, the next texture set has to make one. TheAnimator() may be called
    // only after that.
    D_800B2D68 = 0;
    D_800B2A20 = 0;
    // The rows below carry mask 7, which shares a bit with 1, so they spawn by default.
    D_80091FD0 = 1;
    D_80091FCC = 0;
    D_8017C950 = 1;
    // The number of ticks one update call stands for. Tests that set 3 must put it back to 1
    // before they count single ticks.
    D_8017CC58 = 1;
    D_80091F7C = 0x1234;
    D_80091F7E = 0x5678;
    // Six palettes at distinct addresses, so a check on the address tells which one was chosen.
    for (u32 i = 0; i < 6; ++i) D_800B2CB0[i] = zp2test::TestWord(0x9000 + 0x100 * i);
    D_8017C7F0 = zp2test::TestWord(0x340000);  // the matrix pool
    D_8017C118 = 0;
    zp2test::ClearWatchedCalls();
}

// A level-object row: type, mask, then s16 and s32 fields and bytes.
struct Row {
    alignas(4) u8 bytes[32] = {};
    Row(u8 type, u8 mask) {
        bytes[0] = type;
        bytes[1] = mask;
    }
    // The setters return the row so that a spawner's fields can be chained in one expression.
    // Offsets are not checked, so a field has to end within the 32 bytes.
    Row& S16(u32 at, s16 v) {
        std::memcpy(bytes + at, &v, 2);
        return *this;
    }
    Row& S32(u32 at, s32 v) {
        std::memcpy(bytes + at, &v, 4);
        return *this;
    }
    Row& Byte(u32 at, u8 v) {
        bytes[at] = v;
        return *this;
    }
    // Copies the row into test memory, because the spawners take an address and write to the row
    // when the course is mirrored. The Row object itself stays as built.
    u32 Place(u32 offset) const {
        const u32 at = zp2test::TestWord(offset);
        std::memcpy(GamePtr(at), bytes, 32);
        return at;
    }
};

// Position 100, 50, -20. The sizes are 16.16 fixed point, so 0x20000 is 2.0 and 0x30000 is 3.0.
// Byte 28 picks the kind, and 9, 8, 7 are the colour.
Row Billboard(u8 kindByte = 5) {
    return Row(1, 7).S32(8, 100).S32(12, 50).S32(16, -20).S32(20, 0x20000).S32(24, 0x30000).Byte(28, kindByte).Byte(29, 9).Byte(30, 8).Byte(31, 7);
}

// The size 0x28000 is 2.5 in 16.16, of which only the 2 is used. Byte 24 is the wind factor out of
// 255, so 51 gives 0.2. The bytes 1 to 6 are two colours with distinct digits, so that swapped
// channels show.
Row Plume() {
    return Row(3, 7).S16(2, 0).S16(4, 536).S16(6, 0).S32(8, 10).S32(12, 20).S32(16, 30).S32(20, 0x28000).Byte(24, 51)
        .Byte(25, 1).Byte(26, 2).Byte(27, 3).Byte(28, 4).Byte(29, 5).Byte(30, 6);
}

FlameBillboard& BillboardAt(u32 o) { return *GamePtr<FlameBillboard>(o); }

// A billboard from a row: its object is the first one taken (the animator
// its texture set may need comes after it).
u32 NewBillboard(u32 row) {
    const u32 at = sNext;
    func_8009B928(row);
    return at;
}
FlameAnimator& TheAnimator() { return *GamePtr<FlameAnimator>(D_800B2D68); }

// The commands of an object's list up to its end.
std::vector<std::pair<u32, u32>> ListOf(u32 list) {
    std::vector<std::pair<u32, u32>> out;
    // The 200-command cap stops the walk if a list has no end command. The end itself is kept, so
    // an empty list has size 1.
    for (const u32* c = GamePtr<const u32>(list); out.size() < 200; c += 2) {
        out.push_back({c[0], c[1]});
        if (c[0] == 0xDF000000) break;
    }
    return out;
}

// The float matrices the draws convert, with their translations.
struct Converted {
    // Copied when the conversion is called, so a draw may reuse its matrix buffer without changing
    // what was recorded.
    f32 m[16];
    f32 d[3];
};
std::vector<Converted> sConverted;

}  // namespace

extern "C" {
// Stands in for the object allocator. Only the link and the 8 bytes at 28 are cleared, the rest
// stays 0xEE. D_800B2A28 is set to the newest object, which is how the tests find a plume or the
// wind object after its spawner returns.
u32 func_800978BC(s32 size) {
    const u32 o = Take(u32(size));
    GamePtr<GameObject>(o)->next = 0;
    std::memset(GamePtr<u8>(o) + 28, 0, 8);
    D_800B2A28 = o;
    return o;
}
// Returns 0 once sHeapBlocks is used up, which lets a case make the heap fail at an exact
// allocation.
u32 func_8004D4A8(s32 size) {
    if (sHeapBlocks <= 0) return 0;
    --sHeapBlocks;
    return Take(u32(size));
}
s32 __real_func_80058940(s32 n);
// The linker's wrap option sends calls to func_80058940 here, and the __real_ name reaches the
// game's own generator. A scripted answer is returned as it is, whatever range n asks for, so the
// script must hold values that fit the call.
s32 __wrap_func_80058940(s32 n) {
    if (sRandom.empty()) return __real_func_80058940(n);
    const s32 v = sRandom.front();
    sRandom.pop_front();
    return v;
}
void __real_func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz);
// Records the matrix and its translation, then passes the call on, so the matrix pool is still
// filled as in a real draw.
void __wrap_func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz) {
    Converted c;
    std::memcpy(c.m, GamePtr(source), sizeof c.m);
    c.d[0] = dx, c.d[1] = dy, c.d[2] = dz;
    sConverted.push_back(c);
    __real_func_80056C2C(source, fixed, dx, dy, dz);
}
void func_8004EF78(u32 point, u32 tracker, s32 search) {
    zp2test::RecordCall("func_8004EF78", zp2test::CallArgs(point, tracker, search));
}
// Answers every point with the same downward vector. The values differ in size and sign, so a
// wrong sign or a swapped axis shows in a billboard's up vector.
s32 func_800F1604(u32, u32, u32 down) {
    f32* d = GamePtr<f32>(down);
    d[0] = 0.5f, d[1] = -3.0f, d[2] = 0.25f;
    return 0;
}
}

TEST(FlameSpawners, RowsLayoutsMirrorsAndKinds) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        // A row whose layout misses the race's, and a plume in two views: nothing, length 32.
        Reset();
        // Mask 7 has no bit in common with 8, so both rows are turned away.
        D_80091FD0 = 8;
        CHILD_CHECK_EQ(check, func_8009B928(Billboard().Place(0)), 32);
        CHILD_CHECK_EQ(check, func_8009C9D0(Plume().Place(0x40)), 32);
        // The layout matches again, so the refusal that follows can come only from the two views.
        D_80091FD0 = 1;
        D_8017C950 = 2;
        CHILD_CHECK_EQ(check, func_8009C9D0(Plume().Place(0x40)), 32);
        CHILD_CHECK_EQ(check, sNext, zp2test::TestWord(0x100000));  // nothing taken

        struct Kind {
            u8 byte;
            s32 kind;
        };
        // From 5 to 11 the kind is the byte minus 5: 5 gives 0, 7 gives 2 and 11 gives 6. The
        // bytes just outside, 4 and 12, fall back to kind 0.
        for (const Kind& k : std::vector<Kind>{{4, 0}, {12, 0}, {5, 0}, {7, 2}, {11, 6}}) {
            check.Case("kind byte " + std::to_string(k.byte));
            // Without a Reset for each byte, the sets would pile up in one animator and the count
            // of 1 below would fail.
            Reset();
            const u32 made = NewBillboard(Billboard(k.byte).Place(0));
            const FlameBillboard& b = BillboardAt(made);
            CHILD_CHECK_EQ(check, TheAnimator().count, 1);
            CHILD_CHECK_EQ(check, TheAnimator().sets[0].kind, k.kind);
            // Seven kinds, six palettes: the last kind takes the sixth.
            CHILD_CHECK_EQ(check, TheAnimator().sets[0].palette, D_800B2CB0[k.kind < 6 ? k.kind : 5]);
            CHILD_CHECK_EQ(check, b.colourTexture, TheAnimator().sets[0].colourTexture);
            CHILD_CHECK_EQ(check, b.intensityTexture, TheAnimator().sets[0].intensityTexture);
            CHILD_CHECK_EQ(check, b.pos[0], 100.0f);
            CHILD_CHECK_EQ(check, b.size[0], 2.0f);
            CHILD_CHECK_EQ(check, b.size[1], 3.0f);
            CHILD_CHECK_EQ(check, b.size[2], 1.0f);
            // Packs the three channels into one number, so 987 checks both their values and their
            // order.
            CHILD_CHECK_EQ(check, b.colour[0] * 100 + b.colour[1] * 10 + b.colour[2], 987);
            CHILD_CHECK_EQ(check, b.flags & 1, 1);
            CHILD_CHECK_EQ(check, b.update, GameWord(reinterpret_cast<void*>(&func_8009BAB8)));
            CHILD_CHECK_EQ(check, b.draw, GameWord(reinterpret_cast<void*>(&func_8009BB50)));
        }

        check.Case("mirrored");
        Reset();
        D_80091FCC = 1;
        const u32 row = Billboard().S16(2, 30).Place(0);
        CHILD_CHECK_EQ(check, BillboardAt(NewBillboard(row)).pos[0], -100.0f);
        // The mirror is written back into the row as well as into the object: x goes from 100 to
        // -100 and the field at 2 from 30 to -30.
        CHILD_CHECK_EQ(check, *GamePtr<s32>(row + 8), -100);
        CHILD_CHECK_EQ(check, *GamePtr<s16>(row + 2), -30);
        const u32 plumeRow = Plume().S16(2, 40).Place(0x40);
        func_8009C9D0(plumeRow);
        const SmokePlume& mp = *GamePtr<SmokePlume>(D_800B2A28);
        CHILD_CHECK_EQ(check, mp.pos[0], -10.0f);
        CHILD_CHECK_EQ(check, *GamePtr<s16>(plumeRow + 2), -40);
        CHILD_CHECK(check, mp.velocity[0] < 0.0f);

        check.Case("plume");
        Reset();
        // The stamp starts one behind this value, so 77 gives the 76 checked below.
        D_8017C8A4 = 77;
        func_8009C9D0(Plume().Place(0x40));
        const SmokePlume& p = *GamePtr<SmokePlume>(D_800B2A28);
        CHILD_CHECK_EQ(check, p.scale[0], 2.0f);
        CHILD_CHECK_EQ(check, p.scale[1], 1.0f);
        CHILD_CHECK_EQ(check, p.scale[2], 2.0f);
        CHILD_CHECK_EQ(check, p.velocity[0], 0.0f);
        CHILD_CHECK_EQ(check, p.velocity[1], 2.0f);
        CHILD_CHECK_EQ(check, p.velocity[2], 0.0f);
        CHILD_CHECK_EQ(check, p.cullRadius, 1536.0f);
        CHILD_CHECK_NEAR(check, p.windFactor, 0.2f, 1e-7f);
        // Each channel is a digit: 1 + 20 + 300 is 321, and the second colour's 4 + 50 + 600 is
        // 654.
        CHILD_CHECK_EQ(check, p.colour1[0] + p.colour1[1] * 10 + p.colour1[2] * 100, 321);
        CHILD_CHECK_EQ(check, p.colour2[0] + p.colour2[1] * 10 + p.colour2[2] * 100, 654);
        CHILD_CHECK_EQ(check, p.colour1[3] + p.colour2[3], 510);
        CHILD_CHECK_EQ(check, p.stamp, 76);
        for (int i = 0; i < 8; ++i) {
            // The puffs are staggered 33 ticks apart: puff 0 waits 319, puff 1 waits 286, and puff
            // 7 waits 88 and so appears first.
            CHILD_CHECK_EQ(check, p.puffs[i].timer, 319 - 33 * i);
            CHILD_CHECK_EQ(check, p.puffs[i].size, 100);
            CHILD_CHECK_EQ(check, p.puffs[i].spin, 200);
            CHILD_CHECK_EQ(check, p.puffs[i].state + p.puffs[i].alpha + p.puffs[i].mix + p.puffs[i].angle, 0);
        }
        // Only the size's whole part counts, truncated; a whole part of 0 is 1.
        for (s32 size : {0x8000, -0x28000}) {
            func_8009C9D0(Plume().S32(20, size).Place(0x40));
            // 0x8000 is 0.5, whose whole part 0 becomes 1. -0x28000 is -2.5 and is cut towards
            // zero to -2, not rounded down to -3.
            CHILD_CHECK_EQ(check, GamePtr<SmokePlume>(D_800B2A28)->scale[0], size == 0x8000 ? 1.0f : -2.0f);
        }

        check.Case("scene-made");
        Reset();
        // With this set, the billboard skips the set-up update: it gets func_8009BB48 at once and
        // a plain upright vector.
        D_800B2A20 = 1;
        const FlameBillboard& s = BillboardAt(NewBillboard(Billboard().Place(0)));
        CHILD_CHECK_EQ(check, s.update, GameWord(reinterpret_cast<void*>(&func_8009BB48)));
        CHILD_CHECK(check, s.up[0] == 0.0f && s.up[1] == 1.0f && s.up[2] == 0.0f);

        check.Case("set-up update");
        Reset();
        const u32 o = NewBillboard(Billboard().Place(0));
        // The set-up update does its work once and then replaces itself. It looks up the ground at
        // the billboard's position and stores the negated down vector, so 0.5, -3, 0.25 becomes
        // -0.5, 3, -0.25.
        func_8009BAB8(o, 0);
        CHILD_CHECK_EQ(check, BillboardAt(o).update, GameWord(reinterpret_cast<void*>(&func_8009BB48)));
        CHILD_CHECK(check, BillboardAt(o).up[0] == -0.5f && BillboardAt(o).up[1] == 3.0f && BillboardAt(o).up[2] == -0.25f);
        const auto starts = zp2test::WatchedCalls("func_8004EF78");
        CHILD_CHECK(check, starts.size() == 1 && starts[0].args[0] == GameWord(BillboardAt(o).pos) && starts[0].args[2] == 1);

        check.Case("wind object");
        Reset();
        // All three start at 7 to show which ones the spawner clears: x and z go to 0, while y
        // keeps its 7.
        D_8018D3D8[0] = D_8018D3D8[1] = D_8018D3D8[2] = 7.0f;
        func_8009D9B0();
        const WindObject& w = *GamePtr<WindObject>(D_800B2A28);
        CHILD_CHECK_EQ(check, w.flags, 4);
        CHILD_CHECK_EQ(check, w.draw, 0u);
        CHILD_CHECK(check, w.pos[0] == 0.0f && w.pos[1] == 1.0f && w.pos[2] == 2.0f);
        CHILD_CHECK(check, w.target[0] == 5.0f && w.target[1] == 0.0f && w.countdown == 500);
        CHILD_CHECK(check, D_8018D3D8[0] == 0.0f && D_8018D3D8[1] == 7.0f && D_8018D3D8[2] == 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(FlameTextureSets, TheFifthSharesAndAFullHeapMakesNone) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        struct Case {
            const char* name;
            s32 kind, start;
            s32 want;
        };
        // With four sets made there is room for no more, so a fifth request shares one. The search
        // starts at a random set and looks for the same kind, wrapping round: from 3, kind 1 is
        // still found at 1. If no set has the kind, the one at the start is used.
        for (const Case& c : std::vector<Case>{{"own kind", 2, 0, 2}, {"own kind past the start", 1, 3, 1},
                                               {"no such kind: the random one", 5, 3, 3}}) {
            check.Case(c.name);
            Reset();
            std::vector<u32> sets;
            for (s32 k = 0; k < 4; ++k) sets.push_back(func_8009C790(k));
            CHILD_CHECK_EQ(check, TheAnimator().count, 4);
            // Scripted only after the four sets exist, so that nothing done while making them can
            // use up the answer.
            sRandom = {c.start};
            CHILD_CHECK_EQ(check, func_8009C790(c.kind), sets[c.want]);
            CHILD_CHECK_EQ(check, TheAnimator().count, 4);
        }

        check.Case("a new set is made while there is room, even of a kind in use");
        Reset();
        const u32 first = func_8009C790(3);
        // Sharing is the last resort. Two requests for kind 3 give two different sets as long as
        // fewer than four exist.
        CHILD_CHECK(check, func_8009C790(3) != first);

        check.Case("full heap");
        Reset();
        // Makes the animator beforehand, so the blocks allowed below go to the texture set alone.
        func_8009C360();
        const u32 animator = D_800B2D68;
        sHeapBlocks = 3;  // three of the five buffers
        CHILD_CHECK_EQ(check, func_8009C790(0), 0u);
        // A set that gets only some of its buffers is not counted, so the animator does not offer
        // it for sharing.
        CHILD_CHECK_EQ(check, TheAnimator().count, 0);
        sHeapBlocks = 0;
        // The billboard is still made, with both texture addresses 0, and its draw has to cope
        // with that.
        const u32 bare = NewBillboard(Billboard().Place(0));
        CHILD_CHECK_EQ(check, BillboardAt(bare).colourTexture, 0u);
        CHILD_CHECK_EQ(check, BillboardAt(bare).intensityTexture, 0u);
        CHILD_CHECK_EQ(check, D_800B2D68, animator);
        // With a set made earlier, a full heap shares it.
        sHeapBlocks = 5;
        // Five blocks are exactly one set, so the heap is empty again when kind 4 asks. No set has
        // that kind, so it gets this one.
        const u32 made = func_8009C790(1);
        CHILD_CHECK(check, made != 0);
        CHILD_CHECK_EQ(check, func_8009C790(4), made);
        // And a billboard without any set draws nothing but its end.
        Reset();
        sHeapBlocks = 1;  // the animator only
        drawtest::StartFrame();
        const u32 unset = NewBillboard(Billboard().Place(0));
        ViewRecord view{};
        func_8009BB50(GameWord(&view), unset, 0);
        CHILD_CHECK_EQ(check, ListOf(BillboardAt(unset).displayList).size(), 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(FlameFire, TheSourceRowRisesCoolsAndIsRebuiltOncePerParity) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Reset();
        // A palette of distinct colours and an intensity table.
        const u32 palette = zp2test::TestWord(0x8000);
        // Entry h is the bytes 0x80 | h and h, so a texel tells which heat it came from: heat 14
        // reads 0x8E0E. The 50 entries reach past the cap of 48 checked at the end.
        for (int h = 0; h < 50; ++h) {
            GamePtr<u8>(palette)[2 * h] = u8(0x80 | h);
            GamePtr<u8>(palette)[2 * h + 1] = u8(h);
        }
        for (int h = 0; h < 50; ++h) D_800B2CC8[h] = u8(h % 16);
        const u32 address = func_8009C790(0);
        FlameTextureSet& set = *GamePtr<FlameTextureSet>(address);
        set.palette = palette;
        // A half width of 0 adds no heat, which leaves one source whose shape can be worked out by
        // hand.
        for (int s = 1; s < 8; ++s) set.sources[s].halfWidth = 0;  // only source 0 feeds
        const u8* heat = GamePtr<const u8>(set.heat);
        const s32* flags = GamePtr<const s32>(set.heatFlags);
        // The heat field is 32 columns wide. Row 48 is the source row at the bottom, and the heat
        // moves towards lower row numbers.
        auto at = [&](int row, int c) { return s32(heat[row * 32 + c]); };
        const u32 object = D_800B2D68;
        func_8009C424(object, 0);
        // The source peaks at 15 in column 16 and loses one per column. Columns 2 and 30 are 14
        // away and hold 1, while column 31 is 15 away and holds 0.
        CHILD_CHECK_EQ(check, at(48, 16), 15);
        CHILD_CHECK_EQ(check, at(48, 2), 1);
        CHILD_CHECK_EQ(check, at(48, 30), 1);
        for (int c : {0, 1, 31}) CHILD_CHECK_EQ(check, at(48, c), 0);
        // The flag of a row matches its hottest cell here, and a flag of 0 marks a row as cold.
        CHILD_CHECK_EQ(check, flags[48], 15);
        CHILD_CHECK_EQ(check, at(47, 16), 14);  // the rows rise in the same tick
        CHILD_CHECK_EQ(check, at(46, 16), 0);
        D_8017CC58 = 3;  // one update, three ticks
        func_8009C424(object, 0);
        // The first tick reached row 47, and one more would reach only row 46. Heat in row 45
        // therefore shows that all three ticks ran, with 15 - 3 = 12 left.
        CHILD_CHECK_EQ(check, at(45, 16), 12);
        CHILD_CHECK_EQ(check, flags[45], 12);
        D_8017CC58 = 1;
        for (int i = 0; i < 12; ++i) func_8009C424(object, 0);
        // 15 rows up the 15 has cooled to nothing; the flags fall by one a row.
        CHILD_CHECK_EQ(check, at(34, 16), 1);
        CHILD_CHECK_EQ(check, at(33, 16), 0);
        // One degree is lost per row, so row 48 has 15, row 34 has 1 and row 33 has 0.
        for (int row = 48; row >= 33; --row) CHILD_CHECK_EQ(check, flags[row], row - 33);

        // The rebuild: rows 46 and 47 from heat row 47 (14 at column 16).
        u8* intensity = GamePtr<u8>(set.intensityTexture);
        // At 4 bits a texel, a row of 32 takes 16 bytes, so these 32 bytes are two rows. They must
        // come back as 0 although the rows are cold.
        std::memset(intensity, 0xFF, 32);  // rows 0 and 1 are cold
        func_8009C71C(0, object, 0);
        const u8* colour = GamePtr<const u8>(set.colourTexture);
        // A colour texel is two bytes, high byte first.
        auto texel = [&](int row, int c) { return s32(colour[2 * (row * 32 + c)] << 8 | colour[2 * (row * 32 + c) + 1]); };
        CHILD_CHECK_EQ(check, texel(46, 16), 0x8E0E);  // palette 14
        // The odd texture row is one step hotter than the even row above it, so row 47 shows
        // palette entry 15 where row 46 shows 14.
        CHILD_CHECK_EQ(check, texel(47, 16), 0x8F0F);  // palette 15
        // Two texels share a byte, the even column in the high half. Column 16 of row 46 is texel
        // 1,488, the high half of byte 744.
        CHILD_CHECK_EQ(check, intensity[(46 * 32 + 16) / 2] >> 4, 14);
        CHILD_CHECK_EQ(check, intensity[(47 * 32 + 17) / 2] & 0x0F, (at(47, 17) + 1) % 16);
        CHILD_CHECK_EQ(check, intensity[0], 0);
        CHILD_CHECK_EQ(check, intensity[31], 0);
        // Still the value from when the set was made. A rebuild from palette entry 0 would have
        // left 0x8000.
        CHILD_CHECK_EQ(check, texel(0, 0), 0x0001);  // cold colour rows are left alone
        // The same parity again: nothing is rebuilt; cold rows are cleared only once.
        std::memset(intensity, 0xFF, 32);
        // A weaker source changes the heat, so a rebuild would show in the texel.
        set.sources[0].intensity = 14;
        set.sources[0].halfWidth = 14;
        func_8009C424(object, 0);
        func_8009C71C(0, object, 0);
        CHILD_CHECK_EQ(check, texel(47, 16), 0x8F0F);
        // The last argument is the parity. Switching it to 1 allows one more rebuild, and now the
        // cooler heat reaches the texture.
        func_8009C71C(0, object, 1);
        CHILD_CHECK(check, texel(47, 16) != 0x8F0F);
        // These rows were cleared by the earlier rebuild and have stayed cold, so the 0xFF put
        // there since is left alone.
        CHILD_CHECK_EQ(check, intensity[0], 0xFF);

        // Sources piled on one column cap its heat at 48.
        check.Case("capped");
        for (auto& s : set.sources) {
            s.position = 16;
            s.halfWidth = 15;
            s.intensity = 15;
        }
        func_8009C424(object, 0);
        CHILD_CHECK_EQ(check, at(48, 16), 48);
        // Column 12 is 4 away from the centre, yet eight sources of 11 still add up to 88, well
        // over the cap.
        CHILD_CHECK_EQ(check, at(48, 12), 48);
        CHILD_CHECK_EQ(check, flags[48], 48);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SmokePuffs, WaitFadeInRiseFadeOutAndStartAgain) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Reset();
        func_8009C9D0(Plume().Place(0x40));
        const u32 object = D_800B2A28;
        SmokePlume& p = *GamePtr<SmokePlume>(object);
        // -1 means not seen yet. Only the first pass of each puff through its states is recorded,
        // even though puffs start again within the 700 ticks.
        std::vector<s32> fadesIn(8, -1), risesAt(8, -1), restartsAt(8, -1);
        for (s32 tick = 1; tick <= 700; ++tick) {
            std::vector<u8> before;
            // The states are 0 waiting, 1 fading in, 2 rising and 3 fading out. Noting them before
            // each update lets the test catch the tick on which one changes.
            for (const PlumePuff& puff : p.puffs) before.push_back(puff.state);
            func_8009CC90(object, 0);
            for (int i = 0; i < 8; ++i) {
                const PlumePuff& puff = p.puffs[i];
                if (before[i] == 0 && puff.state == 1 && fadesIn[i] < 0) fadesIn[i] = tick;
                if (before[i] == 1 && puff.state == 2 && risesAt[i] < 0) {
                    risesAt[i] = tick;
                    CHILD_CHECK_EQ(check, puff.alpha, 255);
                }
                if (before[i] == 3 && puff.state == 0 && restartsAt[i] < 0) {
                    restartsAt[i] = tick;
                    CHILD_CHECK_EQ(check, puff.size, 100);
                    // A restarted puff waits one tick and not its first staggered delay, so the
                    // spacing between puffs comes from the first round alone.
                    CHILD_CHECK_EQ(check, puff.timer, 1);
                    CHILD_CHECK(check, puff.pos[0] == 0.0f && puff.pos[1] == 0.0f && puff.pos[2] == 0.0f);
                }
            }
        }
        // Puff 7 starts with its timer at 88 and puff 0 with 319, and each begins to fade in on
        // exactly that tick.
        CHILD_CHECK_EQ(check, fadesIn[7], 88);
        CHILD_CHECK_EQ(check, fadesIn[0], 319);
        for (int i = 0; i < 8; ++i) {
            // Fading in takes 32 ticks, the same for each puff, and ends fully opaque.
            CHILD_CHECK_EQ(check, risesAt[i] - fadesIn[i], 32);
            CHILD_CHECK(check, restartsAt[i] > risesAt[i]);
        }
        // The scrolls advance by 1 and 2 a tick. After 700 ticks neither has reached the 0x3FFF
        // where the mask would matter.
        CHILD_CHECK_EQ(check, p.scroll[0], 700 & 0x3FFF);
        CHILD_CHECK_EQ(check, p.scroll[1], 1400 & 0x3FFF);

        // A puff fading in spins at 100 + random 0..99, turned round when a second random says so.
        for (s32 turn : {1, 0}) {
            check.Case(turn ? "spin turned" : "spin kept");
            Reset();
            func_8009C9D0(Plume().Place(0x40));
            const u32 fresh = D_800B2A28;
            PlumePuff& last = GamePtr<SmokePlume>(fresh)->puffs[7];
            // Puff 7 waits 88 ticks, so after 87 the next update starts its fade-in. The script is
            // set just before that update, so this puff is the one that uses it.
            for (int i = 0; i < 87; ++i) func_8009CC90(fresh, 0);
            const u16 angle = last.angle;
            sRandom = {37, turn};
            func_8009CC90(fresh, 0);
            CHILD_CHECK_EQ(check, last.state, 1);
            // 100 + 37 gives a spin of 137, and the second answer decides the sign.
            CHILD_CHECK_EQ(check, last.spin, turn ? -137 : 137);
            // The angle falls by the spin on the same tick and wraps as an unsigned 16-bit value,
            // so a negative spin makes it grow.
            CHILD_CHECK_EQ(check, last.angle, u16(angle - last.spin));
            // Puff 6 waits 121 ticks and has not drawn a random number yet, so it still has its
            // spawn value.
            CHILD_CHECK_EQ(check, GamePtr<SmokePlume>(fresh)->puffs[6].spin, 200);
        }
        check.Case("puffs");

        // The tick count repeats the step: three single ticks equal one update of three.
        Reset();
        func_8009C9D0(Plume().Place(0x40));
        // D_800B2A28 names only the newest object, so each plume's address is saved before the
        // next one is made.
        const u32 one = D_800B2A28;
        func_8009C9D0(Plume().Place(0x40));
        const u32 three = D_800B2A28;
        // Both plumes go through 900 ticks, one in single steps and one in threes.
        for (int i = 0; i < 300; ++i) {
            D_8017CC58 = 1;
            for (int k = 0; k < 3; ++k) func_8009CC90(one, 0);
        }
        for (int i = 0; i < 300; ++i) {
            D_8017CC58 = 3;
            func_8009CC90(three, 0);
        }
        // The puffs' random spins differ; their timers, states, sizes and alphas agree.
        const SmokePlume& a = *GamePtr<SmokePlume>(one);
        const SmokePlume& b = *GamePtr<SmokePlume>(three);
        for (int i = 0; i < 8; ++i) {
            CHILD_CHECK_EQ(check, a.puffs[i].timer, b.puffs[i].timer);
            CHILD_CHECK_EQ(check, a.puffs[i].state, b.puffs[i].state);
            CHILD_CHECK_EQ(check, a.puffs[i].size, b.puffs[i].size);
            CHILD_CHECK_EQ(check, a.puffs[i].alpha, b.puffs[i].alpha);
        }
        CHILD_CHECK_EQ(check, a.scroll[0], b.scroll[0]);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Wind, ApproachesInSinglePrecisionAndPicksTargetsInRange) {
    f32 x = 0.0f;
    int moves = 0;
    for (int i = 0; i < 40; ++i) {
        const f32 next = func_8009D93C(x, 4.0f, 0.2f);
        if (next != x) ++moves;
        x = next;
    }
    // The value moves by a fixed 0.2 and stops once the target is less than 1 away. Fifteen steps
    // in single precision end just above 3.0, which is near enough to 4, so there is no sixteenth.
    // A sum just below 3.0 would take one more step.
    EXPECT_EQ(moves, 15);
    EXPECT_GT(x, 3.0f);
    EXPECT_LT(x, 3.001f);
    // Within a step of the target it lands on it; past it from above likewise.
    EXPECT_EQ(func_8009D93C(5.0f, 3.9f, 2.0f), 3.9f);
    EXPECT_EQ(func_8009D93C(-3.0f, 0.0f, 0.1f), -2.9f);
    EXPECT_EQ(func_8009D93C(9.0f, 1.0f, 0.5f), 8.5f);
    // Only 0.5 away, so the value stays where it is and does not go on to 1.0.
    EXPECT_EQ(func_8009D93C(1.5f, 1.0f, 0.5f), 1.5f);

    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Reset();
        func_8009D9B0();
        WindObject& w = *GamePtr<WindObject>(D_800B2A28);
        // A countdown of 0 makes the next update pick a new target and a new countdown.
        w.countdown = 0;
        sRandom = {0, 399, 7};
        func_8009DA38(GameWord(&w), 0);
        // The answers 0 and 399 give the two ends of the target range, -5 and 4, and the 7 gives a
        // countdown of 107.
        CHILD_CHECK_EQ(check, w.target[0], -5.0f);
        CHILD_CHECK_EQ(check, w.target[2], 4.0f);
        CHILD_CHECK_EQ(check, w.countdown, 107);
        // The wind starts moving in the same update that picks the target: from 0, one step of 0.2
        // towards -5 along x and towards 4 along z.
        CHILD_CHECK_NEAR(check, D_8018D3D8[0], -0.2f, 1e-7f);
        CHILD_CHECK_NEAR(check, D_8018D3D8[2], 0.2f, 1e-7f);
        func_8009DA38(GameWord(&w), 0);
        CHILD_CHECK_EQ(check, w.countdown, 106);
        // No countdown here reaches 500, so 2,000 updates go through several random targets.
        for (int i = 0; i < 2000; ++i) {
            func_8009DA38(GameWord(&w), 0);
            CHILD_CHECK(check, w.target[0] >= -5.0f && w.target[0] <= 4.0f && w.target[2] >= -5.0f && w.target[2] <= 4.0f);
            CHILD_CHECK(check, w.countdown >= 0 && w.countdown < 500);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(FlameDraws, FogFromTheViewTileScrollAndOrientation) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        struct Fog {
            s32 fog;
            u32 want;
        };
        // A fog word holds a multiplier of 128000 / (1000 - near) and an offset of (500 - near) *
        // 256 / (1000 - near). For near 991 that is 14222 and -13966, for 995 it is 25600 and
        // -25344, and for 933 it is 1910 and -1654. Views of 1000 and 1080 give the same word, so
        // near stops at 995. The mask keeps the negative offset out of the upper half.
        const std::vector<Fog> fogs = {{920, 14222u << 16 | (u32(-13966) & 0xFFFF)},
                                       {1080, 25600u << 16 | (u32(-25344) & 0xFFFF)},
                                       {1000, 25600u << 16 | (u32(-25344) & 0xFFFF)},
                                       {-50, 1910u << 16 | (u32(-1654) & 0xFFFF)}};
        for (const Fog& f : fogs) {
            check.Case("fog " + std::to_string(f.fog));
            Reset();
            drawtest::StartFrame();
            ViewRecord view{};
            view.up[1] = 1.0f;
            view.lookAt[0] = 1.0f;
            view.w180 = f.fog;
            const u32 billboard = NewBillboard(Billboard().Place(0));
            func_8009BB50(GameWord(&view), billboard, 0);
            const auto list = ListOf(BillboardAt(billboard).displayList);
            CHILD_CHECK_EQ(check, list.size(), 23u);
            // The checks below index into the list and would run past the end of a shorter one.
            if (list.size() < 3) continue;
            CHILD_CHECK_EQ(check, list.front().first, 0xDB080000u);
            // The billboard starts with a fog word of its own, 12800 and -12544, which is near 990
            // whatever the view holds.
            CHILD_CHECK_EQ(check, list.front().second, 12800u << 16 | (u32(-12544) & 0xFFFF));
            // The view's fog is the last command before the end, so what is drawn next does not
            // inherit the billboard's.
            CHILD_CHECK_EQ(check, list[list.size() - 2].first, 0xDB080000u);
            CHILD_CHECK_EQ(check, list[list.size() - 2].second, f.want);
            CHILD_CHECK_EQ(check, list[4].second, 0x090807FFu);  // the billboard's colour, opaque
            func_8009C9D0(Plume().Place(0x40));
            const u32 plume = D_800B2A28;
            // The tile command takes the low 12 bits of each scroll, so 0x1234 arrives as 0x234
            // while 0x0ABC passes unchanged.
            GamePtr<SmokePlume>(plume)->scroll[0] = 0x1234;
            GamePtr<SmokePlume>(plume)->scroll[1] = 0x0ABC;
            func_8009D044(GameWord(&view), plume, 0);
            const auto pl = ListOf(GamePtr<SmokePlume>(plume)->displayList);
            // The plume puts the view's fog back too, but one more command follows it before the
            // end.
            CHILD_CHECK(check, pl.size() >= 3 && pl[pl.size() - 3].first == 0xDB080000u && pl[pl.size() - 3].second == f.want);
            bool tile = false;
            for (const auto& c : pl) tile |= c.first == (0xF2000000u | 0x234u << 12 | 0xABCu) && c.second == 0x0107C07Cu;
            CHILD_CHECK(check, tile);
        }

        check.Case("camera-facing");
        Reset();
        drawtest::StartFrame();
        // Reset does not empty this list, and the fog cases above have already added to it.
        sConverted.clear();
        ViewRecord view{};
        view.pos[0] = 40.0f;
        view.pos[1] = -100.0f;
        const u32 facing = NewBillboard(Billboard().Place(0));
        // The up vector is set by hand because the set-up update, which would fill it, is not run
        // here.
        BillboardAt(facing).up[0] = 0.0f;
        BillboardAt(facing).up[1] = 1.0f;
        BillboardAt(facing).up[2] = 0.0f;
        func_8009BB50(GameWord(&view), facing, 0);
        CHILD_CHECK_EQ(check, sConverted.size(), 1u);
        if (!sConverted.empty()) {
            const Converted& c = sConverted[0];
            // Camera-relative; turned about the up vector only, to face the eye along x and z.
            CHILD_CHECK(check, c.d[0] == 60.0f && c.d[1] == 150.0f && c.d[2] == -20.0f);
            // The eye is at 40, -100, 0 and the billboard at 100, 50, -20. The height difference
            // of 150 is left out of the length because the turn is about the up vector, which
            // leaves the root of 4,000, about 63.2. The facing row is then about -0.949, 0, 0.316.
            const f32 len = std::sqrt(60.0f * 60.0f + 20.0f * 20.0f);
            CHILD_CHECK_NEAR(check, c.m[8], -60.0f / len, 1e-6f);
            CHILD_CHECK_NEAR(check, c.m[9], 0.0f, 1e-6f);
            CHILD_CHECK_NEAR(check, c.m[10], 20.0f / len, 1e-6f);
            CHILD_CHECK_NEAR(check, c.m[5], 3.0f, 1e-5f);  // height along up
        }

        check.Case("scene billboard");
        Reset();
        drawtest::StartFrame();
        sConverted.clear();
        // Set after Reset, which clears it, and before the billboard is made, since the spawner
        // reads it.
        D_800B2A20 = 1;
        func_8009BB50(GameWord(&view), NewBillboard(Billboard().Place(0)), 0);
        CHILD_CHECK_EQ(check, sConverted.size(), 1u);
        if (!sConverted.empty()) {
            const Converted& c = sConverted[0];
            // Row 1 of the turned frame is the unit billboard height along the
            // direction to the eye, not along the up vector.
            const f32 dy[3] = {c.m[4] / 3.0f, c.m[5] / 3.0f, c.m[6] / 3.0f};
            // Dividing by the height of 3 takes the billboard's size out again, so what is left
            // must have length 1.
            CHILD_CHECK_NEAR(check, std::sqrt(dy[0] * dy[0] + dy[1] * dy[1] + dy[2] * dy[2]), 1.0f, 1e-5f);
            // An upright billboard would have the full 3 here, as in the case above.
            CHILD_CHECK(check, std::fabs(c.m[5] - 3.0f) > 1e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

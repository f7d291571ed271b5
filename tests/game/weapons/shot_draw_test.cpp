// The shot pool's draw for one view, read back through the display-list
// trace: the carried tick shown and taken back, the cull, the heads by draw
// group, the streak quads and their rings, the flashes by remaining life, and
// what a streak with no axis or a full matrix pool leaves out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/shots/shot_lead.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

constexpr u32 kEnd = 0xDF000000, kCall = 0xDE000000, kMtx = 0xDA380003, kVtx = 0x01004008;
constexpr u32 kTri2 = 0x06000204, kTri2b = 0x00020406;

// Lists the draw calls by table entry: segment words no trace can follow, so
// each call reads back as the table and index it came from.
u32 Seg(u32 table, u32 index) { return 0x06000000u | table << 12 | index << 4; }
enum Table : u32 { kHeadSetup = 1, kHeadModel, kStreakSetup, kFlashModel, kFlashMaterial, kViewList };

struct Cmd {
    u32 w0, w1;
    bool operator==(const Cmd&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Cmd& c) {
    char b[32];
    std::snprintf(b, sizeof b, "%08X %08X", c.w0, c.w1);
    return o << b;
}

using Vertex = DrawVertex;

class ShotDraw : public ::testing::Test {
protected:
    u32 list = TestWord(0x100000);
    u32 data = TestWord(0x200000);
    u32 pool = TestWord(0x280000);
    ViewRecord& view = *GamePtr<ViewRecord>(TestWord(0x390000));

    void SetUp() override {
        func_8010B8C8();
        zp2_shot_lead = 0;
        D_80173CC0 = list;
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
        for (u32 g = 0; g < 6; ++g) {
            D_8015B8E0[g] = Seg(kHeadSetup, g);
            D_8015B8F8[g] = Seg(kHeadModel, g);
            D_8015B8C8[g] = Seg(kStreakSetup, g);
            D_8015B840[g] = Seg(kFlashMaterial, g);
        }
        for (u32 f = 0; f < 18; ++f) {
            D_8015B880[f] = Seg(kFlashModel, f);
            D_8015B86C[f] = u8(100 + f);
            D_8015B858[f] = u8(f % 6);
        }
        D_80093B08 = Seg(kViewList, 0);
        for (u8* l : {D_80093A98, D_8015AF30, D_8015AF60}) {
            const u32 end[2] = {kEnd, 0};
            std::memcpy(l, end, sizeof end);
        }
        std::memset(&view, 0, sizeof view);
        view.lookAt[2] = 1;
        view.up[1] = 1;
        view.farDistance = 5000;
    }

    // A flying shot of kind in slot i at pos, flying at vel, its one streak
    // entry claimed (its spin the identity).
    static Shot& Flying(s32 i, s32 kind, std::array<f32, 3> pos, std::array<f32, 3> vel = {0, 0, 50}) {
        Shot& s = *ShotAt(i);
        std::memset(&s, 0, sizeof s);
        func_80056980(GameWord(s.spin), 0);
        s.up[1] = 1;
        s.side[0] = -1;
        std::memcpy(s.pos, pos.data(), sizeof s.pos);
        std::memcpy(s.vel, vel.data(), sizeof s.vel);
        std::memcpy(s.trailVel, vel.data(), sizeof s.trailVel);
        s.tailLen = 150;
        s.halfWidth = 12;
        for (s16& id : s.streakIds) id = -1;
        s.streakIds[0] = s16(i);
        s.streakCount = 1;
        s.life = 200;
        s.state = SHOT_FLYING;
        s.kind = s16(kind);
        D_8016B66E += 1;
        return s;
    }
    static Shot& Flash(s32 i, s16 life, std::array<f32, 3> pos) {
        Shot& s = Flying(i, 0, pos);
        s.streakCount = 0;
        s.streakIds[0] = -1;
        s.life = life;
        s.state = SHOT_FLASH;
        return s;
    }

    void Draw() { func_8010C1EC(GameWord(&view), 0); }

    // What the draw appended at the top level (the set-up lists' own ends left out).
    std::vector<Cmd> Top() const {
        std::vector<Cmd> out;
        for (const auto& c : zp2test::TraceList(list).commands)
            if (c.depth == 0) out.push_back({c.w0, c.w1});
        return out;
    }
    std::vector<Cmd> Opening() const {
        return {{kCall, GameWord(D_80093A98)}, {kCall, GameWord(D_8015AF30)}};
    }
    // Pool slot k's matrix as floats.
    std::array<f32, 16> Matrix(s32 k) const {
        static f32 m[16];
        func_80057A94(pool + 128u * u32(k), GameWord(m));
        std::array<f32, 16> out;
        std::memcpy(out.data(), m, sizeof m);
        return out;
    }
    // The four vertices of the quad a G_VTX command loads.
    static std::vector<Vertex> Quad(const Cmd& c) {
        const Vertex* v = GamePtr<Vertex>(c.w1);
        return {v, v + 4};
    }
    std::vector<Cmd> Only(u32 w0) const {
        std::vector<Cmd> out;
        for (const Cmd& c : Top())
            if (c.w0 == w0) out.push_back(c);
        return out;
    }
    std::vector<u32> CallsOf(Table t) const {
        std::vector<u32> out;
        for (const Cmd& c : Only(kCall))
            if ((c.w1 & 0xFFFFF000u) == Seg(t, 0)) out.push_back((c.w1 >> 4) & 0xFF);
        return out;
    }
};

TEST_F(ShotDraw, CarriedTickShowsFlyingShotsAheadAndPutsThemBack) {
    for (s32 lead : {0, 1}) {
        SCOPED_TRACE(lead);
        SetUp();
        view.pos[0] = 1, view.pos[1] = 2, view.pos[2] = -100;
        view.lookAt[0] = 1, view.lookAt[1] = 2, view.lookAt[2] = 0;
        Flying(0, 1, {10, 20, 1000}, {3, -2, 50});
        Flash(1, 9, {0, 0, 500}).vel[2] = 80;  // a flash is not moved on
        zp2_shot_lead = lead;
        Draw();
        // Slot 0 the head, 1 the streak's translation, 2 the flash.
        const auto head = Matrix(0), streak = Matrix(1), flash = Matrix(2);
        const f32 want[3] = {10 + 3.0f * lead - 1, 20 - 2.0f * lead - 2, 1000 + 50.0f * lead + 100};
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(head[12 + a], want[a], 1e-3) << a;
            EXPECT_NEAR(streak[12 + a], want[a], 1e-3) << a;
        }
        EXPECT_NEAR(flash[14], 600, 1e-3);
        EXPECT_EQ(D_8017C118, 3);
        EXPECT_FLOAT_EQ(ShotAt(0)->pos[0], 10);
        EXPECT_FLOAT_EQ(ShotAt(0)->pos[2], 1000);
        EXPECT_FLOAT_EQ(ShotAt(1)->pos[2], 500);
    }
}

// Within far + 500 of the camera on each axis, and in front of it.
TEST_F(ShotDraw, CullGivesGroupMinusOneAndNoCommands) {
    struct Case {
        const char* name;
        std::array<f32, 3> at;
        s16 group;
    };
    const Case cases[] = {
        {"just within", {5500, -5500, 5500}, 1},
        {"beyond on x", {5501, 0, 100}, -1},
        {"beyond on -y", {0, -5501, 100}, -1},
        {"beyond on z", {0, 0, 5501}, -1},
        {"behind", {0, 0, -10}, -1},
        {"level with the camera", {100, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Flying(4, 7, c.at);
        Flash(5, 3, c.at);
        Draw();
        EXPECT_EQ(ShotAt(4)->drawGroup, c.group);
        if (c.group == -1) {
            // The flash frame is still set up; nothing placed.
            std::vector<Cmd> want = Opening();
            want.insert(want.end(), {{kCall, Seg(kViewList, 0)},
                                     {kCall, GameWord(D_8015AF60)},
                                     {0xD7000002, 0x40004000},
                                     {kCall, Seg(kFlashMaterial, 3)},
                                     {0xFA000000, 0xFF000000u | 103}});
            EXPECT_EQ(Top(), want);
            EXPECT_EQ(D_8017C118, 0);
        } else {
            EXPECT_EQ(CallsOf(kHeadModel), std::vector<u32>{1});
            EXPECT_EQ(CallsOf(kFlashModel), std::vector<u32>{3});
        }
    }
}

TEST_F(ShotDraw, ShotAndFlashFollowTheListsOrder) {
    Flying(0, 1, {0, 100, 1000}, {0, 0, 100});
    Flash(1, 7, {0, 0, 800});
    Draw();
    const auto top = Top();
    ASSERT_EQ(top.size(), 16u);
    const u32 m = pool;
    std::vector<Cmd> want = Opening();
    want.insert(want.end(), {{kCall, Seg(kHeadSetup, 1)},
                             {kMtx, m},
                             {kCall, Seg(kHeadModel, 1)},
                             {kCall, Seg(kStreakSetup, 1)},
                             {kMtx, m + 128},
                             {kVtx, top[7].w1},
                             {kTri2, kTri2b},
                             {kCall, Seg(kViewList, 0)},
                             {kCall, GameWord(D_8015AF60)},
                             {0xD7000002, 0x40004000},
                             {kCall, Seg(kFlashMaterial, 1)},
                             {0xFA000000, 0xFF000000u | 107},
                             {kMtx, m + 256},
                             {kCall, Seg(kFlashModel, 7)}});
    EXPECT_EQ(top, want);
    EXPECT_EQ(top[7].w1, data);  // the quad from the frame's dynamic area
    EXPECT_EQ(D_80178690, data + 64);
}

TEST_F(ShotDraw, HeadsDrawByGroupThenSlot) {
    const s32 kinds[] = {16, 0, 9, 3, 6, 4, 1, 5, 2, 7, 8};
    const s16 groups[] = {2, 0, 5, 3, 0, 4, 1, 5, 2, 1, 2};
    for (s32 i = 0; i < 11; ++i) Flying(i, kinds[i], {10.0f * f32(i), 100, 1000});
    ShotAt(3)->streakCount = 0;  // a ring without streaks: heads only
    ShotAt(5)->streakCount = 0;
    func_80056980(GameWord(ShotAt(3)->spin), -30);
    Draw();
    for (s32 i = 0; i < 11; ++i) EXPECT_EQ(ShotAt(i)->drawGroup, groups[i]) << i;
    EXPECT_EQ(CallsOf(kHeadSetup), (std::vector<u32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(CallsOf(kHeadModel), (std::vector<u32>{0, 0, 1, 1, 2, 2, 2, 3, 4, 5, 5}));
    // One matrix per head, in that order: slots 1, 4, 6, 9, 0, 8, 10, 3, 5, 2, 7.
    const s32 order[] = {1, 4, 6, 9, 0, 8, 10, 3, 5, 2, 7};
    for (s32 k = 0; k < 11; ++k) EXPECT_NEAR(Matrix(k)[12], 10.0f * f32(order[k]), 1e-3) << k;
    // Heads face the camera; a ring's head turns with its own spin alone.
    static f32 facing[16];
    func_80058294(GameWord(facing), 0, 0, 1, 0, 1, 0);
    const auto plain = Matrix(0), ring = Matrix(7);
    for (int e : {0, 5, 10}) EXPECT_NEAR(plain[e], facing[e], 1e-4) << e;
    EXPECT_NEAR(ring[0], std::cos(30.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(ring[10], 1, 1e-4);
    // Then the streaks' translation, one per shot, quads from those with streaks.
    EXPECT_EQ(D_8017C118, 22);
    EXPECT_EQ(Only(kVtx).size(), 9u);
}

TEST_F(ShotDraw, StreakQuadSpansTheHalfWidthAndTrailsTheTail) {
    Flying(0, 0, {0, 100, 1000}, {0, 0, 100});
    Draw();
    const auto v = Only(kVtx);
    ASSERT_EQ(v.size(), 1u);
    const auto q = Quad(v[0]);
    // Across = trail x (pos - camera) = -x; the tail runs back along -z.
    const s16 want[4][5] = {{-12, 0, 0, 0x80, 0x80}, {12, 0, 0, 0x780, 0x80},
                            {-12, 0, -150, 0x80, 0xF80}, {12, 0, -150, 0x780, 0xF80}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q[size_t(i)].x, want[i][0]);
        EXPECT_EQ(q[size_t(i)].y, want[i][1]);
        EXPECT_EQ(q[size_t(i)].z, want[i][2]);
        EXPECT_EQ(q[size_t(i)].s, want[i][3]);
        EXPECT_EQ(q[size_t(i)].t, want[i][4]);
    }
}

// A streak edge-on to the camera, or with no flight line, has no quad to
// show: it is left out for that view, the head is still drawn.
TEST_F(ShotDraw, StreakWithoutAnAxisIsLeftOut) {
    struct Case {
        const char* name;
        std::array<f32, 3> pos, trail;
    };
    const Case cases[] = {
        {"straight at the camera", {0, 0, 1000}, {0, 0, -80}},
        {"straight away from it", {30, 40, 1000}, {3, 4, 100}},
        {"no trail velocity", {0, 100, 1000}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Shot& s = Flying(0, 0, c.pos);
        std::memcpy(s.trailVel, c.trail.data(), sizeof s.trailVel);
        Flying(1, 0, {0, 100, 1000}, {0, 0, 100});
        Draw();
        EXPECT_EQ(CallsOf(kHeadModel), (std::vector<u32>{0, 0}));
        const auto v = Only(kVtx);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(Quad(v[0])[0].x, -12);  // the other shot's
    }
}

// Groups 3 and 4: streaks round the flight line at 25 or 30, spaced by a
// third or a fifth of a turn, turning with life; k counts every id word.
TEST_F(ShotDraw, RingStreaksTurnAroundTheFlightLine) {
    zp2test::InstallSineTable();
    struct Case {
        s32 kind, count;
        f32 radius;
        u32 spacing;
        s32 unclaimed;  // id word left -1, or -1 for none
    };
    for (const Case c : {Case{4, 5, 30, 0x3333, -1}, Case{3, 3, 25, 0x5555, 1}}) {
        SCOPED_TRACE(c.kind);
        SetUp();
        Shot& s = Flying(0, c.kind, {0, 0, 2000}, {0, 0, 100});
        s.up[0] = 0, s.up[1] = 1, s.up[2] = 0;
        s.side[0] = -1, s.side[1] = 0, s.side[2] = 0;
        s.life = 150;
        for (s32 k = 0; k < c.count; ++k) s.streakIds[k] = s16(k == c.unclaimed ? -1 : 10 + k);
        s.streakCount = s16(c.count);
        Draw();
        const auto v = Only(kVtx);
        std::vector<s32> ks;
        for (s32 k = 0; k < c.count; ++k)
            if (k != c.unclaimed) ks.push_back(k);
        ASSERT_EQ(v.size(), ks.size());
        for (size_t j = 0; j < ks.size(); ++j) {
            SCOPED_TRACE(ks[j]);
            const double a = double((182u * 150u + u32(ks[j]) * c.spacing) & 0xFFFF) * 2 * M_PI / 65536.0;
            const auto q = Quad(v[j]);
            const f32 ox = (f32(q[0].x) + f32(q[1].x)) / 2, oy = (f32(q[0].y) + f32(q[1].y)) / 2;
            EXPECT_NEAR(ox, -c.radius * std::cos(a), 1.01);
            EXPECT_NEAR(oy, c.radius * std::sin(a), 1.01);
            EXPECT_EQ(q[0].z - q[2].z, 150);
        }
    }
}

TEST_F(ShotDraw, FlashesDrawFromLongestLifeDownWithOneRollPerFrame) {
    D_8015B858[17] = 2, D_8015B858[9] = 2, D_8015B858[3] = 5;
    Flash(0, 17, {0, 0, 200});  // slot 0 alone in its frame
    Flash(1, 3, {0, 0, 100});
    Flash(2, 9, {0, 0, 300});
    Flash(3, 3, {0, 0, 400});
    D_80091F7C = 0x1234, D_80091F7E = 0x5678;
    Draw();
    std::vector<Cmd> want = Opening();
    const u32 m = pool;
    want.insert(want.end(), {{kCall, Seg(kViewList, 0)},
                             {kCall, GameWord(D_8015AF60)},
                             {0xD7000002, 0x40004000},
                             {kCall, Seg(kFlashMaterial, 2)},
                             {0xFA000000, 0xFF000000u | 117},
                             {kMtx, m},
                             {kCall, Seg(kFlashModel, 17)},
                             {0xFA000000, 0xFF000000u | 109},  // material 2 already set
                             {kMtx, m + 128},
                             {kCall, Seg(kFlashModel, 9)},
                             {kCall, Seg(kFlashMaterial, 5)},
                             {0xFA000000, 0xFF000000u | 103},
                             {kMtx, m + 256},
                             {kCall, Seg(kFlashModel, 3)},
                             {kMtx, m + 384},
                             {kCall, Seg(kFlashModel, 3)}});
    EXPECT_EQ(Top(), want);
    // Three frames, three rolls of the game's generator.
    const u16 a = D_80091F7C, b = D_80091F7E;
    D_80091F7C = 0x1234, D_80091F7E = 0x5678;
    for (int i = 0; i < 3; ++i) func_80058940(360);
    EXPECT_EQ(a, D_80091F7C);
    EXPECT_EQ(b, D_80091F7E);
    // The two flashes of one frame share its roll.
    const auto m2 = Matrix(2), m3 = Matrix(3);
    for (int e = 0; e < 12; ++e) EXPECT_NEAR(m2[e], m3[e], 1e-4) << e;
}

TEST_F(ShotDraw, NoActiveShotDrawsNothing) {
    Flying(0, 0, {0, 0, 1000});
    D_8016B66E = 0;
    zp2_shot_lead = 1;
    Draw();
    EXPECT_TRUE(Top().empty());
    EXPECT_FLOAT_EQ(ShotAt(0)->pos[2], 1000);
}

// With one pool slot left the first head takes it; what follows goes without.
TEST_F(ShotDraw, FullMatrixPoolLeavesOutWhatItCannotPlace) {
    Flying(0, 0, {0, 0, 1000});
    Flying(1, 0, {0, 0, 1200});
    Flash(2, 5, {0, 0, 900});
    D_8017C118 = 8191;
    Draw();
    EXPECT_EQ(CallsOf(kHeadModel), std::vector<u32>{0});
    EXPECT_TRUE(Only(kVtx).empty());
    EXPECT_TRUE(CallsOf(kFlashModel).empty());
    EXPECT_EQ(D_8017C118, 8192);
    EXPECT_FLOAT_EQ(ShotAt(1)->pos[2], 1200);
}

}  // namespace

// A race view's camera set-up: fog words, field of view and its widening,
// the view colour, the track list's scroll and noise words, the two tagged
// projection slots, the cull side and blocky look, and the opaque pieces of
// a small hand-built block chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/view_parts.h"
#include "game/track/track.h"
#include "tests/game/draw/sky_fakes.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {
// Look option bits returned by the wrapped zp2_look_bits. The tests use 0x1 for the blocky look,
// 0x10 for the rolling camera and 0x20 for the wider view.
u32 sLook = 0;
std::vector<u32> sPieceSlots;
}  // namespace

// The tests read the key at args[1]. For func_8007B118 below, args[2] is the field of view, then
// come aspect, near, far and scale up to args[6].
ZP2_WATCH(void, zp2_mtx_tag, (const void* m, uint32_t key), (m, key))
ZP2_WATCH(void, func_8007B118, (void* m, uint16_t* norm, float fovy, float aspect, float n, float f, float scale),
          (m, norm, fovy, aspect, n, f, scale))

extern "C" {
uint32_t __wrap_zp2_look_bits() { return sLook; }
// Records the call and leaves the matrix slot unfilled, so the tests compare slot addresses and
// not their contents.
void func_8013AB6C(u32 mtx, u32 piece, u32 camera, u32 header, s32 t) {
    zp2test::RecordCall("func_8013AB6C", zp2test::CallArgs(mtx, piece, camera, header, t));
}
}

namespace {

using zp2test::TracedCommand;

// A chain of two blocks: three opaque pieces and one translucent in the
// first, one opaque in the second; boxes 200 wide round their centres.
struct Chain {
    // Linked up in the piece test: header 0 covers pieces 0 to 3 and header 1 piece 4.
    TrackBlock block[2];
    TrackBlockHeader header[2];
    TrackPiece pieces[5];
    u32 end[2] = {0xDF000000, 0};
};

// Each test sets a few view fields or globals, runs func_80067DB4 for view 0 and then reads the
// recorded calls, the traced list or the view record, which the function also writes to.
class ViewSetup : public ::testing::Test {
protected:
    void SetUp() override {
        for (u8* l : {D_80093B98, D_80093B10, D_800939B8, D_80093A28}) std::memcpy(l, kEnd, 8);
        std::memset(&view(), 0, sizeof(ViewRecord));
        view().farDistance = 6000;
        view().w180 = 500;
        // The position is zero, so the camera looks along +z from the origin.
        view().lookAt[2] = 100.0f;
        view().up[1] = 1.0f;
        view().fov = 0.0f;
        D_8017C968[0] = {0, 0, 320, 240, 160, 120, 160, 120};
        D_80092B88 = 0;
        sLook = 0;
        // The scroll words expected further down follow from this 100.
        D_80091E74 = 100;
        D_80091E70 = 0;
        D_8017C7F0 = zp2test::TestWord(0x200000);
        D_8017C118 = 0;
        list_ = zp2test::TestWord(0x100000);
        D_80173CC0 = list_;
        // Three separate places for the words written into the track's list, 0x100 bytes apart so
        // that they cannot run into each other.
        D_80174BE8 = zp2test::TestWord(0x1A0000);
        D_80173D0C = zp2test::TestWord(0x1A0100);
        D_80178698 = zp2test::TestWord(0x1A0200);
        D_80174BF8 = 0;
        // Handed on as the last argument of func_8013AB6C, where the piece test looks for 33.
        D_80170874 = 33;
        zp2test::ClearWatchedCalls();
    }
    static ViewRecord& view() { return D_80090EA0[0]; }
    std::vector<TracedCommand> Commands() const {
        std::vector<TracedCommand> out;
        for (const auto& c : zp2test::TraceList(list_).commands)
            if (c.depth == 0) out.push_back(c);
        return out;
    }
    // Returns the second word of the first match. 0xDEADBEEF means the command is absent, which
    // keeps it apart from a command whose second word is 0.
    u32 Find(u32 w0) const {
        for (const auto& c : Commands())
            if (c.w0 == w0) return c.w1;
        return 0xDEADBEEF;
    }
    // Keeps the order of the list, which the tests rely on to pair matrix loads with pieces.
    std::vector<u32> All(u32 w0) const {
        std::vector<u32> out;
        for (const auto& c : Commands())
            if (c.w0 == w0) out.push_back(c.w1);
        return out;
    }
    static constexpr u32 kEnd[2] = {0xDF000000, 0};
    u32 list_ = 0;
};

TEST_F(ViewSetup, FogWordsFromTheFogValue) {
    struct Case {
        s32 fog;
        u32 word, renderMode;
        bool sync;
    };
    // For 500 the fog range is 35 wide: 128000 / 35 = 3,657 (0x0E49) goes in the upper half and
    // 256 * (30 - 495) / 35 = -3,401, masked to 0xF2B7, in the lower. From 991 on, the word, the
    // render mode and the sync all change together.
    const Case cases[] = {
        {990, 0x64009D00, 0xC8103078, false},
        {0, 0x0776F98A, 0xC8103078, false},
        {500, (128000u / 35) << 16 | (u32(256 * (30 - 495) / 35) & 0xFFFF), 0xC8103078, false},
        {991, 0x3200CF00, 0x0C183078, true},
        {1000, 0x3200CF00, 0x0C183078, true},
    };
    for (const Case& c : cases) {
        SetUp();
        view().w180 = c.fog;
        func_80067DB4(0, 1.0f, 60.0f);
        const auto cmds = Commands();
        size_t at = 0;
        while (at < cmds.size() && cmds[at].w0 != 0xDB080000) ++at;
        ASSERT_LT(at + 2, cmds.size()) << c.fog;
        EXPECT_EQ(cmds[at].w1, c.word) << c.fog;
        // With a sync the render mode moves one command further on, hence the index of 2 or 1
        // below.
        EXPECT_EQ(cmds[at + 1].w0, c.sync ? 0xE7000000u : 0xE200001Cu) << c.fog;
        EXPECT_EQ(cmds[at + (c.sync ? 2 : 1)].w1, c.renderMode) << c.fog;
    }
}

TEST_F(ViewSetup, FieldOfViewWidensWithSpeedAndClamps) {
    struct Case {
        const char* name;
        f32 base, speed, widening, effect;
        s32 mode;
        u32 cheats, look;
        bool inset;
        f32 fov;
    };
    // Speed adds a quarter of itself times the factor: 60 + 40 / 4 = 70. The cheat bit or the look
    // bit brings 40 more, and an effect of 0.5 adds 12.5. Mode 4 adds just the factor, 40 + 3 =
    // 43. The sum is then held between 10 and 350, so 300 + 100 stops at 350. The inset keeps its
    // base of 25.
    const Case cases[] = {
        {"still", 60, 0, 0, 0, 0, 0, 0, false, 60},
        {"speed 40, factor 1", 60, 40, 1, 0, 0, 0, 0, false, 70},
        {"and the cheat", 60, 40, 1, 0, 0, 0x20, 0, false, 110},
        {"the look option", 60, 40, 1, 0, 0, 0, 0x20, false, 110},
        {"the effect level", 60, 0, 1, 0.5f, 0, 0, 0, false, 72.5f},
        {"trackside: the factor alone", 40, 40, 3, 0.5f, 4, 0, 0, false, 43},
        {"stops at 350", 300, 400, 1, 0, 0, 0, 0, false, 350},
        {"stops at 10", 5, 0, 0, 0, 0, 0, 0, false, 10},
        {"the inset: none", 25, 40, 1, 1, 0, 0, 0, true, 25},
    };
    static RacerState sRacer;
    for (const Case& c : cases) {
        SetUp();
        std::memset(&sRacer, 0, sizeof sRacer);
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the velocity's
        // length is the case's speed.
        sRacer.velocity[0] = c.speed * 0.6f;
        sRacer.velocity[2] = c.speed * 0.8f;
        sRacer.speedEffect = c.effect;
        view().racer = GameWord(&sRacer);
        view().boostBlend = c.widening;
        view().mode = c.mode;
        view().eventView = c.inset;
        D_80092B88 = c.cheats;
        sLook = c.look;
        func_80067DB4(0, 1.0f, c.base);
        // Allows a small error because the speed goes through rounded float arithmetic.
        EXPECT_NEAR(view().fov, c.fov, 1e-3) << c.name;
        const auto p = zp2test::WatchedCalls("func_8007B118").at(0);
        EXPECT_EQ(p.args[2], zp2test::FloatArg(view().fov)) << c.name;
        // The inset has a fixed aspect and a near plane of 100, while the normal view takes its
        // aspect from the viewport.
        EXPECT_EQ(p.args[3], zp2test::FloatArg(c.inset ? 2.1111112f : 320.0f / 240.0f)) << c.name;
        EXPECT_EQ(p.args[4], zp2test::FloatArg(c.inset ? 100.0f : 40.0f)) << c.name;
        EXPECT_EQ(p.args[6], zp2test::FloatArg(0.2f)) << c.name;
    }
}

TEST_F(ViewSetup, ViewColourMixesInTheWhiteness) {
    view().colour[0] = 100;
    view().colour[1] = 0;
    view().colour[2] = 255;
    view().whiteness = 51;
    func_80067DB4(0, 1.0f, 60.0f);
    // A whiteness of 51 is a fifth of 255 and moves each channel a fifth of the way to white: 100
    // + 155 / 5 = 131, 0 becomes 51, and 255 stays.
    EXPECT_EQ(Find(0xF8000000), 131u << 24 | 51u << 16 | 255u << 8 | 0xFF);
    const auto bg = zp2test::WatchedCalls("func_800AAEFC").at(0);
    // The background call gets the mixed colour, not the stored one, followed by the whiteness.
    EXPECT_EQ((std::vector<u64>(bg.args.begin() + 4, bg.args.begin() + 9)), (std::vector<u64>{131, 51, 255, 51, 1}));
    EXPECT_EQ(bg.args[2], GameWord(&D_8017C968[0]));
}

TEST_F(ViewSetup, ScrollAndNoiseWordsOfTheTrackList) {
    // Fixes the random seed so that the noise words can be worked out again below.
    D_80091F7C = 0x1234;
    D_80091F7E = 0xABCD;
    func_80067DB4(0, 1.0f, 60.0f);
    const u32* s = GamePtr<const u32>(D_80174BE8);
    // The scroll fields hold 0x64 = 100 and 0x096 = 150 here, and 0x0C8 = 200 in the word checked
    // next.
    EXPECT_EQ((std::vector<u32>(s, s + 4)), (std::vector<u32>{0xF2000064, 0, 0xF2096000, 0x01000000}));
    const u32* s2 = GamePtr<const u32>(D_80173D0C);
    EXPECT_EQ((std::vector<u32>(s2, s2 + 2)), (std::vector<u32>{0xF20C8000, 0}));
    // The same three random numbers again from the same seed.
    D_80091F7C = 0x1234;
    D_80091F7E = 0xABCD;
    // The order of the draws matters: the first two fill the two offset fields of the noise word
    // and the third the low byte of the colour.
    const u32 r1 = u32(func_80058940(256)), r2 = u32(func_80058940(256)), r3 = u32(func_80058940(256));
    const u32* n = GamePtr<const u32>(D_80178698);
    EXPECT_EQ((std::vector<u32>(n, n + 4)), (std::vector<u32>{0xF2000000 | r1 << 12 | r2, 0, 0xFB000000, r3}));
}

TEST_F(ViewSetup, WithoutATrackNothingIsWrittenAtZero) {
    D_80174BE8 = D_80173D0C = D_80178698 = 0;
    func_80067DB4(0, 1.0f, 60.0f);  // would fault writing at address 0
    // Find gives 0 for a sync that is there and 0xDEADBEEF for one that is not, so this shows the
    // view's own list was still written.
    EXPECT_EQ(Find(0xE7000000), 0u);
}

TEST_F(ViewSetup, ProjectionSlotsAreTaggedAndTheViewMatrixKept) {
    // Position and look-at point move together, so the camera shifts sideways and keeps its
    // direction.
    view().pos[0] = 10.0f;
    view().lookAt[0] = 10.0f;
    func_80067DB4(0, 1.0f, 60.0f);
    const auto projections = All(0xDA380007);
    ASSERT_EQ(projections.size(), 2u);
    const auto tags = zp2test::WatchedCalls("zp2_mtx_tag");
    std::vector<u64> keys;
    for (const auto& t : tags) keys.push_back(t.args[1]);
    // At least two, as other matrices may be tagged too; the two projection keys are looked for by
    // value.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), 0x80067DB4u), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), 0x80067DB5u), keys.end());
    for (u32 slot : projections)
        EXPECT_EQ(std::memcmp(GamePtr<void>(slot), view().viewMatrix[0], 64), 0) << "a copy of the view's matrix";
    // The distance is two matrices of 64 bytes, so the slots do not overlap.
    EXPECT_EQ(projections[1] - projections[0], 128u);
    EXPECT_EQ(Find(0xDB0E0000), view().perspNorm);
    const u32* identity = GamePtr<const u32>(Find(0xDA380003));
    // The fixed-point format keeps the whole parts first, two to a word: 1 and 0 here, then 0 and
    // 1 for the second row in word 2.
    EXPECT_EQ(identity[0], 0x00010000u) << "the identity as model-view";
    EXPECT_EQ(identity[2], 0x00000001u);
    EXPECT_EQ(view().rangeScale, 1.0f);
}

TEST_F(ViewSetup, MirroredViewCullsFrontFacesWithItsOwnList) {
    for (bool mirrored : {false, true}) {
        SetUp();
        view().altSetup = mirrored;
        // Cleared so that the check after the call proves the pointer was written and not left
        // over.
        D_80093B08 = 0;
        func_80067DB4(0, 1.0f, 60.0f);
        // 0x200 culls front faces and 0x400 back faces; mirroring turns the winding round, so the
        // side has to change with it.
        EXPECT_EQ(Find(0xD9FFFFFF), mirrored ? 0x200u : 0x400u);
        EXPECT_EQ(D_80093B08, GameWord(D_800939B8)) << "reset at the end";
    }
}

TEST_F(ViewSetup, BlockyLookHalvesTheFarDistance) {
    for (u32 bits : {0u, 1u}) {
        SetUp();
        sLook = bits;
        func_80067DB4(0, 0.9f, 60.0f);
        const auto p = zp2test::WatchedCalls("func_8007B118").at(0);
        // The range factor applies first, 6,000 * 0.9 = 5,400, and the blocky look halves that to
        // 2,700.
        EXPECT_EQ(p.args[5], zp2test::FloatArg(bits ? 2700.0f : 5400.0f));
        // In the normal look the command must be missing altogether, which Find reports as
        // 0xDEADBEEF.
        EXPECT_EQ(Find(0xE3001201), bits ? 0u : 0xDEADBEEFu) << "point filtering";
        EXPECT_EQ(Find(0xF9000000), bits ? 0x10101010u : 0xDEADBEEFu);
    }
}

TEST_F(ViewSetup, OpaquePiecesNearAndAheadOfTheCamera) {
    static Chain sChain;
    Chain& k = sChain;
    std::memset(&k, 0, sizeof k);
    // The memset above has also wiped the end command that the pieces' lists consist of.
    k.end[0] = 0xDF000000;
    // Places piece i with its box reaching 100 to either side of the centre on each axis.
    auto piece = [&k](s32 i, s32 x, s32 y, s32 z) {
        TrackPiece& p = k.pieces[i];
        const s32 c[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            p.origin[a] = c[a];
            p.boxMin[a] = c[a] - 100;
            p.boxMax[a] = c[a] + 100;
        }
        p.list = GameWord(k.end);
    };
    // The camera at the origin looking along +z; far 6,000.
    piece(0, 0, 0, 1000);    // ahead: drawn
    // The box starts at 6,001, against a cull distance of 6,000.
    piece(1, 0, 0, 6101);    // its near face one unit beyond the cull cube: skipped
    piece(2, 0, 0, -1000);   // wholly behind: skipped
    piece(3, 0, 0, 3000);    // translucent: not here
    // The box reaches z = 1, and a box partly in front of the camera must be kept.
    piece(4, 0, 0, -99);     // one corner row in front: drawn
    k.block[0].next = GameWord(&k.block[1]);
    k.block[0].header = GameWord(&k.header[0]);
    k.block[1].header = GameWord(&k.header[1]);
    k.header[0].pieces = GameWord(&k.pieces[0]);
    // The first three pieces of the array are opaque and the fourth, piece 3, is translucent.
    k.header[0].setupPieces = 3;
    k.header[0].contentPieces = 1;
    k.header[1].pieces = GameWord(&k.pieces[4]);
    k.header[1].setupPieces = 1;
    D_80174BF8 = GameWord(&k.block[0]);

    struct Case {
        const char* name;
        u32 look;
        std::vector<s32> drawn;
    };
    const Case cases[] = {
        {"normal", 0, {0, 4}},
        // Far 3,000 and culled at 1,500: the piece at 1,000 stays.
        {"blocky", 1, {0, 4}},
    };
    for (const Case& c : cases) {
        SetUp();
        D_80174BF8 = GameWord(&k.block[0]);
        sLook = c.look;
        func_80067DB4(0, 1.0f, 60.0f);
        const auto calls = zp2test::WatchedCalls("func_8013AB6C");
        ASSERT_EQ(calls.size(), c.drawn.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].args[1], GameWord(&k.pieces[c.drawn[i]])) << c.name;
            EXPECT_EQ(calls[i].args[2], GameWord(&view())) << c.name;
            // A piece must come with the header of its own block; piece 4 is the one in the
            // second.
            EXPECT_EQ(calls[i].args[3], GameWord(&k.header[c.drawn[i] == 4 ? 1 : 0])) << c.name;
            EXPECT_EQ(calls[i].args[4], 33u) << c.name;
        }
        // Each drawn piece: its slot loaded as model-view, then its list.
        const auto mv = All(0xDA380003);
        // The first model-view load is the identity, so the pieces' loads start at index 1.
        ASSERT_EQ(mv.size(), 1 + c.drawn.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(mv[1 + i], calls[i].args[0]) << c.name;
    }
    // Blocky at a cull of 1,500 loses a piece 1,550 away.
    SetUp();
    // The near face is now at 1,550, beyond the blocky limit of 1,500 but well within the normal
    // 6,000. The blocky run is left with piece 4, and the normal run below draws both again.
    piece(0, 0, 0, 1650);
    D_80174BF8 = GameWord(&k.block[0]);
    sLook = 1;
    func_80067DB4(0, 1.0f, 60.0f);
    EXPECT_EQ(zp2test::WatchedCalls("func_8013AB6C").size(), 1u);
    sLook = 0;
    SetUp();
    D_80174BF8 = GameWord(&k.block[0]);
    func_80067DB4(0, 1.0f, 60.0f);
    EXPECT_EQ(zp2test::WatchedCalls("func_8013AB6C").size(), 2u);
}

TEST_F(ViewSetup, RollingCameraTurnsTheUpVectorUnlessTheDirectionIsZero) {
    sLook = 0x10;
    D_80091E74 = 90;
    func_80067DB4(0, 1.0f, 60.0f);
    // Copied out because the next SetUp clears the view record.
    const std::vector<u32> rolled(view().viewMatrix[0], view().viewMatrix[0] + 16);
    SetUp();
    func_80067DB4(0, 1.0f, 60.0f);
    const std::vector<u32> upright(view().viewMatrix[0], view().viewMatrix[0] + 16);
    EXPECT_NE(rolled, upright);
    // A camera at its own look-at point: the console turned the up vector
    // about a zero axis; here it stays as it is.
    SetUp();
    // Look-at point and position are now both the origin, so there is no direction to roll about.
    view().lookAt[2] = 0.0f;
    func_80067DB4(0, 1.0f, 60.0f);
    const std::vector<u32> still(view().viewMatrix[0], view().viewMatrix[0] + 16);
    SetUp();
    // Set after SetUp, which turns the look bits off; without it the comparison would not exercise
    // the roll.
    sLook = 0x10;
    view().lookAt[2] = 0.0f;
    func_80067DB4(0, 1.0f, 60.0f);
    EXPECT_EQ(std::vector<u32>(view().viewMatrix[0], view().viewMatrix[0] + 16), still) << "the up vector unturned";
}

TEST_F(ViewSetup, GlareSetterStoresItsFourArguments) {
    func_80067D90(10, 20, 300, 77);
    const ViewGlare& g = TheViewGlare();
    EXPECT_EQ(g.red, 10);
    EXPECT_EQ(g.green, 20);
    // The colour is kept in a byte: 300 becomes 44.
    EXPECT_EQ(g.blue, 300 & 0xFF);
    EXPECT_EQ(g.strength, 77);
    func_80067DB4(0, 1.0f, 60.0f);
    // A glare therefore has to be set after the camera set-up of a view and before its contents
    // are drawn.
    EXPECT_EQ(g.strength, 0) << "cleared for every view";
}

}  // namespace

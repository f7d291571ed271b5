// A race view's contents: which racers are drawn, with which vehicle draw,
// level of detail and fade; the race-mode extras and passes in order; the
// translucent track pieces; the glare; the other players' name tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/view_parts.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/mtx.h"
#include "tests/game/draw/sky_fakes.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/text_calls.h"
#include "zp2_data.h"

// Drives func_8006C128 for view 0 with hand-placed racers, track pieces and viewports, and judges
// the result by what the call leaves behind. The drawing functions below it are replaced by
// recorders, so a test reads their arguments from WatchedCalls, the printed text from TextCalls
// and the display list commands by tracing from list_. The inputs are shared game globals, which
// SetUp puts back to one known state. Tests that loop over cases call SetUp again at the start of
// a pass and make their own changes after it, since it would wipe them.
ZP2_TEXT_CALLS()

namespace {
// Answer of the wrapped zp2_no_lod below; 1 switches level of detail off.
int sNoLod = 0;
ArenaBody sBodies[4];
}  // namespace

// The order of the parameters is the index the tests read back: args[2] is the fade, args[3] the
// lights, args[4] the level, args[6] the scroll and args[7] the selector.
ZP2_FAKE(void, func_80069A60,
         (u32 racer, u32 view, s32 fade, u32 lights, s32 level, s32 player, f32 scroll, f32 selector),
         (racer, view, fade, lights, level, player, scroll, selector))
ZP2_FAKE(void, func_8006AE78, (u32 record, u32 view, s32 fade, u32 lights, s32 level, s32 player),
         (record, view, fade, lights, level, player))
ZP2_FAKE(void, func_800693BC, (u32 racer, u32 view), (racer, view))
ZP2_FAKE(void, func_8013F3BC, (u32 view), (view))
ZP2_FAKE(void, func_800AD77C, (u32 view), (view))
ZP2_FAKE(void, func_8013595C, (u32 view), (view))
ZP2_FAKE(void, func_800A69B4, (u32 view), (view))
ZP2_FAKE(void, func_800A84D4, (s32 view), (view))
ZP2_FAKE(void, func_800974CC, (s32 view, s32 parity), (view, parity))
ZP2_FAKE(void, func_8012A4CC, (s32 player), (player))
ZP2_FAKE(void, func_8013AB6C, (u32 mtx, u32 piece, u32 camera, u32 header, s32 t), (mtx, piece, camera, header, t))

extern "C" int __wrap_zp2_no_lod() { return sNoLod; }
// Gives null past the fourth racer, which is what leaves racer 5 undrawn in
// FarRacersAndTheOddParity.
ArenaBody* ArenaBodyOf(s32 n) { return n >= 0 && n < 4 ? &sBodies[n] : nullptr; }

namespace {

using zp2test::TextCalls;
using zp2test::WatchedCalls;

// Both are cleared in SetUp and differ in kind alone: a model with kind 0x80400000 counts as the
// ship, one with kind 0 as the bike.
VehicleModel sBike{}, sShip{};

class ViewContents : public ::testing::Test {
protected:
    // Also called by hand inside tests, so anything a test changes that is not reset here has to
    // be put back by the test itself.
    void SetUp() override {
        // Each of these lists gets a bare end command, so a trace that enters one comes straight
        // back.
        for (u8* l : {D_80093B98, D_80093B10, D_800939B8, D_80093A28}) std::memcpy(l, kEnd, 8);
        std::memset(D_80170880, 0, sizeof(RacerState) * 8);
        for (s32 i = 0; i < 8; ++i) D_80170880[i].state = 5;  // only the racers a test places are drawn
        std::memset(&view(), 0, sizeof(ViewRecord));
        sBike = {};
        sShip = {};
        sShip.kind = 0x80400000;
        // The draw distance: a racer at 5,999 is drawn and one at 6,000 is not.
        view().farDistance = 6000;
        view().w180 = 500;
        // With the position zeroed, the camera stands at the origin and looks along +z with y up,
        // so a racer's z is its distance.
        view().lookAt[2] = 1.0f;
        view().up[1] = 1.0f;
        // A 320 by 240 rectangle, then half sizes 160 and 120 and the centre 160, 120. A projected
        // x of 0.5 therefore lands at 160 + 0.5 * 160 = 240.
        D_8017C968[0] = {0, 0, 320, 240, 160, 120, 160, 120};
        // No racers yet; Racer() raises this count as it places them.
        D_80091968 = 0;
        D_8017C950 = 1;
        D_8017C958 = 0;
        D_80173C1C = 0;
        D_80092B88 = 0;
        D_80182EA8.setup.mode = 0;
        D_80182EA8.setup.raceOption = 0;
        TheViewGlare().strength = 0;
        D_80174BF8 = 0;
        sNoLod = 0;
        // Level tables for one view, for several views and for the inset. The tens digit tells
        // which table was read and the units digit which distance band, so 21 would be the middle
        // band with several views.
        const s32 one[3] = {10, 11, 12}, more[3] = {20, 21, 22}, inset[3] = {30, 31, 32};
        std::memcpy(D_80093E98, one, 12);
        std::memcpy(D_80093EA4, more, 12);
        std::memcpy(D_80093EB0, inset, 12);
        D_8017C7F0 = zp2test::TestWord(0x200000);
        D_8017C118 = 0;
        D_80091E70 = 0;
        // The start is kept in list_ because Commands() traces from there after the call.
        list_ = zp2test::TestWord(0x100000);
        D_80173CC0 = list_;
        zp2test::SetTextArguments(std::string("/mzc"), 3);
        // Six arguments are kept for either tag format, and the name tag tests compare all six.
        zp2test::SetTextArguments(std::string("lrd"), 6);
        zp2test::SetTextArguments(std::string("lra"), 6);
        // Both records are emptied last, so a case in a loop sees nothing of the case before it.
        TextCalls().clear();
        zp2test::ClearWatchedCalls();
    }
    static ViewRecord& view() { return D_80090EA0[0]; }
    // Racer i on the z axis at distance d, a bike unless a model is given.
    static RacerState& Racer(s32 i, f32 d, VehicleModel* model = &sBike) {
        // Raises the racer count to take in i and never lowers it. Racer(5) alone makes it 6, and
        // the racers in between stay undrawn through the state 5 from SetUp.
        D_80091968 = D_80091968 > i ? D_80091968 : i + 1;
        RacerState& r = D_80170880[i];
        // Front point and position are kept equal so that they agree on the distance d.
        r.frontPoint[2] = d;
        r.position[2] = d;
        r.up[1] = 1.0f;
        r.model = GameWord(model);
        r.player = i;
        // State 1 is a computer racer, whose wreckCount shows up as the fade of its draw.
        r.state = 1;
        return r;
    }
    // Keeps the commands of the main list itself. Those of the lists it calls have a greater depth
    // and would shift the positions the tests count from.
    std::vector<zp2test::TracedCommand> Commands() const {
        std::vector<zp2test::TracedCommand> out;
        for (const auto& c : zp2test::TraceList(list_).commands)
            if (c.depth == 0) out.push_back(c);
        return out;
    }
    static constexpr u32 kEnd[2] = {0xDF000000, 0};
    u32 list_ = 0;
};

// One racer is placed at the case's distance and the level handed to its draw is compared.
TEST_F(ViewContents, LevelOfDetailByDistanceBand) {
    struct Case {
        const char* name;
        f32 distance;
        s32 views;
        bool arena, inset;
        int noLod;
        s32 level;
    };
    // A limit belongs to the farther band: 829.9 takes entry 0 of the one-view table, 830 entry 1
    // and 2,700 entry 2. In the arena the level is the band number itself, with limits at 1,630,
    // 2,200 and 3,100. With switching off, 2,700 gives level 0 and no table entry.
    const Case cases[] = {
        {"near", 829.9f, 1, false, false, 0, 10},  {"830", 830, 1, false, false, 0, 11},
        {"2,699", 2699, 1, false, false, 0, 11},   {"2,700", 2700, 1, false, false, 0, 12},
        {"two views", 100, 2, false, false, 0, 20}, {"inset", 3000, 1, false, true, 0, 32},
        {"arena 1,629", 1629, 1, true, false, 0, 0}, {"arena 1,630", 1630, 1, true, false, 0, 1},
        {"arena 2,200", 2200, 1, true, false, 0, 2}, {"arena 3,100", 3100, 1, true, false, 0, 3},
        {"no switching", 2700, 1, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        D_8017C950 = c.views;
        D_8017C958 = c.arena;
        view().eventView = c.inset;
        sNoLod = c.noLod;
        Racer(0, c.distance);
        func_8006C128(0, 1.0f, 60.0f);
        const auto draws = WatchedCalls("func_80069A60");
        // Has to stop the test on failure, as draws[0] is read next.
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].args[4], u64(c.level)) << c.name;
    }
}

// Covers the choice between bike draw, ship draw and none, and the call of func_800693BC for the
// view's own racer, which is expected even when that racer is not drawn.
TEST_F(ViewContents, WhoIsDrawnAndHow) {
    struct Case {
        const char* name;
        s32 state, hidden, kind, cameraMode, wreck;
        bool own, ship;
        const char* draw;  // "bike", "ship" or ""
        s32 fade;
        bool shell;
    };
    // A wreckCount of 40 passes through as fade 40 for another racer, but gives 30 for the view's
    // own racer and for a kind 1 vehicle with the bike model. Kind 2 is not drawn at all, and
    // camera mode 1 hides the own bike.
    const Case cases[] = {
        {"computer", 1, 0, 0, 0, 40, false, false, "bike", 40, false},
        {"human", 0, 0, 0, 0, 0, false, false, "bike", 0, false},
        {"wrecked", 4, 0, 0, 0, 0, false, false, "bike", 0, false},
        {"out of the race", 5, 0, 0, 0, 0, false, false, "", 0, false},
        {"warping", 1, 1, 0, 0, 0, false, false, "", 0, false},
        {"kind 1 with a rider", 1, 0, 1, 0, 40, false, false, "bike", 30, false},
        {"kind 1 without", 1, 0, 1, 0, 40, false, true, "ship", 40, false},
        {"kind 2", 1, 0, 2, 0, 40, false, false, "", 0, false},
        {"own bike", 0, 0, 0, 0, 40, true, false, "bike", 30, true},
        {"own ship", 0, 0, 1, 0, 40, true, true, "ship", 30, true},
        {"own bike hidden", 0, 0, 0, 1, 40, true, false, "", 0, true},
        {"own kind 2", 0, 0, 2, 0, 40, true, false, "", 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        RacerState& r = Racer(0, 1000, c.ship ? &sShip : &sBike);
        r.state = c.state;
        r.warpState = c.hidden;
        r.vehicleKind = c.kind;
        r.wreckCount = c.wreck;
        // The two values differ so that swapped scroll and selector arguments would fail.
        r.wheelTurn = 3.5f;
        r.forwardSpeed = 17.0f;
        view().mode = c.cameraMode;
        // In the other cases view().racer stays 0 from SetUp, so the racer counts as somebody
        // else's.
        if (c.own) view().racer = GameWord(&r);
        func_8006C128(0, 1.0f, 60.0f);
        const auto bikes = WatchedCalls("func_80069A60"), ships = WatchedCalls("func_8006AE78");
        const std::string drawn = !bikes.empty() ? "bike" : !ships.empty() ? "ship" : "";
        EXPECT_EQ(drawn, c.draw) << c.name;
        // The name in drawn hides a second draw when both functions ran; the sum of the calls
        // catches it.
        EXPECT_EQ(bikes.size() + ships.size(), drawn.empty() ? 0u : 1u) << c.name;
        if (!bikes.empty()) {
            EXPECT_EQ(bikes[0].args[2], u64(c.fade)) << c.name;
            EXPECT_EQ(bikes[0].args[3], GameWord(&r.lights)) << c.name;
            EXPECT_EQ(bikes[0].args[6], zp2test::FloatArg(3.5f)) << c.name;
            EXPECT_EQ(bikes[0].args[7], zp2test::FloatArg(17.0f)) << c.name;
        }
        if (!ships.empty()) {
            // The ship draw receives the record from ArenaBodyOf, where the bike draw receives the
            // racer.
            EXPECT_EQ(ships[0].args[0], GameWord(&sBodies[0])) << c.name;
            EXPECT_EQ(ships[0].args[2], u64(c.fade)) << c.name;
        }
        EXPECT_EQ(WatchedCalls("func_800693BC").size(), c.shell ? 1u : 0u) << c.name;
    }
}

// Three racers are placed and just one may be drawn: racer 1, one unit inside the far distance.
TEST_F(ViewContents, FarRacersAndTheOddParity) {
    Racer(0, 6000);
    Racer(1, 5999);
    Racer(5, 100, &sShip).vehicleKind = 1;  // no special record past four racers
    D_80091E70 = 1;
    func_8006C128(0, 1.0f, 60.0f);
    const auto draws = WatchedCalls("func_80069A60");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], GameWord(&D_80170880[1]));
    // GameWord gives a plain number, so 120 is an offset in bytes from the start of the racer's
    // lights.
    EXPECT_EQ(draws[0].args[3], GameWord(&D_80170880[1].lights) + 120) << "this parity's lights";
    EXPECT_TRUE(WatchedCalls("func_8006AE78").empty());
}

TEST_F(ViewContents, PassesRunInOrderWithTheExtras) {
    struct Case {
        const char* name;
        s32 drones, arena, inset, ownRacer;
        std::vector<std::string> calls;
    };
    // Each list is the complete call order, so an extra call fails as well as a missing one. Four
    // calls are common to the cases: func_800AD77C, func_800A69B4, func_800974CC and
    // func_800A84D4. Drone mode puts func_8013F3BC in front of them.
    const Case cases[] = {
        {"race", 0, 0, 0, 1,
         {"func_800AD77C", "func_8013595C", "func_800A69B4", "func_800974CC", "func_80065224", "func_80063F18",
          "func_80065274", "func_800A84D4", "func_8012A4CC"}},
        {"drones, arena, no racer", 1, 1, 0, 0,
         {"func_8013F3BC", "func_800AD77C", "func_800A69B4", "func_800974CC", "func_800A84D4"}},
        {"inset", 0, 0, 1, 0, {"func_800AD77C", "func_800A69B4", "func_800974CC", "func_800A84D4"}},
    };
    for (const Case& c : cases) {
        SetUp();
        D_80173C1C = c.drones;
        D_8017C958 = c.arena;
        view().eventView = c.inset;
        if (c.ownRacer) {
            // Far past the 6,000 limit, so the view has a racer of its own but no vehicle draw
            // enters the list.
            RacerState& r = Racer(3, 100000);
            r.player = 3;
            view().racer = GameWord(&r);
        }
        func_8006C128(0, 1.0f, 60.0f);
        std::vector<std::string> names;
        // The call for the own racer is left out here because WhoIsDrawnAndHow already counts it.
        for (const auto& w : WatchedCalls())
            if (w.name != "func_800693BC") names.push_back(w.name);
        EXPECT_EQ(names, c.calls) << c.name;
    }
    // The record still holds the last case, the inset without a racer, where the tint must not
    // run.
    const auto tint = WatchedCalls("func_8012A4CC");
    EXPECT_TRUE(tint.empty());
}

// Two opaque pieces and a translucent one lie ahead of the camera, and func_8006C128 must draw
// just the third; the opaque ones belong to the camera set-up pass.
TEST_F(ViewContents, TranslucentPiecesFollowTheOpaqueOnes) {
    static TrackBlock sBlock;
    static TrackBlockHeader sHeader;
    static TrackPiece sPieces[3];
    static u32 sEnd[2] = {0xDF000000, 0};
    std::memset(sPieces, 0, sizeof sPieces);
    for (s32 i = 0; i < 3; ++i) {
        sPieces[i].boxMin[2] = 100 + 10 * i;
        sPieces[i].boxMax[2] = 200 + 10 * i;
        sPieces[i].list = GameWord(sEnd);
    }
    sBlock = {};
    sBlock.header = GameWord(&sHeader);
    sHeader = {};
    sHeader.pieces = GameWord(sPieces);
    // The counts split one array in order: pieces 0 and 1 are opaque, piece 2 is translucent.
    sHeader.setupPieces = 2;
    sHeader.contentPieces = 1;
    D_80174BF8 = GameWord(&sBlock);
    for (s32 hiRes : {0, 1}) {
        SetUp();
        // SetUp has just emptied the chain, so the block is hooked in again.
        D_80174BF8 = GameWord(&sBlock);
        D_801786B8 = hiRes;
        func_8006C128(0, 1.0f, 60.0f);
        const auto pieces = WatchedCalls("func_8013AB6C");
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].args[1], GameWord(&sPieces[2]));
        // The translucent pass: its render mode with fog, dithering off round its pieces.
        const auto cmds = Commands();
        size_t at = 0;
        // The render mode word depends on the resolution setting and marks the start of the pass.
        // If it is not found, at ends at cmds.size() and the assertion below fails before anything
        // is read.
        while (at < cmds.size() && !(cmds[at].w0 == 0xE200001C && cmds[at].w1 == (hiRes ? 0xC8104A50u : 0xC81049D8u)))
            ++at;
        ASSERT_LT(at + 6, cmds.size()) << "hi-res " << hiRes;
        EXPECT_EQ(cmds[at + 1].w0, 0xE3001A01u);
        EXPECT_EQ(cmds[at + 1].w1, 0x30u) << "alpha dither off";
        EXPECT_EQ(cmds[at + 2].w0, 0xE3001801u);
        EXPECT_EQ(cmds[at + 2].w1, 0xC0u) << "colour dither off";
        // The address loaded by the list must be the one func_8013AB6C was given to fill.
        EXPECT_EQ(cmds[at + 4].w1, pieces[0].args[0]) << "the piece's slot";
        EXPECT_EQ(cmds[at + 6].w0, 0xE3001801u);
        EXPECT_EQ(cmds[at + 6].w1, 0x40u) << "Bayer dither again";
    }
    // SetUp does not reset this setting, so it would carry over into later tests.
    D_801786B8 = 0;
}

// Here values above 990 keep the word of 990, whereas func_80067DB4 changes to 0x3200CF00 and adds
// a sync from 991 on.
TEST_F(ViewContents, FogWordWithoutTheNoFogCase) {
    struct Case {
        s32 fog;
        u32 word;
    };
    // 1,080 made the console divide by zero; it takes the word of d = 0.
    for (const Case& c : {Case{990, 0x64009D00}, Case{1000, 0x64009D00}, Case{1080, 0x64009D00}, Case{0, 0x0776F98A}}) {
        SetUp();
        view().w180 = c.fog;
        func_8006C128(0, 1.0f, 60.0f);
        const auto cmds = Commands();
        ASSERT_GE(cmds.size(), 3u);
        // The position matters as well as the word: the fog factors are the second command of the
        // list and the fog colour follows directly.
        EXPECT_EQ(cmds[1].w0, 0xDB080000u) << c.fog;
        EXPECT_EQ(cmds[1].w1, c.word) << c.fog;
        EXPECT_EQ(cmds[2].w0, 0xF8000000u) << "no sync, the fog colour next";
    }
}

TEST_F(ViewContents, GlareOnlyWithStrength) {
    // Scales of 2 make the expected rectangle 640 by 480, so it shows that they are applied to the
    // 320 by 240 viewport.
    D_80178694 = 2.0f;
    D_8017869C = 2.0f;
    for (s32 strength : {0, -3, 90}) {
        SetUp();
        // Comes after SetUp, which sets the strength to zero.
        func_80067D90(255, 128, 0, strength);
        func_8006C128(0, 1.0f, 60.0f);
        u32 prim = 0, rect0 = 0, rect1 = 0;
        for (const auto& c : Commands()) {
            if (c.w0 == 0xFA000000) prim = c.w1;
            if ((c.w0 >> 24) == 0xE4) rect0 = c.w0, rect1 = c.w1;
        }
        if (strength <= 0) {
            // No rectangle command was met, so rect0 kept its starting zero. The colour is not
            // compared in this case.
            EXPECT_EQ(rect0, 0u) << strength;
            continue;
        }
        // Red 255, green 128, blue 0 and the strength 90, which is 0x5A, as alpha.
        EXPECT_EQ(prim, 0xFF80005Au);
        // Corners are in quarter pixels: 320 * 2 * 4 = 2,560 and 240 * 2 * 4 = 1,920.
        EXPECT_EQ(rect0, 0xE4000000u | (2560u << 12) | 1920u);
        EXPECT_EQ(rect1, 0u);
    }
    // Not covered by SetUp, so the scales go back to 1 for the tests that follow.
    D_80178694 = D_8017869C = 1.0f;
}

// Name tags: the view's matrix the identity, so a racer's anchor (its point
// 64 above, less the camera) is its projected place.
class NameTags : public ViewContents {
protected:
    void SetUp() override {
        ViewContents::SetUp();
        func_8007A8E0(view().viewMatrix[0]);
        RacerState& own = Racer(0, 100000);
        own.state = 5;  // not drawn
        view().racer = GameWord(&own);
        static u8 sNames[2][32];
        // The name starts 21 bytes into the player's record, and the tag is expected to point
        // there. Four bytes take in the closing zero.
        std::memcpy(sNames[1] + 21, "Ann", 4);
        D_80182EA8.setup.players[1] = GameWord(sNames[1]);
    }
    RacerState& Other(f32 x, f32 y, f32 z) {
        RacerState& r = Racer(1, 100000);
        r.state = 5;
        r.position[0] = x;
        // Takes off the 64 that the anchor adds: y = 0.25 is stored as -63.75 and comes back as
        // 0.25.
        r.position[1] = y - 64.0f;
        r.position[2] = z;
        view().labelAlpha[1] = 200;
        // The flags end up 0 or 1 when written, so 7 shows whether they were touched.
        view().labelInView[1] = view().labelNear[1] = 7;
        return r;
    }
    // Leaves out the "/mzc" text, which is not part of a tag.
    std::vector<zp2test::TextCall> Tags() const {
        std::vector<zp2test::TextCall> out;
        for (const auto& t : TextCalls())
            if (t.text != "/mzc") out.push_back(t);
        return out;
    }
};

TEST_F(NameTags, ANameOrANumberAtTheRacersPlace) {
    Other(0.5f, 0.25f, 0.5f).racePlace = 4;
    func_8006C128(0, 1.0f, 60.0f);
    ASSERT_EQ(Tags().size(), 1u);
    EXPECT_EQ(Tags()[0].text, "lra");
    // Alpha 200 as stored, then x = 160 + 0.5 * 160 = 240 and y = 120 - 0.25 * 120 = 90; screen y
    // runs downwards.
    EXPECT_EQ(Tags()[0].args, (std::vector<u32>{200, 240, 90, 1, 1, D_80182EA8.setup.players[1] + 21}));
    u32 depth = 0;
    for (const auto& c : Commands())
        if (c.w0 == 0xEE000000) depth = c.w1;
    // A depth of 0.5 scaled by 32,767 is 16,383.5, cut to 16,383 and placed in the upper half of
    // the word.
    EXPECT_EQ(depth, 16383u << 16);
    EXPECT_EQ(view().labelInView[1], 1);
    EXPECT_EQ(view().labelNear[1], 0) << "one near flag with setting 0";

    SetUp();
    D_80182EA8.setup.raceOption = 2;
    RacerState& r = Other(0.5f, 0.25f, 0.5f);
    r.racePlace = 4;
    r.wreckCount = 51;
    func_8006C128(0, 1.0f, 60.0f);
    ASSERT_EQ(Tags().size(), 1u);
    EXPECT_EQ(Tags()[0].text, "lrd");
    // Setting 2 prints the place, 4, instead of the name. The wreckCount of 51 dims the tag: 200 *
    // (255 - 51) / 255 = 160.
    EXPECT_EQ(Tags()[0].args, (std::vector<u32>{160, 240, 90, 1, 1, 4}));
    EXPECT_EQ(view().labelNear[1], 1);
}

TEST_F(NameTags, NoneInDroneModeOrForFinishedRacers) {
    D_80182EA8.setup.mode = 2;
    Other(0.5f, 0.25f, 0.5f);
    func_8006C128(0, 1.0f, 60.0f);
    // Checks the unfiltered text, as mode 2 prints nothing at all, "/mzc" included.
    EXPECT_TRUE(TextCalls().empty());
    SetUp();
    Other(0.5f, 0.25f, 0.5f).finished = 1;
    func_8006C128(0, 1.0f, 60.0f);
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(view().labelInView[1], 7) << "untouched";
}

// A tag that falls outside must also have its in-view flag written to 0, not just go unprinted.
TEST_F(NameTags, FlagsClearedOffTheViewAndItsMargins) {
    struct Case {
        const char* name;
        f32 x, y, z;
        ViewportRecord vp;
        bool kept;
    };
    // A viewport whose half sizes reach past its rectangle: x 0.4 lands
    // exactly on the right margin (200 + 24), y 0 on the bottom one.
    const ViewportRecord wide = {0, 0, 200, 94, 160, 100, 160, 100};
    const ViewportRecord wider = {0, 0, 200, 95, 160, 100, 160, 100};
    // A place on a limit counts as outside. With x = 0.39 the tag is at 160 + 62.4 = 222.4, below
    // 224, and stays, while x = 0.4 reaches 224 and goes. The far plane at z = 1 is excluded in
    // the same way.
    const Case cases[] = {
        {"inside", 0.39f, 0.0f, 0.5f, wider, true},
        {"on the right margin", 0.4f, 0.0f, 0.5f, wider, false},
        {"on the bottom margin", 0.39f, 0.0f, 0.5f, wide, false},
        {"behind", 0.0f, 0.0f, -0.5f, wider, false},
        {"past the far plane", 0.0f, 0.0f, 1.0f, wider, false},
        {"off the side", 1.0f, 0.0f, 0.5f, wider, false},
    };
    for (const Case& c : cases) {
        SetUp();
        D_8017C968[0] = c.vp;
        Other(c.x, c.y, c.z);
        func_8006C128(0, 1.0f, 60.0f);
        EXPECT_EQ(view().labelInView[1], c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(Tags().size(), c.kept ? 1u : 0u) << c.name;
    }
}

}  // namespace

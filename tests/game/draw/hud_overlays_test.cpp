// The HUD's overlays: the wrong-way sign's fade and pulse, the out-of-race and
// drone messages, the finish medal, and the track-ahead guide on a small
// hand-built route.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/track/track.h"
#include "port/ultra/trig.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/text_calls.h"
#include "zp2_data.h"

// Runs the HUD's overlay routines one at a time and checks their stored fades, their text calls
// and the display-list commands they write. The fixture resets the globals they share, and tests
// with a table call SetUp again for each row so that no fade, counter or list carries over. The
// track-ahead guide walks a route through the small section functions defined here, which read the
// sections and settings that Route and the tests put in place. Route must therefore come after
// SetUp, which clears both.
ZP2_TEXT_CALLS()

namespace {

int sWrongWayHidden = 0;

// The route: section i follows i - 1 up to the count; a section's link is
// its own index unless a test forks it.
TrackSection* sSections = nullptr;
// Set by Route. It has to be above 0 before sEndless is turned on, because the section index is
// then taken modulo this count.
s32 sCount = 0;
bool sEndless = false;  // every section leads back to the first

}  // namespace

extern "C" {
// The __wrap_ prefix is the name to which the linker's wrap option sends calls of
// zp2_wrong_way_hidden, so a test can switch the hook through a variable.
int __wrap_zp2_wrong_way_hidden() { return sWrongWayHidden; }

s32 func_800F02A4(u32, s32 i) {
    // An endless route wraps from the last section to 0 and so never returns -1, the value that
    // otherwise tells a walker that the road has ended.
    if (sEndless) return (i + 1) % sCount;
    return i + 1 < sCount ? i + 1 : -1;
}

// The centre point at the side's fraction, as the route code gives it.
void func_800F1024(u32 tracker, u32 a, u32 b, u32, s32 side) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    const TrackSection& sa = *GamePtr<const TrackSection>(a);
    const TrackSection& sb = *GamePtr<const TrackSection>(b);
    // Straight-line interpolation between two sections, using the fraction of the requested side.
    // From z 1000 to z 2000, a fraction of 0.25 gives 1250; a fraction of 0 gives the first
    // section's own point.
    const f32 f = t.fraction[side];
    for (int k = 0; k < 3; ++k) t.point[side][k] = f32(sa.position[k]) + f32(sb.position[k] - sa.position[k]) * f;
}
}

s32 TrackSectionCount() { return sCount; }
u32 TrackStaticSections() { return sSections != nullptr ? GameWord(sSections) : 0; }

namespace {

using zp2test::TextCalls;

class Overlays : public ::testing::Test {
protected:
    // Also called by hand inside the table loops. Anything a case needs must be set after it,
    // since it clears the racer, the view, the sections and the recorded calls.
    void SetUp() override {
        std::memset(&racer(), 0, sizeof(RacerState));
        std::memset(&view(), 0, sizeof(ViewRecord));
        std::memset(D_80168EC8, 0, sizeof(s32) * 4);
        // Past frame 780, from which the wrong-way sign is allowed to build up, so tests about
        // other things don't run into that delay.
        D_80091E74 = 1000;
        D_80158A20 = 255;
        D_8017CA44 = 320;
        D_80173C18 = 240;
        D_80178694 = D_8017869C = 1.0f;
        D_8017C958 = 0;
        D_80182EA8.setup.mode = 0;
        D_8016BE4C = D_8016BE50 = 0;
        sWrongWayHidden = 0;
        sSections = GamePtr<TrackSection>(zp2test::TestWord(0x180000));
        std::memset(sSections, 0, sizeof(TrackSection) * 64);
        sCount = 0;
        sEndless = false;
        D_8017C7F0 = zp2test::TestWord(0x200000);
        // With the pool's use count at 0, the next matrix goes into the first slot of D_8017C7F0;
        // the guide test relies on that.
        D_8017C118 = 0;
        D_8017C114 = 0;
        D_80091E70 = 0;
        const u32 end[2] = {0xDF000000, 0};
        std::memcpy(D_80159A60, end, 8);  // the medal's set-up
        list_ = zp2test::TestWord(0x100000);
        D_80173CC0 = list_;
        D_80178690 = zp2test::TestWord(0x140000);
        // Tells the recorder how many arguments follow each format. The wrong-way text passes nine
        // and the out-of-race text eight, as it has no separate alpha.
        zp2test::SetTextArguments(GameWord(D_800E7BF0), 9);
        zp2test::SetTextArguments(GameWord(D_800E7BF8), 8);
        TextCalls().clear();
        zp2test::ClearWatchedCalls();
    }
    static RacerState& racer() { return D_80170880[0]; }
    static ViewRecord& view() { return D_80090EA0[0]; }
    std::vector<zp2test::TracedCommand> Commands() const {
        std::vector<zp2test::TracedCommand> out;
        // Traces again from the start of the list on every call, so it must be used after the
        // drawing. Commands inside called lists are left out to keep the indices fixed.
        for (const auto& c : zp2test::TraceList(list_).commands)
            if (c.depth == 0) out.push_back(c);
        return out;
    }
    u32 list_ = 0;
};

// A racer whose heading runs against its tracker's forward vector.
void FacingBack(RacerState& r) {
    // The racer is on section 3 with its first side, and -1 marks the second side as unused.
    // Heading and forward point opposite ways along z, so their dot product is -1.
    r.tracker.section[0] = 3;
    r.tracker.section[1] = -1;
    r.tracker.forward[0][2] = 1.0f;
    r.heading[2] = -1.0f;
}

// The fade rises by 24 a call while the racer faces back and falls by 16 otherwise. Because it
// restarts from 0 before frame 780, the early calls all end at 24.
TEST_F(Overlays, WrongWayBuildsUpOnlyFromFrame780) {
    FacingBack(racer());
    // Before frame 780 the fade starts again from 0 on every call.
    for (s32 frame = 700; frame < 780; ++frame) {
        D_80091E74 = frame;
        func_80109A88(GameWord(&racer()), 160, 88);
        ASSERT_EQ(D_80168EC8[0], 24) << frame;
    }
    // Starts from the 24 left by frame 779, so frame 780 gives 48. After 240 the next step would
    // be 264 and is held at 255.
    const s32 want[] = {48, 72, 96, 120, 144, 168, 192, 216, 240, 255, 255};
    for (s32 k = 0; k < 11; ++k) {
        D_80091E74 = 780 + k;
        func_80109A88(GameWord(&racer()), 160, 88);
        EXPECT_EQ(D_80168EC8[0], want[k]) << k;
    }
    // Facing the right way again it drops by 16 a frame.
    racer().heading[2] = 1.0f;
    func_80109A88(GameWord(&racer()), 160, 88);
    EXPECT_EQ(D_80168EC8[0], 239);
}

TEST_F(Overlays, WrongWayTextPulsesAndHidesWithTheHook) {
    struct Case {
        const char* name;
        int hook;
        s32 warping;
        s32 fade;  // before the call
        s32 player;
        bool drawn;
    };
    // The fade is stepped before the decision to draw. A warping racer goes from 255 to 239 and
    // still shows, and a fade starting at 0 reaches 24, past the limit of 8. The player number
    // must be below 4 to have a sign.
    const Case cases[] = {
        {"shown", 0, 0, 255, 0, true},
        {"hidden by the hook", 1, 0, 255, 0, false},
        {"suppressed while warping", 0, 1, 255, 0, true},  // fading out: 239 still shows
        {"faded in just past 8", 0, 0, 0, 0, true},         // 24
        {"racer 3", 0, 0, 255, 3, true},
        {"racer 4 has no sign", 0, 0, 255, 4, false},
    };
    for (const Case& c : cases) {
        SetUp();
        FacingBack(racer());
        racer().warping = c.warping;
        racer().player = c.player;
        sWrongWayHidden = c.hook;
        // The fixture clears four fades, one for each of players 0 to 3. Player 4 has none, so the
        // seed is skipped, and the read further down is skipped by the continue.
        if (c.player < 4) D_80168EC8[c.player] = c.fade;
        D_80091E74 = 1000;
        func_80109A88(GameWord(&racer()), 160, 88);
        ASSERT_EQ(TextCalls().size(), c.drawn ? 1u : 0u) << c.name;
        if (!c.drawn) continue;
        const s32 fade = D_80168EC8[c.player];
        // A trigonometric result between -1 and 1 gives a pulse between 63 and 255. It is cut to a
        // whole number before being scaled by the fade, so the rounding must happen in this order:
        // a pulse of 159 at fade 239 gives 38001 / 255 = 149.
        const s32 pulse = s32(func_8007B5A8(1000.0f * 0.125f) * 96.0f + 159.0f);
        const auto& a = TextCalls()[0].args;
        EXPECT_EQ(TextCalls()[0].format, GameWord(D_800E7BF0));
        EXPECT_EQ(a, (std::vector<u32>{0, 20, 0x4040FF, u32(pulse * fade / 255), 160, 88, 1, 1,
                                        GameWord(D_801822B0)}))
            << c.name;
        EXPECT_EQ(zp2test::WatchedCalls("func_80063F18").at(0).args[0], 0u) << "batching off";
        EXPECT_EQ(zp2test::WatchedCalls("func_80065274").size(), 1u);
    }
}

TEST_F(Overlays, WrongWayNeedsEveryTrackedSideAgainstIt) {
    struct Case {
        const char* name;
        s16 section1;
        f32 forward1;
        bool wrong;
    };
    // One tracked side that agrees with the heading is enough to make the sign fade out: from 100
    // it goes to 84 instead of 124.
    const Case cases[] = {
        {"second side unused", -1, 1.0f, true},
        {"both sides against", 5, 1.0f, true},
        {"second side with it", 5, -1.0f, false},
    };
    for (const Case& c : cases) {
        SetUp();
        FacingBack(racer());
        // Must follow FacingBack, which marks the second side as unused.
        racer().tracker.section[1] = c.section1;
        racer().tracker.forward[1][2] = c.forward1;
        D_80168EC8[0] = 100;
        func_80109A88(GameWord(&racer()), 160, 88);
        EXPECT_EQ(D_80168EC8[0], c.wrong ? 124 : 84) << c.name;
    }
}

TEST_F(Overlays, OutOfRaceMessageCentresOnTheSafeArea) {
    struct Case {
        ViewportRecord vp;
        u32 x, y;
    };
    // The viewport is cut to the screen less 16 at the sides and 12 at the top and bottom, then
    // halved. The lower right quarter runs from 160 to 304 and from 120 to 228, so its centre is
    // 232, 174 and not 240, 180.
    const Case cases[] = {
        {{0, 0, 320, 240, 0, 0, 0, 0}, 160, 120},
        {{160, 120, 160, 120, 0, 0, 0, 0}, 232, 174},
        {{0, 0, 160, 120, 0, 0, 0, 0}, 88, 66},
    };
    for (const Case& c : cases) {
        SetUp();
        static ViewportRecord sVp;
        sVp = c.vp;
        func_80109988(GameWord(&sVp));
        ASSERT_EQ(TextCalls().size(), 1u);
        EXPECT_EQ(TextCalls()[0].format, GameWord(D_800E7BF8));
        EXPECT_EQ(TextCalls()[0].args, (std::vector<u32>{0, 16, 0xFFFFFF, c.x, c.y, 1, 1, GameWord(D_80182258)}));
    }
}

TEST_F(Overlays, DroneMessagesShowTheLiveCounter) {
    struct Case {
        s32 first, second;
        bool drawn;
        u32 colour, alpha, text;
    };
    // A counter shows its message while it is above 0, and its value is used as the alpha. When
    // both are live the first one wins, so 90 and 40 give one text with alpha 90.
    const Case cases[] = {
        {0, 0, false, 0, 0, 0},
        {-3, 0, false, 0, 0, 0},
        {90, 40, true, 0xFFFF8050, 90, GameWord(D_80181F10)},
        {0, 40, true, 0xFF40FF40, 40, GameWord(D_801821F0)},
    };
    for (const Case& c : cases) {
        SetUp();
        D_8016BE50 = c.first;
        D_8016BE4C = c.second;
        func_80109868(160, 201);
        ASSERT_EQ(TextCalls().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        // The text is placed 10 to the left of the x passed in, 160 - 10 = 150, while y stays at
        // 201.
        EXPECT_EQ(TextCalls()[0].args, (std::vector<u32>{0, 16, c.colour, c.alpha, 150, 201, 20, 20, c.text}));
    }
}

struct Medal {
    HudRect rect{22, 298, 16, 224, 138, 104};
    HudLayout layout{};
    // The layout points at this object's own rectangle, so a copied Medal would still refer to the
    // rectangle of the one it was copied from.
    Medal() { layout.rect = GameWord(&rect); }
};

TEST_F(Overlays, MedalOnlyForTheFirstThreeInRaceModes) {
    struct Case {
        s32 mode, finished, place;
        bool arena, drawn;
    };
    // Modes 0, 3, 6 and 11 allow a medal; 1, 2, 5 and 12 don't. The racer must also have finished
    // in places 1 to 3 outside an arena, so place 0 counts as no place.
    const Case cases[] = {
        {0, 1, 1, false, true},  {0, 1, 3, false, true},  {0, 1, 4, false, false}, {0, 0, 1, false, false},
        {0, 1, 0, false, false}, {0, 1, 2, true, false},  {1, 1, 1, false, false}, {2, 1, 1, false, false},
        {3, 1, 2, false, true},  {5, 1, 1, false, false}, {6, 1, 1, false, true},  {11, 1, 1, false, true},
        {12, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        static Medal sMedal;
        D_80182EA8.setup.mode = c.mode;
        D_8017C958 = c.arena;
        racer().finished = c.finished;
        racer().finishPlace = c.place;
        func_8010B22C(GameWord(&view()), GameWord(&racer()), GameWord(&sMedal.layout), 1.0f);
        // The list cursor moves as soon as one command is written, so comparing it with the start
        // tells whether anything was drawn.
        EXPECT_EQ(D_80173CC0 != list_, c.drawn) << "mode " << c.mode << " place " << c.place;
    }
}

TEST_F(Overlays, MedalFadesInOverFiftyFramesInItsRowsColours) {
    struct Case {
        s32 since;
        u32 alpha, renderMode;
    };
    // Three rows of six bytes, one for each place. Second place takes 11 to 16, which appear below
    // as 0B 0C 0D in the environment colour and 0E 0F 10 in the primitive colour.
    const u8 rows[18] = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
    std::memcpy(D_80159B78, rows, 18);
    // Alpha is the frames since the finish x 255 / 50, cut to a whole number: 25 gives 127 and 49
    // gives 249. It is held at 255 from frame 50, where the render mode changes too, and at 0 when
    // the finish time lies ahead.
    for (const Case& c : {Case{25, 127, 0x0C1849D8}, Case{49, 249, 0x0C1849D8}, Case{50, 255, 0x0C192078},
                          Case{400, 255, 0x0C192078}, Case{-5, 0, 0x0C1849D8}}) {
        SetUp();
        static Medal sMedal;
        racer().finished = 1;
        racer().finishPlace = 2;
        // Second place uses index 1, both for the finish time here and for the model below.
        D_80173D10[1].time = 900;
        D_80091E74 = 900 + c.since;
        const u32 model = zp2test::TestWord(0x1C0000);
        GamePtr<u32>(model)[0] = 0xDF000000;
        D_80159A38[1] = model;
        func_8010B22C(GameWord(&view()), GameWord(&racer()), GameWord(&sMedal.layout), 0.5f);
        const auto cmds = Commands();
        auto find = [&cmds](u32 w0) {
            for (const auto& cmd : cmds)
                if (cmd.w0 == w0) return cmd.w1;
            // Returned when no command has the wanted first word, so a missing command fails the
            // comparison. With several matches the first one counts.
            return 0xDEADBEEFu;
        };
        EXPECT_EQ(find(0xE200001C), c.renderMode) << c.since;
        EXPECT_EQ(find(0xFB000000), 0x0B0C0D00u | c.alpha) << c.since;
        EXPECT_EQ(find(0xFA000000), 0x0E0F10FFu) << c.since;
        // Lit by the frame's half of the HUD lights: the light, then the ambient after it.
        const u32 lights = GameWord(D_80168ED8) + u32(D_80091E70 & 1) * 32;
        EXPECT_EQ(find(0xDC08060A), lights) << c.since;
        EXPECT_EQ(find(0xDC08090A), lights + 16) << c.since;
        // The square round the rectangle's centre (160, 120), half side 60 x 0.5.
        EXPECT_EQ(find(0xF6000000 | (190u << 2) << 12 | 150u << 2), (130u << 2) << 12 | 90u << 2) << c.since;
        EXPECT_EQ(cmds.back().w0, 0xDE000000u);
        EXPECT_EQ(cmds.back().w1, model) << "the second place's model";
    }
}

// The route: sections at the given points, 1,000 units apart.
void Route(std::vector<std::array<s32, 3>> points) {
    sCount = s32(points.size());
    for (s32 i = 0; i < sCount; ++i) {
        for (int k = 0; k < 3; ++k) sSections[i].position[k] = points[size_t(i)][size_t(k)];
        // Each section links to itself, meaning no fork. A test that wants one must change the
        // link after this call, or it would be overwritten here.
        sSections[i].link = u16(i);
    }
}

void OnTheRoute(RacerState& r) {
    // Puts the racer at the start of section 0, looking along z with x as its side axis. This is
    // the direction in which Straight and Bend lead off.
    r.tracker.side = 0;
    r.tracker.section[0] = 0;
    r.tracker.section[1] = -1;
    r.tracker.forward[0][2] = 1.0f;
    r.tracker.sideAxis[0][0] = 1.0f;
}

std::vector<std::array<s32, 3>> Straight() {
    std::vector<std::array<s32, 3>> p;
    for (s32 i = 0; i < 10; ++i) p.push_back({0, 0, 1000 * i});
    return p;
}

// Straight for 3,000, then off to the right.
std::vector<std::array<s32, 3>> Bend() {
    std::vector<std::array<s32, 3>> p;
    for (s32 i = 0; i < 4; ++i) p.push_back({0, 0, 1000 * i});
    for (s32 i = 1; i < 8; ++i) p.push_back({1000 * i, 0, 3000});
    return p;
}

TEST_F(Overlays, GuideFadesInOnABendAndOutOnAStraightOrAtAFork) {
    struct Case {
        const char* name;
        std::vector<std::array<s32, 3>> route;
        s32 fork;  // a section whose link leads elsewhere, -1 none
        s32 before, after;
        bool drawn;
    };
    std::vector<std::array<s32, 3>> back;
    for (s32 i = 0; i < 10; ++i) back.push_back({300 * (i % 2), 0, -1000 * i});
    // Visibility moves by 16 a call, up on a bend and down otherwise, and the new value decides
    // the drawing: 17 leaves 1 and still draws, 16 leaves 0 and doesn't. A fork on the bend, or a
    // road lying behind the racer, counts as no bend.
    const Case cases[] = {
        {"bend", Bend(), -1, 0, 16, true},
        {"bend, nearly shown", Bend(), -1, 230, 246, true},
        {"bend, shown", Bend(), -1, 239, 255, true},
        {"straight", Straight(), -1, 255, 239, true},
        {"straight, nearly gone", Straight(), -1, 17, 1, true},
        {"straight, gone", Straight(), -1, 16, 0, false},
        {"bend with a fork", Bend(), 2, 255, 239, true},
        {"road behind", back, -1, 100, 84, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Route(c.route);
        if (c.fork >= 0) sSections[c.fork].link = 7;
        OnTheRoute(racer());
        view().guideVisibility = c.before;
        func_80108428(0, GameWord(&view()), GameWord(&racer()), 44, 66, 0.25f);
        EXPECT_EQ(view().guideVisibility, c.after) << c.name;
        EXPECT_EQ(D_80173CC0 != list_, c.drawn) << c.name;
        if (!c.drawn) continue;
        const auto cmds = Commands();
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].w0, 0xFB000000u) << c.name;
        // The alpha is the HUD fade x the visibility / 255. With the HUD fade at 255 it equals the
        // visibility after the step.
        EXPECT_EQ(cmds[0].w1, 0xFFFFFF00u | u32(255 * c.after / 255)) << c.name;
    }
}

TEST_F(Overlays, GuideClearsTheDepthUnderItAndTurnsWithTheRoad) {
    Route(Bend());
    OnTheRoute(racer());
    view().guideVisibility = 255;
    D_80158A20 = 128;
    func_80108428(0, GameWord(&view()), GameWord(&racer()), 44, 66, 0.25f);
    const auto cmds = Commands();
    // The checks below read up to index 10, so a shorter list has to stop the test here.
    ASSERT_GE(cmds.size(), 11u);
    EXPECT_EQ(cmds[0].w1, 0xFFFFFF80u) << "HUD fade x visibility";
    // The depth buffer is made the drawing target for a moment so that a rectangle can reset it.
    // If the frame weren't selected again afterwards, the guide itself would be drawn into the
    // depth buffer.
    EXPECT_EQ(cmds[2].w0, 0xFF10013Fu);
    EXPECT_EQ(cmds[2].w1, D_80173BC0) << "the depth buffer first";
    EXPECT_EQ(cmds[4].w1, 0xFFFCFFFCu);
    // The cleared square reaches 22 to each side of the guide's centre at 44, 66: from 22 to 66
    // across and from 44 to 88 down.
    EXPECT_EQ(cmds[5].w0, 0xF6000000u | (66u << 2) << 12 | 88u << 2);
    EXPECT_EQ(cmds[5].w1, (22u << 2) << 12 | 44u << 2);
    EXPECT_EQ(cmds[7].w1, D_80170870) << "then the frame again";
    EXPECT_EQ(cmds[9].w0, 0xDA380007u);
    EXPECT_EQ(cmds[9].w1, GameWord(D_80182078));
    EXPECT_EQ(cmds[10].w0, 0xDA380003u);
    EXPECT_EQ(cmds[10].w1, D_8017C7F0 + 0u) << "a matrix-pool slot";
    EXPECT_EQ(D_8017C118, 1);
    // The model's translation is the guide's place on the screen.
    const s32* m = GamePtr<const s32>(cmds[10].w1);
    // The fixed-point matrix stores its whole-number parts first, two to a word. Word 6 holds the
    // x and y of the translation row, x in the upper half and y in the lower.
    EXPECT_EQ(m[6] >> 16, 44);
    EXPECT_EQ(m[6] & 0xFFFF, 66);
}

TEST_F(Overlays, GuideGivesUpOnARouteThatNeverUsesItsBudget) {
    // All eight sections share one point, so walking on never covers any distance, and the endless
    // route never reports an end. The guide has to stop by itself and leave both the list and the
    // visibility as they were.
    std::vector<std::array<s32, 3>> same(8, {5, 5, 5});
    Route(same);
    sEndless = true;
    OnTheRoute(racer());
    view().guideVisibility = 100;
    func_80108428(0, GameWord(&view()), GameWord(&racer()), 44, 66, 0.25f);
    EXPECT_EQ(D_80173CC0, list_);
    EXPECT_EQ(view().guideVisibility, 100);
}

TEST_F(Overlays, GuideWithoutARouteKeepsToTheRacersSlot) {
    OnTheRoute(racer());
    // Overrides the section set by OnTheRoute, so the walk has no place to start. The visibility
    // then falls by the usual 16, from 40 to 24, instead of staying put as on the endless route.
    racer().tracker.section[0] = -1;
    view().guideVisibility = 40;
    func_80108428(0, GameWord(&view()), GameWord(&racer()), 44, 66, 0.25f);
    EXPECT_EQ(view().guideVisibility, 24) << "no way ahead: a straight";
}

}  // namespace

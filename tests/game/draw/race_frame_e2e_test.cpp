// A race frame end to end on the whole game: eight racers over a block of
// track pieces in one view with its inset, two and four views with the HUD; frame start, the
// race frame's draw on the logic thread, frame end and task start, then the
// task's list traced and run through the interpreter on the recording back
// end. Two runs give the same recording.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/game/draw/text_fixture.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/race_frame_rig.h"

namespace {

// The task is started here instead of by the RSP's thread: this run plays
// the list itself.
int sTasks = 0;

}  // namespace

extern "C" void __wrap_func_80086A44(u32) {}
extern "C" void __wrap_func_80086BD4(u32) { ++sTasks; }

namespace {

using zp2test::ChildChecks;

zp2test::RaceFrameRig sRig;

struct Split {
    const char* name;
    s32 mode, views, inset;
};
constexpr Split kSplits[] = {{"one view with its inset", 0, 1, 2}, {"two views", 1, 2, 0}, {"four views", 3, 4, 0}};

struct Seen {
    std::vector<std::string> calls;
    u64 triangles = 0;
    size_t unnamed = 0, unresolved = 0, commands = 0, texrects = 0, uploads = 0;
    size_t skinDraws = 0;  // calls of the skinned model's list
    size_t specialCalls = 0;  // calls of the special vehicle's own list
    size_t depths = 0;  // primitive depths set (a name tag sets one)
    u32 pool = 0;  // the matrix pool the frame ended on
    size_t secondPoolMatrices = 0;  // matrix loads from the second pool
    int tasks = 0;  // frames whose task started once, with the list's size
    std::string log;
};

Seen Frames(const Split& s, int frames) {
    Seen r;
    zp2test::LogCapture log;
    zp2test::FrameRig rig(320, 240);
    sRig.SetUp(s.mode, s.views);
    D_80174C14 = s.inset;
    for (int f = 0; f < frames; ++f) {
        D_80091E70 = f & 1;
        sTasks = 0;
        const u32 task = sRig.Frame(s.views);
        r.tasks += sTasks == 1 && GamePtr<SpTask>(task)->listSize == D_80173CC0 - D_8017C8A8;
        r.pool = D_8017C7F0;
        const zp2test::DlTrace trace = zp2test::TraceList(D_8017C8A8);
        int halves = 0;  // a texture rectangle's two following words
        for (const auto& c : trace.commands) {
            ++r.commands;
            if (halves > 0) {
                --halves;
                continue;
            }
            if (c.Opcode() == 0xE4 || c.Opcode() == 0xE5) halves = 2;
            r.texrects += c.Opcode() == 0xE4 || c.Opcode() == 0xE5;
            r.unnamed += c.name[0] == '?';
            r.skinDraws += c.Opcode() == 0xDE && c.w1 == sRig.skinList;
            const u32 second = GameWord(sRig.secondPool);
            r.secondPoolMatrices += c.Opcode() == 0xDA && c.w1 >= second && c.w1 - second < sizeof sRig.secondPool;
            r.depths += c.w0 == 0xEE000000;
            r.specialCalls += c.Opcode() == 0xDE && c.w1 == GameWord(sRig.specialTriangle);
            // The rig's own lists lie outside game memory, where the trace does not go.
            const u32 rig = GameWord(&sRig);
            const bool own = c.w1 >= rig && c.w1 - rig < sizeof sRig;
            r.unresolved += c.unresolved && !own;
        }
        const u64 before = rig.api.counts.triangles;
        const size_t uploaded = rig.api.uploads.size();
        const auto calls = rig.Frame(D_8017C8A8);
        r.calls.insert(r.calls.end(), calls.begin(), calls.end());
        r.triangles += rig.api.counts.triangles - before;
        r.uploads += rig.api.uploads.size() - uploaded;
    }
    r.log = log.Text();
    return r;
}

// Four frames with a part of the rig on, then four with it off; left on.
std::pair<Seen, Seen> WithAndWithout(const Split& s, bool& part) {
    part = true;
    Seen with = Frames(s, 4);
    part = false;
    Seen without = Frames(s, 4);
    part = true;
    return {with, without};
}

}  // namespace

TEST(RaceFrameEndToEnd, EveryCommandHasAHandlerInEachSplit) {
    auto result = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        u64 triangles[3] = {};
        size_t texrects[3] = {};
        for (int i = 0; i < 3; ++i) {
            const Split& s = kSplits[i];
            check.Case(s.name);
            const Seen a = Frames(s, 4);
            CHILD_CHECK(check, a.commands > 0);
            CHILD_CHECK_EQ(check, a.tasks, 4);
            CHILD_CHECK_EQ(check, a.unnamed, 0u);
            CHILD_CHECK_EQ(check, a.unresolved, 0u);
            CHILD_CHECK(check, a.log.find("out of range") == std::string::npos);
            CHILD_CHECK(check, a.triangles > 0);
            triangles[i] = a.triangles;
            texrects[i] = a.texrects;
            CHILD_CHECK(check, a.uploads > 0);
            // Only views 2 and 3 of four take their matrices from the second
            // pool, and every frame ends back on the first.
            CHILD_CHECK_EQ(check, a.secondPoolMatrices > 0, s.views == 4);
            CHILD_CHECK_EQ(check, a.pool, GameWord(sRig.pool));
            const Seen b = Frames(s, 4);
            CHILD_CHECK(check, b.calls == a.calls);
            CHILD_CHECK_EQ(check, b.triangles, a.triangles);
        }
        // Each view draws the track and the bikes again, and its own HUD.
        CHILD_CHECK(check, triangles[1] > triangles[0] && triangles[2] > triangles[1]);
        CHILD_CHECK(check, texrects[0] > 0 && texrects[1] > texrects[0] && texrects[2] > texrects[1]);
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The skinned bikes (racers 1, 3, 5, 7) draw the rider model of their row:
// each draw calls its list once. Each view draws the four but its own racer's
// (its camera hides its own bike): seven a frame for two views, fourteen for
// four. A draw adds the list's one triangle unless it lies out of the view
// (in a quarter, racer 1 is beside or behind views 2 and 3); an unloaded row
// draws nothing.
TEST(RaceFrameEndToEnd, SkinnedBikesDrawTheirRiderModel) {
    auto result = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        const size_t perFrame[3] = {7, 7, 14};
        for (int i = 0; i < 3; ++i) {
            const Split& s = kSplits[i];
            check.Case(s.name);
            const auto [with, without] = WithAndWithout(s, sRig.skinnedModels);
            CHILD_CHECK_EQ(check, with.skinDraws, 4 * perFrame[i]);
            CHILD_CHECK_EQ(check, without.skinDraws, 0u);
            const u64 added = with.triangles - without.triangles;
            if (s.views < 4) CHILD_CHECK_EQ(check, added, u64(with.skinDraws));
            else CHILD_CHECK(check, added > 0 && added < u64(with.skinDraws));
            CHILD_CHECK_EQ(check, with.unresolved, 0u);
            CHILD_CHECK(check, with.log.find("out of range") == std::string::npos);
        }
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The special vehicle (racer 2) draws from its body record, three parts a
// draw, in every view but its own: two a frame for two views, three for four.
// As a plain bike it is gone, and the frames still play through.
TEST(RaceFrameEndToEnd, TheSpecialVehicleDrawsFromItsBody) {
    auto result = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        const size_t perFrame[3] = {2, 2, 3};
        for (int i = 0; i < 3; ++i) {
            const Split& s = kSplits[i];
            check.Case(s.name);
            const auto [with, without] = WithAndWithout(s, sRig.specialVehicle);
            CHILD_CHECK_EQ(check, with.specialCalls, 4 * 3 * perFrame[i]);
            CHILD_CHECK_EQ(check, without.specialCalls, 0u);
            CHILD_CHECK_EQ(check, with.unnamed, 0u);
            CHILD_CHECK_EQ(check, with.unresolved, 0u);
            CHILD_CHECK_EQ(check, with.tasks, 4);
            CHILD_CHECK(check, with.log.find("out of range") == std::string::npos);
        }
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Over the test font: the other racers' name tags in every view, each after
// its primitive depth, lay out glyphs drawn as texture rectangles. Faded out
// they draw nothing; without a font they set their depth and lay out nothing.
// The interpreter keeps its textures across runs, so the glyphs' uploads show
// in the first split played.
TEST(RaceFrameEndToEnd, NameTagsDrawTheirGlyphsInEveryView) {
    const restest::Placed world = texttest::PlaceWorld();
    auto result = zp2test::RunGameThread([&world] {
        zp2test::GameCore core(world.rom);
        ChildChecks check;
        texttest::Load(world, false);
        for (int i = 0; i < 3; ++i) {
            const Split& s = kSplits[i];
            check.Case(s.name);
            sRig.tagAlpha = 192;
            const Seen tags = Frames(s, 4);
            sRig.tagAlpha = 0;
            const Seen hidden = Frames(s, 4);
            sRig.tagAlpha = 192;
            const u32 font = D_801823E8;
            D_801823E8 = 0;
            const Seen plain = Frames(s, 4);
            D_801823E8 = font;
            CHILD_CHECK(check, tags.depths > 0);
            CHILD_CHECK_EQ(check, hidden.depths, 0u);
            CHILD_CHECK_EQ(check, plain.depths, tags.depths);
            CHILD_CHECK(check, tags.texrects > hidden.texrects);
            CHILD_CHECK_EQ(check, plain.texrects, hidden.texrects);
            if (i == 0) CHILD_CHECK(check, tags.uploads > hidden.uploads);
            CHILD_CHECK_EQ(check, tags.unnamed, 0u);
            CHILD_CHECK_EQ(check, tags.unresolved, 0u);
            CHILD_CHECK(check, tags.log.find("out of range") == std::string::npos);
            const Seen again = Frames(s, 4);
            CHILD_CHECK(check, again.calls == tags.calls);
            CHILD_CHECK_EQ(check, again.texrects, tags.texrects);
        }
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The waving sheet on records in game memory: its waves stepped, its
// vertices read back from the block of each parity, what it appends read
// from a list of the test's own, and its pictures from a picture bank in the
// kit's archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/framework.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_reader.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"
#include "zp2_data.h"

using zp2test::ChildChecks;
using zp2test::DlCommand;

namespace {

constexpr uint32_t kFlags = 40;  // archive entry of the test's picture bank
// A whole turn as a float. The exact landing tests need it to be the very bound the stepping code
// compares with, since a neighbouring float would miss the boundary.
constexpr float kTwoPi = 6.2831855f;

// The record sits at a fixed place in test memory and is passed to the game functions as a 32-bit
// address. Sheet() turns the same word into a reference, so a test can set fields directly between
// calls.
u32 SheetWord() { return zp2test::TestWord(0x1000); }
WavingSheet& Sheet() { return *GamePtr<WavingSheet>(SheetWord()); }
u32 ListStart() { return zp2test::TestWord(0x10000); }

// The pictures of the sizes the sheet tests use: 32 x 16 twice, 8 x 4 and
// 64 x 80, more than one load takes.
std::vector<fekit::Picture> Flags() {
    // Index matters to the callers: 0 and 1 are 32 x 16, 2 is 8 x 4 and 3 is 64 x 80. Reordering
    // them breaks the expected load words and sizes below.
    std::vector<fekit::Picture> p = fekit::PlainPictures(3, 32, 16);
    p[2] = fekit::PlainPictures(1, 8, 4)[0];
    p.push_back(fekit::PlainPictures(4, 64, 80)[3]);
    return p;
}

// Runs the body on a game thread with a front end over an archive holding the picture bank. The
// body returns its count of failed checks, which is read back as an exit code, so anything but 0
// fails the test and prints the captured output.
void OnFrontEnd(const std::function<int()>& body) {
    fekit::Archive archive;
    archive.Put(kFlags, fekit::PictureBank(Flags()));
    auto r = zp2test::RunGameThread([&] {
        fekit::FrontEnd fe(archive);
        // Filled with a non-zero pattern so that a field init forgets to set shows up as garbage
        // instead of passing as 0.
        std::memset(GamePtr<void>(SheetWord()), 0xAB, sizeof(WavingSheet));
        D_80091E70 = 0;
        D_80173CC0 = ListStart();
        return body();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// One block is 5 rows of 8 vertices of 16 bytes, 640 in all, and the two parities lie one after
// the other. For example, parity 1, row 2, column 3 is at byte 640 + (2 * 8 + 3) * 16 = 944.
const FrontVertex& At(s32 parity, s32 i, s32 j) {
    return GamePtr<FrontVertex>(Sheet().vertices + u32(parity) * 640)[i * kSheetColumns + j];
}

// The vertices of this parity written, white, nothing kept of the list.
void Draw(s32 r = 255, s32 g = 255, s32 b = 255) {
    // The list pointer goes back to the start before each draw, so repeated draws neither grow the
    // list nor leave earlier commands in front of the new ones.
    D_80173CC0 = ListStart();
    func_800D9EB0(SheetWord(), 255, 0, 0, 0, r, g, b);
}

std::vector<DlCommand> Appended() { return zp2test::AppendedCommands(ListStart()); }

// At rest: no drive, no speed, every phase 0, so the pole keeps answering 0.
void AtRest() {
    // Init has to come first because it sets drive and speed to 1. With both at 0 the main phase
    // stays at 0, and the pole's value is sin(sin(0) + 0) = 0 on each update.
    func_800D9968(SheetWord(), -1, 0, 0);
    Sheet().drive = 0.0f;
    Sheet().speed = 0.0f;
}

// Only the total is used. Comparing it before and after shows whether memory was taken from this
// pool and whether a release gave all of it back.
u32 FreeBytes() {
    u32 total = 0, largest = 0, count = 0;
    func_80063954(GameWord(&total), GameWord(&largest), GameWord(&count));
    return total;
}

// Covers both sources of the vertex buffer. The last argument of init chooses: 0 takes a handle
// and lowers the free total, 1 leaves the handle at 0 and the total unchanged. In both cases a
// second release must change nothing.
TEST(WavingSheet, StartsFlatWithoutAPictureAndReleasesWhatItTook) {
    OnFrontEnd([] {
        ChildChecks check;
        for (s32 heap = 0; heap < 2; ++heap) {
            check.Case(heap ? "vertices from the heap" : "vertices in a handle");
            // Filled again for each round, so the second one cannot pass on values left by the
            // first.
            std::memset(GamePtr<void>(SheetWord()), 0xAB, sizeof(WavingSheet));
            const u32 before = FreeBytes();
            func_800D9968(SheetWord(), -1, 0, heap);
            const WavingSheet& s = Sheet();
            CHILD_CHECK(check, s.drive == 1.0f && s.scale == 1.0f && s.speed == 1.0f);
            CHILD_CHECK(check, s.phase0 == 0.0f && s.phase1 == 0.0f && s.phase2 == 0.0f && s.phase3 == 0.0f);
            CHILD_CHECK(check, s.main == 0.0f);
            bool clear = true;
            for (const auto& row : s.history)
                for (f32 v : row) clear = clear && v == 0.0f;
            CHILD_CHECK(check, clear);
            CHILD_CHECK(check, s.vertices != 0);
            CHILD_CHECK_EQ(check, s.vertexHandle != 0, heap == 0);
            CHILD_CHECK_EQ(check, FreeBytes() < before, heap == 0);
            CHILD_CHECK(check, s.pictureHandle == 0 && s.pixels == 0 && s.palette == 0);
            CHILD_CHECK(check, s.width == 0 && s.height == 0);
            Draw();
            bool flat = true;
            for (s32 i = 0; i < kSheetRows; ++i)
                for (s32 j = 0; j < kSheetColumns; ++j) {
                    const FrontVertex& v = At(0, i, j);
                    // With no displacement the columns divide 320 into sevenths, truncated (column
                    // 1 is at 45), and rows are 60 apart. The shade is 192 rather than 255 because
                    // that is its value at displacement 0.
                    flat = flat && v.x == 320 * j / 7 && v.y == 60 * i && v.z == 0 && v.r == 192 && v.a == 255;
                }
            CHILD_CHECK(check, flat);
            func_800D9A70(SheetWord());
            CHILD_CHECK_EQ(check, FreeBytes(), before);
            func_800D9A70(SheetWord());
            CHILD_CHECK_EQ(check, FreeBytes(), before);
        }
        check.Case("after one update from init only the pole's newest values are set");
        func_800D9968(SheetWord(), -1, 0, 0);
        // A main phase other than 0 makes the pole's value visible: with the other phases at 0,
        // each weighted pair reduces to sin(0.5), about 0.479.
        Sheet().main = 0.5f;
        func_800D9B68(SheetWord());
        bool rest = true;
        // Starts at 1 because place 0 holds the values just made. The later places hold what was
        // shifted along from init, still 0.
        for (s32 k = 1; k < kSheetHistory; ++k)
            for (f32 v : Sheet().history[k]) rest = rest && v == 0.0f;
        CHILD_CHECK(check, rest);
        CHILD_CHECK_NEAR(check, Sheet().history[0][0], std::sin(0.5f), 1e-6f);
        Draw();
        bool poleOnly = true;
        for (s32 i = 0; i < kSheetRows; ++i)
            for (s32 j = 0; j < kSheetColumns; ++j) poleOnly = poleOnly && At(0, i, j).z == 0;
        CHILD_CHECK(check, poleOnly);  // the pole itself never moves
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

// Each update moves the history one place along, and column j reads place 9 j. A single 1 put in
// row 2 is therefore seen only when the update count is a multiple of 9 up to 63. Between columns,
// and after 64, no vertex shows it.
TEST(WavingSheet, AValueAtThePoleReachesColumnJNineJUpdatesLater) {
    struct Case {
        s32 updates;
        s32 column;  // the one displaced; -1 none
    };
    // With 0 updates the value is at column 0, whose displacement is multiplied by j = 0, so z is
    // 0 there as well. The pairs 62, 63 and 64 pin the last column to exactly one place of the
    // history.
    const Case kCases[] = {{0, 0}, {1, -1}, {9, 1}, {18, 2}, {27, 3}, {45, 5}, {62, -1}, {63, 7}, {64, -1}};
    OnFrontEnd([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.updates) + " updates");
            AtRest();
            // Written straight into the newest place, as if the pole had just produced it. Since
            // the pole answers 0 at rest, nothing else enters the history during the updates.
            Sheet().history[0][2] = 1.0f;
            for (s32 n = 0; n < c.updates; ++n) func_800D9B68(SheetWord());
            Draw();
            s32 wrong = 0;
            for (s32 i = 0; i < kSheetRows; ++i)
                for (s32 j = 0; j < kSheetColumns; ++j) {
                    // For column 3 the value 1 gives u = 3 / 8 and z = 32 * 3 / 8 = 12; all other
                    // vertices must stay at 0.
                    const s32 want = i == 2 && j == c.column ? 4 * j : 0;  // 32 u, u = j / 8
                    wrong += At(0, i, j).z != want;
                }
            CHILD_CHECK_EQ(check, wrong, 0);
            if (c.column > 0) CHILD_CHECK_EQ(check, At(0, 2, c.column).z, 4 * c.column);
            // Released in each case because AtRest runs init again, which takes a new vertex
            // handle.
            func_800D9A70(SheetWord());
        }
        return check.Failures();
    });
}

TEST(WavingSheet, ThePoleFollowsItsPhasesAndThePhasesTurn) {
    OnFrontEnd([] {
        ChildChecks check;
        func_800D9968(SheetWord(), -1, 0, 0);
        WavingSheet& s = Sheet();
        // All different, so that a row using the wrong phase, or a pair with its weights
        // exchanged, gives a different value.
        const f32 p1 = 0.3f, p2 = 1.1f, p3 = 2.5f, p = 0.7f;
        s.phase1 = p1;
        s.phase2 = p2;
        s.phase3 = p3;
        s.main = p;
        s.phase0 = 0.4f;
        s.drive = 2.0f;
        s.speed = 3.0f;
        func_800D9B68(SheetWord());
        check.Case("the pole's five values: the pairs of phases by sheet row");
        // The second phase weighs three quarters and the first one quarter. Row 1 pairs phases 1
        // and 2: 0.75 * sin(sin(1.1) + 0.7) + 0.25 * sin(sin(0.3) + 0.7) is about 0.960. The
        // values use the phases as they stood before this update's step.
        auto w = [p](double a, double b) { return 0.75 * std::sin(std::sin(b) + p) + 0.25 * std::sin(std::sin(a) + p); };
        const double want[kSheetRows] = {w(p1, p1), w(p1, p2), w(p2, p2), w(p3, p2), w(p3, p3)};
        for (s32 i = 0; i < kSheetRows; ++i) CHILD_CHECK_NEAR(check, s.history[0][i], want[i], 1e-5);
        check.Case("the main phase by the drive, swayed by phase 0");
        // The sway uses phase 0 before it steps, 0.4 and not 0.7: 0.7 + 0.2 + 0.097 is about
        // 0.997. Stepping the phases first would miss the tolerance.
        CHILD_CHECK_NEAR(check, s.main, p + 0.2 + 0.25 * std::sin(0.4), 1e-5);
        check.Case("each phase by its step times the speed");
        // The steps at speed 1 are 0.1, 0.07, 0.08 and 0.09 for phases 0 to 3; at speed 3 phase 0
        // moves by 0.3.
        CHILD_CHECK_NEAR(check, s.phase0, 0.4 + 0.3, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase1, p1 + 0.21, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase2, p2 + 0.24, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase3, p3 + 0.27, 1e-5);
        check.Case("a phase reaching a whole turn comes round");
        s.speed = 1.0f;
        // Running phases keep what goes beyond the turn: phase 0 passes it by 0.05 and continues
        // from 0.05 instead of 0. Phase 2 stops 0.01 short and must not wrap.
        s.phase0 = kTwoPi - 0.05f;
        s.phase1 = kTwoPi - 0.03f;
        s.phase2 = kTwoPi - 0.09f;
        func_800D9B68(SheetWord());
        CHILD_CHECK_NEAR(check, s.phase0, 0.05, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase1, 0.04, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase2, kTwoPi - 0.01, 1e-5);
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

// At a speed of 0.001 or less the phases no longer wrap: each goes on at its unscaled step until
// it reaches a whole turn, then is set to 0 and stays there. The main phase depends on the drive
// instead and keeps moving.
TEST(WavingSheet, StoppedItsPhasesFinishTheirTurnAndRestWhileTheMainPhaseDrifts) {
    OnFrontEnd([] {
        ChildChecks check;
        func_800D9968(SheetWord(), -1, 0, 0);
        WavingSheet& s = Sheet();
        // Brings the phases to about 3.0, 2.1, 2.4 and 2.7, all in mid turn, so each has a
        // distance left to finish.
        for (s32 n = 0; n < 30; ++n) func_800D9B68(SheetWord());
        s.speed = 0.0f;
        s.drive = 2.0f;
        check.Case("settling: each phase still steps by its own amount");
        const f32 before[4] = {s.phase0, s.phase1, s.phase2, s.phase3};
        func_800D9B68(SheetWord());
        CHILD_CHECK_NEAR(check, s.phase0 - before[0], 0.1, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase1 - before[1], 0.07, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase2 - before[2], 0.08, 1e-5);
        CHILD_CHECK_NEAR(check, s.phase3 - before[3], 0.09, 1e-5);
        check.Case("they finish the turn and stop at 0");
        bool monotonic = true;
        s32 updates = 0;
        // The limit of 200 ends the loop if a phase never rests. Phase 1 has the longest way, from
        // about 2.17 to 6.283 in steps of 0.07, which takes 59 updates.
        while ((s.phase0 != 0.0f || s.phase1 != 0.0f || s.phase2 != 0.0f || s.phase3 != 0.0f) && updates < 200) {
            const f32 last[4] = {s.phase0, s.phase1, s.phase2, s.phase3};
            func_800D9B68(SheetWord());
            const f32 now[4] = {s.phase0, s.phase1, s.phase2, s.phase3};
            // A phase may only grow or be exactly 0. One that wrapped and kept its remainder would
            // be smaller than before without being 0, and fails here.
            for (s32 k = 0; k < 4; ++k) monotonic = monotonic && (now[k] == 0.0f || now[k] > last[k]);
            ++updates;
        }
        CHILD_CHECK(check, monotonic);
        CHILD_CHECK(check, updates < 90);  // 2 pi / 0.07 steps at most
        for (s32 n = 0; n < 5; ++n) {
            const f32 main = s.main;
            func_800D9B68(SheetWord());
            CHILD_CHECK(check, s.phase0 == 0.0f && s.phase1 == 0.0f && s.phase2 == 0.0f && s.phase3 == 0.0f);
            // With phase 0 at rest the sway is gone, leaving just the drive's share: a drive of 2
            // moves the main phase by 0.2.
            CHILD_CHECK_NEAR(check, s.main - main, 0.2, 1e-4);
        }
        check.Case("a phase at 0.001 or below stays where it is");
        s.phase1 = 0.001f;
        func_800D9B68(SheetWord());
        CHILD_CHECK(check, s.phase1 == 0.001f);
        check.Case("a speed of 0.001 settles: the step is not scaled");
        // 0.001 itself belongs to the stopped side: phase 2 moves by the full 0.08. A step scaled
        // by the speed would give 1.00008.
        s.speed = 0.001f;
        s.phase2 = 1.0f;
        func_800D9B68(SheetWord());
        CHILD_CHECK_NEAR(check, s.phase2, 1.08, 1e-6);
        check.Case("settling: a phase reaching the whole turn exactly rests at 0");
        s.speed = 0.0f;
        // Finds a float whose sum with 0.1f rounds to exactly the whole turn. The first loop
        // climbs one float at a time until the sum is no longer below it, the second descends
        // until it is no longer above. The check after them confirms that the exact value was hit.
        f32 last = kTwoPi - 0.1f;
        while (last + 0.1f < kTwoPi) last = std::nextafter(last, 10.0f);
        while (last + 0.1f > kTwoPi) last = std::nextafter(last, 0.0f);
        CHILD_CHECK(check, last + 0.1f == kTwoPi);
        s.phase0 = last;
        func_800D9B68(SheetWord());
        CHILD_CHECK(check, s.phase0 == 0.0f);
        check.Case("running: a phase reaching the whole turn exactly comes round to 0");
        s.speed = 1.25f;  // phase 0's step 0.125
        // 0.125 is exact in binary, so the sum is the whole turn itself. If the running branch
        // wrapped only beyond the turn, the phase would stay near 6.283.
        s.phase0 = kTwoPi - 0.125f;
        func_800D9B68(SheetWord());
        CHILD_CHECK_NEAR(check, s.phase0, 0.0, 1e-6);
        check.Case("a speed just above 0.001 still runs the phases by it");
        s.speed = 0.002f;
        s.phase2 = 1.0f;
        func_800D9B68(SheetWord());
        CHILD_CHECK_NEAR(check, s.phase2, 1.0 + 0.08 * 0.002, 1e-6);
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

TEST(WavingSheet, VerticesFollowTheHistoryAndSpanThePicture) {
    // The expected values follow from u, truncated to integers: x gains 4 u, y gains 8 u and z is
    // 32 u. For the far corner u = 7 / 8, so x = 320 + 3.5 gives 323, y = 240 + 7 = 247 and z =
    // 28. The shade is 192 - 112 = 80, and red is 200 * 80 / 255, truncated to 62.
    struct Case {
        const char* name;
        s32 i, j;
        f32 h, scale;
        s16 x, y, z;
        s16 s, t;
        u8 r, g, b;
    };
    // The picture 32 x 16, colour (200, 100, 50); u = j h scale / 8 and shade
    // 192 - 128 u clamped.
    const Case kCases[] = {
        {"the pole never moves", 3, 0, 1.0f, 2.0f, 0, 180, 0, 0, 360, 150, 75, 37},
        {"the far corner lifted", 4, 7, 1.0f, 1.0f, 323, 247, 28, 992, 480, 62, 31, 15},
        {"pushed back, shade clamped at 255", 1, 3, -1.0f, 1.5f, 134, 55, -18, 425, 120, 200, 100, 50},
        {"far out, shade clamped at 0", 2, 7, 1.0f, 3.0f, 330, 141, 84, 992, 240, 0, 0, 0},
        {"half way", 0, 4, 0.5f, 1.0f, 183, 2, 8, 566, 0, 125, 62, 31},
    };
    OnFrontEnd([&] {
        ChildChecks check;
        func_800D9968(SheetWord(), -1, 0, 0);
        WavingSheet& s = Sheet();
        // Set by hand, as no picture was loaded: texture coordinates are computed from these two
        // fields alone, whether or not there are pixels.
        s.width = 32;
        s.height = 16;
        for (const Case& c : kCases) {
            check.Case(c.name);
            std::memset(s.history, 0, sizeof s.history);
            // Column j reads place 9 j of the history, so only the vertex under test is displaced.
            s.history[9 * c.j][c.i] = c.h;
            s.scale = c.scale;
            Draw(200, 100, 50);
            const FrontVertex& v = At(0, c.i, c.j);
            CHILD_CHECK_EQ(check, v.x, c.x);
            CHILD_CHECK_EQ(check, v.y, c.y);
            CHILD_CHECK_EQ(check, v.z, c.z);
            CHILD_CHECK_EQ(check, v.s, c.s);
            CHILD_CHECK_EQ(check, v.t, c.t);
            CHILD_CHECK(check, v.r == c.r && v.g == c.g && v.b == c.b && v.a == 255 && v.flag == 0);
        }
        check.Case("s spans (width - 1) x 32 across the columns, t (height - 1) x 32 down the rows");
        // Run with the last case's displacement still in the history, which shows that texture
        // coordinates stay fixed to the sheet while its positions move.
        for (s32 j = 0; j < kSheetColumns; ++j) CHILD_CHECK_EQ(check, At(0, 0, j).s, 31 * 32 * j / 7);
        for (s32 i = 0; i < kSheetRows; ++i) CHILD_CHECK_EQ(check, At(0, i, 5).t, 15 * 8 * i);
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

// The block is chosen by D_80091E70, and the other one must keep its bytes. The drawing commands
// must also point into the chosen block, or the vertices just written would not be the ones drawn.
TEST(WavingSheet, OnlyTheBlockOfTheCurrentParityIsWritten) {
    OnFrontEnd([] {
        ChildChecks check;
        func_800D9968(SheetWord(), -1, 0, 0);
        u8* bytes = GamePtr<u8>(Sheet().vertices);
        for (s32 parity = 0; parity < 2; ++parity) {
            check.Case("parity " + std::to_string(parity));
            // Both blocks, 2 x 640 bytes, are filled so that any stray write shows. The first and
            // last vertices of the current block then prove by their alpha of 255 that it was
            // written from end to end.
            std::memset(bytes, 0xCD, 1280);
            D_80091E70 = parity;
            Draw();
            const u8* other = bytes + (1 - parity) * 640;
            bool untouched = true;
            for (s32 k = 0; k < 640; ++k) untouched = untouched && other[k] == 0xCD;
            CHILD_CHECK(check, untouched);
            CHILD_CHECK_EQ(check, At(parity, 0, 0).a, 255);
            CHILD_CHECK_EQ(check, At(parity, 4, 7).a, 255);
            // The loads draw the block just written.
            const auto cmds = Appended();
            std::vector<u32> loads;
            for (const DlCommand& c : cmds)
                if (c.Opcode() == 0x01) loads.push_back(c.w1);
            const u32 block = Sheet().vertices + u32(parity) * 640;
            // Loads are 128 bytes apart, one sheet row, while each takes two rows. Neighbouring
            // strips thus share a row: 0 and 1, 1 and 2, 2 and 3, 3 and 4.
            CHILD_CHECK(check, loads == (std::vector<u32>{block, block + 128, block + 256, block + 384}));
        }
        D_80091E70 = 0;
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

// The strips: a load of two sheet rows, then the 7 quads between them.
bool StripsAt(const std::vector<DlCommand>& cmds, size_t from, u32 block) {
    // The strips must also end the list: 4 x (1 load + 7 quads) = 32 commands and nothing after
    // them.
    if (cmds.size() != from + 32) return false;
    for (s32 k = 0; k < 4; ++k) {
        const DlCommand& load = cmds[from + size_t(k) * 8];
        // Loads 16 vertices into the cache from slot 0; the low byte is the end slot doubled, 32.
        if (load.w0 != (0x01000000u | 16u << 12 | 32u) || load.w1 != block + u32(k) * 128) return false;
        for (u32 j = 0; j < 7; ++j) {
            const DlCommand& q = cmds[from + size_t(k) * 8 + 1 + j];
            // Corner indices are doubled in the command. Slots 0 to 7 are the upper row and 8 to
            // 15 the lower one, so the first quad has corners 0, 1, 9, 8 and is coded 0x06000212,
            // 0x00001210: two triangles sharing the diagonal from a to c.
            const u32 a = 2 * j, b = 2 * (j + 1), c = 2 * (9 + j), d = 2 * (8 + j);
            if (q.w0 != (0x06000000u | a << 16 | b << 8 | c) || q.w1 != (a << 16 | c << 8 | d)) return false;
        }
    }
    return true;
}

// Checks the order and count of commands for each combination of arguments: 3 mode commands, then
// the colour and picture part, which varies, then the 32 of the strips.
TEST(WavingSheet, AppendsItsModeThenThePictureThenFourStrips) {
    struct Case {
        const char* name;
        s32 alpha, mode, noLoad, shadeMode;
        bool picture;
        u32 renderMode;
        DlCommand shading;
        size_t loads;  // commands between the shading and the strips
    };
    // The first word's low 24 bits are the mode bits to keep and the second word the bits to set.
    // Flat clears 0x00200000, smooth keeps everything and sets it.
    const DlCommand kFlat{0xD9DFFFFF, 0}, kSmooth{0xD9FFFFFF, 0x00200000};
    const Case kCases[] = {
        {"opaque, textured", 255, 0, 0, 1, true, 0x0F0A4000, kSmooth, 2 + 12},
        {"opaque, depth compared and written", 255, 1, 0, 0, true, 0x0F0A4030, kFlat, 2 + 12},
        {"translucent", 128, 0, 0, 1, true, 0x005041C8, kSmooth, 2 + 12},
        {"translucent, depth compared only", 128, 1, 0, 1, true, 0x005041D8, kSmooth, 2 + 12},
        {"no picture: the shade alone", 255, 0, 0, 1, false, 0x0F0A4000, kSmooth, 2},
        {"loads suppressed", 255, 0, 1, 1, true, 0x0F0A4000, kSmooth, 0},
    };
    OnFrontEnd([&] {
        ChildChecks check;
        func_800D9968(SheetWord(), s32(kFlags), 1, 0);
        // Kept so that a case can drop the picture by zeroing the two addresses and the next can
        // put them back without loading again.
        const u32 pixels = Sheet().pixels, palette = Sheet().palette;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Sheet().pixels = c.picture ? pixels : 0;
            Sheet().palette = c.picture ? palette : 0;
            D_80173CC0 = ListStart();
            func_800D9EB0(SheetWord(), c.alpha, c.mode, c.noLoad, c.shadeMode, 255, 255, 255);
            const auto cmds = Appended();
            // A wrong count skips the rest of the case, because the checks below index into the
            // list and could read past its end.
            if (!CHILD_CHECK(check, cmds.size() == 3 + c.loads + 32)) continue;
            CHILD_CHECK(check, cmds[0] == (DlCommand{0xE7000000, 0}));
            CHILD_CHECK(check, cmds[1] == (DlCommand{0xE200001C, c.renderMode}));
            CHILD_CHECK(check, cmds[2] == c.shading);
            if (c.loads > 0) CHILD_CHECK(check, cmds[3] == (DlCommand{0xFA000000, 0xFFFFFF00u | u32(c.alpha)}));
            if (c.loads == 2) CHILD_CHECK(check, cmds[4] == (DlCommand{0xFCFFFFFF, 0xFFFE773B}));
            if (c.picture && c.loads > 2) {
                CHILD_CHECK(check, cmds[4] == (DlCommand{0xFC121624, 0xFF2FFFFF}));
                CHILD_CHECK(check, cmds[6] == (DlCommand{0xFD100000, palette}));
                CHILD_CHECK(check, cmds[10] == (DlCommand{0xFD500000, pixels}));
                // 32 x 16: 256 texels of 16 bits, 4 words a line.
                CHILD_CHECK(check, cmds[13] == (DlCommand{0xF3000000, 0x07000000u | 255u << 12 | 512u}));
                CHILD_CHECK(check, cmds[16] == (DlCommand{0xF2000000, 124u << 12 | 60u}));
            }
            CHILD_CHECK(check, StripsAt(cmds, 3 + c.loads, Sheet().vertices));
            // Suppressing the loads also drops the colour and combiner commands, leaving 3 + 32 =
            // 35, which kSheetMeshCommands must match.
            if (c.noLoad != 0) CHILD_CHECK_EQ(check, cmds.size(), size_t(kSheetMeshCommands));
        }
        Sheet().pixels = pixels;
        Sheet().palette = palette;
        check.Case("the faint draw: translucent, its own alpha, the same strips, no vertices written");
        for (s32 bright = 0; bright < 2; ++bright) {
            // The faint draw reuses whatever vertices are in the block, so the fill must survive
            // it. Its second argument only chooses the alpha, 0x40 or 0x80.
            std::memset(GamePtr<void>(Sheet().vertices), 0xCD, 1280);
            D_80173CC0 = ListStart();
            func_800DA654(SheetWord(), bright);
            const auto cmds = Appended();
            if (!CHILD_CHECK(check, cmds.size() == 4 + 32)) continue;
            CHILD_CHECK(check, cmds[1] == (DlCommand{0xE200001C, 0x005041C8}));
            CHILD_CHECK(check, cmds[2] == (DlCommand{0xFA000000, bright ? 0xFFFFFF80u : 0xFFFFFF40u}));
            CHILD_CHECK(check, StripsAt(cmds, 4, Sheet().vertices));
            CHILD_CHECK_EQ(check, GamePtr<u8>(Sheet().vertices)[0], 0xCD);
        }
        check.Case("no vertex buffer: nothing appended");
        const u32 vertices = Sheet().vertices;
        Sheet().vertices = 0;
        D_80173CC0 = ListStart();
        func_800D9EB0(SheetWord(), 255, 0, 0, 0, 255, 255, 255);
        func_800DA654(SheetWord(), 1);
        CHILD_CHECK(check, Appended().empty());
        // Put back before the release, so that the record released is again the one init made.
        Sheet().vertices = vertices;
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

TEST(WavingSheet, LoadsThePaletteThenThePixelsAsOneBlock) {
    struct Case {
        s32 index;
        // For 32 x 16: 512 bytes are 256 texels of 16 bits, coded 255; a line is 4 words, and 2048
        // / 4 = 512 is the line increment. The tile size holds the last coordinates in quarter
        // texels, 31 * 4 = 124 and 15 * 4 = 60.
        u32 loadBlock, line, tileSize;
    };
    // Texel count (w h + 1) / 2 - 1, at most 2,047; dxt from the width; the
    // line in 64-bit words.
    const Case kCases[] = {
        {0, 255u << 12 | 512, 4, 124u << 12 | 60},  // 32 x 16
        {2, 15u << 12 | 2048, 1, 28u << 12 | 12},   // 8 x 4
        {3, 2047u << 12 | 256, 8, 252u << 12 | 316},  // 64 x 80: 2,560 texels, the most one load takes
    };
    OnFrontEnd([&] {
        ChildChecks check;
        func_800D9968(SheetWord(), s32(kFlags), 0, 0);
        for (const Case& c : kCases) {
            check.Case("picture " + std::to_string(c.index));
            // Chooses another picture from the block already held, so one init serves all three
            // sizes.
            func_800D9AB0(SheetWord(), func_800639B0(Sheet().pictureHandle), c.index);
            D_80173CC0 = ListStart();
            func_800D9EB0(SheetWord(), 255, 0, 0, 0, 255, 255, 255);
            const auto cmds = Appended();
            if (!CHILD_CHECK_EQ(check, cmds.size(), 5u + 12 + 32)) continue;
            // The palette goes to the upper half of texture memory, at word 0x100, and the pixels
            // to the start. Both are loaded through tile 7; the pixels are moved as 16-bit texels,
            // then tile 0 describes them as 8-bit indices for drawing. The syncs separate each
            // load from the tile setup it follows.
            const std::vector<DlCommand> want = {
                {0xE3000E02, 0x8000},  // colour-indexed lookup: RGBA 16
                {0xFD100000, Sheet().palette},
                {0xF5000100, 0x07000000},
                {0xE6000000, 0},
                {0xF0000000, 0x07000000 | 255u << 14},
                {0xFD500000, Sheet().pixels},
                {0xF5500000, 0x07000000},
                {0xE6000000, 0},
                {0xF3000000, 0x07000000 | c.loadBlock},
                {0xE7000000, 0},
                {0xF5480000 | c.line << 9, 0},
                {0xF2000000, c.tileSize},
            };
            CHILD_CHECK(check, std::vector<DlCommand>(cmds.begin() + 5, cmds.begin() + 17) == want);
        }
        func_800D9A70(SheetWord());
        return check.Failures();
    });
}

// A choice that does not lie wholly inside the held resource must leave the sheet with no picture
// at all, neither the previous one nor a half-set one, and still drawable by its shade.
TEST(WavingSheet, APictureOfItsOwnAndOneOutsideItsResource) {
    OnFrontEnd([] {
        ChildChecks check;
        check.Case("picture 1 of the bank");
        const u32 before = FreeBytes();
        func_800D9968(SheetWord(), s32(kFlags), 1, 0);
        WavingSheet& s = Sheet();
        CHILD_CHECK(check, s.pictureHandle != 0);
        const u32 block = func_800639B0(s.pictureHandle);
        // Directory entries are 24 bytes, so picture 1's begins at byte 24, with its palette
        // offset at +12 and its tile offset at +16. Both count from the block's start, and the
        // data begins 8 bytes after each.
        const u32 palette = *GamePtr<u32>(block + 24 + 12), tile = *GamePtr<u32>(block + 24 + 16);
        CHILD_CHECK_EQ(check, s.pixels, block + tile + 8);
        CHILD_CHECK_EQ(check, s.palette, block + palette + 8);
        CHILD_CHECK(check, s.width == 32 && s.height == 16);
        CHILD_CHECK_EQ(check, *GamePtr<u8>(s.pixels), 1);  // picture 1's pixels
        CHILD_CHECK_EQ(check, *GamePtr<u16>(s.palette), fekit::PlainPictures(2)[1].palette[0]);
        check.Case("another picture of the same block");
        func_800D9AB0(SheetWord(), block, 2);
        CHILD_CHECK(check, s.width == 8 && s.height == 4);
        const u32 size = func_800639D0(s.pictureHandle);
        struct Bad {
            const char* name;
            s32 index;
            u32 at, value;  // picture 0's directory word at `at` changed (0: none)
            u32 sizeAt;  // picture 0's width (0) or height (2) changed, or none (4)
            u16 size;
            bool wraps = false;  // picture 0's offsets where a wrapped entry would read them
        };
        // 24 x this index is 8 past a whole 2^32: its entry would wrap to byte 8.
        constexpr s32 kWrapping = 178956971;
        // Each entry breaks one bound. With the palette at size - 500, for example, its 8-byte
        // header and 512 bytes of colours need 520 and so do not fit, although the offset itself
        // is inside the resource.
        const Bad kBad[] = {
            {"an entry past the resource's end", s32(size / 24), 0, 0, 4, 0},
            {"a negative index", -1, 0, 0, 4, 0},
            {"pixels past the end", 0, 16, size - 4, 4, 0},
            {"pixel offset far outside", 0, 16, 0xFFFFFFF0u, 4, 0},
            {"palette past the end", 0, 12, size - 500, 4, 0},
            {"palette offset far outside", 0, 12, 0xFFFFFFFCu, 4, 0},
            {"pixels running past the end", 0, 16, size - 208, 4, 0},  // 2,048 texels read there
            {"a picture of no height", 0, 0, 0, 2, 0},
            {"a picture of no width", 0, 0, 0, 0, 0},
            {"an index whose entry wraps round the address space", kWrapping, 0, 0, 4, 0, true},
        };
        zp2test::LogCapture log;
        for (const Bad& b : kBad) {
            check.Case(b.name);
            // A good picture is chosen before each bad one, so the zeros checked afterwards come
            // from the refusal and not from an earlier case.
            func_800D9AB0(SheetWord(), block, 1);
            CHILD_CHECK(check, s.pixels != 0);
            u32* word = GamePtr<u32>(block + b.at);
            const u32 kept = *word;
            // The size fields are located through the tile offset before that offset is changed.
            // Done the other way round, the cases that alter word 16 would follow a bad offset
            // here.
            u16* dimension = GamePtr<u16>(block + *GamePtr<u32>(block + 16) + b.sizeAt);
            const u16 keptDimension = *dimension;
            if (b.at != 0) *word = b.value;
            if (b.sizeAt < 4) *dimension = b.size;
            // An entry wrapped to byte 8 would read its palette offset at 8 + 12 = 20 and its tile
            // offset at 8 + 16 = 24. Picture 0's valid offsets are copied there, so only a check
            // made without 32-bit overflow refuses the index.
            u32* wrapped = GamePtr<u32>(block + 20);  // entry 0's +20 and entry 1's +0
            const u32 keptWrapped[2] = {wrapped[0], wrapped[1]};
            if (b.wraps) {
                wrapped[0] = *GamePtr<u32>(block + 12);
                wrapped[1] = *GamePtr<u32>(block + 16);
            }
            func_800D9AB0(SheetWord(), block, b.index);
            // Restored at once, since the second word belongs to picture 1's entry, which the next
            // case chooses first.
            wrapped[0] = keptWrapped[0];
            wrapped[1] = keptWrapped[1];
            CHILD_CHECK(check, s.pixels == 0 && s.palette == 0 && s.width == 0 && s.height == 0);
            if (b.at != 0) *word = kept;
            *dimension = keptDimension;
            D_80173CC0 = ListStart();
            func_800D9EB0(SheetWord(), 255, 0, 0, 1, 255, 255, 255);
            const auto cmds = Appended();
            bool loads = false;
            for (const DlCommand& c : cmds) loads = loads || c.Opcode() == 0xFD;
            CHILD_CHECK(check, !loads);
            // The list is that of a sheet without a picture: 3 mode commands, the colour and the
            // shade-only combiner, then the strips.
            CHILD_CHECK(check, cmds.size() == 5 + 32 && cmds[4] == (DlCommand{0xFCFFFFFF, 0xFFFE773B}));
        }
        check.Case("picture 0 whole again after the changes");
        func_800D9AB0(SheetWord(), block, 0);
        CHILD_CHECK(check, s.width == 32 && s.height == 16 && s.pixels != 0);
        check.Case("a block the sheet does not hold has no size to trust");
        func_800D9AB0(SheetWord(), zp2test::TestWord(0x8000), 0);
        CHILD_CHECK(check, s.pixels == 0 && s.width == 0);
        check.Case("said once");
        // Ten bad entries and the block not held have been refused by now, yet the log may mention
        // it a single time, so a sheet drawn every frame does not flood it.
        CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "outside"), 1u);
        check.Case("released, twice: the picture's handle freed once");
        // The last refusal cleared the picture, so one is chosen again to give the release
        // addresses to clear.
        func_800D9AB0(SheetWord(), block, 0);
        CHILD_CHECK(check, s.pixels != 0 && s.palette != 0);
        func_800D9A70(SheetWord());
        CHILD_CHECK(check, s.pictureHandle == 0 && s.vertexHandle == 0 && s.vertices == 0);
        CHILD_CHECK(check, s.pixels == 0 && s.palette == 0);
        CHILD_CHECK_EQ(check, FreeBytes(), before);
        func_800D9A70(SheetWord());
        CHILD_CHECK_EQ(check, FreeBytes(), before);
        check.Case("an archive entry that does not load: no picture");
        // Sixteen bytes are less than one 24-byte directory entry. The sheet must still come up
        // without a picture, and its release must bring the free total back to where it began.
        func_800D9968(SheetWord(), 7, 0, 0);  // the kit's filler, 16 bytes
        CHILD_CHECK(check, s.pixels == 0 && s.width == 0);
        func_800D9A70(SheetWord());
        CHILD_CHECK_EQ(check, FreeBytes(), before);
        return check.Failures();
    });
}

}  // namespace

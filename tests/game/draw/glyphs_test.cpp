// The text state, text blocks, one glyph drawn at once as a texture
// rectangle or a batch quad, and the glyph queue with its flush.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/draw/text_fixture.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_thread.h"

namespace {

using texttest::FontGlyph;
using zp2test::ChildChecks;
using zp2test::TraceLine;

// Calls the text code directly and compares the commands it appends. func_8006421C draws one glyph
// at once, as a rectangle or, after func_80065370, as a batch quad; func_80065008 only queues one,
// and func_8006541C draws the queue. All of them share the list pointer D_80173CC0 and the memory
// of the last glyph and colour set, so the tests rewind or reset these where they need a known
// start. Colours hold red in the low byte and the palette number in the top four bits.
constexpr u32 kColour = 0x00112233;  // K 0xFF112233: primitive 0x332211FF

// The drawing calls take the address of the list pointer, not its value, so that they can append
// commands and move it on.
u32 Main() { return GameWord(&D_80173CC0); }

// In a text block begun on the frame's list, the list then emptied.
template <typename Body>
zp2test::ChildResult OnText(Body body, bool frontEndAreas = true) {
    // The block start writes a call of its own. Rewinding the pointer after it makes Drawn() begin
    // with the body's first command, and the text state set by the block start stays in force.
    return texttest::OnWorld(
        texttest::PlaceWorld(),
        [&body](ChildChecks& check) {
            func_80065224(Main());
            D_80173CC0 = texttest::List();
            body(check);
        },
        frontEndAreas);
}

// The printed texts reach the test report through r.err.
bool SameText(const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
    return false;
}

// Reads from the start of the list each time, so a test that wants just its latest commands must
// first set D_80173CC0 back to List().
std::string Drawn() { return zp2test::TraceList(texttest::List()).Text(); }

// The block load of the test font's 8-wide glyphs (16-texel lines, 8 rows,
// 4-bit colour-indexed) with palette p.
std::string GlyphLoad(u32 bitmap, u32 p = 0) {
    // The sizes follow from 16 x 8 texels at 4 bits, 64 bytes in all. They are loaded as 32 texels
    // of 16 bits, so the last index is 31 (0x1F), and one 64-bit word a line gives the step 0x800.
    // The tile's far corner in quarter texels is 15 * 4 = 0x3C and 7 * 4 = 0x1C.
    return TraceLine(0, 0xFD500000, bitmap) + TraceLine(0, 0xF5500000, 0x07080200) + TraceLine(0, 0xE6000000, 0) +
           TraceLine(0, 0xF3000000, 0x0701F800) + TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xF5400200, p << 20 | 0x80200) +
           TraceLine(0, 0xF2000000, 0x0003C01C);
}

std::string Rect(u32 xl, u32 yl, u32 xh, u32 yh, u32 s, u32 step) {
    // The corners are in quarter pixels, and the command carries the lower right one first. s is
    // in 1/32 texel and step in 1/1024 texel a pixel, so 1024 is one texel a pixel. t is fixed at
    // 0 here, which is why the case clipped at the top edge writes its lines out.
    return TraceLine(0, 0xE4000000 | xh << 12 | yh, xl << 12 | yl) + TraceLine(0, 0xE1000000, s << 16) +
           TraceLine(0, 0xF1000000, step << 16 | step);
}

// The primitive colour is red, green, blue, alpha from the top byte down, the reverse of the
// colour argument.
std::string Prim(u32 w) { return TraceLine(0, 0xFA000000, w); }

u32 Bitmap(u32 glyph) { return GamePtr<TreeGlyph>(glyph)->data; }

// Dirties the state first, so the defaults checked after the block start cannot be left over from
// OnText.
TEST(TextState, BlockStartResetsTheStateAndSettersKeepTheirRanges) {
    auto r = OnText([](ChildChecks& check) {
        func_80063ED0(7);
        func_80063EF4(0x123456);
        func_80065224(Main());
        CHILD_CHECK(check, SameText(Drawn(), TraceLine(0, 0xDE000000, GameWord(D_800930A8)) + TraceLine(1, 0xDF000000, 0)));
        CHILD_CHECK_EQ(check, D_80182E84, 0xFF000000);
        CHILD_CHECK_EQ(check, D_80182E6C, 0xFF00FF);
        CHILD_CHECK_EQ(check, D_80182EA4, 8);
        CHILD_CHECK_EQ(check, D_80182E8C, 12);
        CHILD_CHECK_EQ(check, D_80182E88, -2);
        CHILD_CHECK_EQ(check, D_80182E98, 1);
        CHILD_CHECK_EQ(check, D_80182E92, 320);
        CHILD_CHECK_EQ(check, D_80182E90, 240);
        CHILD_CHECK_EQ(check, D_80182E94, 0);
        CHILD_CHECK_EQ(check, D_80182E96, 0);
        CHILD_CHECK_EQ(check, D_80182E9C, 2);
        CHILD_CHECK_EQ(check, D_80182EA0, 1);
        CHILD_CHECK_EQ(check, D_80182E70, 0);
        CHILD_CHECK_EQ(check, D_80182E7C, 0);
        CHILD_CHECK_EQ(check, D_80182E80, 0);
        CHILD_CHECK_EQ(check, D_801823F4, 0);
        CHILD_CHECK_EQ(check, D_80182404, -1);

        struct Size {
            s32 arg, size, shadow, line;
        };
        // The line height is one and a half sizes, rounded down: 15 gives 22. The shadow offset
        // grows from 1 to 2 at 16 and is 3 at 24 and still at 40. Only the low byte of the
        // argument counts, so 0x118 is 24.
        for (const Size& s : {Size{8, 8, 1, 12}, Size{15, 15, 1, 22}, Size{16, 16, 2, 24}, Size{20, 20, 2, 30},
                              Size{24, 24, 3, 36}, Size{40, 40, 3, 60}, Size{0x118, 24, 3, 36}}) {
            check.Case("size " + std::to_string(s.arg));
            // A spacing of 5 first, because setting the size must also bring the spacing back to
            // -2.
            func_80063ED0(5);
            func_80063E4C(s.arg);
            CHILD_CHECK_EQ(check, D_80182EA4, s.size);
            CHILD_CHECK_EQ(check, D_80182E98, s.shadow);
            CHILD_CHECK_EQ(check, D_80182E8C, s.line);
            CHILD_CHECK_EQ(check, D_80182E88, -2);
        }
        check.Case("setters");
        // The spacing is the low byte read as signed: 0xFE is -2.
        func_80063ED0(0x1FE);
        CHILD_CHECK_EQ(check, D_80182E88, -2);
        func_80063EE4(0x10C);
        CHILD_CHECK_EQ(check, D_80182E8C, 12);
        // Setting a colour also ends a gradient: 0xFF00FF in D_80182E6C means that there is no
        // second colour.
        D_80182E6C = 0xFF;
        func_80063EF4(0x123456);
        CHILD_CHECK_EQ(check, D_80182E84, 0xFF123456);
        CHILD_CHECK_EQ(check, D_80182E6C, 0xFF00FF);
        func_80063E2C(0x301);
        CHILD_CHECK_EQ(check, D_80182E70, 1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Each switch first flushes the glyph queue, which ends in a pipe sync even when it was empty, and
// then writes its own sync. That is why the same command is expected twice in a row, under two
// names.
TEST(TextState, ModeSwitchesAndTheBlockEnd) {
    auto r = OnText([](ChildChecks& check) {
        const std::string flush = TraceLine(0, 0xE7000000, 0);
        func_80065370(Main(), 77);
        CHILD_CHECK_EQ(check, D_80182E80, 1);
        CHILD_CHECK_EQ(check, D_80182E78, 77);
        func_800652D8(Main());
        CHILD_CHECK_EQ(check, D_80182E80, 0);
        CHILD_CHECK_EQ(check, D_80182E78, 0);
        func_80065274(Main());
        const std::string sync = TraceLine(0, 0xE7000000, 0), perspectiveOff = TraceLine(0, 0xE3000C00, 0);
        // Perspective correction goes off for both modes and is turned on again by the block end,
        // for whatever is drawn after the text.
        CHILD_CHECK(check, SameText(Drawn(), flush + sync + perspectiveOff + TraceLine(0, 0xFC121824, 0xFF33FFFF) + flush +
                                                 sync + perspectiveOff + TraceLine(0, 0xFC119623, 0xFF2FFFFF) + flush +
                                                 sync + TraceLine(0, 0xE3000C00, 0x00080000)));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A glyph at y 20 has its top at 20 - 7 = 13, so yl is 13 * 4 = 52. At twice the size the corners
// double and the texture step halves. Four pixels cut off on the left move s on by four texels, 8
// + 4 * 32 = 136.
TEST(Glyphs, ARectangleIsScaledToTheScreenAndClippedAtItsEdges) {
    struct Case {
        const char* name;
        f32 sx, sy;
        s32 x, y;
        std::string want;  // after the load and the primitive colour
    };
    const Case cases[] = {
        {"320 x 240", 1, 1, 10, 20, Rect(40, 52, 68, 80, 8, 1024)},
        {"640 x 480", 2, 2, 10, 20, Rect(80, 104, 136, 160, 8, 512)},
        {"off the left edge", 1, 1, -4, 20, Rect(0, 52, 12, 80, 136, 1024)},
        {"at the last x drawn", 1, 1, 640, 20, Rect(2560, 52, 2588, 80, 8, 1024)},
    };
    auto r = OnText([&](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0);
        for (const Case& c : cases) {
            check.Case(c.name);
            D_80173CC0 = texttest::List();
            // Forgets the loaded glyph here and the colour in the next line. Otherwise the second
            // case on would lack the load and primitive that every case expects.
            D_801823F4 = 0;
            D_801823F8 = 0xFF00FF;
            D_80178694 = c.sx;
            D_8017869C = c.sy;
            CHILD_CHECK_EQ(check, func_8006421C(Main(), a, 0x10000, c.x, c.y, kColour), 8);
            CHILD_CHECK(check, SameText(Drawn(), GlyphLoad(Bitmap(a)) + Prim(0x332211FF) + c.want));
        }
        check.Case("off the top edge: t moves on");
        D_80173CC0 = texttest::List();
        D_80178694 = D_8017869C = 1;
        func_8006421C(Main(), a, 0x10000, 10, 3, kColour);
        // The top would be at 3 - 7 = -4, so four rows are cut and t starts at 4 * 32 = 128. No
        // load or colour comes first, since both are still set from the last case.
        CHILD_CHECK(check, SameText(Drawn(), TraceLine(0, 0xE4000000 | 68 << 12 | 12, 40 << 12) +
                                                 TraceLine(0, 0xE1000000, 8 << 16 | 128) + TraceLine(0, 0xF1000000, 0x04000400)));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Glyph and colour are remembered apart. The second call writes just its rectangle, the third
// reloads for the new palette but keeps the colour, and the fourth changes both.
TEST(Glyphs, TheSameGlyphAndColourAreNotSetTwice) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0), b = FontGlyph(0, 0, 1);
        func_8006421C(Main(), a, 0x10000, 10, 20, kColour);
        func_8006421C(Main(), a, 0x10000, 20, 20, kColour);
        func_8006421C(Main(), a, 0x10000, 30, 20, 0x10000000 | kColour);  // palette 1, same colour
        func_8006421C(Main(), b, 0x10000, 40, 20, 0x000000FF);
        // b is 9 wide: its own load and a red primitive.
        CHILD_CHECK(check, SameText(Drawn(), GlyphLoad(Bitmap(a)) + Prim(0x332211FF) + Rect(40, 52, 68, 80, 8, 1024) +
                                                 Rect(80, 52, 108, 80, 8, 1024) + GlyphLoad(Bitmap(a), 1) +
                                                 Rect(120, 52, 148, 80, 8, 1024) + GlyphLoad(Bitmap(b)) +
                                                 Prim(0xFF0000FF) + Rect(160, 52, 192, 80, 8, 1024)));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The shadow is the same glyph in half-transparent black, begun one pixel right and down (44 and
// 56 in place of 40 and 52) but cut at the same far corner. It comes first so that the glyph
// covers it, and one load serves both.
TEST(Glyphs, TheRectangleShadowEndsAtTheGlyphsOwnCorner) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0);
        D_80182E7C = 1;
        func_8006421C(Main(), a, 0x10000, 10, 20, kColour);
        CHILD_CHECK(check, SameText(Drawn(), GlyphLoad(Bitmap(a)) + Prim(0x00000080) + Rect(44, 56, 68, 80, 8, 1024) +
                                                 Prim(0x332211FF) + Rect(40, 52, 68, 80, 8, 1024)));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The 16-byte vertex as the graphics code reads it. It has no padding, so whole records can be
// compared with memcmp. s and t are in 1/32 texel, so 256 is eight texels.
struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u32 colour;
};

// The second argument of func_80065370 becomes the z of each vertex, here 5. The quad waits in the
// batch until it is flushed, and D_80092B70 counts the waiting ones.
TEST(Glyphs, InQuadModeAGlyphIsABatchQuadAndItsShadowAnother) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0);
        func_80065370(Main(), 5);
        D_80173CC0 = texttest::List();
        check.Case("without a shadow, a gradient");
        // A second colour goes to the two lower vertices with full alpha, so 0x0000FF becomes
        // 0xFF0000FF there.
        D_80182E6C = 0x0000FF;
        CHILD_CHECK_EQ(check, func_8006421C(Main(), a, 0x10000, 10, 20, kColour), 8);
        CHILD_CHECK_EQ(check, D_80092B70, 1);
        const QuadTexture& t = GamePtr<QuadTexture>(D_801821E8)[0];
        CHILD_CHECK_EQ(check, t.image, Bitmap(a));
        // The line width of the bitmap, not the glyph's 8 pixels; the vertices' s of 256 keeps to
        // the glyph.
        CHILD_CHECK_EQ(check, t.width, 16);
        CHILD_CHECK_EQ(check, t.height, 8);
        CHILD_CHECK_EQ(check, t.texelSize, 4);
        CHILD_CHECK_EQ(check, t.intensity, 0);
        const Vtx* v = GamePtr<Vtx>(texttest::Data());
        const Vtx want[4] = {{10, 13, 5, 0, 0, 0, 0xFF112233}, {18, 13, 5, 0, 256, 0, 0xFF112233},
                             {18, 21, 5, 0, 256, 256, 0xFF0000FF}, {10, 21, 5, 0, 0, 256, 0xFF0000FF}};
        for (int i = 0; i < 4; ++i) CHILD_CHECK(check, std::memcmp(&v[i], &want[i], sizeof(Vtx)) == 0);
        // Empties the batch, so the next case starts from 0 quads while the texture stays loaded.
        func_8006114C(Main());

        check.Case("with the shadow");
        D_80173CC0 = texttest::List();
        // Rewinds the vertex data too, so that the shadow's vertices land at the start again, with
        // the glyph's at index 4.
        D_80178690 = texttest::Data();
        D_80182E6C = 0xFF00FF;
        D_80182E7C = 1;
        func_8006421C(Main(), a, 0x10000, 10, 20, kColour);
        CHILD_CHECK_EQ(check, D_80092B70, 0);  // both flushed
        const Vtx* s = GamePtr<Vtx>(texttest::Data());
        // Unlike the rectangle's shadow, the quad's is moved whole: its far corner is at 19, 22
        // and not at 18, 21.
        CHILD_CHECK_EQ(check, s[0].x, 11);
        CHILD_CHECK_EQ(check, s[0].y, 14);
        CHILD_CHECK_EQ(check, s[2].x, 19);
        CHILD_CHECK_EQ(check, s[2].y, 22);
        CHILD_CHECK_EQ(check, s[0].colour, 0x80000000);
        CHILD_CHECK_EQ(check, s[4].x, 10);
        CHILD_CHECK_EQ(check, s[4].colour, 0xFF112233);
        CHILD_CHECK_EQ(check, s[6].colour, 0xFF112233);
        int vertexLoads = 0, triangles = 0, textureLoads = 0;
        for (const auto& c : zp2test::TraceList(texttest::List()).commands) {
            vertexLoads += c.Opcode() == 0x01;
            triangles += c.Opcode() == 0x06;
            textureLoads += c.Opcode() == 0xF3;
        }
        CHILD_CHECK_EQ(check, vertexLoads, 2);
        CHILD_CHECK_EQ(check, triangles, 2);
        CHILD_CHECK_EQ(check, textureLoads, 0);  // still loaded from the first quad
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Each case lies one step past a limit; x 640 is still drawn in the rectangle test. The draw call
// still returns the advance of 8, so the text after it keeps its place, while a missing glyph or a
// scale of 0 returns 0.
TEST(Glyphs, OutsideTheBoundsNothingIsDrawnOrQueued) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0);
        const struct {
            s32 x, y;
        } cases[] = {{-321, 20}, {641, 20}, {10, -241}, {10, 481}};
        for (const auto& c : cases) {
            check.Case(std::to_string(c.x) + ", " + std::to_string(c.y));
            CHILD_CHECK_EQ(check, func_8006421C(Main(), a, 0x10000, c.x, c.y, kColour), 8);
            // The queue answers 1 although it takes nothing: 0 is kept for a full queue. The
            // counter stays at 1, its value when empty.
            CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, c.x, c.y, kColour), 1);
            CHILD_CHECK_EQ(check, D_8018240C, 1);
            CHILD_CHECK_EQ(check, D_80173CC0, texttest::List());
        }
        check.Case("no glyph, scale 0");
        CHILD_CHECK_EQ(check, func_8006421C(Main(), 0, 0x10000, 10, 20, kColour), 0);
        CHILD_CHECK_EQ(check, func_8006421C(Main(), a, 0, 10, 20, kColour), 0);
        CHILD_CHECK_EQ(check, D_80173CC0, texttest::List());
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GlyphQueue, EachLimitRefusesTheGlyphPastIt) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0);
        check.Case("1,023 glyphs");
        // x stays below 300 because a glyph out of bounds would also return 1 without filling a
        // place.
        for (int i = 0; i < 1023; ++i) CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, i % 300, 20, kColour), 1);
        CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, 0, 20, kColour), 0);
        func_8006541C(Main());
        check.Case("16 colours");
        for (u32 c = 0; c < 16; ++c) CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, 0, 20, c), 1);
        // A colour already in the table needs no new slot, so it is accepted with all 16 in use;
        // the 17th is not.
        CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, 0, 20, 0), 1);
        CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, 0, 20, 16), 0);
        func_8006541C(Main());
        check.Case("64 glyph and scale pairs");
        // The scales run from 0x1000 to 0x40000 and include 0x10000 at s = 16. That pair is
        // therefore known below and accepted, while the second glyph at the same scale would be
        // the 65th pair.
        for (u32 s = 1; s <= 64; ++s) CHILD_CHECK_EQ(check, func_80065008(a, s << 12, 0, 20, kColour), 1);
        CHILD_CHECK_EQ(check, func_80065008(a, 0x10000, 0, 20, kColour), 1);
        CHILD_CHECK_EQ(check, func_80065008(FontGlyph(0, 0, 1), 0x10000, 0, 20, kColour), 0);
        CHILD_CHECK_EQ(check, D_80182414, 64);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The queue gathers glyphs that share a picture and scale into a run. Runs come out in the order
// they were first queued, but inside one the latest glyph is drawn first: x 50 (200 in quarter
// pixels) before x 10 (40).
TEST(GlyphQueue, AFlushDrawsRunsInOrderNewestFirstWithOneLoadARun) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0), b = FontGlyph(3, 0, 0);  // 'w': also 8 x 8
        func_80065008(a, 0x10000, 10, 20, kColour);
        func_80065008(b, 0x10000, 30, 20, 0xFF);
        func_80065008(a, 0x10000, 50, 20, kColour);
        func_80065008(b, 0x10000, 70, 20, 0xFF);
        CHILD_CHECK_EQ(check, D_80173CC0, texttest::List());  // nothing drawn yet
        func_8006541C(Main());
        CHILD_CHECK(check, SameText(Drawn(), GlyphLoad(Bitmap(a)) + Prim(0x332211FF) + Rect(200, 52, 228, 80, 8, 1024) +
                                                 Rect(40, 52, 68, 80, 8, 1024) + GlyphLoad(Bitmap(b)) + Prim(0xFF0000FF) +
                                                 Rect(280, 52, 308, 80, 8, 1024) + Rect(120, 52, 148, 80, 8, 1024) +
                                                 TraceLine(0, 0xE7000000, 0)));
        CHILD_CHECK_EQ(check, D_8018240C, 1);
        CHILD_CHECK_EQ(check, D_80182414, 0);
        CHILD_CHECK_EQ(check, D_80182458, 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A colour seen before the flush must be entered afresh after it. If it kept a stale slot, red
// could take its place, and the first glyph would be drawn in the wrong colour.
TEST(GlyphQueue, AColourQueuedAgainAfterAFlushKeepsItsOwnSlot) {
    auto r = OnText([](ChildChecks& check) {
        const u32 a = FontGlyph(0, 0, 0), b = FontGlyph(3, 0, 0);
        func_80065008(a, 0x10000, 10, 20, kColour);
        func_8006541C(Main());
        D_80173CC0 = texttest::List();
        // Forgets the last colour set; the primitive looked for below would otherwise be left out
        // as unchanged.
        D_801823F8 = 0xFF00FF;
        func_80065008(a, 0x10000, 10, 20, kColour);
        func_80065008(b, 0x10000, 30, 20, 0xFF);
        func_8006541C(Main());
        const std::string drawn = Drawn();
        const size_t own = drawn.find(Prim(0x332211FF)), red = drawn.find(Prim(0xFF0000FF));
        CHILD_CHECK(check, own != std::string::npos);
        CHILD_CHECK(check, red != std::string::npos && red > own);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Not even the closing sync is written, unlike the flush of an empty queue with batching on.
TEST(GlyphQueue, BatchingOffFlushesNothing) {
    auto r = OnText([](ChildChecks& check) {
        func_80063F18(0);
        func_8006541C(Main());
        CHILD_CHECK_EQ(check, D_80173CC0, texttest::List());
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Without the areas D_80182408 is 0, and the refusal has to leave all three counters at their
// empty values.
TEST(GlyphQueue, WithoutTheFrontEndsAreasEveryGlyphIsRefused) {
    auto r = OnText(
        [](ChildChecks& check) {
            CHILD_CHECK_EQ(check, D_80182408, 0);
            CHILD_CHECK_EQ(check, func_80065008(FontGlyph(0, 0, 0), 0x10000, 10, 20, kColour), 0);
            CHILD_CHECK_EQ(check, D_8018240C, 1);
            CHILD_CHECK_EQ(check, D_80182414, 0);
            CHILD_CHECK_EQ(check, D_80182458, 0);
        },
        false);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

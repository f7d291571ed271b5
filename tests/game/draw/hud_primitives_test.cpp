// The HUD's primitives: sprites of the loaded sheet where they land on the
// real screen, digits, numbers and race times as the glyphs they draw,
// images in strips, turned quads, and the palettes made at race start.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// The heap's blocks for the palettes, from test memory; a size of 0 refuses.
u32 gHeapNext = 0;
// While set, the allocator below answers 0 to a request; the size is recorded all the same.
bool gHeapRefuses = false;
std::vector<s32> gHeapSizes;

}  // namespace

// Stands in for the game's allocator: it hands out blocks one after another from gHeapNext and
// takes nothing back. gHeapNext must be set before the first request, because a block at address 0
// would read as a refusal. It has C linkage and sits outside the unnamed namespaces so that the
// game's code can link to it.
extern "C" u32 func_8004D4A8(s32 size) {
    gHeapSizes.push_back(size);
    if (gHeapRefuses) return 0;
    const u32 at = gHeapNext;
    // Rounds up to 16 bytes: a block of 97 bytes would move the next one 112 on, while 96 and 2048
    // are multiples already and stay as they are.
    gHeapNext += u32(size + 15) & ~15u;
    return at;
}

namespace {

// One texture rectangle as drawn: its corners in quarter pixels, the texture
// start in texels and the steps.
struct Drawn {
    // Here xl, yl is the upper left corner and xh, yh the lower right one.
    u32 xl, yl, xh, yh;
    // Kept as the command holds them, with 32 steps to a texel: texel column 5 reads 160.
    u32 s, t;
    // Texels per screen pixel with 1024 as one, so 512 means the sprite is drawn at twice its
    // size.
    u32 dsdx, dtdy;
};

// A glyph of a digit table as the tests read it back: the texel column s
// names the glyph.
struct Glyph {
    s32 glyph, x, y;
    // Lets whole lists of glyphs be compared at once, so the order of drawing counts as well as
    // the places.
    bool operator==(const Glyph&) const = default;
};

HudSprite* Table(u8* row) { return reinterpret_cast<HudSprite*>(row); }

// Points the display list, the vertex data and the matrix pool at separate areas of test memory
// and fills the sprite tables with known entries. Tests make a new one per case because the
// constructor sets the write pointers back to the start; the readers below then trace the list
// from `list`. It writes game globals, so it belongs inside a child process.
struct Hud {
    u32 list = zp2test::TestWord(0x100000);
    u32 data = zp2test::TestWord(0x200000);
    u32 pool = zp2test::TestWord(0x280000);
    Hud() {
        D_80173CC0 = list;
        D_80178690 = data;
        D_8017C7F0 = pool;
        // Counts the matrix slots taken; the turned quads raise it by one each.
        D_8017C118 = 0;
        // An odd frame number puts a quad's matrix in the second 64 bytes of its 128-byte slot:
        // slot 1 is then at pool + 192.
        D_80091E70 = 1;
        // At a scale of 1 a rectangle's quarter pixels divided by 4 give back the coordinates
        // passed in, which Glyphs relies on.
        D_80178694 = 1.0f;
        D_8017869C = 1.0f;
        // Glyph g of every style at texel column 8 g; widths vary in style 0.
        for (u8 g = 0; g < 12; ++g) {
            // The fields are texel column, texel row, width and height. Glyph 1 alone is narrower
            // than the zero, so centring shows up as a shift of (10 - 4) / 2 = 3 pixels.
            Table(D_80158890)[g] = {u8(8 * g), 0, u8(g == 1 ? 4 : 10), 16};
            Table(D_801588C0)[g] = {u8(8 * g), 16, 6, 8};
            Table(D_80158860)[g] = {u8(8 * g), 32, 11, 12};
        }
        for (u8 n = 0; n < 16; ++n) Table(D_801588F0)[n] = {u8(16 * n), 48, 12, 10};
    }
    std::vector<zp2test::TracedCommand> Commands() const { return zp2test::TraceList(list).commands; }
    std::vector<Drawn> Rects() const {
        std::vector<Drawn> out;
        const auto cs = Commands();
        // A texture rectangle is three commands in a row: the corners, then the texture start,
        // then the steps. Stopping two short of the end keeps the reads of i + 1 and i + 2 inside
        // the list.
        for (size_t i = 0; i + 2 < cs.size(); ++i) {
            if (cs[i].Opcode() != 0xE4) continue;
            // The first word holds the lower right corner and the second the upper left, 12 bits
            // to a coordinate.
            out.push_back({cs[i].w1 >> 12 & 0xFFF, cs[i].w1 & 0xFFF, cs[i].w0 >> 12 & 0xFFF, cs[i].w0 & 0xFFF,
                           cs[i + 1].w1 >> 16, cs[i + 1].w1 & 0xFFFF, cs[i + 2].w1 >> 16, cs[i + 2].w1 & 0xFFFF});
        }
        return out;
    }
    // The digit-table glyphs drawn, at whole pixels of a 1:1 screen.
    std::vector<Glyph> Glyphs() const {
        std::vector<Glyph> out;
        // Undoes the constructor's layout: column 88 is stored as 2816, and 2816 / 32 / 8 is glyph
        // 11. This holds for the digit tables, whose columns are 8 apart, and not for the sheet,
        // whose columns are 16 apart. The texel row is dropped, so the result does not tell which
        // style was drawn.
        for (const Drawn& d : Rects()) out.push_back({s32(d.s / 32 / 8), s32(d.xl / 4), s32(d.yl / 4)});
        return out;
    }
    std::vector<u8> Opcodes() const {
        std::vector<u8> ops;
        for (const auto& c : Commands()) ops.push_back(c.Opcode());
        return ops;
    }
};

TEST(HudPrimitives, SpritesLandOnWholePixelsOfTheRealScreen) {
    // The child process keeps the overwritten game globals away from the other tests. An exit code
    // of 0 means the body ran to its end, and the child's error text is shown otherwise.
    auto r = zp2test::RunInChild([] {
        Hud hud;
        D_80178694 = 1.5f;
        D_8017869C = 2.0f;
        const HudSprite sprite{5, 7, 8, 6};
        static HudSprite sSprite;
        sSprite = sprite;
        func_801029D4(3, 10, GameWord(&sSprite));
        // Scaled by 2 the sprite is 16 x 12; its corners in quarter pixels are scaled as they are.
        func_80102B74(3, 10, GameWord(&sSprite), 2.0f);
        const std::vector<Drawn> d = hud.Rects();
        CHILD_EXPECT_EQ(d.size(), 2u);
        // 3 x 1.5 is 4.5: pixel 4, written as 16 quarters; 11 x 1.5 is 16.5.
        CHILD_EXPECT_EQ(d[0].xl, 16u);
        CHILD_EXPECT_EQ(d[0].xh, 64u);
        // Downwards the scale is 2: row 10 lands on pixel 20, which is 80 quarters, and the bottom
        // at row 16 on pixel 32, which is 128.
        CHILD_EXPECT_EQ(d[0].yl, 80u);
        CHILD_EXPECT_EQ(d[0].yh, 128u);
        CHILD_EXPECT_EQ(d[0].s, 5u * 32);
        CHILD_EXPECT_EQ(d[0].t, 7u * 32);
        // 1024 / 1.5 is 682.67, cut to 682; downwards 1024 / 2 is 512.
        CHILD_EXPECT_EQ(d[0].dsdx, 682u);
        CHILD_EXPECT_EQ(d[0].dtdy, 512u);
        // The scaled sprite keeps its quarter pixels: 3 x 1.5 x 4 is 18 where the plain one was
        // cut to 16, and the right edge is (3 + 16) x 1.5 x 4 = 114.
        CHILD_EXPECT_EQ(d[1].xl, 18u);
        CHILD_EXPECT_EQ(d[1].xh, 114u);
        CHILD_EXPECT_EQ(d[1].yl, 80u);
        CHILD_EXPECT_EQ(d[1].yh, 176u);
        // Both scales divide the step: 1024 / (1.5 x 2) is 341 and 1024 / (2 x 2) is 256.
        CHILD_EXPECT_EQ(d[1].dsdx, 341u);
        CHILD_EXPECT_EQ(d[1].dtdy, 256u);
        // HUD sheet sprite 3.
        D_80178694 = D_8017869C = 1.0f;
        // Rewinding the list lets the next sprite overwrite the earlier commands, so the first
        // rectangle read back is the new one.
        D_80173CC0 = hud.list;
        func_8010438C(20, 30, 3);
        const Drawn s = hud.Rects().at(0);
        CHILD_EXPECT_EQ(s.xl, 80u);
        CHILD_EXPECT_EQ(s.xh, 128u);
        CHILD_EXPECT_EQ(s.s, 48u * 32);
        CHILD_EXPECT_EQ(s.t, 48u * 32);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, GlyphsCentreInTheWidthOfTheZeroExceptTimeDigits) {
    struct Case {
        const char* name;
        // An x of -1 marks a case that must draw nothing and return a width of 0.
        s32 glyph, style, x, width;
    };
    // Style 0's zero is 10 wide and its one 4; style 1 never centres.
    const Case cases[] = {{"one, large", 1, 0, 103, 4},   {"two, large", 2, 0, 100, 10}, {"one, time", 1, 1, 100, 6},
                          {"minus, small", 11, 2, 100, 11}, {"glyph 12", 12, 0, -1, 0},   {"glyph -1", -1, 2, -1, 0},
                          {"style 3", 1, 3, -1, 0}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Hud hud;
            // The width returned is the glyph's own, not that of the zero it is centred in: the
            // large one starts at 103 and still returns 4.
            const s32 width = func_801042FC(c.glyph, 100, 50, c.style);
            CHILD_EXPECT_EQ(width, c.width);
            const std::vector<Glyph> g = hud.Glyphs();
            if (c.x < 0) {
                CHILD_EXPECT(g.empty());
                continue;
            }
            CHILD_EXPECT(g == (std::vector<Glyph>{{c.glyph, c.x, 50}}));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, RaceTimesInMinutesSecondsAndHundredths) {
    struct Case {
        const char* name;
        s32 frames;
        bool minus;
        // One digit of minutes, two of seconds and two of hundredths.
        s32 digits[5];
    };
    // There are 60 frames to a second and hundredths are cut, not rounded: 3599 frames are 59
    // seconds and 59 frames, and 59 x 100 / 60 gives 98. From ten minutes on the digits stay at
    // 9:99:99. INT_MIN has no positive counterpart in an int, so it checks that the cap and the
    // minus hold there too.
    const Case cases[] = {{"a minute less a frame", 3599, false, {0, 5, 9, 9, 8}},
                          {"minus 90 frames", -90, true, {0, 0, 1, 5, 0}},
                          {"ten minutes", 36000, false, {9, 9, 9, 9, 9}},
                          {"the least int", INT_MIN, true, {9, 9, 9, 9, 9}},
                          {"nine minutes 59.98", 35999, false, {9, 5, 9, 9, 8}}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Hud hud;
            func_801045E4(c.frames, 100, 50);
            std::vector<Glyph> want;
            // The minus is drawn first, 6 pixels left of the time and 5 lower, and does not move
            // the digits.
            if (c.minus) want.push_back({11, 94, 55});
            const s32 d[5] = {c.digits[0], c.digits[1], c.digits[2], c.digits[3], c.digits[4]};
            // A digit advances by 7 pixels and a separator, glyph 10, by 3, which gives 100, 107,
            // 110, 117, 124, 127 and 134. The separators sit 3 pixels lower than the digits.
            want.insert(want.end(), {{d[0], 100, 50}, {10, 107, 53}, {d[1], 110, 50}, {d[2], 117, 50},
                                     {10, 124, 53}, {d[3], 127, 50}, {d[4], 134, 50}});
            if (!(hud.Glyphs() == want)) {
                std::fprintf(stderr, "%s\n", c.name);
                return 1;
            }
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, ARacersTimeRunsFromItsStartUntilItFinishes) {
    auto r = zp2test::RunInChild([] {
        RacerState& racer = D_80170880[2];
        std::memset(&racer, 0, sizeof racer);
        D_80091E74 = 1000;
        {
            Hud hud;
            // A start frame of -1 means the lap has not begun, so no time is drawn.
            racer.lapStartFrame = -1;
            func_801047F0(GameWord(&racer), 10, 20);
            CHILD_EXPECT(hud.Glyphs().empty());
        }
        {
            Hud hud;
            racer.lapStartFrame = 910;  // 90 frames: 0:01:50
            func_801047F0(GameWord(&racer), 10, 20);
            const std::vector<Glyph> g = hud.Glyphs();
            // Five digits and two separators without a minus. Index 3 is therefore the units of
            // the seconds and index 5 the tens of the hundredths.
            CHILD_EXPECT_EQ(g.size(), 7u);
            CHILD_EXPECT_EQ(g[3].glyph, 1);
            CHILD_EXPECT_EQ(g[5].glyph, 5);
        }
        {
            Hud hud;
            // The start frame is still 910, so a time that kept running would show 0:01:50; the 5
            // in the tens of the seconds proves that the stored lap time was taken.
            racer.finished = 1;
            racer.lastLapTime = 3599;  // 0:59:98, whatever the clock says
            func_801047F0(GameWord(&racer), 10, 20);
            const std::vector<Glyph> g = hud.Glyphs();
            CHILD_EXPECT_EQ(g.size(), 7u);
            CHILD_EXPECT_EQ(g[2].glyph, 5);
            CHILD_EXPECT_EQ(g[6].glyph, 8);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, NumbersOfUpToThreeAndSevenDigits) {
    struct Case {
        const char* name;
        s32 value, style;
        std::vector<Glyph> want;
    };
    // Style 1 draws at the cell; style 2's glyphs are all as wide as its zero.
    const std::vector<Case> cases = {
        {"7", 7, 1, {{7, 116, 5}}},
        {"42", 42, 1, {{4, 108, 5}, {2, 116, 5}}},
        {"1234 is capped", 1234, 1, {{9, 100, 5}, {9, 108, 5}, {9, 116, 5}}},
        {"100", 100, 2, {{1, 100, 5}, {0, 115, 5}, {0, 130, 5}}},
        {"-5 draws 0", -5, 2, {{0, 130, 5}}},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Hud hud;
            // Numbers are right-aligned in three cells without leading zeros, the cells 8 pixels
            // apart in style 1 and 15 in style 2. So 42 in style 1 skips the cell at 100 and
            // starts at 108. Values are held between 0 and 999.
            func_801043B4(c.value, 100, 5, c.style);
            if (!(hud.Glyphs() == c.want)) {
                std::fprintf(stderr, "%s\n", c.name);
                return 1;
            }
        }
        struct Seven {
            s32 value;
            s32 digits[7];
        };
        // This form fills all seven cells: larger numbers lose their leading digits, so 12345678
        // shows 2345678, and smaller ones are padded with zeros. No expected digit is a one, so
        // centring cannot shift the places.
        for (const Seven& c : {Seven{12345678, {2, 3, 4, 5, 6, 7, 8}}, Seven{5, {0, 0, 0, 0, 0, 0, 5}}}) {
            Hud hud;
            func_801044E8(c.value, 10, 5);
            std::vector<Glyph> want;
            for (s32 k = 0; k < 7; ++k) want.push_back({c.digits[k], 10 + 15 * k, 5});
            CHILD_EXPECT(hud.Glyphs() == want);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, LargeImagesAreDrawnInStripsThatFitTextureMemory) {
    struct Case {
        const char* name;
        bool fourBit;
        s32 w, h;
        std::vector<s32> strips;  // rows of each strip
    };
    // The strips follow from 2048 bytes of texels at a time, half of texture memory. A row of 104
    // bytes gives 2048 / 104 = 19 rows, so 44 rows split into 19, 19 and 6. A row of 0 bytes, or
    // one too long for a single row to fit, must draw nothing.
    const std::vector<Case> cases = {
        {"4-bit 64 x 128", true, 64, 128, {64, 64}},
        {"4-bit 16 x 64, one strip", true, 16, 64, {64}},
        {"4-bit 64 x 64 plus a row", true, 64, 65, {64, 1}},
        {"8-bit 104 x 44", false, 104, 44, {19, 19, 6}},
        {"8-bit 32 x 64, one strip", false, 32, 64, {64}},
        {"4-bit one texel wide", true, 1, 64, {}},
        {"8-bit no texels wide", false, 0, 64, {}},
        {"8-bit a row wider than texture memory", false, 4096, 2, {}},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Hud hud;
            const u32 image = zp2test::TestWord(0x300000);
            if (c.fourBit)
                func_80102E40(image, 30, 40, c.w, c.h);
            else
                func_801035D4(image, 30, 40, c.w, c.h);
            // Two 4-bit texels share a byte, so a width of 1 comes to 0 bytes.
            const s32 rowBytes = c.fourBit ? c.w / 2 : c.w;
            std::vector<s32> strips, ys;
            std::vector<u32> starts, tiles;
            const auto cs = hud.Commands();
            for (const auto& cmd : cs) {
                if (cmd.Opcode() == 0xFD) starts.push_back(cmd.w1);
                // Tile 0 is the one drawn from, so the tile set up for loading is passed over. The
                // five bits kept are the format and the texel size.
                if (cmd.Opcode() == 0xF5 && (cmd.w1 >> 24) == 0) tiles.push_back(cmd.w0 >> 19 & 0x1F);
                // The load gives its last row in quarter texels, counted from the strip's own
                // start: 252 is row 63, so 64 rows.
                if (cmd.Opcode() == 0xF4) strips.push_back(s32((cmd.w1 & 0xFFF) >> 2) + 1);
            }
            for (const Drawn& d : hud.Rects()) {
                ys.push_back(s32(d.yl / 4));
                CHILD_EXPECT_EQ(d.xh - d.xl, u32(4 * c.w));
            }
            if (strips != c.strips) {
                std::fprintf(stderr, "%s: %zu strips\n", c.name, strips.size());
                return 1;
            }
            s32 done = 0;
            for (size_t i = 0; i < strips.size(); ++i) {
                // A strip starts where the rows before it end, in the image and on the screen
                // alike: the third strip of the 104 x 44 image begins 38 x 104 = 3952 bytes in and
                // is drawn at y 78.
                CHILD_EXPECT_EQ(starts[i], image + u32(done * rowBytes));
                CHILD_EXPECT_EQ(ys[i], 40 + done);
                CHILD_EXPECT_EQ(tiles[i], c.fourBit ? (2u << 2 | 0) : (2u << 2 | 1));
                done += strips[i];
            }
            CHILD_EXPECT_EQ(ys.size(), strips.size());
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The fixed-point matrix at a pool slot as floats (integer and fraction halves).
void FloatsOf(u32 fixed, f32 out[16]) {
    // The matrix is stored as sixteen integer halves in the first eight words and sixteen fraction
    // halves in the next eight, the even element in the upper half of a word. For 1.5 the halves
    // are 1 and 0x8000, and 0x18000 / 65536 gives 1.5 back.
    const u32* w = GamePtr<const u32>(fixed);
    for (int i = 0; i < 16; ++i) {
        const u32 hi = w[i / 2] >> (i % 2 ? 0 : 16) & 0xFFFF, lo = w[8 + i / 2] >> (i % 2 ? 0 : 16) & 0xFFFF;
        out[i] = f32(s32(hi << 16 | lo)) / 65536.0f;
    }
}

TEST(HudPrimitives, TurnedQuadsTakeASlotFourVerticesAndTwoTriangles) {
    auto r = zp2test::RunInChild([] {
        Hud hud;
        func_80103D14(160, 120, 16, 15, 90.0f);
        const u32 slot = hud.pool + 64;  // slot 0, odd frame
        const std::vector<zp2test::TracedCommand> cs = hud.Commands();
        CHILD_EXPECT_EQ(cs.size(), 5u);
        CHILD_EXPECT_EQ(cs[0].w0, 0xE7000000u);
        // The low byte, 3, loads the modelview matrix without pushing the old one, so the quad's
        // matrix replaces it.
        CHILD_EXPECT_EQ(cs[1].w0, 0xDA380003u);
        CHILD_EXPECT_EQ(cs[1].w1, slot);
        // Four vertices are loaded at index 0; the 8 at the end is the index after the last one,
        // doubled.
        CHILD_EXPECT_EQ(cs[2].w0, 0x01004008u);
        CHILD_EXPECT_EQ(cs[2].w1, hud.data);
        CHILD_EXPECT_EQ(cs[3].w0, 0x06040200u);  // (2, 1, 0)
        CHILD_EXPECT_EQ(cs[3].w1, 0x00040602u);  // (2, 3, 1)
        CHILD_EXPECT_EQ(cs[4].w0, 0xE7000000u);
        CHILD_EXPECT_EQ(D_8017C118, 1);
        // Four vertices of 16 bytes each.
        CHILD_EXPECT_EQ(D_80178690, hud.data + 64);
        struct V {
            s16 x, y, z;
            u16 flag;
            s16 s, t;
            u32 colour;
        };
        const V* v = GamePtr<const V>(hud.data);
        // The quad is centred on the origin, and halving cuts odd sizes: 15 gives -7 to 7. The
        // texture coordinates use the full size, 128 to a pixel, so they end at 16 x 128 = 2048
        // and 15 x 128 = 1920.
        const s16 want[4][4] = {{-8, -7, 0, 0}, {8, -7, 2048, 0}, {-8, 7, 0, 1920}, {8, 7, 2048, 1920}};
        for (int i = 0; i < 4; ++i) {
            CHILD_EXPECT_EQ(v[i].x, want[i][0]);
            CHILD_EXPECT_EQ(v[i].y, want[i][1]);
            CHILD_EXPECT_EQ(v[i].z, 0);
            CHILD_EXPECT_EQ(v[i].s, want[i][2]);
            CHILD_EXPECT_EQ(v[i].t, want[i][3]);
        }
        f32 m[16];
        FloatsOf(slot, m);
        // A quarter turn about the screen axis, then moved to (160, 120).
        CHILD_EXPECT(std::fabs(m[0]) < 0.001f && std::fabs(std::fabs(m[1]) - 1.0f) < 0.001f);
        CHILD_EXPECT(std::fabs(m[10] - 1.0f) < 0.001f);
        CHILD_EXPECT(m[12] == 160.0f && m[13] == 120.0f && m[14] == 0.0f);

        // Three angles of 0 and a scale of 2; a direction and up vector and a scale of 3.
        D_80173CC0 = hud.list;
        static f32 sAngles[3] = {0.0f, 0.0f, 0.0f};
        func_80103ED8(40, 50, 64, 64, GameWord(sAngles), 2.0f);
        // The list was rewound but the slot count was not, so this quad takes slot 1 and the next
        // one slot 2.
        FloatsOf(hud.pool + 128 + 64, m);
        CHILD_EXPECT(m[0] == 2.0f && m[5] == 2.0f && m[10] == 2.0f && m[1] == 0.0f);
        CHILD_EXPECT(m[12] == 40.0f && m[13] == 50.0f);
        static f32 sDirection[3] = {0.0f, 0.0f, -1.0f}, sUp[3] = {0.0f, 1.0f, 0.0f};
        func_801040DC(70, 80, 16, 15, GameWord(sDirection), GameWord(sUp), 3.0f);
        FloatsOf(hud.pool + 256 + 64, m);
        // A row of length 3 proves the scale without tying the test to one orientation.
        for (int row = 0; row < 3; ++row) {
            const f32 n = std::sqrt(m[4 * row] * m[4 * row] + m[4 * row + 1] * m[4 * row + 1] +
                                    m[4 * row + 2] * m[4 * row + 2]);
            CHILD_EXPECT(std::fabs(n - 3.0f) < 0.001f);
        }
        CHILD_EXPECT(m[12] == 70.0f && m[13] == 80.0f);
        CHILD_EXPECT_EQ(D_8017C118, 3);

        // With the pool full nothing is drawn and no data taken.
        D_80173CC0 = hud.list;
        // Here the pool's address is 0, and the call must give up before writing: neither the list
        // pointer nor the data pointer may move.
        D_8017C7F0 = 0;
        const u32 data = D_80178690;
        func_80103D14(160, 120, 16, 15, 0.0f);
        CHILD_EXPECT_EQ(D_80173CC0, hud.list);
        CHILD_EXPECT_EQ(D_80178690, data);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, RacePalettesTakeEachBikesColoursAndTheGaugesRingsOfFour) {
    auto r = zp2test::RunInChild([] {
        gHeapNext = zp2test::TestWord(0x380000);
        gHeapSizes.clear();
        for (u16 i = 0; i < 16; ++i) D_80158590[i] = u16(0x1000 + i);
        for (u16 n = 0; n < 13; ++n) {
            // Two colours per bike number: the first of the pair goes to palette entries 7 and 11,
            // the second to entry 12.
            D_80158930[2 * n] = u16(0xA000 + n);
            D_80158930[2 * n + 1] = u16(0xB000 + n);
        }
        for (u16 i = 0; i < 256; ++i) {
            D_80156440[i] = u16(0x4000 + i);
            D_80155060[i] = u16(0x5000 + i);
        }
        static s32 sBikes[3][16];
        // The numbers include the first and the last of the 13 colour pairs.
        const s32 numbers[3] = {0, 5, 12};
        D_80091968 = 3;
        for (int i = 0; i < 3; ++i) {
            // The bike's number is read from word 8 of its data.
            sBikes[i][8] = numbers[i];
            D_80170880[i].bikeData = GameWord(sBikes[i]);
        }
        func_80102850();
        // Three racers take 32 bytes each, 16 colours of 2 bytes. The other two blocks hold four
        // copies of a 256-colour palette, 4 x 512 bytes.
        CHILD_EXPECT(gHeapSizes == (std::vector<s32>{96, 2048, 2048}));
        for (int i = 0; i < 3; ++i) {
            const u16* p = GamePtr<const u16>(D_80168FBC + 32 * u32(i));
            for (int e = 0; e < 16; ++e) {
                u16 want = u16(0x1000 + e);
                if (e == 7 || e == 11) want = u16(0xA000 + numbers[i]);
                if (e == 12) want = u16(0xB000 + numbers[i]);
                CHILD_EXPECT_EQ(p[e], want);
            }
        }
        for (u32 k = 0; k < 4; ++k) {
            CHILD_EXPECT(std::memcmp(GamePtr<void>(D_80168FB8 + 512 * k), D_80156440, 512) == 0);
            CHILD_EXPECT(std::memcmp(GamePtr<void>(D_80168FB4 + 512 * k), D_80155060, 512) == 0);
        }
        // A heap without room leaves no palettes and writes nowhere.
        gHeapRefuses = true;
        // The addresses left from the first call must be replaced by 0 and not linger as if the
        // palettes still existed.
        func_80102850();
        CHILD_EXPECT_EQ(D_80168FBC, 0u);
        CHILD_EXPECT_EQ(D_80168FB8, 0u);
        CHILD_EXPECT_EQ(D_80168FB4, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPrimitives, PaletteEntriesAreCopiedOnlyForAPositiveCount) {
    auto r = zp2test::RunInChild([] {
        // The target has one entry more than is copied, so a copy that runs too far shows in
        // sTo[4].
        static u16 sFrom[4] = {1, 2, 3, 4}, sTo[5];
        for (s32 n : {0, -1}) {
            func_80105D5C(GameWord(sTo), GameWord(sFrom), n);
            CHILD_EXPECT(sTo[0] == 0);
        }
        func_80105D5C(GameWord(sTo), GameWord(sFrom), 4);
        CHILD_EXPECT(sTo[0] == 1 && sTo[3] == 4 && sTo[4] == 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

// Pictures from image banks: the palette kept loaded across images, each
// tile's texture load and rectangle at its place and scale, quad mode as one
// sprite batch per image, and banks that end where game memory does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/romdata/tables.h"
#include "tests/support/asset_files.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

namespace {

using zp2test::ImageEntry;
using zp2test::TraceLine;

// A scale of one in fixed point with 16 fraction bits; 0x8000 is a half.
constexpr s32 kOne = 0x10000;

// A world for image drawing: the list and dynamic data in test memory, the
// quad texture table, the image render-mode list just an end, a 320 x 240
// screen; the bank copied into game memory at `bank` in host order, as the
// asset conversion leaves it.
struct Images {
    u32 list = zp2test::TestWord(0x100000);
    u32 data = zp2test::TestWord(0x200000);
    u32 table = zp2test::TestWord(0x280000);
    u32 bank = zp2test::TestWord(0x300000);
    // `at` places the bank at a chosen address, which the tests of banks cut off by the end of
    // game memory need; 0 keeps the usual place.
    explicit Images(const std::vector<uint8_t>& bytes, u32 at = 0) {
        if (at != 0) bank = at;
        D_80173CC0 = list;
        D_80178690 = data;
        D_801821E8 = table;
        D_80092CAC = 0;
        D_80092B68 = D_80092B6C = D_80092B70 = 0;
        std::memset(GamePtr<void>(table), 0, 512);
        // An end command and nothing else, so a call to the render-mode list adds a single line at
        // depth 1 to a trace.
        const u32 end[2] = {0xDF000000, 0};
        std::memcpy(D_80093F10, end, 8);
        D_80178694 = 1.0f;
        D_8017869C = 1.0f;
        std::memcpy(GamePtr<void>(bank), bytes.data(), bytes.size());
        // Forgets the palette kept loaded from earlier drawing, so a test starts with D_80188E20
        // at 0.
        func_80073368(Main());
    }
    // The address of the list pointer itself, not of the list: the drawing functions take it and
    // move the pointer on as they write.
    static u32 Main() { return GameWord(&D_80173CC0); }
    const ImageRecord& Record(int n) const { return GamePtr<const ImageRecord>(bank)[n]; }
    // The texels of tile k of image n.
    u32 Texels(int n, int k) const {
        // Tiles lie one after another, each an 8-byte header and then its texels. Their sizes
        // differ, so tile k is found by walking over the ones before it.
        u32 at = bank + Record(n).firstTile;
        for (int i = 0; i < k; ++i) {
            ImageTile t;
            // Copied out because a tile with an odd number of bytes leaves the next header at an
            // odd address, where it cannot be read in place as a struct.
            std::memcpy(&t, GamePtr<const void>(at), sizeof t);
            at += 8 + zp2test::TilePixels(Record(n).texelSize, t.width, t.height);
        }
        return at + 8;
    }
    // The colours follow an 8-byte header, as a tile's texels do.
    u32 Palette(int n) const { return bank + Record(n).palette + 8; }
    std::vector<zp2test::TracedCommand> Commands() const {
        std::vector<zp2test::TracedCommand> top;
        // Commands inside called lists are left out, so counts and positions cover just what was
        // written into the main list.
        for (const auto& c : zp2test::TraceList(list).commands)
            if (c.depth == 0) top.push_back(c);
        return top;
    }
    // The commands with opcode op, in order.
    std::vector<zp2test::TracedCommand> Only(u8 op) const {
        std::vector<zp2test::TracedCommand> picked;
        for (const auto& c : Commands())
            if (c.Opcode() == op) picked.push_back(c);
        return picked;
    }
    std::string Trace() const { return zp2test::TraceList(list).Text(); }
};

std::vector<uint8_t> Bank(const std::vector<ImageEntry>& entries) { return zp2test::ImageBank(entries).Host(); }

// Prints both texts to the child's error output when they differ, which the parent test then
// shows.
bool SameText(const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
    return false;
}

std::vector<u32> Words1(const std::vector<zp2test::TracedCommand>& cs) {
    std::vector<u32> w;
    for (const auto& c : cs) w.push_back(c.w1);
    return w;
}

TEST(Images, AHalfScaleTileIsAQuarterPixelRectangleWithDoubledSteps) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{16, {{64, 32}}, {{10, 6}}}}));
        // The position is in quarter pixels already, so 40 is pixel 10, and 0x8000 scales both
        // directions by a half. The rectangle starts at 40 + 20 = 60 and is 64 x 4 / 2 = 128
        // quarters wide.
        func_80074E6C(Images::Main(), im.bank, 0, 40, 8, 0x8000);
        const u32 texels = im.Texels(0, 0);
        // The tile's place (10, 6) at half scale is 20 and 12 quarter pixels on.
        const std::string want = TraceLine(0, 0xDE000000, GameWord(D_80093F10)) + TraceLine(1, 0xDF000000, 0) +
                                 TraceLine(0, 0xFD100000, texels) + TraceLine(0, 0xF5100000, 0x07080200) +
                                 TraceLine(0, 0xE6000000, 0) + TraceLine(0, 0xF3000000, 0x077FF080) +
                                 TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xF5102000, 0x00080200) +
                                 TraceLine(0, 0xF2000000, 0x000FC07C) +
                                 TraceLine(0, 0xE4000000 | (60 + 128) << 12 | (20 + 64), 60 << 12 | 20) +
                                 TraceLine(0, 0xE1000000, 0) + TraceLine(0, 0xF1000000, 0x08000800);
        // The load word 0x077FF080 counts 64 x 32 - 1 = 0x7FF texels, and its 0x080 is 2048
        // divided by the 16 eight-byte words of a row. The steps of 0x0800 are two texels per
        // pixel.
        CHILD_EXPECT(SameText(im.Trace(), want));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, AnOddFourBitTileStepsByItsRoundedUpRows) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{4, {{5, 3}, {2, 2}, {3, 1}}, {{0, 0}, {5, 0}, {0, 3}}}}));
        // Unlike the call with a single scale, this one takes separate scales across and down.
        func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
        const u32 first = im.Texels(0, 0);
        // Three rows of (5 + 1) / 2 bytes and the next header: 17 bytes on.
        std::vector<u32> images = Words1(im.Only(0xFD));
        // The palette is loaded before the tiles. The second tile has two rows of (2 + 1) / 2 = 1
        // byte, so the third one's texels lie 2 + 8 bytes further on.
        CHILD_EXPECT(images == (std::vector<u32>{im.Palette(0), first, first + 17, first + 17 + 2 + 8}));
        // Each tile drawn at its own place: x 5 and y 3 image pixels are 20 and 12 quarters.
        std::vector<u32> corners = Words1(im.Only(0xE4));
        // The second word of a rectangle holds x above bit 12 and y below it.
        CHILD_EXPECT(corners == (std::vector<u32>{0, 20u << 12, 12}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, APaletteSharedByTwoImagesIsLoadedOnce) {
    auto r = zp2test::RunInChild([] {
        std::vector<uint8_t> bytes = Bank({{8, {{4, 2}}}, {8, {{4, 2}}}});
        // A record is 24 bytes and its palette offset lies at byte 12, so this writes the offset
        // in record 1 over with that of record 0.
        std::memcpy(&bytes[24 + 12], &bytes[12], 4);  // the second image takes the first one's palette
        Images im(bytes);
        func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
        func_80074E30(Images::Main(), im.bank, 1, 80, 0, kOne, kOne);
        // The second image finds its palette's address in D_80188E20 and skips the load as well as
        // the switch to palette lookup.
        CHILD_EXPECT_EQ(im.Only(0xF0).size(), 1u);
        CHILD_EXPECT(Words1(im.Only(0xE3)) == (std::vector<u32>{0x8000}));
        CHILD_EXPECT_EQ(D_80188E20, im.Palette(0));
        // Palette lookup on, the palette loaded, then the image's own load.
        const auto cs = im.Commands();
        const std::string want = TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xE3001001, 0x8000) +
                                 TraceLine(0, 0xFD100000, im.Palette(0)) + TraceLine(0, 0xE8000000, 0) +
                                 TraceLine(0, 0xF5000100, 0x07000000) + TraceLine(0, 0xE6000000, 0) +
                                 TraceLine(0, 0xF0000000, 0x073FC000) + TraceLine(0, 0xE7000000, 0);
        std::string got;
        // Skips the render-mode call at index 0 and takes the next eight commands. The load word
        // in them, 0x073FC000, has 255, the last of 256 entries, from bit 14 up.
        for (size_t i = 1; i < 9 && i < cs.size(); ++i) got += cs[i].Text() + "\n";
        CHILD_EXPECT(SameText(got, want));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, SixteenBitImagesTurnTheLookupOffAndTheNextIndexedOneReloads) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{8, {{4, 2}}}, {16, {{4, 2}}}, {4, {{4, 2}}}}));
        // The order covers a change to 16-bit and back, a repeat of the same kind, and a step from
        // one indexed image to another.
        for (int n : {0, 1, 1, 0, 2}) func_80074E30(Images::Main(), im.bank, n, 0, 0, kOne, kOne);
        // The switch is sent on a change only: the second 16-bit image in a row adds none, and
        // neither does going from the 8-bit to the 4-bit image.
        CHILD_EXPECT(Words1(im.Only(0xE3)) == (std::vector<u32>{0x8000, 0, 0x8000}));
        // The palettes loaded: 256 entries, 256 again after the lookup was off, then 16.
        CHILD_EXPECT(Words1(im.Only(0xF0)) == (std::vector<u32>{0x073FC000, 0x073FC000, 0x0703C000}));
        CHILD_EXPECT_EQ(D_80188E20, im.Palette(2));
        // The render tiles: CI8, RGBA16 twice, CI8, CI4.
        std::vector<u32> formats;
        // Tile 0 at the start of texture memory is the one drawn from; this leaves out the tiles
        // set up for loading texels and palettes.
        for (const auto& c : im.Only(0xF5))
            if ((c.w1 >> 24) == 0 && (c.w0 & 0x1FF) == 0) formats.push_back(c.w0 >> 19 & 0x1F);
        CHILD_EXPECT(formats == (std::vector<u32>{2 << 2 | 1, 0 << 2 | 2, 0 << 2 | 2, 2 << 2 | 1, 2 << 2 | 0}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, IntensityImagesTakeNoPalette) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{8, {{8, 2}}}, {4, {{8, 2}}}}));
        // The last argument, 1, draws the texels as intensities: the format becomes 4 where
        // indexed images have 2.
        func_80073480(Images::Main(), im.bank, 0, 0, 0, kOne, kOne, 1);
        func_80073480(Images::Main(), im.bank, 1, 0, 0, kOne, kOne, 1);
        CHILD_EXPECT(im.Only(0xF0).empty());
        CHILD_EXPECT(im.Only(0xE3).empty());
        CHILD_EXPECT_EQ(D_80188E20, 0u);
        std::vector<u32> formats;
        for (const auto& c : im.Only(0xF5))
            if ((c.w1 >> 24) == 0) formats.push_back(c.w0 >> 19 & 0x1F);
        CHILD_EXPECT(formats == (std::vector<u32>{4 << 2 | 1, 4 << 2 | 0}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, QuadModeSendsEachImageAsOneTintedBatch) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{16, {{16, 8}, {8, 8}}, {{0, 0}, {16, 0}}}}));
        // Switches to quad mode; -30 becomes the z of every vertex checked below.
        func_800733EC(Images::Main(), -30);
        D_80188E2C = 0x11;
        D_80188E30 = 0x22;
        D_80188E34 = 0x33;
        D_80188E38 = 0x44;
        // Taken after the switch to quad mode, so cs holds what the image itself wrote.
        const u32 before = D_80173CC0;
        func_80074E30(Images::Main(), im.bank, 0, 40, 80, 2 * kOne, kOne);
        CHILD_EXPECT_EQ(D_80092B6C, 0);  // flushed after the last tile
        std::vector<zp2test::TracedCommand> cs;
        for (const auto& c : im.Commands())
            if (c.address >= before) cs.push_back(c);
        // Both tiles share one vertex load of eight vertices, and each has one command for its two
        // triangles. Their textures are still loaded separately, and no rectangle is drawn.
        CHILD_EXPECT_EQ(im.Only(0x01).size(), 1u);
        CHILD_EXPECT_EQ(im.Only(0x06).size(), 2u);
        CHILD_EXPECT_EQ(im.Only(0xE4).size(), 0u);
        CHILD_EXPECT(Words1(im.Only(0xFD)) == (std::vector<u32>{im.Texels(0, 0), im.Texels(0, 1)}));
        CHILD_EXPECT_EQ(cs.back().w0, 0xE7000000u);
        struct V {
            s16 x, y, z;
            u16 flag;
            s16 s, t;
            u32 colour;
        };
        const V* v = GamePtr<const V>(im.data);
        // Tile 1 lies 16 image pixels on: 32 screen pixels at double width.
        const s16 want[8][4] = {{10, 20, 0, 0},     {42, 20, 512, 0},   {42, 28, 512, 256}, {10, 28, 0, 256},
                                {42, 20, 0, 0},     {58, 20, 256, 0},   {58, 28, 256, 256}, {42, 28, 0, 256}};
        // Position 40, 80 in quarter pixels is 10, 20 here, since vertices are in whole pixels.
        // Texture coordinates have 32 steps to a texel, so 16 texels end at 512; the double width
        // stretches the places and not these.
        for (int i = 0; i < 8; ++i) {
            CHILD_EXPECT_EQ(v[i].x, want[i][0]);
            CHILD_EXPECT_EQ(v[i].y, want[i][1]);
            CHILD_EXPECT_EQ(v[i].s, want[i][2]);
            CHILD_EXPECT_EQ(v[i].t, want[i][3]);
            CHILD_EXPECT_EQ(v[i].z, -30);
            // The four tint values go to a quad's corners in order, from the upper left one
            // clockwise: 0x11, 0x22, 0x33 and 0x44, then again for the second tile.
            CHILD_EXPECT_EQ(v[i].colour, 0x11u * (i % 4 + 1));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, AScaleOfZeroOrLessAndAnUnknownTexelSizeDrawNothing) {
    struct Case {
        const char* name;
        u16 depth;
        s32 scaleX, scaleY;
    };
    const Case cases[] = {{"zero x", 8, 0, kOne}, {"zero y", 8, kOne, 0}, {"negative", 8, -kOne, kOne},
                          {"size 7", 7, kOne, kOne}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            std::vector<uint8_t> bytes = Bank({{8, {{4, 2}}}});
            // Byte 10 of the record is the texel size, which is replaced after the bank has been
            // built as a normal 8-bit one.
            std::memcpy(&bytes[10], &c.depth, 2);
            Images im(bytes);
            const u32 before = D_80173CC0;
            func_80074E30(Images::Main(), im.bank, 0, 0, 0, c.scaleX, c.scaleY);
            // An unmoved list pointer means that not even a palette load or a mode switch was
            // written, and the kept palette stays at 0.
            CHILD_EXPECT_EQ(D_80173CC0, before);
            CHILD_EXPECT_EQ(D_80188E20, 0u);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, ABankRunningPastGameMemoryStopsThereAndSaysSoOnce) {
    auto r = zp2test::RunInChild([] {
        // Two 4 x 4 tiles whose second one's texels end 16 bytes past game memory.
        const std::vector<uint8_t> bytes = Bank({{16, {{4, 4}, {4, 4}}}});
        const u32 end = GameWord(zp2_image_end);
        // The last 16 bytes are not copied, and the bank is placed so that those copied end
        // exactly at the end of game memory.
        Images im(std::vector<uint8_t>(bytes.begin(), bytes.end() - 16), end - u32(bytes.size()) + 16);
        zp2test::LogCapture log;
        func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
        func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
        // The second tile is dropped as a whole and not drawn in part.
        CHILD_EXPECT_EQ(im.Only(0xE4).size(), 2u);  // the first tile each time
        char want[96];
        std::snprintf(want, sizeof want, "[zp2] image bank %08X: image 0 runs past game memory, its last tiles dropped\n",
                      im.bank);
        // Two draws must leave one message, so the exact text is compared with a single line.
        CHILD_EXPECT(SameText(log.Text(), want));
        // A record beyond the end draws nothing.
        const u32 before = D_80173CC0;
        func_80074E30(Images::Main(), im.bank, 3, 0, 0, kOne, kOne);
        CHILD_EXPECT_EQ(D_80173CC0, before);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, CutBanksAreSaidOnceEachForTheFirstSixteen) {
    auto r = zp2test::RunInChild([] {
        const std::vector<uint8_t> bytes = Bank({{16, {{4, 4}, {4, 4}}}});
        const u32 end = GameWord(zp2_image_end);
        zp2test::LogCapture log;
        // Seventeen banks, each cut short by the end of game memory at its own place.
        for (u32 k = 0; k < 17; ++k) {
            // The cut grows from 16 to 48 bytes, which puts each bank at an address 2 bytes
            // further on, so they count as seventeen different banks.
            const u32 cut = 16 + 2 * k;
            Images im(std::vector<uint8_t>(bytes.begin(), bytes.end() - cut), end - u32(bytes.size()) + cut);
            func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
            // The second draw must not add a line for a bank already reported.
            func_80074E30(Images::Main(), im.bank, 0, 0, 0, kOne, kOne);
        }
        size_t lines = 0;
        for (char c : log.Text()) lines += c == '\n';
        // One line for each of the first sixteen banks; the seventeenth is cut short without a
        // message.
        CHILD_EXPECT_EQ(lines, 16u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Images, BeginEndAndTheRecordFields) {
    auto r = zp2test::RunInChild([] {
        Images im(Bank({{16, {{4, 2}}}, {16, {{4, 2}}}}));
        // Values other than 0 first, so that the reset shows.
        D_80188E20 = 5;
        D_80188E24 = 1;
        D_80188E28 = 9;
        func_80073368(Images::Main());
        CHILD_EXPECT_EQ(D_80188E20, 0u);
        CHILD_EXPECT_EQ(D_80188E24, 0u);
        CHILD_EXPECT_EQ(D_80188E28, 0u);
        const u32 before = D_80173CC0;
        func_800733A8(Images::Main());
        // Ending writes two commands of 8 bytes each.
        CHILD_EXPECT_EQ(D_80173CC0, before + 16);
        CHILD_EXPECT(Words1(im.Only(0xE3)) == (std::vector<u32>{0x80000}));
        static s16 a, c;
        static u16 b, d;
        // Image 1 is asked for, not image 0, so the record's place in the bank counts too. The
        // four fields are written through the addresses given, signed and unsigned in turn.
        func_80073444(im.bank, 1, GameWord(&a), GameWord(&b), GameWord(&c), GameWord(&d));
        CHILD_EXPECT_EQ(a, 0x11);
        CHILD_EXPECT_EQ(b, 2);
        CHILD_EXPECT_EQ(c, 3);
        CHILD_EXPECT_EQ(d, 4);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

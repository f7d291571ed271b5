// The sprite batch: screen quads collected as vertices in the frame's dynamic
// data and drawn as one vertex load, each quad's texture load and two
// triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

namespace {

using zp2test::TraceLine;

// Laid out as the game writes a vertex into the dynamic data, so tests can overlay it on that
// memory and compare whole vertices as bytes.
struct Vertex {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 rgba[4];
    bool operator<(const Vertex& o) const { return std::memcmp(this, &o, sizeof(Vertex)) < 0; }
    bool operator==(const Vertex& o) const { return std::memcmp(this, &o, sizeof(Vertex)) == 0; }
};
// The fields add up to 6 + 2 + 4 + 4 = 16 bytes, so there is no padding. Padding would let memcmp
// fail on bytes no field owns, and a different size would put v[1] and later at the wrong address.
static_assert(sizeof(Vertex) == 16);

// Constructing one points the batch's globals at test memory and closes any open block, so it must
// come before a test sets those globals itself. The draw calls take the address of a list pointer
// word and advance the word: Main() gives the main list's word, while other is a separate word
// whose list starts 8 bytes after it.
struct Batch {
    u32 list = zp2test::TestWord(0x100000);
    u32 data = zp2test::TestWord(0x200000);
    u32 table = zp2test::TestWord(0x300000);
    u32 other = zp2test::TestWord(0x380000);  // a list pointer word of the caller's own, and its list
    Batch() {
        D_80173CC0 = list;
        D_80178690 = data;
        D_801821E8 = table;
        // Zero means the table's first-use clear is already done, so a set-texture call leaves the
        // other entries alone. Tests of that clear set it back to 1 after construction.
        D_80092CAC = 0;
        D_80092B68 = D_80092B6C = D_80092B70 = 0;
        std::memset(GamePtr<void>(table), 0, 512);
        *GamePtr<u32>(other) = other + 8;
    }
    static u32 Main() { return GameWord(&D_80173CC0); }
    std::string Trace() const { return zp2test::TraceList(list).Text(); }
    // Entry i belongs to quad i of the open batch: its texture and its four vertex numbers.
    const QuadTexture& Entry(int i) const { return GamePtr<QuadTexture>(table)[i]; }
};

bool SameText(const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
    return false;
}

// The triangles of quad i of a batch.
std::string QuadTris(u32 i) {
    // Vertex numbers are stored doubled in the command. Quad 0 uses 3, 2, 1 and 1, 0, 3, giving
    // 06060402 00020006; quad 1 starts at vertex 4 and gives 060E0C0A 000A080E.
    const u32 v = 4 * i;
    return TraceLine(0, 0x06000000 | (v + 3) * 2 << 16 | (v + 2) * 2 << 8 | (v + 1) * 2,
                     (v + 1) * 2 << 16 | v * 2 << 8 | (v + 3) * 2);
}

// Steps x by 10 for each n, so neighbouring quads have different vertices. The remaining arguments
// are y, width, height, depth, the texture extents and four corner colours.
void Quad(int n) { func_80060960(Batch::Main(), 10 * n, 20, 16, 8, 5, 16, 8, 0x11, 0x22, 0x33, 0x44); }

TEST(SpriteBatch, TheEighthQuadFlushesAndANinthStartsANewBlock) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        for (int i = 0; i < 7; ++i) Quad(i);
        CHILD_EXPECT_EQ(D_80173CC0, b.list);  // nothing drawn yet
        CHILD_EXPECT_EQ(D_80092B68, b.data);
        // Seven quads of four vertices; the count is in vertices, not quads.
        CHILD_EXPECT_EQ(D_80092B6C, 28);
        Quad(7);
        // A vertex load holds the count shifted left by 12 and the doubled end index: 32 vertices
        // give 0x20000 and 0x40. One quad gives 01004008 and two give 01008010.
        std::string want = TraceLine(0, 0x01020040, b.data);
        for (u32 i = 0; i < 8; ++i) want += QuadTris(i);
        want += TraceLine(0, 0xE7000000, 0);
        CHILD_EXPECT(SameText(b.Trace(), want));
        // A zero block address is what marks the batch as closed; the next quad then opens a block
        // at the current dynamic data pointer.
        CHILD_EXPECT_EQ(D_80092B68, 0u);
        CHILD_EXPECT_EQ(D_80092B70, 0);
        // Eight quads of 4 x 16 bytes were taken, so the next block starts 512 bytes on and the
        // vertices the list still refers to are not overwritten.
        CHILD_EXPECT_EQ(D_80178690, b.data + 8 * 64);

        Quad(8);
        CHILD_EXPECT_EQ(D_80092B68, b.data + 8 * 64);
        CHILD_EXPECT_EQ(D_80092B6C, 4);
        CHILD_EXPECT_EQ(D_80092B70, 1);
        // The entry holds vertex numbers in descending order, 3 down to 0, and they restart at
        // zero with the new block.
        CHILD_EXPECT_EQ(b.Entry(0).vertex[0], 3);
        CHILD_EXPECT_EQ(b.Entry(0).vertex[3], 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, ABatchOpensAtVertexZeroWhateverCountWasLeft) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        // Whether a batch is open is decided by D_80092B68, which is zero here, and not by this
        // count. Were the count trusted, the quad would get vertices 12 to 15 while the load
        // brings in four.
        D_80092B6C = 12;  // left by whatever ran before; no batch is open
        Quad(0);
        CHILD_EXPECT_EQ(D_80092B68, b.data);
        CHILD_EXPECT_EQ(D_80092B6C, 4);
        CHILD_EXPECT_EQ(b.Entry(0).vertex[0], 3);
        func_8006114C(Batch::Main());
        CHILD_EXPECT(SameText(b.Trace(), TraceLine(0, 0x01004008, b.data) + QuadTris(0) + TraceLine(0, 0xE7000000, 0)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, AQuadsVerticesHoldItsCornersCoordinatesAndColours) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        // The corners span x to x + w and y to y + h, so -4 and 16 give -4 and 12. Texture extents
        // are scaled by 32 (16 becomes 512, 8 becomes 256), and a colour's lowest byte comes
        // first, so 0x44332211 is stored as 11 22 33 44.
        func_80060960(Batch::Main(), -4, 20, 16, 8, 7, 16, 8, 0x44332211, 0x88776655, 0xCCBBAA99, 0x00FFEEDD);
        func_80060B9C(Batch::Main(), -4, 20, 16, 8, 7, 16, 8, 0x44332211, 0x88776655, 0xCCBBAA99, 0x00FFEEDD);
        const Vertex* v = GamePtr<Vertex>(b.data);
        const Vertex want[8] = {
            {-4, 20, 7, 0, 0, 0, {0x11, 0x22, 0x33, 0x44}},       {12, 20, 7, 0, 512, 0, {0x55, 0x66, 0x77, 0x88}},
            {12, 28, 7, 0, 512, 256, {0x99, 0xAA, 0xBB, 0xCC}},   {-4, 28, 7, 0, 0, 256, {0xDD, 0xEE, 0xFF, 0x00}},
            // In the horizontal plane: the depth is the height, y and y + h the depths.
            {-4, 7, 20, 0, 0, 0, {0x11, 0x22, 0x33, 0x44}},       {12, 7, 20, 0, 512, 0, {0x55, 0x66, 0x77, 0x88}},
            {12, 7, 28, 0, 512, 256, {0x99, 0xAA, 0xBB, 0xCC}},   {-4, 7, 28, 0, 0, 256, {0xDD, 0xEE, 0xFF, 0x00}},
        };
        for (int i = 0; i < 8; ++i) {
            if (!(v[i] == want[i])) std::fprintf(stderr, "vertex %d: %d %d %d s %d t %d\n", i, v[i].x, v[i].y, v[i].z, v[i].s, v[i].t);
            CHILD_EXPECT(v[i] == want[i]);
        }
        CHILD_EXPECT_EQ(D_80092B6C, 8);
        // The second quad owns vertices 4 to 7, again listed from the last to the first.
        CHILD_EXPECT_EQ(b.Entry(1).vertex[0], 7);
        CHILD_EXPECT_EQ(b.Entry(1).vertex[3], 4);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, AnEmptyFlushAppendsOnePipeSyncToTheMainListAndClearsTheTextures) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        // Fills entry 0 with no quad following it, so the flush has a texture to clear but nothing
        // to draw.
        func_800608C8(Batch::Main(), 0x12345678, 16, 0, 32, 32, 0);
        // The last of the 32 entries is filled by hand to show that the clear reaches the end of
        // the table.
        GamePtr<QuadTexture>(b.table)[31].image = 0x9ABC0000;
        func_8006114C(b.other);
        CHILD_EXPECT(SameText(b.Trace(), TraceLine(0, 0xE7000000, 0)));
        CHILD_EXPECT_EQ(*GamePtr<u32>(b.other), b.other + 8);  // the list passed is left alone
        CHILD_EXPECT_EQ(b.Entry(0).image, 0u);
        CHILD_EXPECT_EQ(b.Entry(31).image, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, QuadsGoToTheListPassedAndOnlyTheSyncToTheMainOne) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        func_80060960(b.other, 0, 0, 8, 8, 0, 8, 8, 0, 0, 0, 0);
        func_8006114C(b.other);
        const u32 main = D_80173CC0;
        CHILD_EXPECT(SameText(b.Trace(), TraceLine(0, 0xE7000000, 0)));
        // The main list grew by a single 8-byte command, the sync.
        CHILD_EXPECT_EQ(main, b.list + 8);
        // The caller's list ends at its own pointer.
        D_80173CC0 = *GamePtr<u32>(b.other);
        // The trace stops at D_80173CC0, which is why that word was just moved to the caller's
        // end. The list holds the vertex load and triangles but no sync.
        CHILD_EXPECT(SameText(zp2test::TraceList(b.other + 8).Text(), TraceLine(0, 0x01004008, b.data) + QuadTris(0)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The block load a set-texture call gives, as the trace shows it.
std::string BlockLoad(u32 image, u32 fmt, u32 siz, u32 last, u32 dxt, u32 line, u32 palette, u32 w, u32 h) {
    // Seven commands. The texels are loaded through tile 7 as 16-bit units whatever their real
    // size, then tile 0 is described with the real size, line length and palette. The tile size is
    // in quarter texels: 16 x 8 gives 0x3C000 | 0x1C.
    return TraceLine(0, 0xFD000000 | fmt << 21 | 2u << 19, image) +
           TraceLine(0, 0xF5000000 | fmt << 21 | 2u << 19, 0x07080200) + TraceLine(0, 0xE6000000, 0) +
           TraceLine(0, 0xF3000000, 0x07000000 | last << 12 | dxt) + TraceLine(0, 0xE7000000, 0) +
           TraceLine(0, 0xF5000000 | fmt << 21 | siz << 19 | line << 9, palette << 20 | 0x00080200) +
           TraceLine(0, 0xF2000000, ((w - 1) << 2) << 12 | ((h - 1) << 2));
}

TEST(SpriteBatch, OneTextureThenTwoQuadsLoadItOnce) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        const u32 image = zp2test::TestWord(0x390000);
        // Set-texture writes the entry of the next quad to be queued, here quad 0. Quad 1's entry
        // has no image, so it draws with the texture already loaded.
        func_800608C8(Batch::Main(), image, 16, 0, 16, 8, 3);
        Quad(0);
        Quad(1);
        func_8006114C(Batch::Main());
        // 16 x 8 texels of 16 bits are 128 units, so the last is 127. A line is 32 bytes or 4
        // words, and 2048 / 4 gives the step of 512.
        const std::string want = TraceLine(0, 0x01008010, b.data) + BlockLoad(image, 0, 2, 127, 512, 4, 3, 16, 8) +
                                 QuadTris(0) + QuadTris(1) + TraceLine(0, 0xE7000000, 0);
        CHILD_EXPECT(SameText(b.Trace(), want));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, AfterAFlushAQuadWithoutASetTextureLoadsNothing) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        const u32 image = zp2test::TestWord(0x390000);
        func_800608C8(Batch::Main(), image, 16, 0, 16, 8, 0);
        Quad(0);
        func_8006114C(Batch::Main());
        // The entry keeps its size and format; only its image word went.
        const u32 second = D_80173CC0;
        Quad(1);
        func_8006114C(Batch::Main());
        // The second batch's vertices follow the first's 64 bytes, and its quad is numbered from
        // zero again. No load appears, since a zero image word means there is nothing to load.
        CHILD_EXPECT(SameText(zp2test::TraceList(second).Text(), TraceLine(0, 0x01004008, b.data + 64) + QuadTris(0) +
                                                                   TraceLine(0, 0xE7000000, 0)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, BlockLoadsFollowTheTexelSize) {
    struct Case {
        const char* name;
        s32 texelSize, intensity, width, height, palette;
        u32 fmt, siz, last, dxt, line;
    };
    // last is the number of 16-bit units less one, capped at 2047. line is the 64-bit words in a
    // row, rounded up, while dxt is 2048 divided by the whole words, rounded up, with at least one
    // word assumed. For 89 texels of 16 bits, 178 bytes are 22.25 words: line is 23, and 2048 / 22
    // gives 94. Nonzero intensity, 7 as well as 1, turns format 2 into 4 for 4-bit and 8-bit
    // texels, but 16-bit stays at 0.
    const Case cases[] = {
        {"32 x 32, 4-bit", 4, 0, 32, 32, 0x15, 2, 0, 255, 1024, 2},
        {"32 x 32, 4-bit intensity", 4, 1, 32, 32, 0, 4, 0, 255, 1024, 2},
        {"32 x 32, 8-bit", 8, 0, 32, 32, 2, 2, 1, 511, 512, 4},
        {"32 x 32, 8-bit intensity", 8, 7, 32, 32, 0, 4, 1, 511, 512, 4},
        {"32 x 32, 16-bit", 16, 1, 32, 32, 0, 0, 2, 1023, 256, 8},
        {"64 x 64, 16-bit: the load is cut at 2,048", 16, 0, 64, 64, 0, 0, 2, 2047, 128, 16},
        {"8 x 8, 4-bit: no whole word a line", 4, 0, 8, 8, 0, 2, 0, 15, 2048, 1},
        {"odd texel count, 8-bit", 8, 0, 16, 3, 0, 2, 1, 23, 1024, 2},
        {"2,047 texels, 16-bit: just under the cut", 16, 0, 89, 23, 0, 0, 2, 2046, 94, 23},
        {"2,048 texels, 16-bit: the whole load", 16, 0, 64, 32, 0, 0, 2, 2047, 128, 16},
    };
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([c] {
            Batch b;
            const u32 image = zp2test::TestWord(0x390000);
            func_800608C8(Batch::Main(), image, c.texelSize, c.intensity, c.width, c.height, c.palette);
            Quad(0);
            func_8006114C(Batch::Main());
            // The palette field is four bits wide, so the first case's 0x15 is expected as 5.
            const std::string want = TraceLine(0, 0x01004008, b.data) +
                                     BlockLoad(image, c.fmt, c.siz, c.last, c.dxt & 0xFFF, c.line, c.palette & 0xF,
                                               u32(c.width), u32(c.height)) +
                                     QuadTris(0) + TraceLine(0, 0xE7000000, 0);
            CHILD_EXPECT(SameText(b.Trace(), want));
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

TEST(SpriteBatch, AnUnknownTexelSizeLoadsNothingAndStillDraws) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        // No format matches a texel size of 5, so the load is left out while the vertices and
        // triangles are still emitted.
        func_800608C8(Batch::Main(), zp2test::TestWord(0x390000), 5, 0, 32, 32, 0);
        Quad(0);
        func_8006114C(Batch::Main());
        CHILD_EXPECT(SameText(b.Trace(), TraceLine(0, 0x01004008, b.data) + QuadTris(0) + TraceLine(0, 0xE7000000, 0)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, TheDiagonalFlagRenumbersTheCornersUnderTheSameTriangles) {
    auto r = zp2test::RunInChild([] {
        std::array<std::vector<Vertex>, 2> quads;
        std::array<std::string, 2> traces;
        for (const s32 diagonal : {0, 1}) {
            Batch b;
            // Unlike the other quad calls, this one takes both texture corners, (1, 2) and (300,
            // 400), and stores them without scaling by 32.
            func_80060DD8(Batch::Main(), 10, 20, 30, 40, 9, 1, 2, 300, 400, 0x11, 0x22, 0x33, 0x44, diagonal);
            const Vertex* v = GamePtr<Vertex>(b.data);
            // Copied out because the next pass builds its batch at the same address and overwrites
            // these vertices.
            quads[diagonal].assign(v, v + 4);
            func_8006114C(Batch::Main());
            traces[diagonal] = b.Trace();
        }
        // Top-left, top-right, bottom-right, bottom-left become 0, 1, 2, 3 or 3, 0, 1, 2.
        const Vertex corners[4] = {{10, 20, 9, 0, 1, 2, {0x11, 0, 0, 0}},
                                   {40, 20, 9, 0, 300, 2, {0x22, 0, 0, 0}},
                                   {40, 60, 9, 0, 300, 400, {0x33, 0, 0, 0}},
                                   {10, 60, 9, 0, 1, 400, {0x44, 0, 0, 0}}};
        for (int k = 0; k < 4; ++k) {
            CHILD_EXPECT(quads[0][k] == corners[k]);
            // Corner k moves to slot k + 3, modulo 4. The triangles share the edge between slots 1
            // and 3, which joins top-right to bottom-left without the flag and bottom-right to
            // top-left with it.
            CHILD_EXPECT(quads[1][(k + 3) % 4] == corners[k]);
        }
        CHILD_EXPECT(traces[0] == traces[1]);
        CHILD_EXPECT(traces[0].find(TraceLine(0, 0x06060402, 0x00020006)) != std::string::npos);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, TheFirstSetTextureClearsTheTableOnce) {
    auto r = zp2test::RunInChild([] {
        Batch b;
        // Leftover images in all 32 entries; any that survived the first call would be taken for
        // textures to load.
        for (int i = 0; i < 32; ++i) GamePtr<QuadTexture>(b.table)[i].image = 0xDEAD0000 + u32(i);
        D_80092CAC = 1;
        func_800608C8(Batch::Main(), 0x1000, 16, 0, 8, 8, 0);
        CHILD_EXPECT_EQ(D_80092CAC, 0);
        // The clear runs before the call writes its own entry, otherwise this image would be lost
        // too.
        CHILD_EXPECT_EQ(b.Entry(0).image, 0x1000u);
        CHILD_EXPECT_EQ(b.Entry(1).image, 0u);
        CHILD_EXPECT_EQ(b.Entry(31).image, 0u);
        GamePtr<QuadTexture>(b.table)[5].image = 0x5000;
        func_800608C8(Batch::Main(), 0x2000, 16, 0, 8, 8, 0);
        // With the flag now zero, the second call leaves entry 5 alone. It replaces entry 0
        // because no quad was queued in between.
        CHILD_EXPECT_EQ(b.Entry(5).image, 0x5000u);
        CHILD_EXPECT_EQ(b.Entry(0).image, 0x2000u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, WithoutATextureTableQuadsDrawUntexturedAndNothingIsWritten) {
    auto r = zp2test::RunInChild([] {
        zp2test::LogCapture log;
        Batch b;
        // Set after Batch, whose constructor installs a table and zeroes the first-use flag.
        D_801821E8 = 0;
        D_80092CAC = 1;
        func_800608C8(Batch::Main(), zp2test::TestWord(0x390000), 16, 0, 32, 32, 0);
        Quad(0);
        Quad(1);
        func_8006114C(Batch::Main());
        CHILD_EXPECT(SameText(b.Trace(), TraceLine(0, 0x01008010, b.data) + QuadTris(0) + QuadTris(1) +
                                             TraceLine(0, 0xE7000000, 0)));
        // The first-use clear waits for a table.
        CHILD_EXPECT_EQ(D_80092CAC, 1);
        // Set-texture, two quads and the flush all run without a table, yet the message must
        // appear once and not once for each call.
        size_t said = 0;
        for (size_t at = log.Text().find("no quad texture table"); at != std::string::npos;
             at = log.Text().find("no quad texture table", at + 1))
            ++said;
        CHILD_EXPECT_EQ(said, 1u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SpriteBatch, AQuadWithoutDynamicDataRoomIsDropped) {
    auto r = zp2test::RunInChild([] {
        drawtest::StartFrame();
        Batch b;
        // Batch has just pointed both words at its own test addresses, so they are moved into the
        // frame's memory here. The data pointer is put 64 bytes before the end of the 2 MiB part,
        // exactly room for one quad.
        D_80173CC0 = D_8017C8A8;
        D_80178690 = D_80173C10 + (2u << 20) - 64;
        Quad(0);
        CHILD_EXPECT_EQ(D_80092B6C, 4);
        Quad(1);  // past the part: not queued
        CHILD_EXPECT_EQ(D_80092B6C, 4);
        CHILD_EXPECT_EQ(D_80092B70, 1);
        // The dropped quad leaves the batch intact: the flush loads four vertices and draws the
        // first quad alone.
        func_8006114C(Batch::Main());
        CHILD_EXPECT(SameText(zp2test::TraceList(D_8017C8A8).Text(),
                              TraceLine(0, 0x01004008, D_80173C10 + (2u << 20) - 64) + QuadTris(0) +
                                  TraceLine(0, 0xE7000000, 0)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

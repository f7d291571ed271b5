// The track blocks' command-stream compiler and texture loads, over host
// arrays: what each opcode writes, the vertex batches and groups, the piece
// boxes, and the streams the console mishandled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/track/track_stream.h"
#include "tests/game/track/stream_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/track_files.h"

namespace {

using tracktest::Command;
using tracktest::Commands;
using tracktest::kCollisionWord;
using tracktest::kGroupsWord;
using tracktest::kRenderWord;
using tracktest::StreamRig;
using zp2test::TrackOps;
using zp2test::TrackTriangle;

using Bytes = std::vector<uint8_t>;

// Compares the compiler's output word for word with literal display-list commands. A stream test
// builds its bytes with TrackOps, runs them through a fresh StreamRig and checks the commands,
// often through Body, which leaves out the box load and cull; vertices, groups and log text are
// checked beside them. The texture list tests instead call TrackRgbaList, TrackPalettePart and
// TrackIndexedPart on a writer of their own. The later tests cover the limits: header counts, bad
// indices, opcodes out of range and a full list area.
constexpr uint32_t kPipeSync = 0xE7000000, kEnd = 0xDF000000;
// The combine commands written while the combine flag is 0 and 1;
// CombineFlagCarriesFromPieceToPiece shows which opcodes change it.
constexpr Command kCombine0{0xFC127FFF, 0xFFFFF238}, kCombine1{0xFC327FFF, 0xFFFFFC38};
// The first stream vertex lies after the piece's eight box vertices.
constexpr uint32_t kFirstVertex = kRenderWord + 8 * 16;

// The result is the base-2 logarithm, the form a tile command's mask field takes: 32 gives 5. A
// size that is not a power of two, or is above 256, gives 0, which means no mask.
TEST(TrackMaskWidth, PowersOfTwoUpTo256) {
    const struct {
        uint32_t size, want;
    } kCases[] = {{2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {64, 6}, {128, 7}, {256, 8},
                  {48, 0}, {1, 0}, {0, 0}, {512, 0}, {3, 0}, {0x80000000u, 0}};
    for (const auto& c : kCases) EXPECT_EQ(func_80050328(c.size), c.want) << c.size;
}

// One row of the opcode table. The defaults are an unmirrored run in one view with layout 1, so a
// row names these only where it departs from them. The loop appends the 0 to ops and the matching
// kEnd to want.
struct OpCase {
    const char* name;
    Bytes ops;  // one piece's, without the end
    Commands want;
    bool mirrored = false;
    bool oneView = true;
    uint32_t layout = 1;
};

Bytes Ops(const TrackOps& o) { return o.bytes(); }

// A triangle packs three 5-bit indices: 0x0443 is 1, 2 and 3, and the command holds them doubled,
// as 02 04 06. Mirroring swaps the first two, because negating x reverses the winding and the swap
// restores it.
TEST(TrackStream, EachOpcodeWritesItsCommands) {
    // A pair's flag byte holds the layout bits of its first triangle in the low nibble and of its
    // second in the high one, so 0x01 draws only 1 2 3 and 0x10 only 4 5 6. With two views the
    // split flags matter too: 0x08 lets a single triangle through, and 0x80 lets both halves of a
    // pair through.
    const OpCase kCases[] = {
        {"vertex batch of three", Ops(TrackOps().Vertices({{1, 2, 3, 0, 4, 5, 6}, {7, 8, 9, 1, 0, 0, 0}, {-1, -2, -3, 0, 9, 9, 9}})),
         {{0x01003006, kFirstVertex}}},
        {"collision batch emits nothing", Ops(TrackOps().Collision({{1, 2, 3}, {4, 5, 6}})), {}},
        {"triangle with the layout", Ops(TrackOps().Tri1(0x01, 0x0443)), {{0x05020406, 0}}},
        {"triangle mirrored", Ops(TrackOps().Tri1(0x01, 0x0443)), {{0x05040206, 0}}, true},
        {"triangle of another layout", Ops(TrackOps().Tri1(0x02, 0x0443)), {}},
        {"triangle without its split flag in two views", Ops(TrackOps().Tri1(0x01, 0x0443)), {}, false, false},
        {"triangle with its split flag in two views", Ops(TrackOps().Tri1(0x09, 0x0443)), {{0x05020406, 0}}, false, false},
        {"pair on both halves", Ops(TrackOps().Tri2(0x11, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x06020406, 0x00080A0C}}},
        {"pair mirrored", Ops(TrackOps().Tri2(0x11, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x06040206, 0x000A080C}}, true},
        {"pair with only its low layout bit", Ops(TrackOps().Tri2(0x01, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x05020406, 0}}},
        {"pair with only its high layout bit", Ops(TrackOps().Tri2(0x10, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x05080A0C, 0}}},
        {"pair of another layout", Ops(TrackOps().Tri2(0x22, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))), {}},
        {"pair without 0x88 in two views", Ops(TrackOps().Tri2(0x11, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {}, false, false},
        {"pair with 0x80 in two views", Ops(TrackOps().Tri2(0x91, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x06020406, 0x00080A0C}}, false, false},
        {"pair on layout 2", Ops(TrackOps().Tri2(0x44, TrackTriangle(1, 2, 3), TrackTriangle(4, 5, 6))),
         {{0x06020406, 0x00080A0C}}, false, true, 4},
        {"primitive colour", Ops(TrackOps().Prim(10, 20, 30)), {{0xFA000000, 0x0A141E80}}},
        {"coordinates halved toward zero", Ops(TrackOps().Modify(5, 1)), {{0x0214000A, 0x0003FFFF}}},
        {"shared list", Ops(TrackOps().Op(10)), {{0xDE000000, tracktest::kSharedList}}},
        {"shared list's scroll entry", Ops(TrackOps().Op(18)), {{0xDE000000, tracktest::kShared98}}},
        {"opcodes 14 to 17 write nothing", Ops(TrackOps().Op(14).Op(15).Op(16).Op(17)), {}},
        {"banks without an address take their operand", Ops(TrackOps().Op(12).U8(3).Op(13).U8(0).Prim(1, 2, 3)),
         {{0xFA000000, 0x01020380}}},
    };
    for (const OpCase& c : kCases) {
        StreamRig rig;
        // Modify(5, 1) takes the second entry: 7 and -3 halve to 3 and -1, hence 0x0003FFFF. An
        // arithmetic right shift would give -2 for the second value.
        rig.coords = {{100, 200}, {7, -3}};
        rig.in.mirrored = c.mirrored;
        rig.in.oneView = c.oneView;
        rig.in.layoutMask = c.layout;
        Bytes ops = c.ops;
        ops.push_back(0);
        ASSERT_TRUE(rig.Run(ops)) << c.name;
        Commands want = c.want;
        want.push_back({kEnd, 0});
        EXPECT_EQ(rig.Body(), want) << c.name;
        // Equal sizes show that an opcode read all its operand bytes even where it wrote nothing.
        // One byte too few or too many would make the compiler take an operand for an opcode.
        EXPECT_EQ(rig.Consumed(), ops.size()) << c.name;
    }
}

// An entry given to Vertices is x, y, z, a coordinate index and three colour bytes. Index 0 picks
// {100, 200}, which a vertex takes whole, not halved as Modify does. Mirroring negates the
// vertex's x but leaves the group's origin at 10.
TEST(TrackStream, RenderBatchWritesVerticesAndAGroupWithBit31Cleared) {
    for (bool mirrored : {false, true}) {
        StreamRig rig;
        rig.in.mirrored = mirrored;
        rig.coords = {{100, 200}, {7, -3}};
        TrackPiece piece{{10, 20, 30}, {0, 0, 0}, {0, 0, 0}, 0};
        ASSERT_TRUE(rig.Run(Ops(TrackOps().Vertices({{1, 2, 3, 0, 4, 5, 6}, {-32768, 8, 9, 1, 0xFF, 0, 1}}).End()),
                            {piece}));
        const TrackVertex& a = rig.render[8];
        const TrackVertex& b = rig.render[9];
        EXPECT_EQ(a.x, mirrored ? -1 : 1);
        EXPECT_EQ(a.y, 2);
        EXPECT_EQ(a.z, 3);
        EXPECT_EQ(a.zero, 0);
        EXPECT_EQ(a.s, 100);
        EXPECT_EQ(a.t, 200);
        EXPECT_EQ(a.red, 4);
        EXPECT_EQ(a.green, 5);
        EXPECT_EQ(a.blue, 6);
        EXPECT_EQ(a.alpha, 0);
        EXPECT_EQ(b.x, -32768);  // its negation does not fit and wraps, as on the console
        EXPECT_EQ(b.s, 7);
        EXPECT_EQ(b.t, -3);
        EXPECT_EQ(b.red, 0xFF);
        // kFirstVertex is 0x90100080, so the group holds 0x10100080.
        EXPECT_EQ(rig.groups[0].vertices, kFirstVertex & 0x7FFFFFFF);
        EXPECT_EQ(rig.groups[0].origin[0], 10);
        EXPECT_EQ(rig.groups[0].origin[1], 20);
        EXPECT_EQ(rig.groups[0].origin[2], 30);
        EXPECT_EQ(rig.Made().groupVertices, std::vector<uint8_t>{2});
        EXPECT_EQ(rig.Made().renderVertices, 2u);
    }
}

// Render and collision batches share one group list but fill separate vertex arrays. Groups
// therefore come in stream order while each array stays packed: the collision batches of one and
// two vertices lie at +0 and +6, although a render batch came between them. A collision vertex
// takes 6 bytes, a render vertex 16.
TEST(TrackStream, BatchesFollowOneAnotherInStreamOrder) {
    StreamRig rig;
    rig.in.mirrored = true;
    TrackPiece p0{{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, 0}, p1{{4, 5, 6}, {0, 0, 0}, {0, 0, 0}, 0};
    TrackOps ops;
    ops.Collision({{5, 6, 7}}).Vertices({{1, 1, 1, 0, 0, 0, 0}}).Collision({{-8, 9, 10}, {11, 12, 13}}).End();
    ops.Vertices({{2, 2, 2, 0, 0, 0, 0}, {3, 3, 3, 0, 0, 0, 0}}).End();
    ASSERT_TRUE(rig.Run(ops.bytes(), {p0, p1}));
    const TrackStreamMade& made = rig.Made();
    EXPECT_EQ(made.groupVertices, (std::vector<uint8_t>{1, 1, 2, 2}));
    EXPECT_EQ(made.collisionVertices, 3u);
    EXPECT_EQ(made.renderVertices, 3u);
    // Collision groups keep bit 31 of their address; render groups lose it.
    EXPECT_EQ(rig.groups[0].vertices, kCollisionWord);
    EXPECT_EQ(rig.groups[1].vertices, kFirstVertex & 0x7FFFFFFF);
    EXPECT_EQ(rig.groups[2].vertices, kCollisionWord + 6);
    // The second piece's box comes after the first piece's one vertex.
    EXPECT_EQ(rig.groups[3].vertices, (kRenderWord + 16 * (8 + 1 + 8)) & 0x7FFFFFFF);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rig.groups[0].origin[k], k + 1) << k;
        EXPECT_EQ(rig.groups[1].origin[k], k + 1) << k;
        EXPECT_EQ(rig.groups[2].origin[k], k + 1) << k;
        EXPECT_EQ(rig.groups[3].origin[k], k + 4) << k;
    }
    // Mirroring negates x in collision vertices as well: 5 becomes -5 and -8 becomes 8.
    EXPECT_EQ(rig.collision[0].x, -5);
    EXPECT_EQ(rig.collision[1].x, 8);
    EXPECT_EQ(rig.collision[1].y, 9);
    EXPECT_EQ(rig.collision[2].z, 13);
    EXPECT_EQ(rig.Body(1), (Commands{{0x01002004, kRenderWord + 16 * (8 + 1 + 8)}, {kEnd, 0}}));
}

// The corners are relative to the piece's origin: x runs from 90 - 100 = -10 to 130 - 100 = 30,
// and z from -60 + 50 = -10 to -40 + 50 = 10. The stream is a lone 0, so the list holds nothing
// but the box load, the cull and the end.
TEST(TrackStream, PieceStartsWithItsBoxAndCull) {
    StreamRig rig;
    TrackPiece piece{{100, 0, -50}, {90, -5, -60}, {130, 20, -40}, 0};
    ASSERT_TRUE(rig.Run({0}, {piece}));
    // A vertex load holds its count from bit 12 and twice its end slot in the low byte, so eight
    // vertices give 0x01008010.
    EXPECT_EQ(rig.All(), (Commands{{0x01008010, kRenderWord}, {0x03000000, 0x00000010}, {kEnd, 0}}));
    // Corner i takes the high x when bit 0 of i is set, the high y for bit 1 and the high z for
    // bit 2.
    const int16_t want[8][3] = {{-10, -5, -10}, {30, -5, -10}, {-10, 20, -10}, {30, 20, -10},
                                {-10, -5, 10},  {30, -5, 10},  {-10, 20, 10},  {30, 20, 10}};
    for (int i = 0; i < 8; ++i) {
        const TrackVertex& v = rig.render[size_t(i)];
        EXPECT_EQ(v.x, want[i][0]) << i;
        EXPECT_EQ(v.y, want[i][1]) << i;
        EXPECT_EQ(v.z, want[i][2]) << i;
        EXPECT_EQ(v.zero | v.s | v.t | v.red | v.green | v.blue | v.alpha, 0) << i;
    }
}

// The flag outlives the piece: were it reset at a piece's start, the second body would open with
// kCombine0. Op 11 writes the combine before the 0xF2000000 command and op 19 after it, each by
// the current flag. Ops 7 and 6 change the flag and write a pipe sync with the new combine.
TEST(TrackStream, CombineFlagCarriesFromPieceToPiece) {
    StreamRig rig;
    TrackOps ops;
    ops.Op(11).Op(19).Op(7).End();     // starts at 0; set to 1
    ops.Op(11).Op(19).Op(6).End();     // still 1; back to 0
    ops.Op(19).End();
    ASSERT_TRUE(rig.Run(ops.bytes(), 3));
    EXPECT_EQ(rig.Body(0), (Commands{kCombine0, {0xF2000000, 0}, {0xF2000000, 0}, kCombine0, {kPipeSync, 0},
                                     kCombine1, {kEnd, 0}}));
    EXPECT_EQ(rig.Body(1), (Commands{kCombine1, {0xF2000000, 0}, {0xF2000000, 0}, kCombine1, {kPipeSync, 0},
                                     kCombine0, {kEnd, 0}}));
    EXPECT_EQ(rig.Body(2), (Commands{{0xF2000000, 0}, kCombine0, {kEnd, 0}}));
}

// Two textures sharing a palette, one with its own, and a kind without lists.
StreamRig TextureRig() {
    StreamRig rig;
    rig.textures = {{32, 32, 1, 0, 0x1000, 0x2000}, {32, 32, 1, 0, 0x1400, 0x2000}, {32, 32, 2, 0, 0x1800, 0x2400},
                    {32, 32, 9, 0, 0x1C00, 0x2800}};
    // Each texture has its short list first, then its full one. The short list is the full one
    // entered 0x30 bytes on, past the six commands of the palette part: 0xA000 + 0x30 = 0xA030.
    // Texture 3 has 0 for both.
    rig.pairs = {0xA030, 0xA000, 0xA0A0, 0xA070, 0xA110, 0xA0E0, 0, 0};
    // The rig is handed back before Run, so in holds no pointers yet into vectors that may move.
    return rig;
}

// The compiler remembers which palette it loaded last. Texture 1 after texture 0 shares 0x2000 and
// goes short; texture 2 loads 0x2400, so texture 1 then needs its full list again. A new piece
// forgets the palette: texture 1 ends the first piece and opens the second, yet is loaded in full
// both times. Op 11 forgets it too.
TEST(TrackStream, TextureTakesItsShortListWhenItsPaletteIsLoaded) {
    StreamRig rig = TextureRig();
    TrackOps ops;
    ops.Texture(0).Texture(1).Texture(2).Texture(1).End();  // full, short, full, full
    ops.Texture(1).Texture(0).Op(11).Texture(0).Op(20).U8(0).U8(1).Texture(1).End();  // full, short, forgotten: full
    ASSERT_TRUE(rig.Run(ops.bytes(), 2));
    const uint32_t dl = 0xDE000000;
    EXPECT_EQ(rig.Body(0), (Commands{{dl, 0xA000}, {dl, 0xA0A0}, {dl, 0xA0E0}, {dl, 0xA070}, {kEnd, 0}}));
    Commands body = rig.Body(1);
    // Three texture calls, two commands from op 11, 16 from the two-texture load, then the last
    // texture and the end. The last texture is therefore at index 5 + 16 = 21.
    ASSERT_EQ(body.size(), 3u + 2 + 16 + 1 + 1);
    EXPECT_EQ(Commands(body.begin(), body.begin() + 5),
              (Commands{{dl, 0xA070}, {dl, 0xA030}, kCombine0, {0xF2000000, 0}, {dl, 0xA000}}));
    // The two-texture load leaves the palette as it was.
    EXPECT_EQ(body[21], (Command{dl, 0xA0A0}));
}

// The first texture goes to texture memory word 0 and the second to word 0x100, each with a tile
// of its own. Load counts are in 16-bit units less one: 32 * 16 - 1 = 0x1FF for the two-byte
// texels, and 64 * 8 / 2 - 1 = 0x0FF for the one-byte ones. Both have rows of 64 bytes, or 8
// words, so both carry the row step 2048 / 8 = 0x100.
TEST(TrackStream, TwoTextureLoad) {
    StreamRig rig;
    rig.textures = {{32, 16, 3, 0, 0x80401000, 0}, {64, 8, 1, 0, 0x80402000, 0}};
    rig.pairs = {1, 1, 1, 1};
    ASSERT_TRUE(rig.Run(Ops(TrackOps().TwoTextures(0, 1).End())));
    EXPECT_EQ(rig.Body(), (Commands{{0xFC127FFF, 0xFFFFF438},
                                    {0xE3001001, 0},
                                    {0xFD100000, 0x80401000},
                                    {0xF5100000, 0x07010050},
                                    {0xE6000000, 0},
                                    {0xF3000000, 0x071FF100},
                                    {kPipeSync, 0},
                                    {0xF5101000, 0x00010050},
                                    {0xF2000000, 0x0007C03C},
                                    {0xFD900000, 0x80402000},
                                    {0xF5900100, 0x0700C060},
                                    {0xE6000000, 0},
                                    {0xF3000000, 0x070FF100},
                                    {kPipeSync, 0},
                                    {0xF5881100, 0x0100C060},
                                    {0xF2000000, 0x010FC01C},
                                    {kEnd, 0}}));
}

struct ListCase {
    const char* name;
    uint32_t width, height, kind;
    Commands want;  // the words that depend on the size
};

// The words of a list that depend on the texture's size: the load block and
// the tile line and size.
Commands SizeWords(const Commands& list) {
    Commands c;
    // The tiles used for loading carry 7 in the top byte of their second word, so asking for 0
    // there keeps just the drawing tile's line. List order is kept: load block, tile line, tile
    // size.
    for (const Command& w : list)
        if ((w.first >> 24) == 0xF3 || ((w.first >> 24) == 0xF5 && w.second != 0x07000000 && (w.second >> 24) == 0) ||
            (w.first >> 24) == 0xF2)
            c.push_back(w);
    return c;
}

TEST(TrackTextureLists, SizeWordsByKind) {
    // At 64 by 64, kind 3 has 4096 units but the count stops at 0x7FF, while the tile size still
    // says 63 * 4 = 0xFC. Kind 2 packs two texels in a byte, so 15 by 5 rounds its 75 texels up to
    // 19 units, count 0x12. A row shorter than one word still gets a line of one, 0x200.
    const ListCase kCases[] = {
        {"kind 3 32x32", 32, 32, 3, {{0xF3000000, 0x073FF100}, {0xF5101000, 0x00014050}, {0xF2000000, 0x0007C07C}}},
        {"kind 1 32x32", 32, 32, 1, {{0xF3000000, 0x071FF200}, {0xF5080800, 0x00014050}, {0xF2000000, 0x0007C07C}}},
        {"kind 2 32x32", 32, 32, 2, {{0xF3000000, 0x070FF400}, {0xF5000400, 0x00014050}, {0xF2000000, 0x0007C07C}}},
        {"kind 2 8x8", 8, 8, 2, {{0xF3000000, 0x0700F800}, {0xF5000200, 0x0000C030}, {0xF2000000, 0x0001C01C}}},
        {"kind 3 64x64 at the load limit", 64, 64, 3,
         {{0xF3000000, 0x077FF080}, {0xF5102000, 0x00018060}, {0xF2000000, 0x000FC0FC}}},
        {"kind 3 2x2 below four texels a line", 2, 2, 3,
         {{0xF3000000, 0x07003800}, {0xF5100200, 0x00004010}, {0xF2000000, 0x00004004}}},
        {"kind 1 48x6 without masks", 48, 6, 1, {{0xF3000000, 0x0708F156}, {0xF5080C00, 0}, {0xF2000000, 0x000BC014}}},
        {"kind 2 15x5 odd sizes", 15, 5, 2, {{0xF3000000, 0x07012800}, {0xF5000200, 0}, {0xF2000000, 0x00038010}}},
    };
    for (const ListCase& c : kCases) {
        std::vector<uint32_t> words(64);
        TrackListWriter out(words.data(), 0x1000, words.size() * 4);
        // Kind 3 has no palette, and one call writes its nine commands. The other kinds need the
        // six commands of the palette part first and then the eight of the indexed part, which
        // ends the list.
        if (c.kind == 3) {
            TrackRgbaList(out, 0x80401000, c.width, c.height);
        } else {
            TrackPalettePart(out, 0x80402000, c.kind);
            TrackIndexedPart(out, 0x80401000, c.width, c.height, c.kind);
        }
        Commands got;
        for (uint64_t i = 0; i < out.Bytes() / 8; ++i) got.push_back({words[2 * i], words[2 * i + 1]});
        EXPECT_EQ(SizeWords(got), c.want) << c.name;
        EXPECT_EQ(got.size(), c.kind == 3 ? 9u : 14u) << c.name;
        EXPECT_EQ(got.back(), (Command{kEnd, 0})) << c.name;
    }
}

// One writer takes the parts in turn, so the order of the calls is the order of the list. The
// palette part writes no end, which lets it run on into the indexed part. Its 0xF0 command holds
// four times the last entry's index from bit 12: kind 1 loads 256 entries, 255 * 4 = 0x3FC, and
// kind 2 loads 16, 15 * 4 = 0x3C.
TEST(TrackTextureLists, WholeListsByKind) {
    std::vector<uint32_t> words(64);
    TrackListWriter out(words.data(), 0x1000, words.size() * 4);
    TrackRgbaList(out, 0x80401000, 32, 32);
    TrackPalettePart(out, 0x80402000, 1);
    TrackIndexedPart(out, 0x80403000, 32, 32, 1);
    TrackPalettePart(out, 0x80404000, 2);
    Commands got;
    for (uint64_t i = 0; i < out.Bytes() / 8; ++i) got.push_back({words[2 * i], words[2 * i + 1]});
    const Commands want = {
        {0xE3001001, 0}, {0xFD100000, 0x80401000}, {0xF5100000, 0x07014050}, {0xE6000000, 0},
        {0xF3000000, 0x073FF100}, {kPipeSync, 0}, {0xF5101000, 0x00014050}, {0xF2000000, 0x0007C07C}, {kEnd, 0},
        {0xFD100000, 0x80402000}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
        {0xF0000000, 0x073FC000}, {kPipeSync, 0},
        {0xFD100000, 0x80403000}, {0xF5100000, 0x07014050}, {0xE6000000, 0}, {0xF3000000, 0x071FF200},
        {kPipeSync, 0}, {0xF5080800, 0x00014050}, {0xF2000000, 0x0007C07C}, {kEnd, 0},
        {0xFD100000, 0x80404000}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
        {0xF0000000, 0x0703C000}, {kPipeSync, 0}};
    EXPECT_EQ(got, want);
}

TEST(TrackStream, BankTexturesLoadFromTheirBank) {
    // A bank: palette at +0x100; texture 1 at +0x200, 16 x 8; texture 2 too large.
    std::vector<uint8_t> bank(0x400);
    // Bank values are little-endian, so they are laid down byte by byte, whatever the host's own
    // order.
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bank[at + i] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](uint32_t at, uint16_t v) {
        bank[at] = uint8_t(v);
        bank[at + 1] = uint8_t(v >> 8);
    };
    // Word 0 is the palette's offset. Texture n's record starts at 8 * n + 8 with its pixel
    // offset, followed by the width at +4 and the height at +6 of that record.
    put32(0, 0x100);
    put32(8 + 8, 0x200);
    put16(8 + 12, 16);
    put16(8 + 14, 8);
    put32(16 + 8, 0x300);
    put16(16 + 12, 64);
    put16(16 + 14, 64);
    StreamRig rig;
    // Op 13 uses bank slot 1. The records are read through banks, while the addresses in the
    // commands are bankWords plus an offset: 0x80600000 + 0x200 for texture 1.
    rig.in.banks[1] = bank.data();
    rig.in.bankWords[1] = 0x80600000;
    // Texture 2, at 64 by 64, adds no command, so the end follows directly on the second copy of
    // texture 1.
    ASSERT_TRUE(rig.Run(Ops(TrackOps().Op(13).U8(1).Op(13).U8(1).Op(13).U8(2).End())));
    const Commands palette = {{0xFD100000, 0x80600100}, {0xE8000000, 0}, {0xF5000100, 0x07000000},
                              {0xE6000000, 0},          {0xF0000000, 0x073FC000}, {kPipeSync, 0}};
    const Commands texture = {{0xFD100000, 0x80600200}, {0xF5100000, 0x0700C040}, {0xE6000000, 0},
                              {0xF3000000, 0x0703F400}, {kPipeSync, 0}, {0xF5080400, 0x0000C040},
                              {0xF2000000, 0x0003C01C}};
    Commands want = palette;
    want.insert(want.end(), texture.begin(), texture.end());
    want.insert(want.end(), texture.begin(), texture.end());  // its palette is loaded already
    want.push_back({kEnd, 0});
    EXPECT_EQ(rig.Body(), want);
}

// A batch is kept whole or dropped whole: with room for 3, a batch of 2 fits and the next 2 would
// need 4, so not even the one vertex that has room is stored. The dropped bytes must still be
// read, or vertex data would be taken for opcodes.
TEST(TrackStream, BatchBeyondTheHeaderCountsIsReadAndDropped) {
    struct Case {
        const char* name;
        uint32_t render, collision, groups;
        TrackOps ops;
        std::vector<uint8_t> wantGroups;
    };
    const std::vector<Case> kCases = {
        {"render vertices", 3, 8, 8,
         TrackOps().Vertices({{1, 1, 1, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}}).Vertices({{3, 3, 3, 0, 0, 0, 0}, {4, 4, 4, 0, 0, 0, 0}}),
         {2}},
        {"collision vertices", 8, 3, 8, TrackOps().Collision({{1, 1, 1}, {2, 2, 2}}).Collision({{3, 3, 3}, {4, 4, 4}}), {2}},
        {"groups", 8, 8, 1, TrackOps().Collision({{1, 1, 1}}).Vertices({{3, 3, 3, 0, 0, 0, 0}}), {1}},
        {"exactly the counts", 2, 2, 2, TrackOps().Collision({{1, 1, 1}, {2, 2, 2}}).Vertices({{1, 1, 1, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}}),
         {2, 2}},
    };
    for (const Case& c : kCases) {
        zp2test::LogCapture log;
        StreamRig rig(c.render, c.collision, c.groups, 1);
        // This gives coordinate index 0 an entry. With an empty table the compiler would also log
        // about coordinates, and the exact comparison of the log text would fail.
        rig.coords = {{0, 0}};
        TrackOps ops = c.ops;
        // The Prim after the batches is the marker searched for below; finding it shows that
        // reading resumed at an opcode.
        ops.Prim(1, 2, 3).End();
        ASSERT_TRUE(rig.Run(ops.bytes())) << c.name;
        EXPECT_EQ(rig.Made().groupVertices, c.wantGroups) << c.name;
        EXPECT_EQ(rig.Consumed(), ops.bytes().size()) << c.name;
        // The stream goes on after the dropped batch.
        const Commands body = rig.Body();
        bool prim = false;
        for (const Command& w : body) prim = prim || w == Command{0xFA000000, 0x01020380};
        EXPECT_TRUE(prim) << c.name;
        const std::string line = "[zp2] track blocks: block 3 holds more vertices than its header gives\n";
        const bool over = std::string(c.name) != "exactly the counts";
        EXPECT_EQ(log.Text(), over ? line : "") << c.name;
        // Nothing was written past the arrays' rooms.
        EXPECT_EQ(rig.Made().renderVertices <= c.render && rig.Made().collisionVertices <= c.collision, true) << c.name;
    }
}

// The box takes slots 0 to 7, which leaves two of the ten. The batch of three would need 11 and is
// dropped; the batch of two then lands at slot 8, because a dropped batch does not move the write
// position.
TEST(TrackStream, BatchPastTheRenderArrayIsDroppedWhateverItsShare) {
    // An array smaller than the share it was given: its own size bounds it.
    zp2test::LogCapture log;
    StreamRig rig(64, 8, 8, 1);
    // The resize has to come before Run, which passes render.size() to the compiler.
    rig.render.resize(8 + 2);
    rig.coords = {{0, 0}};
    ASSERT_TRUE(rig.Run(Ops(TrackOps().Vertices({{1, 1, 1, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}, {3, 3, 3, 0, 0, 0, 0}})
                                .Vertices({{4, 4, 4, 0, 0, 0, 0}, {5, 5, 5, 0, 0, 0, 0}})
                                .End())));
    EXPECT_EQ(rig.Made().groupVertices, std::vector<uint8_t>{2});
    EXPECT_EQ(rig.render[8].x, 4);
    EXPECT_EQ(log.Text(), "[zp2] track blocks: block 3 holds more vertices than its header gives\n");
}

// The rig has textures 0 to 3, so indices 4 and 9 are unknown, and texture 3 has no lists. A
// two-texture load with either index unknown writes nothing at all. Texture(0) after them still
// takes its full list, 0xA000, as no palette has been loaded.
TEST(TrackStream, UnknownTexturesDrawNothingAndCoordinatesPastTheTableAreZero) {
    zp2test::LogCapture log;
    StreamRig rig = TextureRig();
    rig.coords = {{4, 6}};
    TrackOps ops;
    ops.Texture(4).Texture(3).TwoTextures(0, 4).TwoTextures(9, 1).Texture(0);
    // The table has one entry, so index 1 reads as zero in both opcodes. Index 0 gives the vertex
    // 4 and 6, but Modify halves them to 2 and 3.
    ops.Modify(1, 1).Vertices({{1, 1, 1, 1, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}}).Modify(2, 0).End();
    ASSERT_TRUE(rig.Run(ops.bytes()));
    EXPECT_EQ(rig.Body(), (Commands{{0xDE000000, 0xA000},
                                    {0x02140002, 0},
                                    {0x01002004, kFirstVertex},
                                    {0x02140004, 0x00020003},
                                    {kEnd, 0}}));
    EXPECT_EQ(rig.render[8].s, 0);
    EXPECT_EQ(rig.render[8].t, 0);
    EXPECT_EQ(rig.render[9].s, 4);
    // Several operands name missing textures and two miss the coordinate table, yet each message
    // appears once.
    EXPECT_EQ(log.Text(),
              "[zp2] track blocks: block 3 names a texture it does not have\n"
              "[zp2] track blocks: block 3 names texture coordinates past its table\n");
}

// Opcode 21 works like an end: the piece gets its kEnd and the next piece starts at the following
// byte, so the three Prims land in three bodies. 0xFF does the same, but only the first such
// opcode is logged.
TEST(TrackStream, OpcodeAbove20EndsThePieceAndTheNextPieceReadsOn) {
    zp2test::LogCapture log;
    StreamRig rig;
    TrackOps ops;
    ops.Prim(1, 1, 1).Op(21).Prim(2, 2, 2).Op(0xFF).Prim(3, 3, 3).End();
    ASSERT_TRUE(rig.Run(ops.bytes(), 3));
    EXPECT_EQ(rig.Body(0), (Commands{{0xFA000000, 0x01010180}, {kEnd, 0}}));
    EXPECT_EQ(rig.Body(1), (Commands{{0xFA000000, 0x02020280}, {kEnd, 0}}));
    EXPECT_EQ(rig.Body(2), (Commands{{0xFA000000, 0x03030380}, {kEnd, 0}}));
    EXPECT_EQ(log.Text(), "[zp2] track blocks: opcode 21 in block 3 ends its piece\n");
}

TEST(TrackStream, ListAreaFullStopsTheStream) {
    // Room for the box load and cull and one more command.
    for (uint64_t room : {16u, 24u, 31u, 32u}) {
        // Box load, cull, Prim and end take 8 bytes each, 32 in all. With 31 bytes three commands
        // fit, and word 31 / 4 = 7 must keep its fill although it begins inside the area: a
        // command is written whole or not at all.
        StreamRig rig(64, 64, 16, 2, room);
        const bool fits = rig.Run(Ops(TrackOps().Prim(1, 1, 1).End()));
        EXPECT_EQ(fits, room >= 32) << room;
        EXPECT_EQ(rig.writer.Bytes(), std::min<uint64_t>(room / 8, 4) * 8) << room;
        EXPECT_EQ(rig.list[room / 4], 0xEEEEEEEE) << room;
    }
    // A stream without its end does not write on past the area.
    StreamRig rig(64, 64, 16, 1, 4096);
    // No byte here is 0, and the area holds 4096 / 8 = 512 commands. It has to fill before the
    // bytes run out, since Next would then answer 0 and end the piece normally. Word 1024 is the
    // first one past the area.
    EXPECT_FALSE(rig.Run(Bytes(8192, 3)));
    EXPECT_EQ(rig.writer.Bytes(), 4096u);
    EXPECT_EQ(rig.list[1024], 0xEEEEEEEE);
}

}  // namespace

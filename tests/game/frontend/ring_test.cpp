// A page's ring geometry as its build leaves it in the resource area: the
// band's list and vertex copies, the face disc, and the pictures loaded per
// item.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <cstring>

#include "game/frontend/framework.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "port/ultra/mtx.h"
#include "tests/support/dl_reader.h"
#include "tests/support/log_capture.h"
#include "tests/support/lz_encoders.h"

namespace {

using fetest::ChildChecks;
using frontend::Page;

// Archive entry numbers. RingArchive stores a picture bank under these three, and a page picks one
// by holding the number in its pictures field.
constexpr u32 kPlain = 107;   // 12 pictures of 32 x 16
constexpr u32 kLarge = 108;   // 2 pictures of 64 x 64
constexpr u32 kNarrow = 109;  // a picture of no width

// A display list command as two raw words, with the opcode in the top byte of w0. It is 8 bytes,
// so a list's byte size divided by 8 is its command count.
struct Cmd {
    u32 w0, w1;
};

// Adds the ring tests' entries to the help archive: three picture banks, then nine caption models
// that share one mesh.
fekit::Archive RingArchive() {
    fekit::Archive a = fetest::HelpArchive();
    a.Put(kPlain, fekit::PictureBank(fekit::PlainPictures(12, 32, 16)));
    a.Put(kLarge, fekit::PictureBank(fekit::PlainPictures(2, 64, 64)));
    // The width is left unset, and that is what makes this the picture of no width. The height and
    // a 256-entry palette are filled in, so the width is the odd value out.
    fekit::Picture narrow;
    narrow.height = 16;
    narrow.palette.assign(256, 0);
    a.Put(kNarrow, fekit::PictureBank({narrow}));
    // Caption models: packed meshes of one triangle.
    const fekit::Bytes mesh = fekit::MeshStream(
        3, 3, fekit::Joined({fekit::MeshLoad({{0, 0, 0, 9, 9, 9}, {64, 0, 0, 9, 9, 9}, {0, 64, 0, 9, 9, 9}}),
                             fekit::MeshTriangle(0, 1, 2), {fekit::kMeshEnd}}));
    // Entries 130 to 138 are nine models, one more than the caption cache holds, so asking for
    // them in turn forces evictions.
    for (u32 e = 130; e < 139; ++e) {
        zp2test::FieldFile f;
        // The models go in LZHUF packed, so a draw has to unpack one before its commands can be
        // used. The caption test checks the first unpacked command.
        f.Bytes(zp2test::EncodeLzhuf(mesh));
        a.Put(e, f);
    }
    return a;
}

// The game address of the page most tests build on. Page(), the messages heard and the log line
// identify the page by this word.
u32 PageWord() { return GameWord(&D_800E3848); }
// The item table sits at a fixed place in test memory. A page sees it after its items field is set
// to the same 0x60000 address.
FrontEndItem* Items() { return GamePtr<FrontEndItem>(zp2test::TestWord(0x60000)); }

// The kit page of n items, item i showing picture i % pictures, built with
// its handler answering per-player as asked.
void Build(s32 n, u32 pictures, s32 pictureCount, bool perPlayer = false, fekit::Script script = nullptr) {
    // Message 22 with a negative index asks whether the page has a ring per player. The wrapper
    // answers that itself when perPlayer is set and hands everything else to the script, or
    // answers 0 without one.
    fekit::KitPage(PageWord(), n, [perPlayer, script](const fekit::Heard& h) {
        if (h.message == 22 && h.index < 0 && perPlayer) return 1;
        return script ? script(h) : 0;
    });
    // The picture bank and item table must be in the page before func_800C3A44 runs, since that
    // call lays out the ring from them.
    FrontEndPage& p = Page(PageWord());
    p.pictures = pictures;
    p.items = zp2test::TestWord(0x60000);
    // Fills 64 entries whatever n is, so entries past n hold known values too. A pictureCount of 0
    // would divide by zero in the remainder, so the items then show picture 0. The -1 matches no
    // picture index, and after a build the item's built field holds the picture loaded.
    for (s32 i = 0; i < 64; ++i) Items()[i] = {u32(i), s8(pictureCount > 0 ? i % pictureCount : 0), -1, {}};
    frontend::Menu().currentPage = PageWord();
    func_800C3A44(GameWord(D_801820D8), PageWord());
}

// Handle 0 stands for no block and counts as 0 bytes, so a size check on a block that was not made
// fails instead of looking up handle 0.
u32 Bytes(u16 handle) { return handle != 0 ? func_800639D0(handle) : 0; }
// The resource area rounds a block up to 16 bytes.
bool Holds(u16 handle, u32 bytes) { return Bytes(handle) >= bytes && Bytes(handle) < bytes + 16; }
// handles[1] is the band's display list. The address is looked up from the handle on each call, so
// call this again after a rebuild instead of keeping an old pointer.
Cmd* List() { return GamePtr<Cmd>(func_800639B0(Page(PageWord()).handles[1])); }
// handles[2] is the band's vertex block: the vertex copies first, then one set of normals shared
// by them.
FrontVertex* Vertices() { return GamePtr<FrontVertex>(func_800639B0(Page(PageWord()).handles[2])); }

// Runs a test body inside a front end that has the ring archive, with the kit pages cleared first.
// The body returns its count of failed checks, which is why the tests end with check.Failures().
void OnRing(const std::function<int()>& body) {
    fetest::OnFrontEnd(RingArchive(), [&](fekit::FrontEnd&) {
        fekit::ClearKitPages();
        return body();
    });
}

// Checks the sizes that follow from the item count. A ring is cut into k segments per item, and in
// these cases k is 32 / items rounded up: 12 items give 3 each and 36 in all, 1 item gives 32.
TEST(RingBuild, SegmentsListAndVertexBlockBySize) {
    // k is the number of segments per item. The byte sizes are exact needs; Holds allows for the
    // rounding of the resource area.
    struct Case {
        const char* name;
        s32 items;
        bool perPlayer;
        s32 k;
        u32 listBytes, vertexBytes;
    };
    // An item's block is 5 commands per segment plus 9, and one end command closes the list: 12 x
    // (3 x 5 + 9) + 1 = 289 commands, or 2312 bytes. A segment's vertices take 8 x 16 = 128 bytes
    // a copy and its normals 8 x 12 = 96. Two copies make 352 bytes a segment, so 36 segments need
    // 12672. A ring per player takes eight copies: 36 x (8 x 128 + 96) = 40320.
    const Case kCases[] = {
        {"12 items", 12, false, 3, 2312, 12672},
        {"12 items, a ring per player", 12, true, 3, 2312, 40320},
        {"32 items", 32, false, 1, ((1 + 9) * 32 + 4 * 32) * 8 + 8, 352 * 32},
        {"4 items", 4, false, 8, ((8 + 9) * 4 + 4 * 32) * 8 + 8, 352 * 32},
        {"1 item", 1, false, 32, ((32 + 9) + 4 * 32) * 8 + 8, 352 * 32},
    };
    OnRing([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Build(c.items, kPlain, 12, c.perPlayer);
            const FrontEndPage& p = Page(PageWord());
            CHILD_CHECK_EQ(check, p.segments, c.k * c.items);
            // Eight vertices per segment, counted for one copy. The same number is the distance in
            // vertices from one copy to the next.
            CHILD_CHECK_EQ(check, p.ringVertices, 8 * c.k * c.items);
            CHILD_CHECK(check, Holds(p.handles[1], c.listBytes));
            CHILD_CHECK(check, Holds(p.handles[2], c.vertexBytes));
            // The end command must be the last one that the computed size covers. A miscounted
            // block would leave some other word here.
            CHILD_CHECK_EQ(check, List()[c.listBytes / 8 - 1].w0, 0xDF000000u);
            // The disc does not depend on the item count: the default 24 slices give 4 + 4 x 24 =
            // 100 in each case.
            CHILD_CHECK_EQ(check, p.faceVertices, 100);
            // Called for the page just built, before the next pass sets up and builds the same
            // page again.
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

// Pins the band's geometry on a ring whose numbers work out by hand, then replays its display list
// to show which vertices the triangles join.
TEST(RingBuild, TheBandsVerticesOfAFourItemRing) {
    OnRing([] {
        ChildChecks check;
        Build(4, kPlain, 12);  // k 8, S 32; scale (16 / 32) x 12 / 4 = 1.5
        const FrontVertex* v = Vertices();
        // The normals start after both vertex copies, each 32 segments of 128 bytes, so 8192 bytes
        // into the block. They are three floats per vertex in the same order as the vertices.
        const f32* normal = GamePtr<f32>(func_800639B0(Page(PageWord()).handles[2]) + 2 * 32 * 128);
        check.Case("segment 0 at the top, the seam on the last picture's right edge");
        // Coordinates are stored 256 times their size: 14336 is an inner radius of 56, 22528 an
        // outer radius of 88 and 512 a half depth of 2. Each corner appears twice because two
        // faces meet there and each needs its own normal. Up on the screen is negative y.
        const s16 want0[8][3] = {{0, -14336, 512},  {0, -14336, 512},  {0, -22528, 512},  {0, -22528, 512},
                                 {0, -14336, -512}, {0, -14336, -512}, {0, -22528, -512}, {0, -22528, -512}};
        for (int i = 0; i < 8; ++i)
            CHILD_CHECK(check, v[i].x == want0[i][0] && v[i].y == want0[i][1] && v[i].z == want0[i][2]);
        // (u - 16w) x 1.5 + 16w with u = 32w = 1024; t (0 + 16) x 32 inside, 0 outside.
        CHILD_CHECK(check, v[5].s == 1280 && v[5].t == 512);
        // Vertices 5 and 6 lie on the textured face at z -512. They share s because they sit at
        // the same angle, and t runs from 512 at the inner edge to 0 at the outer.
        CHILD_CHECK(check, v[6].s == 1280 && v[6].t == 0);
        CHILD_CHECK(check, v[0].s == 0 && v[4].t == 0 && v[7].s == 0);
        // At the top of the ring the inner face points down towards the centre, (0, 1, 0), and the
        // outer face points up, (0, -1, 0). The two flat sides point along z.
        const f32 wantN[8][3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, -1}, {0, -1, 0}};
        for (int i = 0; i < 8; ++i)
            for (int a = 0; a < 3; ++a) CHILD_CHECK(check, std::fabs(normal[3 * i + a] - wantN[i][a]) < 1e-6f);
        check.Case("segment 1, an eighth into the picture");
        // One segment of 32 is a turn of 11.25 degrees. The stored coordinate is cut towards zero,
        // not rounded: 14336 x 0.19509 = 2796.8 becomes 2796.
        const f32 s = std::sin(2.0f * f32(M_PI) / 32.0f), c = std::cos(2.0f * f32(M_PI) / 32.0f);
        CHILD_CHECK_EQ(check, v[8].x, s16(14336.0f * s));  // 2796
        CHILD_CHECK_EQ(check, v[8].y, s16(-14336.0f * c));
        CHILD_CHECK_EQ(check, v[10].x, s16(22528.0f * s));
        // The literal values stand beside the sine and cosine forms so that the check does not
        // rest on the test's own trigonometry alone.
        CHILD_CHECK_EQ(check, v[8].x, 2796);
        CHILD_CHECK_EQ(check, v[10].y, -22095);
        // u = 32w / 8 = 128: (128 - 512) x 1.5 + 512.
        CHILD_CHECK(check, v[13].s == -64 && v[14].s == -64 && v[13].t == 512);
        // Vertex 8 is on the inner face, so its normal is the inward direction (-s, c). Vertex 11
        // is on the outer face and has the opposite one.
        CHILD_CHECK(check, std::fabs(normal[3 * 8 + 0] + s) < 1e-6f && std::fabs(normal[3 * 8 + 1] - c) < 1e-6f);
        CHILD_CHECK(check, std::fabs(normal[3 * 11 + 0] - s) < 1e-6f && std::fabs(normal[3 * 11 + 1] + c) < 1e-6f);
        check.Case("every segment's eight triangles close its four faces");
        const Cmd* list = List();
        std::set<int> used;
        int segments = 0, triangles = 0;
        // Opcode 0x06 draws two triangles, one in each word, so both words are decoded. Any other
        // command is passed over, and 0xDF ends the list.
        for (u32 i = 0; list[i].w0 != 0xDF000000; ++i) {
            if (list[i].w0 >> 24 != 0x06) continue;
            for (u32 w : {list[i].w0, list[i].w1}) {
                // A triangle holds its three vertex slots as bytes, each slot number doubled,
                // hence the halving. A segment uses 16 slots, the eight vertices at each of its
                // two edges, and a triangle that repeats a slot would have no area.
                const int a = int(w >> 16 & 0xFF) / 2, b = int(w >> 8 & 0xFF) / 2, c = int(w & 0xFF) / 2;
                CHILD_CHECK(check, a != b && b != c && a != c && a < 16 && b < 16 && c < 16);
                used.insert({a, b, c});
                ++triangles;
            }
            // Eight triangles are four faces of two. Four faces with four corners each touch 16
            // different slots, so a smaller set means a face is missing or drawn with another's
            // corners.
            if (triangles % 8 == 0) {
                CHILD_CHECK_EQ(check, used.size(), 16u);
                used.clear();
                ++segments;
            }
        }
        CHILD_CHECK_EQ(check, segments, 32);
        check.Case("each segment's triangles join its edge to the next one");
        // The vertex buffer as the list leaves it: which ring vertex each slot holds.
        int slot[32];
        std::fill(std::begin(slot), std::end(slot), -1);
        int segment = 0, inSegment = 0;
        for (u32 i = 0; list[i].w0 != 0xDF000000; ++i) {
            const u32 w0 = list[i].w0;
            // A vertex load keeps its count in bits 12 to 19 and the slot after its last one,
            // doubled, in the low byte, so the first slot is that end less the count.
            if (w0 >> 24 == 0x01) {
                const int n = int(w0 >> 12 & 0xFF), first = int(w0 >> 1 & 0x7F) - n;
                // Vertex addresses are offsets into segment 7, not fixed addresses. The list
                // therefore reads whichever vertex copy segment 7 points at when it is drawn.
                CHILD_CHECK_EQ(check, list[i].w1 >> 24, 7u);
                // Slots outside this load keep what an earlier load put there, as in the real
                // vertex buffer, so triangles may mix new and older vertices. The offset is in
                // bytes and a vertex is 16 of them.
                for (int k = 0; k < n; ++k) slot[first + k] = int(list[i].w1 & 0xFFFFFF) / 16 + k;
            }
            if (w0 >> 24 != 0x06) continue;
            // A ring vertex divided by 8 gives the edge it belongs to. The remainder by 32 folds
            // edge 32 onto edge 0, which is what the last segment needs: segment 31 must join
            // edges 31 and 0.
            std::set<int> edges;
            for (u32 w : {w0, list[i].w1})
                for (int shift : {16, 8, 0}) edges.insert(slot[(w >> shift & 0xFF) / 2] / 8 % 32);
            CHILD_CHECK(check, edges == (std::set<int>{segment, (segment + 1) % 32}));
            // Four two-triangle commands make one segment, so the expected pair of edges moves on
            // after the fourth.
            if (++inSegment == 4) {
                inSegment = 0;
                ++segment;
            }
        }
        check.Case("the parity copy");
        // The second copy starts 8 x 32 = 256 vertices in. Both copies must start out alike
        // because a draw lights one of them and leaves the other as it was.
        CHILD_CHECK(check, std::memcmp(v, v + 8 * 32, 8 * 32 * sizeof(FrontVertex)) == 0);
        return check.Failures();
    });
}

// Checks the texture commands at the head of an item's block: the source address, the texel count
// and the tile's line and size.
TEST(RingBuild, EachItemLoadsItsPictureAtItsBlock) {
    OnRing([] {
        ChildChecks check;
        Build(12, kPlain, 12);
        const Cmd* list = List();
        const u32 bank = func_800639B0(Page(PageWord()).handles[0]);
        for (s32 j = 0; j < 12; ++j) {
            check.Case("item " + std::to_string(j));
            // The blocks run backwards round the ring after item 0: item 0 is at 1, item 11 at 25
            // and item 1 at 11 x 24 + 1 = 265. The added 1 skips the command that opens a block.
            const s32 at = (12 - j) % 12 * (3 * 5 + 9) + 1;  // item 1 at 265
            // A picture's record is 24 bytes, and the word at 16 is an offset from the start of
            // the bank, so the bank's address must be added to reach the data.
            const u32 tile = *GamePtr<u32>(bank + 24 * u32(j) + 16);
            CHILD_CHECK_EQ(check, list[at].w0, 0xFD500000u);
            CHILD_CHECK_EQ(check, list[at].w1, bank + tile + 8);
            // The build records which picture it loaded. A later draw compares with this to find
            // the items whose picture has changed.
            CHILD_CHECK_EQ(check, int(Items()[j].built), j);
        }
        // 32 x 16: 255 texels of 16 bits, lines of 4 words, dxt 2048 / 4.
        CHILD_CHECK_EQ(check, list[1 + 3].w1, 7u << 24 | 255u << 12 | 512u);
        CHILD_CHECK_EQ(check, list[1 + 5].w0, 0xF5480000u | 4u << 9);
        // A tile's far corner is in quarter texels and names the last texel: (32 - 1) x 4 = 124
        // and (16 - 1) x 4 = 60.
        CHILD_CHECK_EQ(check, list[1 + 6].w1, 124u << 12 | 60u);
        check.Case("a 64 x 64 picture loads 2,047 texels");
        func_800C50F4(GameWord(D_801820D8), PageWord());
        Build(2, kLarge, 2);
        // The picture has 4096 texels of one byte, loaded as 2048 of 16 bits. The field holds the
        // count less one, and its 12 bits are masked out of the word.
        CHILD_CHECK_EQ(check, List()[1 + 3].w1 >> 12 & 0xFFF, 2047u);
        return check.Failures();
    });
}

// An item may name a picture that its bank does not have. The block then keeps its length but
// loads no texture, and the item beside it is unaffected.
TEST(RingBuild, APictureOutsideItsResourceLoadsNothing) {
    OnRing([] {
        ChildChecks check;
        zp2test::LogCapture log;
        // Set up by hand because Build wraps the picture numbers into range, which would hide the
        // case tested here.
        fekit::KitPage(PageWord(), 3);
        FrontEndPage& p = Page(PageWord());
        p.pictures = kLarge;  // two pictures
        p.items = zp2test::TestWord(0x60000);
        Items()[0] = {0, 0, -1, {}};
        // Both ways of being outside a bank of two pictures: below zero, and past the end.
        Items()[1] = {1, -3, -1, {}};
        Items()[2] = {2, 120, -1, {}};
        func_800C3A44(GameWord(D_801820D8), PageWord());
        // Five commands for each of an item's segments plus nine, as in the other lists, taken
        // from the segment count the build chose for three items.
        const s32 block = 5 * p.segments / 3 + 9;
        for (s32 j = 1; j < 3; ++j) {
            check.Case("item " + std::to_string(j));
            const Cmd* texture = List() + (3 - j) % 3 * block + 1;
            // The seven texture commands are replaced by pipe syncs, which draw nothing. The block
            // keeps its size, so the places computed for the other items stay right.
            for (int c = 0; c < 7; ++c) CHILD_CHECK_EQ(check, texture[c].w0, 0xE7000000u);
        }
        CHILD_CHECK_EQ(check, List()[1].w0, 0xFD500000u);
        size_t lines = 0;
        for (size_t at = log.Text().find("front-end picture"); at != std::string::npos;
             at = log.Text().find("front-end picture", at + 1))
            ++lines;
        // Two items are outside the bank, yet the log must have a single line about it.
        CHILD_CHECK_EQ(check, lines, 1u);
        return check.Failures();
    });
}

// Checks how the page's handler shapes the face disc, and that the vertices and triangles agree
// with the number of slices that results.
TEST(RingBuild, TheFaceDiscSlices) {
    struct Case {
        const char* name;
        s32 slices, paired, m;
    };
    // m is the number of slices built. A slice count of 0 takes the default of 24, and 8 is used
    // as given. With pairedSlices set, 5 comes out as 30 and the default as 48.
    const Case kCases[] = {{"default", 0, 0, 24}, {"8 slices", 8, 0, 8}, {"pairs of 5", 5, 1, 30}, {"pairs of 24", 0, 1, 48}};
    OnRing([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            fekit::KitPage(PageWord(), 4, [&c](const fekit::Heard& h) {
                // Message 15 carries the address of the ring parameters in x. The handler edits
                // them in place during the build, so its changes take effect in the same call.
                if (h.message == 15) {
                    RingParameters& r = *GamePtr<RingParameters>(u32(h.x));
                    r.slices = c.slices;
                    r.pairedSlices = c.paired;
                }
                return 0;
            });
            Page(PageWord()).pictures = kPlain;
            frontend::Menu().currentPage = PageWord();
            func_800C3A44(GameWord(D_801820D8), PageWord());
            const FrontEndPage& p = Page(PageWord());
            CHILD_CHECK_EQ(check, p.faceVertices, 4 + 4 * c.m);
            // Centre, the rim and its closing vertex, twice, then the normals.
            CHILD_CHECK(check, Holds(p.handles[4], u32(c.m + 2) * (2 * 16 + 12)));
            // handles[4] is the disc's vertex block and handles[3], read below, its display list.
            const FrontVertex* v = GamePtr<FrontVertex>(func_800639B0(p.handles[4]));
            CHILD_CHECK(check, v[0].x == 0 && v[0].y == 0 && v[0].z == -512);
            // The rim starts at the top with a radius of 12288, or 48 once divided by 256, which
            // is inside the band's inner radius of 56.
            CHILD_CHECK(check, v[1].x == 0 && v[1].y == -12288 && v[1].z == -512);
            // The closing vertex repeats the first rim position, so the last slice can end there
            // without going back to vertex 1. The centre, m rim vertices and this one make m + 2.
            CHILD_CHECK(check, v[c.m + 1].y == -12288);
            // Every slice drawn once.
            const Cmd* list = GamePtr<Cmd>(func_800639B0(p.handles[3]));
            // A 0x06 command counts as two triangles and a 0x05 as one, so an odd number of slices
            // would be counted correctly too.
            s32 triangles = 0;
            for (u32 i = 0; list[i].w0 != 0xDF000000; ++i)
                triangles += list[i].w0 >> 24 == 0x06 ? 2 : list[i].w0 >> 24 == 0x05 ? 1 : 0;
            CHILD_CHECK_EQ(check, triangles, c.m);
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

// Two edge cases of the build: a page with no items makes no blocks, and a picture without a
// usable shape still gets a ring.
TEST(RingBuild, NoItemsBuildNothingAndAPictureOfNoWidthTakesTheSquareScale) {
    OnRing([] {
        ChildChecks check;
        check.Case("no items");
        Build(0, kPlain, 12);
        const FrontEndPage& p = Page(PageWord());
        CHILD_CHECK(check, p.handles[1] == 0 && p.handles[2] == 0 && p.handles[3] == 0 && p.handles[4] == 0);
        struct Case {
            const char* name;
            u32 pictures;
        };
        for (const Case& c : {Case{"a picture of no width", kNarrow}, Case{"no picture resource", 200}}) {
            check.Case(c.name);
            // The parameters are copied out while message 15 is being handled, so the checks read
            // the values the build offered and not what the memory holds later.
            RingParameters seen{};
            fekit::KitPage(PageWord(), 6, [&seen](const fekit::Heard& h) {
                if (h.message == 15) seen = *GamePtr<RingParameters>(u32(h.x));
                return 0;
            });
            Page(PageWord()).pictures = c.pictures;
            func_800C3A44(GameWord(D_801820D8), PageWord());
            // The texture scale is height / width x 12 / items, as the four-item ring shows with
            // 16 / 32 x 12 / 4 = 1.5. With no width to divide by, the shape counts as square: 1 x
            // 12 / 6 = 2.
            CHILD_CHECK(check, seen.outerScale == 2.0f && seen.innerScale == 2.0f);
            CHILD_CHECK(check, Page(PageWord()).handles[1] != 0);
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

}  // namespace

// The screen draw and what it draws: pictures rebuilt, the heading layer, the
// backdrop's caption models, the page-change motion, the lighting and one
// ring's hooks.
namespace {

using fekit::Heard;
using fekit::Messages;

// Narrows the recorded messages to one page's and keeps their order, so a test can compare the
// sequence of hooks directly.
std::vector<int32_t> HeardMessages(u32 page) {
    std::vector<int32_t> out;
    for (const Heard& h : Messages())
        if (h.page == page) out.push_back(h.message);
    return out;
}

void Draw() { func_800C8790(GameWord(D_801820D8), 1); }

// A draw compares each item's picture with the one built and rewrites only the texture commands
// that need it. Item 1 gets a valid new picture, items 3 and 4 get ones outside the bank, and the
// rest stay.
TEST(ScreenDraw, RebuildsOnlyChangedPicturesAndLeavesOnesOutsideAsBuilt) {
    OnRing([] {
        ChildChecks check;
        zp2test::LogCapture log;
        D_800E498C = 0;
        Build(12, kPlain, 12);
        Cmd* list = List();
        const u32 bank = func_800639B0(Page(PageWord()).handles[0]);
        Items()[1].picture = 5;
        Items()[3].picture = -1;
        Items()[4].picture = 100;
        // Marks item 2's first texture command with made-up words. If the draw rebuilt an
        // unchanged item, it would write over them.
        list[(12 - 2) * 24 + 1] = {0x12345678, 0x9ABCDEF0};  // item 2 is left alone
        const Cmd item3 = list[(12 - 3) * 24 + 1];
        Draw();
        // The second draw meets the same bad pictures again, which lets the log check below show
        // that the message is not repeated on each draw.
        Draw();
        check.Case("a changed picture");
        const u32 tile5 = *GamePtr<u32>(bank + 24 * 5 + 16);
        CHILD_CHECK(check, list[265].w0 == 0xFD500000 && list[265].w1 == bank + tile5 + 8);
        CHILD_CHECK_EQ(check, int(Items()[1].built), 5);
        check.Case("an unchanged one");
        // 10 x 24 + 1 is the command marked before the draws, (12 - 2) x 24 + 1.
        CHILD_CHECK(check, list[10 * 24 + 1].w0 == 0x12345678 && list[10 * 24 + 1].w1 == 0x9ABCDEF0);
        check.Case("pictures outside the resource");
        CHILD_CHECK(check, list[9 * 24 + 1].w1 == item3.w1);
        // A picture that was refused must not be recorded as built. The two items still name the
        // pictures that their blocks really load.
        CHILD_CHECK(check, Items()[3].built == 3 && Items()[4].built == 4);
        const std::string line = "[zp2] front-end picture -1 of page " + [] {
            char b[16];
            std::snprintf(b, sizeof b, "%08X", PageWord());
            return std::string(b);
        }() + " is outside its resource\n";
        const size_t first = log.Text().find(line);
        CHILD_CHECK(check, first != std::string::npos);
        CHILD_CHECK(check, log.Text().find(line, first + 1) == std::string::npos);
        check.Case("the closing pages age by the draw");
        CHILD_CHECK_EQ(check, frontend::Menu().closingCount, 0);
        return check.Failures();
    });
}

// Draws the two heading texts at different stages of their motion, under a layer alpha that
// follows the fade, and then the bar beneath them.
TEST(HeadingDraw, LayerAlphaSlideZoomAndBar) {
    struct Case {
        const char* name;
        s32 faded;
        f32 fade;
        s32 layer;
    };
    // With the faded flag set, the layer's alpha is 255 less twice the fade, stopped at 0: a fade
    // of 50 gives 155, and 200 would give -145 and so gives 0. Without the flag the fade is
    // ignored.
    const Case kCases[] = {{"full alpha", 0, 50.0f, 255}, {"faded", 1, 50.0f, 155}, {"faded out", 1, 200.0f, 0}};
    OnRing([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            D_800E1F7C = c.fade;
            D_800E4A48 = fetest::kShort;
            D_800E4A4C = 128;
            D_800E4A60 = 0;
            D_800E4A50 = fetest::kWide;
            D_800E4A54 = 60;
            D_800E4A58 = 43;
            func_800C195C(c.faded);
            std::vector<std::vector<uint64_t>> lays;
            // The text call serves other text as well, so the lays are picked out by the
            // D_800B5E20 argument that the headings use.
            for (const auto& call : zp2test::WatchedCalls("func_80066574"))
                if (call.args[1] == GameWord(D_800B5E20)) lays.push_back(call.args);
            CHILD_CHECK_EQ(check, lays.size(), 2u);
            // The checks below index both lays, so a wrong count ends the case here after being
            // reported.
            if (lays.size() != 2) continue;
            // Sliding in: x = 32 - 256 ((255 - 128) / 256)^2; zooming out at
            // ((255 - 60) / 128)^4 + 1.
            CHILD_CHECK_EQ(check, int32_t(lays[0][2]), -31);
            // Scales are fixed point with 16 fraction bits, so 65536 is the text's natural size.
            CHILD_CHECK_EQ(check, lays[0][4], 65536u);
            CHILD_CHECK_EQ(check, int32_t(lays[1][2]), 32);
            const f32 g = 195.0f / 128.0f;
            CHILD_CHECK_EQ(check, int32_t(lays[1][4]), int32_t((g * g * g * g + 1.0f) * 65536.0f));
            CHILD_CHECK(check, lays[0][3] == 30 && lays[0][7] == 320 && lays[0][8] == 240);
            std::vector<u32> alphas;
            for (const fetest::Cmd& cmd : fetest::Commands())
                if (cmd.w0 == 0xFB000000) alphas.push_back(cmd.w1 & 0xFF);
            // Each heading's own alpha is multiplied by the layer's and cut to a whole number: at
            // a layer of 155, 128 becomes 77 and 60 becomes 36. Comparing the whole list also
            // shows that nothing else sets this colour.
            CHILD_CHECK(check, alphas == (std::vector<u32>{u32(128 * c.layer / 255), u32(60 * c.layer / 255)}));
            const auto bar = zp2test::WatchedCalls("func_80060960");
            CHILD_CHECK_EQ(check, bar.size(), 1u);
            if (bar.size() == 1) {
                CHILD_CHECK(check, bar[0].args[1] == 1 && bar[0].args[2] == 36 && bar[0].args[3] == 43 &&
                                       bar[0].args[4] == 3);
                // The bar is white at half the layer's alpha, with the alpha in the top byte: 155
                // / 2 gives 77.
                CHILD_CHECK_EQ(check, bar[0].args[9], u32(c.layer / 2) << 24 | 0xFFFFFFu);
            }
        }
        check.Case("no bar of no width");
        zp2test::ClearWatchedCalls();
        D_800E4A58 = 0;
        func_800C195C(0);
        CHILD_CHECK(check, zp2test::WatchedCalls("func_80060960").empty());
        return check.Failures();
    });
}

// Follows the caption model cache through misses, hits, evictions and the final release. The order
// of its entries is the order of use, with the latest at the front.
TEST(Backdrop, CaptionModelsThroughACacheOfEight) {
    OnRing([] {
        ChildChecks check;
        s32 shown = 0;
        // Message 3 asks the page which caption model to show. The answer is an archive entry, and
        // 0 means none; the test steers it through shown.
        fekit::KitPage(PageWord(), 4, [&shown](const Heard& h) { return h.message == 3 ? shown : 0; });
        frontend::Menu().currentPage = PageWord();
        // An entry of -1 with handle 0 is an empty place. Starting from empty keeps models cached
        // by an earlier draw out of the counts.
        for (CaptionCacheEntry& c : D_800E49E8) c = {-1, 0, {}, 0};
        D_800E4998 = {255, 0.0f, 1.0f};
        D_800E4C7C = 128;
        D_800E1F78 = 0.5f;
        // Counts how often an archive entry was loaded since the watched calls were last cleared.
        auto loads = [](s32 entry) {
            int n = 0;
            for (const auto& c : zp2test::WatchedCalls("func_800639FC")) n += int32_t(c.args[0]) == entry;
            return n;
        };
        check.Case("a page answering 0");
        zp2test::ClearWatchedCalls();
        func_800C249C(GameWord(D_801820D8));
        // The caption's alpha is 128 scaled by the page's progress of 0.5. It is worked out even
        // when the page shows no model.
        CHILD_CHECK_EQ(check, int(D_800E4A98), 64);
        CHILD_CHECK(check, zp2test::WatchedCalls("func_800639FC").empty());
        CHILD_CHECK_EQ(check, D_800E49E8[0].entry, -1);
        check.Case("eight models, a hit to the front");
        for (s32 e = 130; e < 138; ++e) {
            shown = e;
            func_800C249C(GameWord(D_801820D8));
        }
        CHILD_CHECK_EQ(check, D_800E49E8[0].entry, 137);
        // After eight different models the first one asked for has moved to the last place but is
        // still held, so the cache is exactly full.
        CHILD_CHECK_EQ(check, D_800E49E8[7].entry, 130);
        CHILD_CHECK(check, D_800E49E8[7].handle != 0 && D_800E49E8[7].address == func_800639B0(D_800E49E8[7].handle));
        zp2test::ClearWatchedCalls();
        shown = 133;
        func_800C249C(GameWord(D_801820D8));
        CHILD_CHECK_EQ(check, loads(133), 0);
        // A hit moves its entry to the front and shifts the ones before it back by one. 133 was
        // fifth, so 137 to 134 now fill places 1 to 4.
        CHILD_CHECK(check, D_800E49E8[0].entry == 133 && D_800E49E8[1].entry == 137 && D_800E49E8[4].entry == 134);
        check.Case("nine models in turn reload one a change");
        // The first round brings the cache to a steady state and the second is the one counted.
        // Each miss drops the model unused for longest, which in a cycle of nine is the very one
        // wanted next, so all nine load again.
        for (int round = 0; round < 2; ++round) {
            zp2test::ClearWatchedCalls();
            for (s32 e = 130; e < 139; ++e) {
                shown = e;
                func_800C249C(GameWord(D_801820D8));
            }
        }
        CHILD_CHECK_EQ(check, int(zp2test::WatchedCalls("func_800639FC").size()), 9);
        CHILD_CHECK_EQ(check, GamePtr<u32>(D_800E49E8[0].address)[0] >> 24, 0x01u);  // the mesh's vertex load
        CHILD_CHECK_EQ(check, D_800E49E8[0].entry, 138);
        check.Case("closing frees them");
        func_800C5320(GameWord(D_801820D8));
        // Both fields must be reset. A leftover entry number would make a later request look like
        // a hit on a block that has been released.
        for (const CaptionCacheEntry& c : D_800E49E8) CHILD_CHECK(check, c.entry == -1 && c.handle == 0);
        return check.Failures();
    });
}

// Checks the turn, scale, depth and centre that the page change gives the band and the face, for
// each style in both directions and with the fly-in and the fade added.
TEST(PageMotion, StylesForwardsAndBackwardsFlyInAndFade) {
    struct Case {
        const char* name;
        s32 style, back, flyIn;
        f32 fade;
        u32 page;
        f32 band[3], face[3];  // X, Y, Z
        f32 bandScale, faceScale;
    };
    // At progress 0.5, h = 0.25.
    const Case kCases[] = {
        {"style 0", 0, 0, 0, 0, 0, {0, -22.5f, 0}, {22.5f, 0, 45}, 0.975f, 0.975f},
        {"style 1", 1, 0, 0, 0, 0, {45, 0, 22.5f}, {0, -22.5f, -45}, 0.975f, 0.975f},
        {"style 2", 2, 0, 0, 0, 0, {0, 45, 22.5f}, {0, -22.5f, 0}, 0.975f, 0.975f},
        {"style 3", 3, 0, 0, 0, 0, {22.5f, -22.5f, 0}, {22.5f, -45, -45}, 0.975f, 0.975f},
        {"style 0 back", 0, 1, 0, 0, 0, {0, 22.5f, 0}, {-22.5f, 0, -45}, 0.975f, 0.975f},
        {"style 1 back", 1, 1, 0, 0, 0, {-45, 0, -22.5f}, {0, 22.5f, 45}, 0.975f, 0.975f},
        {"style 2 back keeps band Y", 2, 1, 0, 0, 0, {0, 45, -22.5f}, {0, 22.5f, 0}, 0.975f, 0.975f},
        {"style 3 back keeps face Y", 3, 1, 0, 0, 0, {-22.5f, 22.5f, 0}, {-22.5f, -45, 45}, 0.975f, 0.975f},
        {"fly-in", 2, 1, 1, 0, 0, {45, 0, 0}, {22.5f, 22.5f, 0}, 1.6f * 0.975f, 0.75f * 0.975f},
        {"fade 255", 0, 0, 0, 255, 0, {180, -22.5f, 0}, {22.5f, 0, 45 - 360}, 0.975f, 0.975f},
        {"fade 255 on the softer page", 0, 0, 0, 255, 1, {60, -22.5f, 0}, {22.5f, 0, 45 - 180}, 0.975f, 0.975f},
    };
    OnRing([&] {
        ChildChecks check;
        auto near = [](f32 a, f32 b) { return std::fabs(a - b) < 1e-4f; };
        for (const Case& c : kCases) {
            check.Case(c.name);
            D_800E1F78 = 0.5f;
            D_800E1F80 = c.style;
            D_800E1F88 = c.back;
            D_800E4990 = c.flyIn;
            D_800E1F7C = c.fade;
            // The second page takes a gentler fade, 60 and 180 degrees where the first has 180 and
            // 360, so the choice of current page changes the result.
            frontend::Menu().currentPage = c.page != 0 ? GameWord(&D_800E1EF0) : PageWord();
            const frontend::Motion m = frontend::PageMotion();
            for (int i = 0; i < 3; ++i) {
                CHILD_CHECK(check, near(m.band[i], c.band[i]));
                CHILD_CHECK(check, near(m.face[i], c.face[i]));
            }
            CHILD_CHECK(check, near(m.bandScale, c.bandScale) && near(m.faceScale, c.faceScale));
            // The depths and the centre follow the fade in a straight line. At 255 f is 1, and the
            // centre has moved from (140, 122) to (160, 120).
            const f32 f = c.fade / 255.0f;
            CHILD_CHECK(check, near(m.faceDepth, -320.0f * f) && near(m.bandDepth, -240.0f * f));
            CHILD_CHECK(check, near(m.centreX, 140.0f + 20.0f * f) && near(m.centreY, 122.0f - 2.0f * f));
        }
        return check.Failures();
    });
}

// Identity transforms and two vertices for the lighting.
struct LitFixture {
    FrontVertex* v = GamePtr<FrontVertex>(zp2test::TestWord(0x50000));
    f32* normals = GamePtr<f32>(zp2test::TestWord(0x50100));
    f32* matrix = GamePtr<f32>(zp2test::TestWord(0x50200));
    RingDrawBlock* block = GamePtr<RingDrawBlock>(zp2test::TestWord(0x50300));
    FrontLight* lights = GamePtr<FrontLight>(zp2test::TestWord(0x50400));
    LitFixture() {
        v[0] = v[1] = {};
        // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix. With an identity, the
        // positions and normals given are the ones lit, so expected colours can be worked out by
        // hand.
        for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        *block = {};
        // The draw block's colour multiplies the light, so 1 in each channel leaves the light's
        // own colour.
        std::fill(std::begin(block->colour), std::end(block->colour), 1.0f);
        // D_800E1F8C is the count of registered lights. Setting it to 0 drops those of an earlier
        // case, which would otherwise add to this one.
        D_800E1F8C = 0;
        D_800E1F7C = 0.0f;
        D_80092B60 = D_80092B64 = 0;
    }
    void Normal(int i, f32 x, f32 y, f32 z) {
        normals[3 * i] = x;
        normals[3 * i + 1] = y;
        normals[3 * i + 2] = z;
    }
    // Clears the light and sets its kind and its four colour channels. The light has no effect
    // until its address goes to func_800C3A10, so further fields can be set on the returned
    // reference first.
    FrontLight& Light(int i, u32 kind, s32 colour) {
        lights[i] = {};
        lights[i].kind = kind;
        for (s32& c : lights[i].colour) c = colour;
        return lights[i];
    }
    void Run() {
        func_800C2DA8(GameWord(v), GameWord(normals), 2, GameWord(matrix), GameWord(matrix), GameWord(block));
    }
};

// Works through the lighting sum by sum: direction lights, point lights, the limit on their
// number, and what a full fade does to the result.
TEST(Lighting, DirectionAndPointLightsAndTheFade) {
    OnRing([] {
        ChildChecks check;
        {
            check.Case("a direction light squared twice");
            LitFixture t;
            // A surface is lit when its normal points against the light's direction. Here the
            // product is 0.8, and a sharpness of 2 squares it twice to 0.4096, so red is 200 x
            // 0.4096 = 81.92, stored as 81.
            t.Normal(0, 0.0f, 0.6f, -0.8f);
            t.Normal(1, 0.0f, 0.0f, 1.0f);  // facing away
            FrontLight& l = t.Light(0, 0, 200);
            l.direction[2] = 1.0f;
            l.sharpness = 2;
            func_800C3A10(GameWord(&l));
            // Halves green alone, which shows that the block's colour is applied per channel:
            // 40.96 is stored as 40.
            t.block->colour[1] = 0.5f;
            t.Run();
            CHILD_CHECK_EQ(check, int(t.v[0].r), int(200 * 0.4096f));  // 0.8^4
            CHILD_CHECK_EQ(check, int(t.v[0].g), int(100 * 0.4096f));
            CHILD_CHECK_EQ(check, int(t.v[1].r), 0);
        }
        {
            check.Case("a point light inside and outside its radius");
            LitFixture t;
            t.Normal(0, 0.0f, 0.0f, -1.0f);
            t.Normal(1, 0.0f, 0.0f, -1.0f);
            t.v[1].z = -80;  // 20 from the light
            FrontLight& l = t.Light(0, 1, 200);
            l.position[2] = -100.0f;
            l.radius = 50;
            func_800C3A10(GameWord(&l));
            t.Run();
            CHILD_CHECK_EQ(check, int(t.v[0].r), 0);
            // The light falls off in a straight line to its radius: at a distance of 20 from 50,
            // 200 x (1 - 20 / 50) = 120. Vertex 0 is 100 away, past the radius, and gets nothing.
            CHILD_CHECK_EQ(check, int(t.v[1].r), int(200 * 20 * (1 - 20 / 50.0f) / 20));
            // The light is registered by address, so a new radius counts on the next run without
            // registering again. Vertex 0 is now halfway out and gets 200 x (1 - 100 / 200) = 100.
            l.radius = 200;
            t.Run();
            CHILD_CHECK_EQ(check, int(t.v[0].r), 100);
        }
        {
            check.Case("the seventeenth light is ignored");
            LitFixture t;
            // The list holds 16 lights. The last call must leave the count at 16 and the final
            // place still pointing at the sixteenth light.
            for (int i = 0; i < 17; ++i) func_800C3A10(GameWord(&t.Light(i, 0, 10)));
            CHILD_CHECK_EQ(check, D_800E1F8C, 16);
            CHILD_CHECK(check, D_800E49A8[15] == GameWord(&t.lights[15]));
        }
        struct Fade {
            const char* name;
            s32 raceStart, continuation;
            u8 rgb, alpha;
        };
        // At a fade of 255 the vertex goes black and clear if either race flag is set; otherwise
        // it keeps its light and is opaque.
        for (const Fade& f : {Fade{"at 255 before a race start", 1, 0, 0, 0}, Fade{"at 255 continuing", 0, 1, 0, 0},
                              Fade{"at 255 otherwise", 0, 0, 200, 255}}) {
            check.Case(f.name);
            LitFixture t;
            t.Normal(0, 0.0f, 0.0f, -1.0f);
            FrontLight& l = t.Light(0, 0, 200);
            l.direction[2] = 1.0f;
            // The light gives no alpha here, so the 255 expected in the last case cannot have come
            // from it.
            l.colour[3] = 0;
            func_800C3A10(GameWord(&l));
            D_800E1F7C = 255.0f;
            D_80092B60 = f.raceStart;
            D_80092B64 = f.continuation;
            t.Run();
            CHILD_CHECK(check, t.v[0].r == f.rgb && t.v[0].b == f.rgb && t.v[0].a == f.alpha);
        }
        return check.Failures();
    });
}

// Draws one ring directly and checks the order of its hooks, its transforms, the vertex copy it
// lights, and the scissored window.
TEST(RingDraw, HooksInOrderLightsTheCurrentCopyAndTheWindow) {
    OnRing([] {
        ChildChecks check;
        // The ring registers these five lights and D_800E37F0, the six counted below. One has a
        // colour and the rest are blank, so brightness can be traced to that light alone.
        D_800E36D8[0] = {};
        D_800E36D8[0].direction[2] = 1.0f;  // lights the back face
        for (s32& c : D_800E36D8[0].colour) c = 255;
        for (int i = 1; i < 5; ++i) D_800E36D8[i] = {};
        D_800E37F0 = {};
        D_800E1F7C = 0.0f;
        D_80092B60 = D_80092B64 = 0;
        D_800E1F78 = 1.0f;
        D_800E4990 = 0;
        s32 bandScale = 1, window = 0;
        // The handler reads the two switches by reference, so the same built page can be drawn
        // with and without its band or its window. Message 19 hands over the draw block, where a
        // band scale of 0 turns the band off.
        Build(4, kPlain, 12, false, [&](const Heard& h) {
            if (h.message == 19 && bandScale == 0) GamePtr<RingDrawBlock>(u32(h.x))->bandScale = 0.0f;
            return h.message == 23 ? window : 0;
        });
        // The build sends messages of its own. They are dropped so that the list below holds just
        // the draw's.
        Messages().clear();
        D_800E1F78 = 1.0f;  // the page in place
        const FrontEndPage& p = Page(PageWord());
        // The motion is worked out afresh for each draw, so a changed progress or fade takes
        // effect on the next ring.
        auto ring = [] {
            frontend::Motion m = frontend::PageMotion();
            func_800C6EB8(GameWord(D_801820D8), 0, 0, 0, GameWord(&m));
        };
        check.Case("one ring's hooks");
        // D_80091E70 selects the vertex copy to light. With 1, copy 1 is lit and copy 0 must stay
        // as the build left it.
        D_80091E70 = 1;
        fetest::sSlots = zp2test::TestWord(0x70000);
        zp2test::ClearWatchedCalls();
        ring();
        CHILD_CHECK(check, HeardMessages(PageWord()) == (std::vector<int32_t>{19, 21, 17, 11, 5, 6, 7, 8, 9, 27, 23, 10}));
        // Only the draw block and the colour come with an address.
        for (const Heard& h : Messages())
            CHILD_CHECK(check, h.index == 0 && (h.message == 19 || h.message == 17 ? h.x != 0 : h.x == 0));
        CHILD_CHECK_EQ(check, D_800E1F8C, 6);
        check.Case("the face and band transforms, at rest");
        std::vector<u32> loads;
        // Picks out the matrix loads and leaves aside the one for D_80181EB0, so what remains is
        // one transform for the face and one for the band.
        for (const fetest::Cmd& c : fetest::Commands())
            if (c.w0 == 0xDA380003 && c.w1 != GameWord(D_80181EB0)) loads.push_back(c.w1);
        CHILD_CHECK_EQ(check, loads.size(), 2u);
        for (u32 at : loads) {
            float mf[4][4];
            func_8007A910(mf, GamePtr<void>(at));
            CHILD_CHECK(check, mf[0][3] == 0.0f && mf[1][3] == 0.0f && mf[2][3] == 0.0f && mf[3][3] == 1.0f);
            CHILD_CHECK(check, std::fabs(mf[3][0] - 140.0f) < 1e-3f && std::fabs(mf[3][1] - 122.0f) < 1e-3f);
            // The length of the first row is the scale, whatever the rotation. The division by 256
            // undoes the stored size of the vertices, so the outer radius of 22528 draws as 88 x
            // 0.975 = 85.8.
            const f32 scale = std::sqrt(mf[0][0] * mf[0][0] + mf[0][1] * mf[0][1] + mf[0][2] * mf[0][2]);
            CHILD_CHECK(check, std::fabs(scale - 0.975f / 256.0f) < 1e-5f);
        }
        check.Case("only this parity's copy is lit");
        const FrontVertex* copy0 = GamePtr<FrontVertex>(frontend::VertexCopy(p.handles[2], p.ringVertices, 0, 0));
        const FrontVertex* copy1 = GamePtr<FrontVertex>(frontend::VertexCopy(p.handles[2], p.ringVertices, 0, 1));
        CHILD_CHECK(check, copy1 == copy0 + p.ringVertices);
        // Vertex 5 faces along -z, against the light, and is fully lit; vertex 1 faces the other
        // way and stays black. In copy 0 even vertex 5 is still 0.
        CHILD_CHECK_EQ(check, int(copy1[5].r), 255);
        CHILD_CHECK_EQ(check, int(copy1[5].a), 255);
        CHILD_CHECK_EQ(check, int(copy1[1].r), 0);
        CHILD_CHECK(check, copy0[5].r == 0 && copy0[5].a == 0);
        check.Case("no band: message 28 instead");
        Messages().clear();
        bandScale = 0;
        ring();
        // With the band off, message 28 takes the place of 27, 23 and 10; the hooks before them
        // still run in the same order.
        CHILD_CHECK(check, HeardMessages(PageWord()) == (std::vector<int32_t>{19, 21, 17, 11, 5, 6, 7, 8, 9, 28}));
        check.Case("the window at progress 0.5");
        bandScale = 1;
        window = 1;
        D_800E1F78 = 0.5f;
        zp2test::ClearWatchedCalls();
        ring();
        std::vector<fetest::Cmd> scissors, prims;
        for (const fetest::Cmd& c : fetest::Commands()) {
            if (c.w0 >> 24 == 0xED) scissors.push_back(c);
            if (c.w0 == 0xFA000000) prims.push_back(c);
        }
        CHILD_CHECK_EQ(check, scissors.size(), 2u);
        if (scissors.size() == 2) {
            // Scissor corners are in quarter pixels with x in the upper field, so the window runs
            // from (161, 60) to (221, 108).
            CHILD_CHECK_EQ(check, scissors[0].w0, 0xED000000u | (161u * 4) << 12 | 60u * 4);
            CHILD_CHECK_EQ(check, scissors[0].w1, (221u * 4) << 12 | 108u * 4);
        }
        // The last primitive colour has an alpha of 255 x 0.5, cut to 127, so the window fades in
        // with the page's progress.
        CHILD_CHECK(check, !prims.empty() && (prims.back().w1 & 0xFF) == 127);
        return check.Failures();
    });
}

}  // namespace

namespace {

// The draw's order: the heading before the rings (after them, faded, on two
// pages), a ring per player taking part, the projection's near plane, the
// bike page's fill and the closing pages' ageing.
TEST(ScreenDraw, HeadingRingsProjectionFillAndAgeing) {
    OnRing([] {
        ChildChecks check;
        D_800E498C = 0;
        // The first value is the backdrop's alpha. At 0 the backdrop is not drawn, which keeps its
        // commands out of the lists checked here.
        D_800E4998 = {0, 0.0f, 1.0f};
        // Makes a handler for the given players. With none it answers 0, which means one shared
        // ring. Otherwise message 22 gets 1 for a negative index and then says, player by player,
        // who takes part.
        auto script = [](std::set<int32_t> players) {
            return [players](const fekit::Heard& h) -> int32_t {
                // Message 19 comes once for each ring. Recording it as a watched call puts rings
                // and heading lays in a single log, which is what makes their order comparable.
                if (h.message == 19) zp2test::RecordCall("ring", zp2test::CallArgs(h.index));
                if (h.message != 22 || players.empty()) return 0;
                return h.index < 0 ? 1 : int32_t(players.count(h.index));
            };
        };
        // Heading lays and rings, in the order drawn.
        auto order = [] {
            // Turns the log into a list of ring numbers, with -9 for a heading lay. Ring numbers
            // are not negative, so the two cannot be confused.
            std::vector<int32_t> out;
            for (const auto& c : zp2test::WatchedCalls()) {
                if (c.name == "ring") out.push_back(int32_t(c.args[0]));
                if (c.name == "func_80066574" && c.args[1] == GameWord(D_800B5E48)) out.push_back(-9);
            }
            return out;
        };
        struct Case {
            const char* name;
            FrontEndPage* page;
            std::set<int32_t> players;
            std::vector<int32_t> order;
        };
        const Case kCases[] = {
            {"a shared page", &D_800E3848, {}, {-9, 0}},
            {"a page drawing its heading last", &D_800E3F10, {}, {0, -9}},
            {"players 1 and 3 taking part", &D_800E3848, {1, 3}, {-9, 1, 3}},
        };
        for (const Case& c : kCases) {
            check.Case(c.name);
            fekit::KitPage(GameWord(c.page), 4, script(c.players));
            frontend::Menu().currentPage = GameWord(c.page);
            zp2test::ClearWatchedCalls();
            Draw();
            CHILD_CHECK(check, order() == c.order);
        }
        check.Case("the near plane comes forward with the fade");
        // The near plane is 256 less the fade: 256, 56 and 1 for these three values. The lower
        // bound of 1 keeps it above zero, which a perspective matrix needs.
        for (f32 fade : {0.0f, 200.0f, 255.0f}) {
            fetest::sSlots = zp2test::TestWord(0x70000);
            zp2test::ClearWatchedCalls();
            D_800E1F7C = fade;
            Draw();
            u32 want[16];
            func_8007B118(want, nullptr, 33.0f, 4.0f / 3.0f, std::max(256.0f - fade, 1.0f), 1024.0f, 1.0f);
            // The projection is compared with one computed from the same inputs, over the 64 bytes
            // of a fixed-point matrix, 128 bytes into the slots.
            CHILD_CHECK(check, std::memcmp(want, GamePtr<void>(zp2test::TestWord(0x70000) + 128), 64) == 0);
            const std::vector<fetest::Cmd> cmds = fetest::Commands();
            CHILD_CHECK(check, std::find(cmds.begin(), cmds.end(),
                                         fetest::Cmd{0xDA380007, zp2test::TestWord(0x70000)}) != cmds.end());
            // This command sets the perspective normalisation, which goes with a perspective
            // projection.
            CHILD_CHECK(check, std::any_of(cmds.begin(), cmds.end(), [](const fetest::Cmd& c) { return c.w0 == 0xDB0E0000; }));
        }
        check.Case("the bike page fills black past half the fade");
        fekit::KitPage(GameWord(&D_800E1794), 4, script({}));
        frontend::Menu().currentPage = GameWord(&D_800E1794);
        const u32 start = zp2test::TestWord(0x30000);
        for (f32 fade : {128.0f, 200.0f}) {
            // Moves the command pointer back to the start before each draw, so the scan below sees
            // that draw's commands and not the previous pass's.
            D_80173CC0 = start;
            D_800E1F7C = fade;
            Draw();
            int fills = 0;
            // The fill's alpha is twice the fade past 128 and its colour is black: 200 gives 144.
            // At exactly 128 there is no fill at all.
            for (const auto& cmd : zp2test::AppendedCommands(start))
                if (cmd.w0 == 0xFA000000 && cmd.w1 == u32(fade - 128.0f) * 2) ++fills;
            CHILD_CHECK_EQ(check, fills, fade > 128.0f ? 1 : 0);
        }
        check.Case("every closing page ages by a draw");
        frontend::Menu().closingCount = 2;
        D_800E4878[0] = 0;
        D_800E4878[1] = 4;
        Draw();
        CHILD_CHECK(check, D_800E4878[0] == 1 && D_800E4878[1] == 5);
        // Clears the count again so that no page is left closing for later draws.
        frontend::Menu().closingCount = 0;
        return check.Failures();
    });
}

}  // namespace

namespace {

// The backdrop's draw: its six lights from the table, its transform, alpha,
// texture tiles and static list.
TEST(BackdropDraw, LightsTransformTextureAndList) {
    OnRing([] {
        ChildChecks check;
        fekit::KitPage(PageWord(), 4);
        frontend::Menu().currentPage = PageWord();
        for (CaptionCacheEntry& c : D_800E49E8) c = {-1, 0, {}, 0};
        // Each light gets its own colour, rate and starting angle, so a mix-up between lights
        // would show in the results.
        for (int i = 0; i < 6; ++i) D_800E3648[i] = {u8(10 + i), u8(20 + i), u8(30 + i), 0, s16(i), s16(256 * i), {}};
        // Fills the light buffer with a marker. Six lights of 16 bytes use the first 96, and the
        // marker after them shows that nothing wrote further.
        std::memset(D_800E47D8, 0xAA, sizeof D_800E47D8);
        // The texture block: 1024 bytes of texels, then a palette of 256 two-byte colours from
        // offset 1024.
        D_800E49A4 = u16(func_80063730(2048));
        D_800E4998 = {200, 30.0f, 1.5f};
        D_800E48A8[0].rotation = 90.0f;
        D_800E4978[0] = 0.0f;
        D_80092B5C = 200;
        fetest::sSlots = zp2test::TestWord(0x70000);
        zp2test::ClearWatchedCalls();
        func_800C249C(GameWord(D_801820D8));
        check.Case("six lights turning with the frame");
        for (int i = 0; i < 6; ++i) {
            const u8* l = D_800E47D8 + 16 * i;
            // The angle is (frame x rate + start) / 1024 in radians. Light 2 at frame 200 is at
            // (400 + 512) / 1024 = 0.89.
            const f32 a = (200.0f * f32(i) + 256.0f * f32(i)) / 1024.0f;
            CHILD_CHECK(check, l[0] == 10 + i && l[1] == 20 + i && l[2] == 30 + i && l[4] == 10 + i && l[6] == 30 + i);
            // The direction is stored as signed bytes with 127 for 1, its x from the sine and its
            // y from the cosine.
            CHILD_CHECK_EQ(check, int(s8(l[8])), int(s8(std::sin(a) * 127.0f)));
            CHILD_CHECK_EQ(check, int(s8(l[9])), int(s8(std::cos(a) * 127.0f)));
        }
        CHILD_CHECK(check, D_800E47D8[96] == 0xAA && D_800E47D8[sizeof D_800E47D8 - 1] == 0xAA);
        check.Case("its transform: the width scale, then turned, shrunk and placed");
        float mf[4][4];
        func_8007A910(mf, GamePtr<void>(zp2test::TestWord(0x70000)));
        float want[4][4];
        func_8007B878(want, 0.0f, 180.0f, 30.0f - 120.0f, 0.3f, 140.0f, 120.0f, 0.0f);
        for (int j = 0; j < 3; ++j) {
            // The width scale multiplies rows 0 and 2, the model's own x and z, and leaves its y
            // and the position alone. That is the result of scaling before the turn; scaling
            // afterwards would stretch the turned picture instead.
            CHILD_CHECK(check, std::fabs(mf[0][j] - 1.5f * want[0][j]) < 1e-3f);
            CHILD_CHECK(check, std::fabs(mf[1][j] - want[1][j]) < 1e-3f);
            CHILD_CHECK(check, std::fabs(mf[2][j] - 1.5f * want[2][j]) < 1e-3f);
            CHILD_CHECK(check, std::fabs(mf[3][j] - want[3][j]) < 1e-2f);
        }
        check.Case("alpha, texture and list");
        const std::vector<fetest::Cmd> cmds = fetest::Commands();
        // Looks for a command anywhere in the list, so these checks do not fix the order. The
        // static list's call is checked separately as the last command.
        auto has = [&](u32 w0, u32 w1) { return std::find(cmds.begin(), cmds.end(), fetest::Cmd{w0, w1}) != cmds.end(); };
        const u32 base = func_800639B0(D_800E49A4);
        CHILD_CHECK(check, has(0xDA380003, zp2test::TestWord(0x70000)));
        CHILD_CHECK(check, has(0xFB000000, 0xFFFFFF00u | 200));
        CHILD_CHECK(check, has(0xFD100000, base + 1024));
        CHILD_CHECK(check, has(0xF0000000, 0x07000000 | 255u << 14));
        CHILD_CHECK(check, has(0xFD500000, base));
        // 512 texels of 16 bits are 1024 bytes, the part of the block before the palette. The
        // field holds the count less one.
        CHILD_CHECK(check, has(0xF3000000, 0x07000000 | 511u << 12 | 512u));
        // Tile 0 at (200 & 127, 50), tile 1 at (100 + 90 x 0.35556, 0), in quarter texels.
        CHILD_CHECK(check, has(0xF2000000 | (72u * 4) << 12 | 50u * 4, ((72u * 4 + 124) << 12) | (50u * 4 + 124)));
        // 100 + 90 x 0.35556 comes to 132, so the rotation slides the second tile sideways. The
        // added 124 is 31 texels in quarters, for a tile 32 wide.
        CHILD_CHECK(check, has(0xF2000000 | (132u * 4) << 12, 1u << 24 | (132u * 4 + 124) << 12 | 124u));
        CHILD_CHECK(check, !cmds.empty() && cmds.back() == (fetest::Cmd{0xDE000000, GameWord(D_800E3108)}));
        check.Case("a caption model, translucent while it fades in");
        // Puts the model in the cache by hand under the entry the page will name, so the draw
        // finds it there and uses the given address.
        D_800E49E8[0] = {77, 0, {}, zp2test::TestWord(0x58000)};
        fekit::KitPage(PageWord(), 4, [](const fekit::Heard& h) { return h.message == 3 ? 77 : 0; });
        D_800E4998.alpha = 255;
        D_800E4C7C = 255;
        D_800E1F78 = 0.5f;
        zp2test::ClearWatchedCalls();
        func_800C249C(GameWord(D_801820D8));
        const std::vector<fetest::Cmd> withModel = fetest::Commands();
        // The caption's commands come last, after the backdrop's. Taking at most the list's own
        // length keeps the iterator in bounds, and the size test in each check guards the
        // indexing.
        const std::vector<fetest::Cmd> tail(withModel.end() - std::min<size_t>(5, withModel.size()), withModel.end());
        CHILD_CHECK_EQ(check, int(D_800E4A98), 127);
        CHILD_CHECK(check, tail.size() == 5 && tail[0].w0 == 0xDA380003);
        // This command sets the render mode. It has to come before the model's list is called, or
        // the alpha set next would not blend.
        CHILD_CHECK(check, tail.size() == 5 && tail[2] == (fetest::Cmd{0xE200001C, 0x005041C8}));
        CHILD_CHECK(check, tail.size() == 5 && tail[3] == (fetest::Cmd{0xFB000000, 0xFFFFFF00u | 127}));
        CHILD_CHECK(check, tail.size() == 5 && tail[4] == (fetest::Cmd{0xDE000000, zp2test::TestWord(0x58000)}));
        check.Case("no backdrop at alpha 0");
        zp2test::ClearWatchedCalls();
        // With the backdrop at alpha 0 nothing at all is drawn, not even the caption, although the
        // page still names model 77.
        D_800E4998.alpha = 0;
        func_800C249C(GameWord(D_801820D8));
        CHILD_CHECK(check, fetest::Commands().empty());
        return check.Failures();
    });
}

}  // namespace

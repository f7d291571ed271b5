// What consecutive triangles share is worked out by the first of them and
// kept until a command may change it. For each kind of change between two
// triangles, the back end and the depth record must see exactly what they
// see when every triangle works its state out afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "renderer/depth_record.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/display_lists.h"
#include "tests/support/recording_gfx.h"

namespace {

using zp2test::DisplayList;
using zp2test::kHostOrder;
using zp2test::Placed;

// Builds one display list per table row, with a state change between its first triangle and the
// later ones, and runs it with and without recomputing the state at each triangle. PlaceData must
// come first, because the lists refer to its viewports, matrices, vertices, textures and palettes
// by address. RunOnce sets up the common state, inserts the row's commands and returns an Outcome
// holding the back end's calls, the vertex batches and the depth record. One test compares the two
// ways of running; the other checks that the rows alter the output at all. Handlers and depth
// globals are shared, so RunOnce sets and restores them around each run.
constexpr uint32_t kList = 0x80410000, kData = 0x80420000;
// The blocks must not overlap. The projection matrix takes 64 bytes from 0x40, ending exactly
// where kModel starts at 0x80, and each 128-byte texture fits in its 0x100 slot.
constexpr uint32_t kTexA = kData + 0x200, kTexB = kData + 0x300, kTexCi = kData + 0x400, kPalA = kData + 0x500,
                   kPalB = kData + 0x540, kVerts = kData + 0x100, kViewA = kData, kViewB = kData + 0x20,
                   kProj = kData + 0x40, kModel = kData + 0x80, kImage = kData + 0x600;

std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

void PlaceData() {
    // Viewport values are in quarter pixels. Scale and centre of 640 and 480 cover 320 by 240
    // pixels; the second viewport halves both and covers the top left quarter.
    const int16_t vpA[8] = {640, 480, 511, 0, 640, 480, 511, 0}, vpB[8] = {320, 240, 511, 0, 320, 240, 511, 0};
    zp2test::Place(kViewA, Bytes(vpA, sizeof vpA));
    zp2test::Place(kViewB, Bytes(vpB, sizeof vpB));
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Dividing by 64 brings the vertices into clip range with w at 1: x = 50 becomes about 0.78.
    // 1/64 is exact in 16.16 fixed point, so the matrix loses nothing in conversion.
    const float scaled[4][4] = {{1 / 64.0f, 0, 0, 0}, {0, 1 / 64.0f, 0, 0}, {0, 0, 1 / 64.0f, 0}, {0, 0, 0, 1}};
    zp2test::Place(kProj, zp2test::FixedMatrix(id));
    zp2test::Place(kModel, zp2test::FixedMatrix(scaled));
    // Two triangles, the second nearer and overlapping the first.
    const int16_t c[6][3] = {{-40, -40, 10}, {40, -40, 10}, {0, 40, 10}, {-30, -20, -5}, {50, -10, -5}, {10, 50, -5}};
    std::vector<uint8_t> v;
    for (int i = 0; i < 6; ++i) {
        // Texture coordinates and colours differ from vertex to vertex, so a wrong texture, scale
        // or shade changes the numbers sent. Vertex 5 has s = 200, which is 6.25 texels at 32
        // units per texel, inside the 8-texel width.
        const std::vector<uint8_t> one = zp2test::HostVertex(c[i][0], c[i][1], c[i][2], 0, int16_t(i * 40),
                                                             int16_t(i * 24), 0x80406020u + uint32_t(i) * 0x10203);
        v.insert(v.end(), one.begin(), one.end());
    }
    zp2test::Place(kVerts, v);
    std::vector<uint8_t> texels(128);
    // 37 is odd, so the 128 bytes are all different modulo 256, starting 11, 48, 85.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37 + 11);
    zp2test::Place(kTexA, texels);
    // Flipping with a non-zero mask changes each byte, so no texel of kTexB equals its counterpart
    // in kTexA. kTexCi then receives the same flipped bytes.
    for (uint8_t& t : texels) t = uint8_t(t ^ 0x5A);
    zp2test::Place(kTexB, texels);
    zp2test::Place(kTexCi, texels);
    std::vector<uint8_t> pal(32);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i * 13);
    zp2test::Place(kPalA, pal);
    // Adding 99 modulo 256 changes each palette byte, so the same indices look up other colours.
    for (uint8_t& p : pal) p = uint8_t(p + 99);
    zp2test::Place(kPalB, pal);
}

const DisplayList::Cycle kTexelShade{1, 0, 4, 0, 1, 0, 4, 0}, kShade{0, 0, 0, 4, 0, 0, 0, 4},
    kPrimTexel{3, 0, 1, 0, 3, 0, 1, 0}, kNone{};
constexpr uint32_t kZbuffer = 0x1, kShadeBit = 0x4, kFogBit = 0x10000, kCullBack = 0x400;
constexpr uint32_t kZWrite = 0x30;  // Z_CMP | Z_UPD

void LoadRgba16(DisplayList& l, uint32_t image, uint32_t tile = 0) {
    // Texels are loaded through tile 7 and drawn through the given tile. 64 texels of 2 bytes are
    // the 128 bytes placed. A row of 8 texels is 16 bytes, hence line = 2 in 8-byte words, and 28
    // quarter-texels make the last column and row number 7.
    l.SetTImg(0, 2, 8, image)
        .SetTile({.siz = 2, .tile = 7})
        .LoadSync()
        .LoadBlock(7, 64)
        .PipeSync()
        .SetTile({.siz = 2, .line = 2, .tile = tile})
        .SetTileSize(tile, 0, 0, 28, 28);
}

void LoadCi4(DisplayList& l, uint32_t palette) {
    // The palette goes to word 256, the upper half of texture memory, where it stays clear of the
    // texels loaded at the bottom. 16 entries of 2 bytes match the 32 bytes placed.
    l.SetTImg(0, 2, 1, palette).SetTile({.tmem = 256, .tile = 7}).LoadSync().LoadTlut(7, 16).PipeSync();
    // 128 texels of 4 bits are 64 bytes, an image of 16 by 8. Each row takes 8 bytes, hence line =
    // 1, and 60 quarter-texels make the last column 15.
    l.SetTImg(2, 0, 16, kTexCi)
        .SetTile({.fmt = 2, .siz = 0, .tile = 7})
        .LoadSync()
        .LoadBlock(7, 128)
        .PipeSync()
        .SetTile({.fmt = 2, .siz = 0, .line = 1, .tile = 0})
        .SetTileSize(0, 0, 0, 60, 28)
        .SetOtherModeH(14, 2, 2u << 14);  // palette lookup, RGBA16 entries
}

// before may be null and is then skipped. change is called without a check, so a row that changes
// nothing needs an empty function.
struct Case {
    const char* name;
    std::function<void(DisplayList&)> before;  // state both triangles start from, beyond the common one
    std::function<void(DisplayList&)> change;  // between the two triangles
};

std::vector<Case> Cases() {
    return {
        {"combine mode", nullptr, [](DisplayList& l) { l.SetCombine(kShade, kNone); }},
        {"depth write off", nullptr, [](DisplayList& l) { l.SetOtherModeL(4, 2, 0x10); }},
        {"decal", nullptr, [](DisplayList& l) { l.SetOtherModeL(10, 2, 0xC00); }},
        {"alpha compare", nullptr, [](DisplayList& l) { l.SetOtherModeL(0, 2, 1); }},
        {"texture edge", nullptr, [](DisplayList& l) { l.SetOtherModeL(12, 1, 0x1000); }},
        {"blender fog", nullptr, [](DisplayList& l) { l.SetOtherModeL(30, 2, 0xC0000000u); }},
        {"bilinear filter", nullptr, [](DisplayList& l) { l.SetOtherModeH(12, 2, 2u << 12); }},
        {"two cycles", nullptr, [](DisplayList& l) { l.SetOtherModeH(20, 2, 1u << 20).SetCombine(kTexelShade, kShade); }},
        {"another texture", nullptr, [](DisplayList& l) { LoadRgba16(l, kTexB); }},
        {"tile size", nullptr, [](DisplayList& l) { l.SetTileSize(0, 4, 4, 16, 16); }},
        {"clamped tile", nullptr,
         [](DisplayList& l) { l.SetTile({.siz = 2, .line = 2, .tile = 0, .cmt = 2, .cms = 3}).SetTileSize(0, 0, 0, 20, 28); }},
        {"tile shifts", nullptr,
         [](DisplayList& l) { l.SetTile({.siz = 2, .line = 2, .tile = 0, .shiftt = 1, .shifts = 12}); }},
        {"palette", [](DisplayList& l) { LoadCi4(l, kPalA); },
         [](DisplayList& l) {
             // New palette entries arrive while the texels and tile 0 stay as they were, so state
             // kept by texture address alone would miss this.
             l.SetTImg(0, 2, 1, kPalB).SetTile({.tmem = 256, .tile = 7}).LoadSync().LoadTlut(7, 16).PipeSync();
         }},
        {"texture tile", [](DisplayList& l) { LoadRgba16(l, kTexB, 1); },
         [](DisplayList& l) { l.Texture(0x8000, 0x8000, 0, 1); }},
        {"depth test off", nullptr, [](DisplayList& l) { l.ClearGeometryMode(kZbuffer); }},
        {"culling", nullptr, [](DisplayList& l) { l.SetGeometryMode(kCullBack); }},
        {"vertex fog", [](DisplayList& l) { l.SetOtherModeL(30, 2, 0xC0000000u).Fog(256, 0); },
         [](DisplayList& l) { l.SetGeometryMode(kFogBit).Vtx(kVerts, 6); }},  // fog is taken as vertices load
        {"fog colour", [](DisplayList& l) { l.SetOtherModeL(30, 2, 0xC0000000u).SetGeometryMode(kFogBit); },
         [](DisplayList& l) { l.SetFogColor(0x20406080); }},
        {"blend colour", [](DisplayList& l) { l.SetOtherModeL(30, 2, 0x80000000u); },
         [](DisplayList& l) { l.SetBlendColor(0x11223344); }},
        {"primitive colour", [](DisplayList& l) { l.SetCombine(kPrimTexel, kNone).SetPrimColor(0x10203040); },
         [](DisplayList& l) { l.SetPrimColor(0xF0E0D0C0); }},
        {"primitive depth", [](DisplayList& l) { l.SetOtherModeL(2, 1, 0x4).SetPrimDepth(100); },
         [](DisplayList& l) { l.SetPrimDepth(9000); }},
        {"viewport", nullptr, [](DisplayList& l) { l.Viewport(kViewB); }},
        {"scissor", nullptr, [](DisplayList& l) { l.SetScissor(0, 40, 40, 1000, 800); }},
        {"fill rectangle", nullptr,
         [](DisplayList& l) {
             // The rectangle needs the fill cycle type, and the list goes back to type 0
             // afterwards so the next triangles are drawn normally. The colour image is not put
             // back and stays at kImage for them.
             l.SetOtherModeH(20, 2, 3u << 20).SetCImg(0, 2, 320, kImage).SetFillColor(0x07C107C1).FillRect(40, 40, 196, 96);
             l.PipeSync().SetOtherModeH(20, 2, 0);
         }},
        {"texture rectangle", nullptr, [](DisplayList& l) { l.TexRect(400, 400, 464, 464, 0, 0, 0, 0x400, 0x400); }},
        {"matrix and vertices only", nullptr,
         [](DisplayList& l) { l.Mtx(kModel, 0x2 | 0x1).Vtx(kVerts, 6).PopMtx(); }},
    };
}

struct Outcome {
    std::vector<std::string> calls;
    std::vector<std::vector<float>> batches;
    std::vector<float> depth;
};

// Every triangle command first marks the state stale: each triangle works it out afresh.
Fast::GfxOpcodeHandler sTri1, sTri2;
// Marking must come before the real handler runs, so that this very triangle recomputes what it
// uses.
bool FreshTri1(Fast::F3DGfx** cmd) {
    Fast::Interpreter::Current()->MarkTriangleStateStale();
    return sTri1(cmd);
}
bool FreshTri2(Fast::F3DGfx** cmd) {
    Fast::Interpreter::Current()->MarkTriangleStateStale();
    return sTri2(cmd);
}

Outcome RunOnce(const Case& c, bool fresh, bool recordOnly) {
    // Declared before the interpreter so that it is destroyed after it: mRapi points here for the
    // interpreter's whole life.
    zp2test::RecordingRenderingAPI rec;
    Fast::Interpreter in;
    in.mRapi = &rec;
    // The snapshot flag and the depth record are globals that outlive the interpreter, so both
    // runs of a pair must start with them in the same state.
    Fast::gZp2VtxSnap = recordOnly ? 1 : 0;
    Fast::gZp2DepthSpotCount = -1;
    Fast::Zp2DepthReset();
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
    DisplayList l(kHostOrder);
    l.Viewport(kViewA)
        .Mtx(kProj, 0x4 | 0x2)
        .Mtx(kModel, 0x2 | 0x1)
        .SetScissor(0, 0, 0, 1280, 960)
        .SetCombine(kTexelShade, kNone)
        .SetGeometryMode(kZbuffer | kShadeBit)
        .SetOtherModeL(4, 2, kZWrite)
        .Texture(0xFFFF, 0xFFFF, 0, 0);
    LoadRgba16(l, kTexA);
    if (c.before) c.before(l);
    // All six vertices are loaded before the change. A change that acts when vertices load must
    // therefore load them again itself, as the vertex fog row does.
    l.Vtx(kVerts, 6).Tri1(0, 1, 2);
    c.change(l);
    // The last two triangles repeat the earlier ones with the opposite winding, so back-face
    // culling drops one winding and keeps the other.
    l.Tri1(3, 4, 5).Tri2(3, 5, 4, 0, 2, 1).End();
    const Placed list = l.Place(kList);
    // The real handlers must be saved before the replacement below. Saved after it, sTri1 would be
    // FreshTri1 and call itself without end. They are saved in both modes because the restore is
    // unconditional.
    sTri1 = Fast::f3dex2Handlers[0x05].handler;
    sTri2 = Fast::f3dex2Handlers[0x06].handler;
    if (fresh) Fast::f3dex2Handlers[0x05].handler = FreshTri1, Fast::f3dex2Handlers[0x06].handler = FreshTri2;
    zp2test::RunList(list.Host());
    // Triangles may still be buffered when the list ends, so they are flushed before the recorder
    // is read.
    in.Flush();
    Fast::f3dex2Handlers[0x05].handler = sTri1;
    Fast::f3dex2Handlers[0x06].handler = sTri2;
    Fast::gZp2VtxSnap = 0;
    // The recorder dies with this function, so its calls and batches are copied out.
    Outcome out{*rec.calls, rec.batches, {}};
    // Each depth triangle adds 17 numbers and the cut count one more at the end, so a lost or
    // extra triangle shows as a different length.
    for (const Fast::Zp2DepthTri& t : Fast::sZp2Depth) {
        out.depth.insert(out.depth.end(), {t.x[0], t.x[1], t.x[2], t.y[0], t.y[1], t.y[2], t.z[0], t.z[1], t.z[2]});
        out.depth.insert(out.depth.end(), {t.clip[0], t.clip[1], t.clip[2], t.clip[3], float(t.cut), float(t.kind),
                                           float(t.depthTest), float(t.otherMode)});
    }
    out.depth.push_back(float(Fast::sZp2DepthCuts.size()));
    return out;
}

TEST(TriangleState, AChangeBetweenTwoTrianglesReachesTheSecondAsIfWorkedOutAfresh) {
    PlaceData();
    for (const Case& c : Cases()) {
        for (bool recordOnly : {false, true}) {
            const Outcome kept = RunOnce(c, false, recordOnly);
            const Outcome fresh = RunOnce(c, true, recordOnly);
            const char* run = recordOnly ? "record-only" : "plain";
            EXPECT_EQ(kept.calls, fresh.calls) << c.name << ", " << run;
            EXPECT_EQ(kept.batches, fresh.batches) << c.name << ", " << run;
            EXPECT_EQ(kept.depth, fresh.depth) << c.name << ", " << run;
            // Two empty results would also be equal, so the plain run must have drawn something
            // for the comparison to mean anything.
            if (!recordOnly) EXPECT_FALSE(kept.batches.empty()) << c.name << ": something was drawn";
        }
    }
}

// The table is only worth its rows if each change shows in what the second
// triangle sends: the same list without the change draws otherwise.
TEST(TriangleState, EveryChangeOfTheTableShowsInTheOutput) {
    // Each test places the data itself, so it can run alone or in any order.
    PlaceData();
    const Case unchanged{"none", nullptr, [](DisplayList&) {}};
    const Outcome base = RunOnce(unchanged, false, false);
    for (const Case& c : Cases()) {
        // This row loads the same matrix and the same vertices again, so its output is not
        // expected to differ.
        if (std::string(c.name) == "matrix and vertices only") continue;
        Case withBefore = unchanged;
        // The comparison list keeps the row's starting state, so a difference can come from the
        // change alone. For the palette row both lists begin with the 4-bit texture and kPalA.
        withBefore.before = c.before;
        const Outcome without = RunOnce(withBefore, false, false);
        const Outcome with = RunOnce(c, false, false);
        EXPECT_TRUE(with.calls != without.calls || with.batches != without.batches || with.depth != without.depth)
            << c.name;
    }
}

}  // namespace

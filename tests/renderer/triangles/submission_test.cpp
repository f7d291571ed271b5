// Triangle submission: rejection, culling, the back end's state, the batch
// and the vertex layout the programs read.
#include <cmath>
#include <vector>

#include "renderer/depth_record.h"
#include "renderer/gfx_opengl/gfx_opengl.h"
#include <ostream>

#include "tests/renderer/triangles/triangle_fixture.h"

namespace zp2test {
namespace {

using Fast::LoadedVertex;

// Sends triangles through the interpreter and checks which survive, which calls reach the back end
// and which floats each vertex carries. A case sets modes and vertices directly; Tri then rejects
// or culls, draws the waiting batch if the state differs from the last one sent, and appends its
// vertices. The batch is drawn by Flush, by a state change or when it is full, and only then shows
// up in rec.batches. A vertex starts with x, y, z and w, followed by what its mode needs. With
// gZp2VtxSnap at 1 nothing is drawn and only depth is recorded.
struct CullCase {
    const char* name;
    Fast::UcodeHandlers ucode;
    uint32_t geometry;
    uint32_t extra;
    bool backFacing;  // else degenerate (cross = 0)
    int negativeW;    // vertices 0..n-1 behind the eye
    uint8_t clip[3];
    bool drawn;
    friend void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }
};

class Culling : public TriangleFixture, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, DropsOrKeeps) {
    const CullCase& c = GetParam();
    // The microcode decides which bits of the geometry mode mean culling, so it has to be in place
    // before the triangle is submitted.
    Fast::gfx_set_target_ucode(c.ucode);
    in.mRsp.geometry_mode = c.geometry;
    in.mRsp.extra_geometry_mode = c.extra;
    if (c.backFacing) {
        BackFacing();
    } else {
        // Three points on one line, so the cross product that gives the facing is 0.
        Vtx(0, 0, 0);
        Vtx(1, 0.25f, 0.25f);
        Vtx(2, 0.5f, 0.5f);
    }
    // A triangle is dropped when its three vertices share an outside bit. 1, 1, 1 share one, while
    // 1, 2, 1 have none in common and may still cross the screen.
    for (int i = 0; i < 3; ++i) in.mRsp.loaded_vertices[i].clip_rej = c.clip[i];
    for (int i = 0; i < c.negativeW; ++i) {
        // The same projected point, seen from behind.
        LoadedVertex& p = in.mRsp.loaded_vertices[i];
        // Negating x, y and w together leaves the projected point where it was, so only the sign
        // of w can change the outcome.
        p.x = -p.x, p.y = -p.y, p.w = -p.w;
    }
    Tri();
    EXPECT_EQ(in.mBufTris, c.drawn ? 1u : 0u) << c.name;
}

// The two microcode families keep their cull bits in different places. The last two rows of the
// table give each family the other's bits, which must have no effect.
constexpr uint32_t kFront2 = 0x200, kBack2 = 0x400, kFront1 = 0x1000, kBack1 = 0x2000;

// A negative w and the invert bit each reverse the facing, and two reversals cancel out. Under
// back culling a back-facing triangle is kept, dropped with one negative w, kept with two, and
// kept again with one negative w plus the invert bit.
INSTANTIATE_TEST_SUITE_P(
    Table, Culling,
    ::testing::Values(
        CullCase{"all left of the volume", Fast::ucode_f3dex2, 0, 0, true, 0, {1, 1, 1}, false},
        CullCase{"outside on different sides", Fast::ucode_f3dex2, 0, 0, true, 0, {1, 2, 1}, true},
        CullCase{"left, even when culling would keep it", Fast::ucode_f3dex2, kBack2, 0, false, 0, {1, 1, 1}, false},
        CullCase{"no culling", Fast::ucode_f3dex2, 0, 0, true, 0, {}, true},
        CullCase{"cull front drops back-facing", Fast::ucode_f3dex2, kFront2, 0, true, 0, {}, false},
        CullCase{"cull front keeps front-facing", Fast::ucode_f3dex2, kFront2, 0, true, 1, {}, true},
        CullCase{"cull back keeps back-facing", Fast::ucode_f3dex2, kBack2, 0, true, 0, {}, true},
        CullCase{"cross 0 under cull back", Fast::ucode_f3dex2, kBack2, 0, false, 0, {}, false},
        CullCase{"cross 0 under cull front", Fast::ucode_f3dex2, kFront2, 0, false, 0, {}, false},
        CullCase{"cull both", Fast::ucode_f3dex2, kFront2 | kBack2, 0, true, 0, {}, false},
        CullCase{"one w below 0 reverses", Fast::ucode_f3dex2, kBack2, 0, true, 1, {}, false},
        CullCase{"two w below 0 reverse twice", Fast::ucode_f3dex2, kBack2, 0, true, 2, {}, true},
        CullCase{"invert culling reverses", Fast::ucode_f3dex2, kBack2, 1, true, 0, {}, false},
        CullCase{"w below 0 and invert culling", Fast::ucode_f3dex2, kBack2, 1, true, 1, {}, true},
        CullCase{"F3DEX front bit", Fast::ucode_f3dexb, kFront1, 0, true, 0, {}, false},
        CullCase{"F3DEX back bit", Fast::ucode_f3dexb, kBack1, 0, true, 0, {}, true},
        CullCase{"F3DEX ignores the F3DEX2 bits", Fast::ucode_f3dexb, kFront2 | kBack2, 0, true, 0, {}, true},
        CullCase{"F3DEX2 ignores the F3DEX bits", Fast::ucode_f3dex2, kFront1 | kBack1, 0, true, 0, {}, true}));

// The lines of a state change: how to make it, and the call it must send.
struct StateCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the interpreter passed in.
    void (*change)(Fast::Interpreter&);
    const char* call;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class StateChange : public TriangleFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateChange, FlushesFirstAndIsSentOnce) {
    const StateCase& c = GetParam();
    BackFacing();
    Tri();
    // Counted after the first triangle, which already sent its own state, so only calls caused by
    // the change add to it.
    const size_t before = Count(c.call);
    c.change(in);
    Tri();
    // A second triangle in the same state must not send the call again.
    Tri();
    in.Flush();
    EXPECT_EQ(Count(c.call), before + 1) << c.name;
    // The first triangle was drawn on its own before the change reached the back end.
    const long draw = Find("DrawTriangles");
    ASSERT_GE(draw, 0);
    EXPECT_EQ((*rec.calls)[size_t(draw)], "DrawTriangles " + std::to_string(rec.batches[0].size()) + " 1");
    long sent = -1;
    // Walks to the last matching call, because the first triangle may have sent the same kind of
    // call before the draw.
    for (long at = Find(c.call); at >= 0; at = Find(c.call, size_t(at) + 1)) sent = at;
    EXPECT_LT(draw, sent) << c.name;
    // The two triangles after the change share one draw.
    EXPECT_EQ(rec.calls->back().substr(rec.calls->back().size() - 2), " 2") << c.name;
}

// In the low mode word, 0x30 is depth test and write, 0xC00 the decal mode and 0x100000 use-alpha.
INSTANTIATE_TEST_SUITE_P(
    Table, StateChange,
    ::testing::Values(
        StateCase{"depth", [](Fast::Interpreter& in) { in.mRdp.mState.other_mode_l |= 0x30; },
                  "SetDepthTestAndMask"},
        StateCase{"decal", [](Fast::Interpreter& in) { in.mRdp.mState.other_mode_l |= 0xC00; }, "SetZmodeDecal"},
        StateCase{"viewport",
                  [](Fast::Interpreter& in) {
                      in.mRdp.mState.viewport = {1, 2, 30, 40};
                      // The viewport is written without CalcAndSetViewport, so the flag that it
                      // would raise has to be raised here.
                      in.mRdp.mState.viewport_or_scissor_changed = true;
                  },
                  "SetViewport"},
        StateCase{"scissor",
                  [](Fast::Interpreter& in) {
                      in.mRdp.mState.scissor = {5, 6, 70, 80};
                      in.mRdp.mState.viewport_or_scissor_changed = true;
                  },
                  "SetScissor"},
        StateCase{"program", [](Fast::Interpreter& in) { in.mRdp.mState.combine_mode = kTexel0Mode; },
                  "CreateAndLoadNewShader"},
        StateCase{"use-alpha", [](Fast::Interpreter& in) { in.mRdp.mState.other_mode_l |= 0x100000; },
                  "SetUseAlpha"}));

TEST_F(TriangleFixture, SameStateSharesOneDraw) {
    BackFacing();
    Tri();
    Tri();
    const size_t calls = rec.calls->size();
    in.Flush();
    // A draw is exactly two calls, the primitive depth and then the triangles.
    ASSERT_EQ(rec.calls->size(), calls + 2);
    EXPECT_EQ((*rec.calls)[calls], "SetCurrentPrimDepth 0.000000");
    EXPECT_EQ(rec.calls->back(), "DrawTriangles " + std::to_string(rec.batches[0].size()) + " 2");
    in.Flush();
    EXPECT_EQ(rec.calls->size(), calls + 2) << "an empty batch draws nothing";
}

TEST_F(TriangleFixture, AProgramMadeBeforeIsLoadedAfterAFlush) {
    BackFacing();
    Tri();
    in.mRdp.mState.combine_mode = kTexel0Mode;
    Tri();
    in.mRdp.mState.combine_mode = kShadeMode;
    // Searches start here, past the calls made by the first change of program.
    const size_t before = rec.calls->size();
    Tri();
    Tri();
    // Going back to the shade program loads the one made earlier instead of creating it again. The
    // waiting textured triangle is drawn first, and the unload comes directly before the load.
    ASSERT_EQ(Count("LoadShader"), 1u);
    EXPECT_GT(Find("LoadShader"), Find("DrawTriangles", before));
    EXPECT_EQ(Find("UnloadShader", before) + 1, Find("LoadShader"));
    EXPECT_EQ(in.mBufTris, 2u);
}

TEST_F(TriangleFixture, PrimitiveDepthGoesWithEveryDraw) {
    // 32767 is the far end of the range and reaches the back end as 1.
    in.mRdp.mState.prim_depth = 32767;
    BackFacing();
    Tri();
    in.Flush();
    EXPECT_EQ((*rec.calls)[rec.calls->size() - 2], "SetCurrentPrimDepth 1.000000");
}

TEST_F(TriangleFixture, DecalWithPrimitiveDepthFlushesAndSetsTheBackEndFlag) {
    BackFacing();
    Tri();
    // 0xC00 is decal and 0x4 takes the depth from the primitive. The combination is passed on in a
    // global flag, so the waiting triangle has to be drawn before the flag changes, in both
    // directions.
    in.mRdp.mState.other_mode_l |= 0xC04;
    Tri();
    EXPECT_TRUE(g_zp2_decal_prim);
    EXPECT_EQ(rec.batches.size(), 1u);
    in.mRdp.mState.other_mode_l &= ~0x4u;
    Tri();
    EXPECT_FALSE(g_zp2_decal_prim);
    EXPECT_EQ(rec.batches.size(), 2u);
}

TEST_F(TriangleFixture, TheTwoHundredFiftySixthTriangleDrawsTheBatch) {
    BackFacing();
    // The batch is drawn as the 256th triangle is added, not when the 257th arrives, which then
    // starts a new batch.
    for (int i = 0; i < 255; ++i) Tri();
    EXPECT_EQ(Count("DrawTriangles"), 0u);
    Tri();
    ASSERT_EQ(Count("DrawTriangles"), 1u);
    EXPECT_EQ(rec.calls->back(), "DrawTriangles " + std::to_string(rec.batches[0].size()) + " 256");
    Tri();
    EXPECT_EQ(in.mBufTris, 1u);
    EXPECT_EQ(Count("DrawTriangles"), 1u);
}

// Two cycles reading a texel and seven inputs (prim, K4, prim alpha, shade;
// env, key centre, env alpha) and both texels, with fog, grayscale, alpha and both textures
// clamped in the shader both ways.
uint64_t WidestMode() {
    // A cycle packs its colour inputs a, b, c and d at bits 0, 4, 8 and 13 and its alpha inputs at
    // 16, 19, 22 and 25. The second cycle sits 28 bits higher.
    const uint64_t c0 = 3 | 7 << 4 | 10 << 8 | 4 << 13 | 1 << 16 | 2 << 19 | 4 << 22 | 5 << 25;
    const uint64_t c1 = 5 | 6 << 4 | 12 << 8 | 0 << 13 | 0 << 16 | 7 << 19 | 6 << 22 | 0 << 25;
    return c0 | c1 << 28;
}

TEST_F(TriangleFixture, TheWidestLayoutNeverOverrunsTheBatch) {
    Fast::RdpState& rdp = in.mRdp.mState;
    rdp.combine_mode = WidestMode();
    rdp.other_mode_h = 1u << 20;                     // two cycles
    rdp.other_mode_l = 0x80000000u | 0x100000;       // fog, use-alpha
    rdp.grayscale = true;
    // Clamp with mirror, mode 3, cannot be left to the sampler, so both textures add a limit for s
    // and one for t to the vertex.
    Slot(0, 0, 32, 32, 16, 16, 3, 3);
    Slot(1, 1, 32, 32, 16, 16, 3, 3);
    BackFacing();
    for (int i = 0; i < 256; ++i) Tri();
    in.Flush();
    size_t total = 0;
    for (const auto& batch : rec.batches) {
        // At this width the float limit is reached before 256 triangles, so the batch must be
        // drawn early or it would overrun its buffer.
        EXPECT_LE(batch.size(), Fast::Interpreter::kBatchFloats);
        total += batch.size();
    }
    EXPECT_GT(rec.batches.size(), 1u);
    // A vertex has 48 floats: 4 for position, 2 coordinates and 2 limits for each of two textures,
    // 4 for fog, 4 for grayscale, and 7 inputs of 4. Three vertices make 144, and the full total
    // shows that no triangle is lost or sent twice where the batch splits.
    EXPECT_EQ(total, 256u * 144u);
}

TEST_F(TriangleFixture, PositionUnderClipParameters) {
    Vtx(0, 0.25f, 0.5f, 2, 0, 0, 0, 1);
    Vtx(1, 0.5f, 0, 1);
    Vtx(2, 0, 0.5f, 1);
    Tri();
    // The first triangle already has its floats in the batch, so the new clip parameters affect
    // only the second.
    rec.invertY = true;
    rec.zeroToOneDepth = true;
    in.mRdp.mState.other_mode_l |= 0x20;  // a state change, to draw the first apart
    Tri();
    in.Flush();
    ASSERT_EQ(rec.batches.size(), 2u);
    const std::vector<float>& plain = rec.batches[0];
    const std::vector<float>& flipped = rec.batches[1];
    EXPECT_EQ(std::vector<float>(plain.begin(), plain.begin() + 4), (std::vector<float>{0.25f, 0.5f, 1, 2}));
    // The inverted y is negated, and a depth range from 0 to 1 turns z into (z + w) / 2 = (1 + 2)
    // / 2 = 1.5. x and w stay as they were, since the division by w is left to the back end.
    EXPECT_EQ(std::vector<float>(flipped.begin(), flipped.begin() + 4), (std::vector<float>{0.25f, -0.5f, 1.5f, 2}));
}

// The first vertex's floats of a one-triangle draw.
std::vector<float> FirstVertex(const RecordingRenderingAPI& rec) {
    // A third of the batch is one vertex only when the batch holds a single triangle. If nothing
    // was drawn, at throws and the test fails.
    const std::vector<float>& b = rec.batches.at(0);
    return std::vector<float>(b.begin(), b.begin() + long(b.size() / 3));
}

struct TexCase {
    const char* name;
    uint8_t shift;
    bool filter;
    float u;  // 1/32 texel
    float s;
    friend void PrintTo(const TexCase& c, std::ostream* os) { *os << c.name; }
};

class TexCoord : public TriangleFixture, public ::testing::WithParamInterface<TexCase> {};

// Traces one s value: 320 units are 10 texels, and divided by the width of 32 they give 10 / 32.
// Filtering adds half a texel before the division, in t as well as s.
TEST_P(TexCoord, ScalesByShiftAndWidth) {
    const TexCase& c = GetParam();
    in.mRdp.mState.combine_mode = kTexel0Mode;
    if (c.filter) in.mRdp.mState.other_mode_h = 0x2000;
    Slot(0, 0, 32, 32, 32, 32);
    // Shift 1 divides s by two and shift 15 multiplies it by two, so 10 texels become 5 or 20.
    // Only the s shift is set, so t stays as it was.
    in.mRdp.mState.texture_tile[0].shifts = c.shift;
    Vtx(0, 0, 0, 1, c.u, 0);
    Vtx(1, 0.5f, 0);
    Vtx(2, 0, 0.5f);
    Tri();
    in.Flush();
    const std::vector<float> v = FirstVertex(rec);
    ASSERT_EQ(v.size(), 6u) << "position, s, t";
    EXPECT_FLOAT_EQ(v[4], c.s) << c.name;
    EXPECT_FLOAT_EQ(v[5], (c.filter ? 0.5f : 0.0f) / 32) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, TexCoord,
                         ::testing::Values(TexCase{"filtering", 0, true, 320, (10 + 0.5f) / 32},
                                           TexCase{"point sampled", 0, false, 320, 10.0f / 32},
                                           TexCase{"shift 1 halves", 1, false, 320, 5.0f / 32},
                                           TexCase{"shift 15 doubles", 15, false, 320, 20.0f / 32}));

// The program options carry the clamp bits; the sampler gets what is left of the modes.
struct ClampCase {
    const char* name;
    // The tile is 32 texels wide in every row, so this width decides whether the texture fills it.
    uint32_t textureWidth;
    uint8_t cms;
    bool inShader;
    uint32_t samplerS;
    friend void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }
};

class Clamp : public TriangleFixture, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(Clamp, InTheSamplerOrInTheShader) {
    const ClampCase& c = GetParam();
    in.mRdp.mState.combine_mode = kTexel0Mode;
    Slot(0, 0, c.textureWidth, 32, 32, 32, c.cms, 0);
    // A stand-alone cache entry in the rendering slot, where the sampler modes that were sent can
    // be read back.
    Fast::TextureCacheNode node{Fast::TextureCacheKey{}, Fast::TextureCacheValue{}};
    in.mRenderingTextures[0] = &node;
    BackFacing();
    Tri();
    in.Flush();
    // The entry is a local variable, so the interpreter must let go of it before the test ends.
    in.mRenderingTextures[0] = nullptr;
    // The entry starts with mode 0, so a wanted mode of 0 is no change and no call is expected.
    EXPECT_EQ(Count("SetSamplerParameters 0 0 " + std::to_string(c.samplerS) + " 0"), c.samplerS ? 1u : 0u) << c.name;
    EXPECT_EQ(node.second.cms, c.samplerS) << c.name;
    const std::vector<float> v = FirstVertex(rec);
    ASSERT_EQ(v.size(), 4u + 2u + (c.inShader ? 1u : 0u)) << c.name;
    if (c.inShader) {
        // The limit is the middle of the tile's last texel, measured in texture widths: for a
        // texture 16 wide, 31.5 / 16 = 1.96875.
        EXPECT_FLOAT_EQ(v[6], (32 - 0.5f) / float(c.textureWidth)) << c.name;
    }
    const long created = Find("CreateAndLoadNewShader");
    ASSERT_GE(created, 0);
    const std::string& line = (*rec.calls)[size_t(created)];
    // The program's options are the last number in the recorded call.
    const uint64_t options = std::stoull(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ((options & 0xF00) != 0, c.inShader) << c.name;
}

// A texture of 16 under a tile of 32 has to repeat once before the clamp takes hold, which a
// sampler clamp cannot do, so the shader clamps and the sampler repeats. Clamp with mirror splits
// the same way: the shader clamps and the sampler keeps mirror, mode 1.
INSTANTIATE_TEST_SUITE_P(Table, Clamp,
                         ::testing::Values(ClampCase{"as wide as the texture", 32, 2, false, 2},
                                           ClampCase{"a texture wider than the tile", 64, 2, false, 2},
                                           ClampCase{"a texture narrower than the tile", 16, 2, true, 0},
                                           ClampCase{"clamp with mirror", 32, 3, true, 1}));

struct SizeCase {
    const char* name;
    uint32_t width;
    uint32_t expectWidth;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class UploadSize : public TriangleFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UploadSize, CoordinatesFollowTheUploadedSize) {
    const SizeCase& c = GetParam();
    in.mRdp.mState.combine_mode = kTexel0Mode;
    Slot(0, 0, c.width, 32, 32, 32);
    // 32 * 8 units are 8 texels, so the s that comes out shows which width it was divided by.
    Vtx(0, 0, 0, 1, 32 * 8, 32 * 8);
    Vtx(1, 0.5f, 0);
    Vtx(2, 0, 0.5f);
    Tri();
    in.Flush();
    const std::vector<float> v = FirstVertex(rec);
    EXPECT_FLOAT_EQ(v[4], 8.0f / float(c.expectWidth)) << c.name;
    EXPECT_FLOAT_EQ(v[5], 8.0f / 32) << c.name;
}

// With a tile 32 wide the limit is 13/8 of it, or 52 texels. A width of 40 lies between the tile
// and the limit and is cut to 32, while 52 and 64 are kept.
INSTANTIATE_TEST_SUITE_P(Table, UploadSize,
                         ::testing::Values(SizeCase{"64 x 32 keeps its width", 64, 64},
                                           SizeCase{"40 x 32 is cut to the tile", 40, 32},
                                           SizeCase{"52 x 32, exactly 13/8, keeps it", 52, 52}));

TEST_F(TriangleFixture, FogTakesFogOrBlendColour) {
    Fast::RdpState& rdp = in.mRdp.mState;
    rdp.fog_color = {255, 0, 51, 102};
    rdp.blend_color = {0, 255, 0, 7};
    BackFacing();
    // Set after BackFacing, which places the vertices. 204 / 255 is the 0.8 expected as the first
    // batch's fog amount.
    in.mRsp.loaded_vertices[0].color.a = 204;
    rdp.other_mode_l = 0xC0000000u | 0x100000;  // fog in the vertex alpha, use-alpha
    Tri();
    rdp.other_mode_l = 0x80000000u | 0x20;
    Tri();
    in.Flush();
    ASSERT_EQ(rec.batches.size(), 2u);
    const std::vector<float>& a = rec.batches[0];
    EXPECT_EQ(std::vector<float>(a.begin() + 4, a.begin() + 8), (std::vector<float>{1, 0, 0.2f, 0.8f}));
    // Shade: colour, then its alpha read as 1 since the vertex alpha carries fog.
    EXPECT_EQ(std::vector<float>(a.begin() + 8, a.begin() + 12), (std::vector<float>{1, 1, 1, 1}));
    const std::vector<float>& b = rec.batches[1];
    // The second triangle takes its colour from blend_color but its amount from the fog colour's
    // alpha, 102 / 255 = 0.4. The blend colour's own alpha of 7 is not used.
    EXPECT_EQ(std::vector<float>(b.begin() + 4, b.begin() + 8), (std::vector<float>{0, 1, 0, 0.4f}));
}

// The grayscale colour follows the position, each component over 255.
TEST_F(TriangleFixture, GrayscaleSendsItsColourPerVertex) {
    Fast::RdpState& rdp = in.mRdp.mState;
    rdp.grayscale = true;
    rdp.grayscale_color = {51, 102, 153, 204};
    BackFacing();
    Tri();
    in.Flush();
    ASSERT_EQ(rec.batches.size(), 1u);
    const std::vector<float>& a = rec.batches[0];
    const size_t stride = a.size() / 3;
    // The colour must be repeated in each of the three vertices, since the program reads it per
    // vertex.
    for (size_t v = 0; v < 3; ++v)
        EXPECT_EQ(std::vector<float>(a.begin() + long(v * stride) + 4, a.begin() + long(v * stride) + 8),
                  (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f}))
            << "vertex " << v;
}

TEST_F(TriangleFixture, TextureEdgeWithUseAlphaBecomesAlphaThreshold) {
    // l is the low mode word, set the option bits that must all be on, and clear those that must
    // all be off.
    struct Case {
        uint32_t l;
        uint64_t set, clear;
    } cases[] = {
        {0x1000 | 0x100000, Fast::SHADER_OPT_ALPHA | Fast::SHADER_OPT_ALPHA_THRESHOLD, Fast::SHADER_OPT_TEXTURE_EDGE},
        {0x1000, Fast::SHADER_OPT_ALPHA | Fast::SHADER_OPT_TEXTURE_EDGE, Fast::SHADER_OPT_ALPHA_THRESHOLD},
        {0x1000 | 1, Fast::SHADER_OPT_TEXTURE_EDGE | Fast::SHADER_OPT_ALPHA_THRESHOLD, 0},
        {1, Fast::SHADER_OPT_ALPHA_THRESHOLD, Fast::SHADER_OPT_ALPHA | Fast::SHADER_OPT_TEXTURE_EDGE},
        {0x3100000, Fast::SHADER_OPT_INVISIBLE, 0},
        {0x3300000, 0, Fast::SHADER_OPT_INVISIBLE},
    };
    BackFacing();
    for (const Case& c : cases) {
        // Clearing the list makes the search below find this row's program. It also requires each
        // row to need a program not made before, or no creation would be recorded.
        rec.calls->clear();
        in.mRdp.mState.other_mode_l = c.l;
        Tri();
        const long created = Find("CreateAndLoadNewShader");
        ASSERT_GE(created, 0) << c.l;
        const std::string& line = (*rec.calls)[size_t(created)];
        const uint64_t options = std::stoull(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(options & c.set, c.set) << std::hex << c.l;
        EXPECT_EQ(options & c.clear, 0u) << std::hex << c.l;
    }
}

TEST_F(TriangleFixture, RecordOnlyRunDrawsNothingAndRecordsDepthWriters) {
    Fast::gZp2VtxSnap = 1;
    BackFacing();
    // A triangle that only tests depth leaves nothing for later depth reads, so it is not
    // recorded.
    in.mRdp.mState.other_mode_l = 0x10;  // depth test, no write
    Tri();
    EXPECT_TRUE(Fast::sZp2Depth.empty());
    in.mRdp.mState.other_mode_l = 0x30;
    Tri();
    Tri();
    // The batch must stay empty, not merely undrawn, or the next drawing run would show these
    // triangles.
    EXPECT_EQ(in.mBufLen, 0u);
    EXPECT_EQ(in.mBufTris, 0u);
    in.Flush();
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_FALSE(Fast::sZp2Depth.empty());
}

TEST_F(TriangleFixture, RecordOnlyRunKeepsOnlyTrianglesNearASpot) {
    Fast::gZp2VtxSnap = 1;
    // These values map clip space to N64 pixels, with the centre at 160, 120 and the same half
    // sizes. They are set by hand because no viewport command runs here.
    Fast::sZp2VpTx = 160, Fast::sZp2VpTy = 120, Fast::sZp2VpSx = 160, Fast::sZp2VpSy = 120;
    in.mRdp.mState.other_mode_l = 0x30;
    // The first triangle covers x 0 to 80 and y 180 to 240, far from this spot. The second has its
    // corners at (240, 60), (320, 60) and (320, 0) and contains it.
    Fast::gZp2DepthSpots[0] = {300, 20};
    Fast::gZp2DepthSpotCount = 1;
    // Lower left of the screen, far from the spot.
    Vtx(0, -1, -1);
    Vtx(1, -0.5f, -1);
    Vtx(2, -1, -0.5f);
    Tri();
    EXPECT_TRUE(Fast::sZp2Depth.empty());
    // Upper right, over it.
    Vtx(0, 0.5f, 0.5f);
    Vtx(1, 1, 0.5f);
    Vtx(2, 1, 1);
    Tri();
    EXPECT_FALSE(Fast::sZp2Depth.empty());
    EXPECT_TRUE(rec.calls->empty());
}

TEST_F(TriangleFixture, DrawingRunRecordsDepthWritersButNotDecals) {
    BackFacing();
    // A decal lies on a surface already drawn, so it is left out of the record even with its depth
    // write bit set.
    in.mRdp.mState.other_mode_l = 0x30 | 0xC00;
    Tri();
    EXPECT_TRUE(Fast::sZp2Depth.empty());
    in.mRdp.mState.other_mode_l = 0x30;
    Tri();
    EXPECT_FALSE(Fast::sZp2Depth.empty());
    // The decal was drawn when the mode changed, so only the second triangle is still waiting.
    EXPECT_EQ(in.mBufTris, 1u);
}

struct InputCase {
    const char* name;
    uint32_t code;  // colour slot c of (prim - 0) * c
    bool lodBit;
    float rgb[3];  // 0..255
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class InputSource : public TriangleFixture, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputSource, FeedsTheSecondInput) {
    const InputCase& c = GetParam();
    Fast::RdpState& rdp = in.mRdp.mState;
    // The colour inputs are primitive, zero, the tested code and zero, so the primitive colour is
    // the first input of the vertex and the tested source the second.
    rdp.combine_mode = 3 | 8 << 4 | c.code << 8 | 7 << 13;
    // The sources hold different values, so reading the wrong one shows up as a wrong number.
    rdp.prim_color = {1, 2, 3, 40};
    rdp.env_color = {4, 5, 6, 60};
    rdp.prim_lod_fraction = 100;
    rdp.key_scale = {7, 8, 9};
    // Wider than a byte, to show that only the low eight bits, 0xFE, are used.
    rdp.convert_k[5] = 0x1FE;
    if (c.lodBit) rdp.other_mode_h = 1u << 16;
    // This w drives the LOD fraction: with the LOD bit set 4500 gives 127, about half of 255, and
    // without the bit the fraction is the full 255.
    Vtx(0, 0, 0, 4500);
    Vtx(1, 0.5f, 0);
    Vtx(2, 0, 0.5f);
    in.mRsp.loaded_vertices[0].color = {10, 20, 30, 80};
    Tri();
    in.Flush();
    const std::vector<float> v = FirstVertex(rec);
    // Position and two colours of three floats; use-alpha is off, so the inputs carry no alpha.
    ASSERT_EQ(v.size(), 4u + 3 + 3) << c.name;
    EXPECT_EQ(std::vector<float>(v.begin() + 4, v.begin() + 7), (std::vector<float>{1 / 255.0f, 2 / 255.0f, 3 / 255.0f}));
    EXPECT_EQ(std::vector<float>(v.begin() + 7, v.end()),
              (std::vector<float>{c.rgb[0] / 255, c.rgb[1] / 255, c.rgb[2] / 255}))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, InputSource,
                         ::testing::Values(InputCase{"shade", 4, false, {10, 20, 30}},
                                           InputCase{"environment", 5, false, {4, 5, 6}},
                                           InputCase{"primitive alpha", 10, false, {40, 40, 40}},
                                           InputCase{"shade alpha", 11, false, {80, 80, 80}},
                                           InputCase{"environment alpha", 12, false, {60, 60, 60}},
                                           InputCase{"LOD fraction off", 13, false, {255, 255, 255}},
                                           InputCase{"LOD fraction from w", 13, true, {127, 127, 127}},
                                           InputCase{"primitive LOD fraction", 14, false, {100, 100, 100}},
                                           InputCase{"key scale", 6, false, {7, 8, 9}},
                                           InputCase{"K5, low byte", 15, false, {0xFE, 0xFE, 0xFE}}));

}  // namespace
}  // namespace zp2test

// Viewport and scissor in window pixels, and the rectangles drawn as two triangles.
#include <string>

#include "renderer/depth_record.h"
#include <ostream>

#include "tests/renderer/triangles/triangle_fixture.h"

namespace zp2test {
namespace {

// Checks how viewport, scissor and rectangle commands, given in quarter pixels, become window
// rectangles and clip-space corners. A rectangle writes its corners just past the ordinary
// vertices, in the order upper left, lower left, lower right, upper right, and Corner reads them
// there. Floats in rec.batches appear only after a Flush. RenderAt has to come before the command,
// since the command scales by the sizes it finds. A fill counts as a depth clear unless
// ColourTarget has given the colour and depth images different addresses.
struct RectangleFixture : TriangleFixture {
    // The picture rendered at width x height into a window of that size.
    void RenderAt(uint32_t width, uint32_t height) {
        in.mCurDimensions.width = width;
        in.mCurDimensions.height = height;
        in.mGameWindowViewport = {0, 0, width, height};
        in.mWindowHeight = height;
    }
    const Fast::LoadedVertex& Corner(int i) const { return in.mRsp.loaded_vertices[Fast::kMaxVertices + i]; }
    // A colour image apart from the depth image.
    void ColourTarget() {
        in.mRdp.mState.color_image_address = &colour;
        in.mRdp.mState.z_buf_address = &depth;
    }
    // Only the addresses of these two are used, to tell the images apart.
    int colour = 0, depth = 0;
};

// Joins the four numbers so that one comparison covers the rectangle and a failure shows all of
// it.
std::string Str(const Fast::XYWidthHeight& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

struct ViewportCase {
    const char* name;
    // Half the viewport's width in quarter pixels: 640 / 4 = 160, for a viewport 320 wide. A
    // negative value mirrors the picture.
    int16_t vscale0;
    uint32_t width, height;  // rendered at
    const char* rect;
    friend void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.name; }
};

class Viewport : public RectangleFixture, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(Viewport, BecomesAWindowRectangle) {
    const ViewportCase& c = GetParam();
    RenderAt(c.width, c.height);
    const Fast::F3DVp_t vp{{c.vscale0, 480, 511, 0}, {640, 480, 511, 0}};
    in.CalcAndSetViewport(&vp);
    EXPECT_EQ(Str(in.mRdp.mState.viewport), c.rect) << c.name;
    // The mirroring lives in this flag alone: for -640 the rectangle and the recorded scale of 160
    // below stay positive.
    EXPECT_EQ(g_zp2_vp_flip_x, c.vscale0 < 0) << c.name;
    EXPECT_TRUE(in.mRdp.mState.viewport_or_scissor_changed);
    EXPECT_EQ(Fast::sZp2VpTx, 160);
    EXPECT_EQ(Fast::sZp2VpTy, 120);
    EXPECT_EQ(Fast::sZp2VpSx, 160);
    EXPECT_EQ(Fast::sZp2VpSy, 120);
}

INSTANTIATE_TEST_SUITE_P(Table, Viewport,
                         ::testing::Values(ViewportCase{"full screen, native", 640, 320, 240, "0 0 320 240"},
                                           ViewportCase{"full screen at 1280 x 960", 640, 1280, 960, "0 0 1280 960"},
                                           ViewportCase{"mirrored in x", -640, 320, 240, "0 0 320 240"},
                                           ViewportCase{"mirrored at 1280 x 960", -640, 1280, 960, "0 0 1280 960"}));

TEST_F(RectangleFixture, AnUpperHalfViewportSitsAtTheTopOfTheWindow) {
    RenderAt(640, 480);
    in.mGameWindowViewport = {10, 20, 640, 480};
    in.mWindowHeight = 600;
    const Fast::F3DVp_t vp{{640, 240, 511, 0}, {640, 240, 511, 0}};
    in.CalcAndSetViewport(&vp);
    // N64 bottom edge 120: y up from the window's bottom, inside the game's area.
    EXPECT_EQ(Str(in.mRdp.mState.viewport), "10 340 640 240");
    EXPECT_EQ(Fast::sZp2VpSy, 60);
}

TEST_F(RectangleFixture, ScissorKeepsItsN64Copy) {
    in.GfxDpSetScissor(0, 0, 0, 1280, 960);
    EXPECT_EQ(Str(in.mRdp.mState.scissor), "0 0 320 240");
    EXPECT_EQ(Fast::sZp2Scissor[0], 0);
    EXPECT_EQ(Fast::sZp2Scissor[1], 0);
    EXPECT_EQ(Fast::sZp2Scissor[2], 320);
    EXPECT_EQ(Fast::sZp2Scissor[3], 240);
    // The edges are 10, 20, 160 and 120 pixels. The window rectangle holds a size and counts y
    // from the bottom, 240 - 120 = 120, while the N64 copy holds the four edges counted from the
    // top.
    in.GfxDpSetScissor(0, 40, 80, 640, 480);
    EXPECT_EQ(Str(in.mRdp.mState.scissor), "10 120 150 100");
    EXPECT_EQ(Fast::sZp2Scissor[1], 20);
    EXPECT_EQ(Fast::sZp2Scissor[2], 160);
}

TEST_F(RectangleFixture, RectanglesReachTheBackEndOverTheWholeScreenAndRestoreTheViewport) {
    // An unlikely viewport shows that the rectangle puts back what it found, not a default.
    in.mRdp.mState.viewport = {1, 2, 3, 4};
    in.mRsp.geometry_mode = 0x400;
    in.GfxDrawRectangle(0, 0, 640, 480);
    in.Flush();
    EXPECT_EQ(Count("SetViewport 0 0 320 240"), 1u);
    EXPECT_EQ(rec.calls->back(), "DrawTriangles " + std::to_string(rec.batches[0].size()) + " 2");
    EXPECT_EQ(Str(in.mRdp.mState.viewport), "1 2 3 4");
    EXPECT_EQ(in.mRsp.geometry_mode, 0x400u);
    // The flag has to stay set, or the next triangle would be drawn with the rectangle's
    // full-screen viewport still in the back end.
    EXPECT_TRUE(in.mRdp.mState.viewport_or_scissor_changed);
    EXPECT_FLOAT_EQ(Corner(0).x, -1);
    EXPECT_FLOAT_EQ(Corner(0).y, 1);
    // 640 and 480 quarter pixels are the middle of a 320 x 240 screen, so the lower-right corner
    // lands on clip 0, 0.
    EXPECT_FLOAT_EQ(Corner(2).x, 0);
    EXPECT_FLOAT_EQ(Corner(2).y, 0);
}

struct TexRectCase {
    const char* name;
    uint32_t width, height;  // rendered at
    uint64_t combine;
    // The cycle type, placed at bit 20 of the high mode word: 0 is one cycle, 2 copy and 3 fill.
    uint32_t cycle;
    int32_t lrx, lry;
    // Texels per pixel in 5.10, so 1024 is one texel.
    int16_t dsdx;
    float left, right;  // clip x of the corners
    float bottom;       // clip y of the lower corners
    float lrs;          // s of the lower-right corner, 1/32 texel
    friend void PrintTo(const TexRectCase& c, std::ostream* os) { *os << c.name; }
};

class TextureRectangle : public RectangleFixture, public ::testing::WithParamInterface<TexRectCase> {};

TEST_P(TextureRectangle, Corners) {
    const TexRectCase& c = GetParam();
    RenderAt(c.width, c.height);
    in.mRdp.mState.other_mode_h = c.cycle << 20 | 0x2000;
    in.mRdp.mState.combine_mode = c.combine;
    in.GfxDpTextureRectangle(0, 0, c.lrx, c.lry, 0, 0, 0, c.dsdx, 1024, false);
    EXPECT_FLOAT_EQ(Corner(0).x, c.left) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).x, c.right) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).y, c.bottom) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).u, c.lrs) << c.name;
    EXPECT_FLOAT_EQ(Corner(3).u, c.lrs) << c.name;
    EXPECT_FLOAT_EQ(Corner(1).u, 0) << c.name;
    // The rectangle may change both modes while it draws, and the triangles after it rely on the
    // old ones.
    EXPECT_EQ(in.mRdp.mState.combine_mode, c.combine) << "restored";
    EXPECT_EQ(in.mRdp.mState.other_mode_h, c.cycle << 20 | 0x2000) << "restored";
}

// A rectangle over the whole screen that reads no texel is widened to run from -4096 to 8192
// quarter pixels, far past the edges, so it also covers the sides of a wide window.
constexpr float kStretchLeft = -4096.0f / 640 - 1, kStretchRight = 8192.0f / 640 - 1;
constexpr float kStretchBottom = 1 - 8192.0f / 480;

// In the stretched case s follows the new width: 12288 quarter pixels are 3072 pixels, and at 32
// units each that is 98304. At 16:9 the corners shrink to (4/3) / (16/9) = 0.75. Copy mode
// includes the last pixel, so 1276 becomes 1280, and its step of 4096 counts as one texel a pixel.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureRectangle,
    ::testing::Values(
        TexRectCase{"16:9 keeps the 4:3 shape", 1280, 720, kTexel0Mode, 0, 1280, 960, 1024, -0.75f, 0.75f, -1,
                    1280 * 8},
        TexRectCase{"no texel read: stretched", 320, 240, kShadeMode, 0, 1276, 956, 1024, kStretchLeft, kStretchRight,
                    kStretchBottom, (1024.0f * 12288) / 128},
        TexRectCase{"a texel read: as given", 320, 240, kTexel0Mode, 0, 1276, 956, 1024, -1, 1276.0f / 640 - 1,
                    1 - 956.0f / 480, 1276 * 8},
        TexRectCase{"copy mode: one texel per pixel", 320, 240, kTexel0Mode, 2, 1276, 956, 4096, -1, 1, -1,
                    320 * 32}));

TEST_F(RectangleFixture, CopyModeSamplesPoints) {
    // The filter bit 0x2000 is set on purpose, so that only copy mode can be the reason for the
    // missing half texel.
    in.mRdp.mState.other_mode_h = 2u << 20 | 0x2000;
    in.mRdp.mState.combine_mode = kTexel0Mode;
    Slot(0, 0, 32, 32, 32, 32);
    in.GfxDpTextureRectangle(0, 0, 124, 124, 0, 0, 0, 4096, 1024, false);
    in.Flush();
    ASSERT_FALSE(rec.batches.empty());
    // s of the first corner without the half texel a filtered triangle adds.
    EXPECT_FLOAT_EQ(rec.batches[0][4], 0);
}

// With the flip, the lower-left corner gets the full s and the upper-right corner the full t. In
// an unflipped rectangle it is the other way round.
TEST_F(RectangleFixture, FlippedRectanglesSwapTheAxes) {
    in.mRdp.mState.combine_mode = kTexel0Mode;
    in.GfxDpTextureRectangle(0, 0, 400, 200, 0, 0, 0, 1024, 2048, true);
    // s runs down the rectangle (50 pixels, one texel each) and t across it
    // (100 pixels, two texels each), both forwards; 1/32 texel units.
    EXPECT_FLOAT_EQ(Corner(1).u, 1600);
    EXPECT_FLOAT_EQ(Corner(1).v, 0);
    EXPECT_FLOAT_EQ(Corner(3).u, 0);
    EXPECT_FLOAT_EQ(Corner(3).v, 6400);
    EXPECT_FLOAT_EQ(Corner(2).u, 1600);
    EXPECT_FLOAT_EQ(Corner(2).v, 6400);
}

TEST_F(RectangleFixture, AnotherTileIsUsedForTheRectangleOnly) {
    in.mRdp.mState.combine_mode = kTexel0Mode;
    in.mRdp.mState.first_tile_index = 3;
    in.GfxDpTextureRectangle(0, 0, 40, 40, 5, 0, 0, 1024, 1024, false);
    EXPECT_EQ(in.mRdp.mState.first_tile_index, 3);
    // Both flags have to be raised, or the next triangle would keep the textures resolved for tile
    // 5 although the first tile is 3 again.
    EXPECT_TRUE(in.mRdp.mState.textures_changed[0]);
    EXPECT_TRUE(in.mRdp.mState.textures_changed[1]);
}

struct ClearCase {
    const char* name;
    int32_t lrx, lry;
    // The depth sits above the two lowest bits: 0xFFFC >> 2 is 16383, the farthest value, and
    // 0x2000 gives 8192 / 16383 = 0.500031.
    uint32_t fillWord;
    const char* call;
    uint8_t kind;
    float depth;
    friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }
};

class DepthClear : public RectangleFixture, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(DepthClear, ClearsAndRecords) {
    const ClearCase& c = GetParam();
    in.mRdp.mState.fill_word = c.fillWord;
    BackFacing();
    // This triangle is still waiting in the batch when the clear arrives. It has to be drawn
    // first, or it would be tested against depths cleared after it.
    Tri();
    in.GfxDpFillRectangle(0, 0, c.lrx, c.lry);
    ASSERT_EQ(Count("DrawTriangles"), 1u) << "flushed first";
    EXPECT_EQ(rec.calls->back(), c.call) << c.name;
    ASSERT_EQ(Fast::sZp2Depth.size(), 1u);
    EXPECT_EQ(Fast::sZp2Depth[0].kind, c.kind) << c.name;
    EXPECT_FLOAT_EQ(Fast::sZp2Depth[0].z[0], c.depth) << c.name;
}

// The last pixel is included, so 636 and 476 make a region of 160 x 120. Its y is counted from the
// bottom: 240 - 120 = 120.
INSTANTIATE_TEST_SUITE_P(
    Table, DepthClear,
    ::testing::Values(ClearCase{"full, far", 1276, 956, 0xFFFC, "ClearDepthValue 1.000000", Fast::kZp2DepthFullClear, 1},
                      ClearCase{"full, near", 1276, 956, 0, "ClearDepthValue 0.000000", Fast::kZp2DepthFullClear, 0},
                      ClearCase{"full, halfway", 1276, 956, 0x2000 << 2, "ClearDepthValue 0.500031",
                                Fast::kZp2DepthFullClear, 8192.0f / 16383},
                      ClearCase{"partial, word 0", 636, 476, 0, "ClearDepthRegion 0 120 160 120",
                                Fast::kZp2DepthRectClear, 1}));

TEST_F(RectangleFixture, ARecordOnlyDepthClearOnlyRecords) {
    Fast::gZp2VtxSnap = 1;
    in.GfxDpFillRectangle(0, 0, 1276, 956);
    // A record run must not touch the back end, but the clear still has to enter the depth record.
    EXPECT_TRUE(rec.calls->empty());
    ASSERT_EQ(Fast::sZp2Depth.size(), 1u);
}

TEST_F(RectangleFixture, AColourFillOfTheScreenStretchesWithTheFillColour) {
    // Without this the fill would be taken for a depth clear and no corners would be written.
    ColourTarget();
    in.mRdp.mState.other_mode_h = 3u << 20;  // fill
    in.mRdp.mState.fill_color = {10, 20, 30, 40};
    in.mRdp.mState.combine_mode = kTexel0Mode;
    in.GfxDpFillRectangle(0, 0, 1276, 956);
    EXPECT_FLOAT_EQ(Corner(0).x, -4096.0f / 640 - 1);
    // Fill mode includes the last pixel, which adds 4 quarter pixels to the stretched edge of
    // 8192.
    EXPECT_FLOAT_EQ(Corner(2).x, (8192.0f + 4) / 640 - 1);
    EXPECT_EQ(Corner(1).color.g, 20);
    EXPECT_EQ(Corner(3).color.a, 40);
    EXPECT_EQ(in.mRdp.mState.combine_mode, kTexel0Mode);
    EXPECT_TRUE(Fast::sZp2Depth.empty());
    in.Flush();
    // Shade in colour and alpha: one input, its colour and no texture coordinates.
    ASSERT_EQ(rec.batches.size(), 1u);
    // Two triangles of three vertices, each with 4 floats of position and 3 of colour.
    EXPECT_EQ(rec.batches[0].size(), 2u * 3 * (4 + 3));
    EXPECT_FLOAT_EQ(rec.batches[0][4], 10.0f / 255);
}

TEST_F(RectangleFixture, AColourFillInsideTheScreenKeepsItsCorners) {
    ColourTarget();
    in.GfxDpFillRectangle(0, 0, 636, 476);
    EXPECT_FLOAT_EQ(Corner(0).x, -1);
    // The rectangle ends at 636 as given: it does not span the screen, and fill mode is not set,
    // so neither the stretch nor the extra pixel applies.
    EXPECT_FLOAT_EQ(Corner(2).x, 636.0f / 640 - 1);
}

TEST_F(RectangleFixture, AnImageRectangleUploadsItsWholeImage) {
    in.mRdp.mState.combine_mode = kTexel0Mode;
    in.GfxDpImageRectangle(0, 64, 32, 0, 0, 0, 0, 256, 128, 64, 32);
    in.Flush();
    ASSERT_EQ(rec.batches.size(), 1u);
    // Six vertices of 4 position floats plus s and t.
    ASSERT_EQ(rec.batches[0].size(), 6u * 6);
    // Corner 66, the second vertex of the second triangle: one byte a texel, 64 x 32.
    EXPECT_FLOAT_EQ(rec.batches[0][4 * 6 + 4], 1);
    EXPECT_FLOAT_EQ(rec.batches[0][4 * 6 + 5], 1);
}

// Widths scale by 1280 / 320 = 4 and heights by 720 / 240 = 3, so 160 x 1 becomes 640 x 3. At a
// rendered size of 1 x 1 the division would give 0, and the result is raised to 1.
TEST_F(RectangleFixture, HelpersScaleToTheRenderedSize) {
    RenderAt(1280, 720);
    EXPECT_FLOAT_EQ(in.AdjXForAspectRatio(1), 0.75f);
    uint32_t w = 160, h = 1;
    in.AdjustWidthHeightForScale(w, h, 320, 240);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 3u);
    RenderAt(1, 1);
    w = h = 1;
    in.AdjustWidthHeightForScale(w, h, 320, 240);
    EXPECT_EQ(w, 1u) << "never 0";
    EXPECT_EQ(h, 1u);
}

}  // namespace
}  // namespace zp2test

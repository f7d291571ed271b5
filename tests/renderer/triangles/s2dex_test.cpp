// S2DEX backgrounds and sprites: the image loaded whole and drawn as one
// texture rectangle.
#include <memory>
#include <utility>
#include <ostream>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "tests/renderer/triangles/triangle_fixture.h"

namespace zp2test {
namespace {

// Calls the S2DEX background and sprite handlers and checks the load state, tile 0 and the corners
// of the one rectangle they draw. Backgrounds describe their own image, so they fill
// texture_to_load, slot 0 and tile 0 before drawing; a sprite uses tile 0 as it finds it. The
// corners can be read right after the call, but uploads and draws show up in the recorder only
// after a Flush. SetUp picks a mode that reads texel 0, because a full-screen rectangle without a
// texel would be stretched.
struct S2dexFixture : TriangleFixture {
    void SetUp() override {
        TriangleFixture::SetUp();
        in.mRdp.mState.combine_mode = kTexel0Mode;
    }
    void TearDown() override {
        Fast::GfxSetResourceManager(nullptr);
        TriangleFixture::TearDown();
    }
    const Fast::LoadedVertex& Corner(int i) const { return in.mRsp.loaded_vertices[Fast::kMaxVertices + i]; }
    // A background of w x h texels (10.2 sizes) over image, at frame (fx, fy) in 10.2.
    Fast::F3DuObjBg Bg(uint16_t w, uint16_t h, int16_t fx, int16_t fy, uint8_t fmt = 0, uint8_t siz = 2) {
        Fast::F3DuObjBg bg{};
        bg.imageW = uint16_t(w * 4);
        bg.imageH = uint16_t(h * 4);
        bg.frameX = fx;
        bg.frameY = fy;
        bg.frameW = uint16_t(w * 4);
        bg.frameH = uint16_t(h * 4);
        // The background only points at the fixture's image, which therefore has to live until the
        // Flush that uploads it.
        bg.imagePtr = image.data();
        bg.imageFmt = fmt;
        bg.imageSiz = siz;
        return bg;
    }
    // Clip x and y of a 10.2 screen position on the native screen.
    static float X(float x) { return x / 640 - 1; }
    static float Y(float y) { return 1 - y / 480; }
    std::vector<uint32_t> image = std::vector<uint32_t>(64 * 32, 0xFFFFFFFF);  // room for 32-bit texels
};

TEST_F(S2dexFixture, ACopyBackgroundCoversItsImageOneTexelAPixel) {
    in.mRdp.mState.other_mode_h = 2u << 20;  // copy
    const Fast::F3DuObjBg bg = Bg(64, 32, 40, 80);
    in.Gfxs2dexBgCopy(&bg);
    const Fast::RdpState& rdp = in.mRdp.mState;
    EXPECT_EQ(rdp.texture_to_load.addr, reinterpret_cast<const uint8_t*>(image.data()));
    EXPECT_EQ(rdp.texture_to_load.siz, 2);
    EXPECT_EQ(rdp.texture_to_load.width, 0u);
    EXPECT_EQ(rdp.loaded_texture[0].addr, rdp.texture_to_load.addr);
    EXPECT_EQ(rdp.loaded_texture[0].size_bytes, 64u * 32 * 2) << "the whole image, 16-bit";
    const Fast::TileDescriptor& t0 = rdp.texture_tile[0];
    EXPECT_EQ(t0.line_size_bytes, 128u);
    EXPECT_EQ(t0.cms, 2);
    EXPECT_EQ(t0.cmt, 2);
    // The tile's far corner is the full size in quarter texels, 64 * 4 and 32 * 4, not the last
    // texel.
    EXPECT_EQ(t0.lrs, 256);
    EXPECT_EQ(t0.lrt, 128);
    // (10, 20) to (74, 52) in pixels, s 0 to 64 and t 0 to 32 texels.
    EXPECT_FLOAT_EQ(Corner(0).x, X(40));
    EXPECT_FLOAT_EQ(Corner(0).y, Y(80));
    // Copy mode adds a pixel to a rectangle's far edges, which must not show here: the frame ends
    // exactly 64 pixels after its start.
    EXPECT_FLOAT_EQ(Corner(2).x, X(40 + 256));
    EXPECT_FLOAT_EQ(Corner(2).y, Y(80 + 128));
    EXPECT_FLOAT_EQ(Corner(0).u, 0);
    EXPECT_FLOAT_EQ(Corner(2).u, 64 * 32);
    EXPECT_FLOAT_EQ(Corner(2).v, 32 * 32);
    in.Flush();
    ASSERT_EQ(rec.batches.size(), 1u);
    EXPECT_EQ(Count("DrawTriangles"), 1u);
    EXPECT_EQ(Count("UploadTexture"), 1u);
}

TEST_F(S2dexFixture, AMirroredCopyBackgroundRunsFromTheRightEnd) {
    in.mRdp.mState.other_mode_h = 2u << 20;
    Fast::F3DuObjBg bg = Bg(64, 32, 0, 0);
    bg.imageFlip = 1;
    in.Gfxs2dexBgCopy(&bg);
    // 256 quarter texels times 8 gives 2048, the 64 texels of the width in 1/32 units. Only s runs
    // backwards; t still goes from top to bottom.
    EXPECT_FLOAT_EQ(Corner(0).u, 8 * 256);
    EXPECT_FLOAT_EQ(Corner(2).u, 0);
    EXPECT_FLOAT_EQ(Corner(2).v, 32 * 32);
}

struct OneCycleCase {
    const char* name;
    uint8_t fmt, siz;
    uint16_t imageX;  // 10.5
    uint16_t flip;
    // The width set for the load, the bytes placed in slot 0 and the bytes in one line of tile 0.
    uint32_t loadWidth, loadBytes, line;
    float s0, s1;  // s of the left and right corners
    friend void PrintTo(const OneCycleCase& c, std::ostream* os) { *os << c.name; }
};

class OneCycleBackground : public S2dexFixture, public ::testing::WithParamInterface<OneCycleCase> {};

TEST_P(OneCycleBackground, LoadsInItsOwnFormatAndSpansTheFrame) {
    const OneCycleCase& c = GetParam();
    Fast::F3DuObjBg bg = Bg(64, 32, 0, 0, c.fmt, c.siz);
    bg.imageX = c.imageX;
    bg.imagePal = 5;
    bg.imageFlip = c.flip;
    in.Gfxs2dexBg1cyc(&bg);
    const Fast::RdpState& rdp = in.mRdp.mState;
    EXPECT_EQ(rdp.texture_to_load.siz, c.siz) << c.name;
    EXPECT_EQ(rdp.texture_to_load.width, c.loadWidth) << c.name;
    // The load goes through tile 7 and the drawing through tile 0, so the format has to reach
    // both.
    EXPECT_EQ(rdp.texture_tile[7].fmt, c.fmt) << c.name;
    EXPECT_EQ(rdp.loaded_texture[0].size_bytes, c.loadBytes) << c.name;
    const Fast::TileDescriptor& t0 = rdp.texture_tile[0];
    EXPECT_EQ(t0.fmt, c.fmt) << c.name;
    EXPECT_EQ(t0.siz, c.siz) << c.name;
    EXPECT_EQ(t0.palette, 5) << c.name;
    EXPECT_EQ(t0.line_size_bytes, c.line) << c.name;
    EXPECT_FLOAT_EQ(Corner(0).x, -1) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).x, X(256)) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).y, Y(128)) << c.name;
    EXPECT_FLOAT_EQ(Corner(0).u, c.s0) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).u, c.s1) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).v, 32 * 32) << c.name;
    in.Flush();
    // The uploaded picture is 64 x 32 in every case, even where the start offset shortens the
    // tile's line to 56 texels.
    EXPECT_EQ(Count("UploadTexture 64 32"), 1u) << c.name;
    EXPECT_EQ(Count("DrawTriangles"), 1u) << c.name;
}

// The 4-bit case loads half a byte a texel, 1024 bytes. With the offset, s starts at 8 texels, 256
// units, and still spans the 64 texels of the frame; mirrored, it runs from 2048 down to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, OneCycleBackground,
    ::testing::Values(OneCycleCase{"8-bit IA", 3, 1, 0, 0, 64, 64 * 32, 64, 0, 64 * 32},
                      OneCycleCase{"16-bit RGBA", 0, 2, 0, 0, 64, 64 * 32 * 2, 128, 0, 64 * 32},
                      // 10.5 image x, read as the line's start at a quarter of it: (64 - 8) texels.
                      OneCycleCase{"8-bit from image x 32", 4, 1, 32, 0, 64, 64 * 32, 56, 256, 256 + 64 * 32},
                      // 56 texels: 28 bytes, rounded up to whole 8-byte words.
                      OneCycleCase{"4-bit, line rounded up", 4, 0, 32, 0, 64, 64 * 32 / 2, 32, 256, 256 + 64 * 32},
                      OneCycleCase{"32-bit, line in 16-bit room", 0, 3, 32, 0, 64, 64 * 32 * 4, 112, 256,
                                   256 + 64 * 32},
                      OneCycleCase{"mirrored", 3, 1, 0, 1, 64, 64 * 32, 64, 8 * 256, 8 * 256 - 64 * 32}));

TEST_F(S2dexFixture, ABackgroundNamedAsAResourceDrawsNothing) {
    auto manager = std::make_shared<Ship::ResourceManager>(nullptr);
    Fast::GfxSetResourceManager(manager);
    // A name counts only at an even address, which the alignment guarantees.
    alignas(8) static const char kName[] = "__OTR__textures/background";
    Fast::F3DuObjBg bg = Bg(64, 32, 0, 0);
    bg.imagePtr = kName;
    // A marker value: if a handler set up tile 0 before giving up, it would no longer be 12.
    in.mRdp.mState.texture_tile[0].lrs = 12;
    for (auto draw : {&Fast::Interpreter::Gfxs2dexBgCopy, &Fast::Interpreter::Gfxs2dexBg1cyc}) {
        (in.*draw)(&bg);
        // The Flush brings out any triangle that might still be waiting in the batch.
        in.Flush();
        EXPECT_TRUE(rec.calls->empty());
        EXPECT_EQ(in.mRdp.mState.texture_to_load.addr, nullptr);
        EXPECT_EQ(in.mRdp.mState.loaded_texture[0].addr, nullptr);
        EXPECT_EQ(in.mRdp.mState.texture_tile[0].lrs, 12);
    }
}

struct SpriteCase {
    const char* name;
    int16_t x, y;             // 10.2
    // Texels per pixel, with 1024 as one. A larger scale makes a smaller sprite: 2048 halves it.
    uint16_t scaleW, scaleH;  // 5.10
    float ulx, uly, lrx, lry;
    float s1, t1;  // the lower-right corner's texture coordinates
    friend void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }
};

class Sprite : public S2dexFixture, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(Sprite, ScalesItsImageFromTheTileOrigin) {
    const SpriteCase& c = GetParam();
    Fast::TileDescriptor& t0 = in.mRdp.mState.texture_tile[0];
    t0.uls = 4;  // texel 1
    t0.ult = 8;  // texel 2
    Fast::F3DuObjSprite sprite{};
    sprite.objX = c.x;
    sprite.objY = c.y;
    sprite.scaleW = c.scaleW;
    sprite.scaleH = c.scaleH;
    // Image sizes are in 1/32 texel, so 32 texels are 32 << 5.
    sprite.imageW = 32 << 5;
    sprite.imageH = 16 << 5;
    in.Gfxs2dexRecyCopy(&sprite);
    EXPECT_FLOAT_EQ(Corner(0).x, X(c.ulx)) << c.name;
    EXPECT_FLOAT_EQ(Corner(0).y, Y(c.uly)) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).x, X(c.lrx)) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).y, Y(c.lry)) << c.name;
    // The tile's origin is in quarter texels and s in 1/32, so 4 becomes 32 and 8 becomes 64.
    EXPECT_FLOAT_EQ(Corner(0).u, 32) << c.name;
    EXPECT_FLOAT_EQ(Corner(0).v, 64) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).u, c.s1) << c.name;
    EXPECT_FLOAT_EQ(Corner(2).v, c.t1) << c.name;
}

// Positions drop to whole pixels, rounding down even below zero: 41 becomes 40 and -41 becomes
// -44. The far s follows the cut size: 21 pixels at 1.5 texels make 21 * 48 units past the
// origin's 32.
INSTANTIATE_TEST_SUITE_P(
    Table, Sprite,
    ::testing::Values(
        // 32 x 16 texels at (10, 20): x at 1:1 ends at 42; y at 2 texels a pixel ends at 28.
        SpriteCase{"whole and doubled", 41, 83, 1024, 2048, 40, 80, 168, 112, 32 + 32 * 32, 64 + 16 * 32},
        // 32 / 1.5 = 21.3 pixels, cut to 21; 16 / 0.5 = 32.
        SpriteCase{"one and a half, one half", 40, 80, 1536, 512, 40, 80, 124, 208, 32 + 21 * 48, 64 + 32 * 16},
        SpriteCase{"left of the screen", -41, 0, 1024, 1024, -44, 0, 84, 64, 32 + 32 * 32, 64 + 16 * 32}));

// The drawn size is the image size divided by the scale, so a zero in either direction must stop
// the sprite before the division.
TEST_F(S2dexFixture, AZeroScaledSpriteDrawsNothing) {
    Fast::F3DuObjSprite sprite{};
    sprite.imageW = 32 << 5;
    sprite.imageH = 16 << 5;
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{0, 1024}, {1024, 0}}) {
        sprite.scaleW = w;
        sprite.scaleH = h;
        in.Gfxs2dexRecyCopy(&sprite);
        in.Flush();
        EXPECT_TRUE(rec.calls->empty()) << w << " x " << h;
    }
}

}  // namespace
}  // namespace zp2test

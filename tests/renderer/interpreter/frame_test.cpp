// One small frame of the game's commands, end to end: what the back end is told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/renderer/interpreter/handlers_fixture.h"
#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::Placed;

class Frame : public zp2test::HandlersFixture {};

// Copies an object's bytes as they lie in memory, so 16-bit values keep host order, which is what
// the host-order lists point at.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

// Runs one list through loading, drawing, filling and a texture rectangle, then compares the
// complete call log in order. An added, dropped or reordered back-end call therefore fails the
// test even when the picture would be the same.
TEST_F(Frame, ViewportMatricesStripFillAndTextureRectangle) {
    // The scale is half the size in quarter pixels: 640 / 4 = 160, so the width is 320, and 480
    // gives 240 in the same way.
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    const Placed viewport = zp2test::Place(kData, Bytes(vp, sizeof vp));
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // 1 / 64 is exact in 16.16 (0x0400), so corners at 32 land on exactly 0.5 and can be compared
    // without a tolerance.
    const float scaled[4][4] = {{1 / 64.0f, 0, 0, 0}, {0, 1 / 64.0f, 0, 0}, {0, 0, 1 / 64.0f, 0}, {0, 0, 0, 1}};
    const Placed projection = zp2test::Place(kData + 0x40, zp2test::FixedMatrix(id));
    const Placed model = zp2test::Place(kData + 0x80, zp2test::FixedMatrix(scaled));
    std::vector<uint8_t> strip;
    const int16_t corners[4][2] = {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}};
    for (int i = 0; i < 4; ++i) {
        // Texture coordinates have five fraction bits, so 128 is four texels, the full width of
        // the texture.
        const std::vector<uint8_t> v = zp2test::HostVertex(corners[i][0], corners[i][1], 0, 0, int16_t(i % 2 ? 128 : 0),
                                                           int16_t(i >= 2 ? 128 : 0), 0xFFFFFFFF);
        strip.insert(strip.end(), v.begin(), v.end());
    }
    const Placed vertices = zp2test::Place(kData + 0x100, strip);
    // 4 x 4 texels of RGBA16, host order.
    std::vector<uint8_t> texels(32);
    for (size_t i = 0; i < 16; ++i) {
        const uint16_t c = uint16_t(0xF801 + i * 2);
        std::memcpy(&texels[i * 2], &c, 2);
    }
    const Placed texture = zp2test::Place(kData + 0x200, texels);
    const DisplayList::Cycle texel0{0, 0, 0, 1, 0, 0, 0, 1}, none{};
    DisplayList l = List();
    // Texels go in through tile 7 and are drawn through tile 0. Its line is 1 because four 16-bit
    // texels fill one 8-byte word, and its size ends at 12 because the last texel, 3, is given in
    // quarters. The closing PopMtx undoes the push made by the model matrix.
    l.Viewport(viewport.Host())
        .Mtx(projection.Host(), 0x4 | 0x2)  // projection, load
        .Mtx(model.Host(), 0x2 | 0x1)       // model view, load, push
        .SetScissor(0, 0, 0, 1280, 960)
        .SetCombine(texel0, none)
        .SetTImg(0, 2, 4, texture.Host())
        .SetTile({.siz = 2, .tile = 7})
        .LoadSync()
        .LoadBlock(7, 16)
        .PipeSync()
        .SetTile({.siz = 2, .line = 1, .tile = 0})
        .SetTileSize(0, 0, 0, 12, 12)
        .Texture(0xFFFF, 0xFFFF, 0, 0)
        .Vtx(vertices.Host(), 4)
        .Tri2(0, 1, 2, 0, 2, 3)
        .PipeSync()
        .SetOtherModeH(20, 2, 3u << 20)  // fill cycle
        .SetCImg(0, 2, 320, kData + 0x400)
        .SetFillColor(0x07C107C1)
        .FillRect(40, 40, 196, 96)
        .PipeSync()
        .SetOtherModeH(20, 2, 0)  // one cycle
        .TexRect(400, 400, 464, 464, 0, 0, 0, 0x400, 0x400)
        .PopMtx();
    Run(l);
    // This has to come before the log is joined: DrawnX flushes, and the last rectangle's draw
    // call may still be pending until then.
    const std::vector<float> x = DrawnX();
    std::string got;
    for (const std::string& line : *rec.calls) got += line + "\n";
    // The strip's program and texture, the fill's shade program, then the
    // rectangle back on the strip's program with the cached texture.
    EXPECT_EQ(got,
              "SetDepthTestAndMask 0 0\n"
              "SetZmodeDecal 0\n"
              "SetViewport 0 0 320 240\n"
              "SetScissor 0 0 320 240\n"
              "SelectTexture 0 1\n"
              "SetSamplerParameters 0 0 0 0\n"
              "UploadTexture 4 4\n"
              "SetSamplerParameters 0 0 2 2\n"
              "UnloadShader\n"
              "CreateAndLoadNewShader 2147516416 18446744073709420544\n"
              "SetUseAlpha 0\n"
              "SetCurrentPrimDepth 0.000000\n"
              "DrawTriangles 36 2\n"
              "UnloadShader\n"
              "CreateAndLoadNewShader 268439552 18446744073709420544\n"
              "DrawTriangles 42 2\n"  // the primitive depth the back end keeps is unchanged
              "UnloadShader\n"
              "LoadShader\n"
              "DrawTriangles 36 2\n");
    // Three batches of two triangles give 18 vertices. The batches start at 0, 6 and 12, the
    // indices read below.
    ASSERT_EQ(x.size(), 18u);
    // The strip through the scaled model view, corners 0 1 2 and 0 2 3.
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 6), std::vector<float>({-0.5f, 0.5f, 0.5f, -0.5f, 0.5f, -0.5f}));
    // Rectangle corners are in quarter pixels on a screen 1280 quarters wide, so 40 becomes 40 /
    // 640 - 1 = -0.9375.
    EXPECT_FLOAT_EQ(x[6], 40 / 640.0f - 1);
    EXPECT_FLOAT_EQ(x[12], 400 / 640.0f - 1);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, 1);
}

}  // namespace

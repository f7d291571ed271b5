// Frames run by the interpreter on the OpenGL back end and the real window
// (SDL2 and Mesa under Xvfb), read back from the window.
#include <gtest/gtest.h>

// Must come before GL/gl.h: the header declares the newer entry points as functions only when this
// macro is already defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/fast/gfx_bridge.h"
#include "portkit/window/sdl_window_backend.h"
#include "renderer/gfx_opengl/gfx_opengl.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::kHostOrder;

// The list and the data it points to sit 0x10000 bytes apart, so neither overwrites the other.
constexpr uint32_t kList = 0x80400000, kData = 0x80410000;
constexpr int kWidth = 640, kHeight = 480;  // the window without a configured size

// Reads one pixel back and drops its alpha. GL counts y from the bottom row, so (0, 0) is the
// lower left corner. The window's GL context must be current.
std::array<int, 3> Rgb(int x, int y) {
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

class InterpreterOnGl : public ::testing::Test {
protected:
    // Without a display the skip leaves the pointers null. TearDown still runs then, and its
    // resets accept that.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
        config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
        cvars = std::make_shared<Ship::ConsoleVariable>(config);
        cvars->SetInteger("gVsyncEnabled", 0);
        interpreter = std::make_shared<Fast::Interpreter>();
        window = std::make_shared<Fast::Fast3dWindow>(config, cvars, std::make_shared<Fast::GfxWindowBackendSDL2>(),
                                                      std::make_shared<Fast::GfxRenderingAPIOGL>(cvars, nullptr),
                                                      interpreter);
        window->Init();
        Fast::GfxSetInstance(interpreter);
        Fast::gZp2VtxSnap = 0;
    }
    void TearDown() override {
        // The bridge lets go of the interpreter first, so it holds no instance while the window
        // and then the interpreter are released.
        Fast::GfxSetInstance(nullptr);
        window.reset();
        interpreter.reset();
    }
    // Runs the list into the window; its pixels stay readable until the frame is presented.
    void Run(const DisplayList& l) {
        interpreter->StartFrame();
        interpreter->Run(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(l.Place(kList).Host())), {});
    }
    static DisplayList WholeScreen() {
        DisplayList l(kHostOrder);
        // Scissor corners are in quarter pixels: 320 << 2 is 1280, the right edge of a 320x240
        // screen.
        l.SetScissor(0, 0, 0, 320 << 2, 240 << 2);
        return l;
    }

    zp2test::TempDir dir;
    std::shared_ptr<Ship::Config> config;
    std::shared_ptr<Ship::ConsoleVariable> cvars;
    std::shared_ptr<Fast::Interpreter> interpreter;
    std::shared_ptr<Fast::Fast3dWindow> window;
};

TEST_F(InterpreterOnGl, FillModeFillRectangleColoursTheWholeWindow) {
    DisplayList l = WholeScreen();
    l.SetCImg(0, 2, 320, 0x80500000u).SetZImg(0x80600000u);  // not a depth clear
    // 3 << 20 selects fill mode. The fill colour holds two 16-bit pixels, each 0x07C1: red 0, all
    // five green bits set, blue 0, alpha 1, which reads back as (0, 255, 0). Fill mode includes
    // the last pixel, so 319 and 239 reach the far edges.
    l.RdpSetOtherMode(3u << 20, 0).SetFillColor(0x07C107C1u).FillRect(0, 0, 319 << 2, 239 << 2).End();
    Run(l);
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}, {0, kHeight - 1}})
        EXPECT_EQ(Rgb(x, y), (std::array<int, 3>{0, 255, 0})) << x << "," << y;
}

TEST_F(InterpreterOnGl, ShadedTriangleHasItsVertexColourAtItsCentre) {
    // Vertices at 100 land at 100 / 128, about 0.78 of the half window. The left corner is then
    // near x = 70 of 640, which leaves (5, 5) outside the triangle.
    const float scale[4][4] = {{1 / 128.0f, 0, 0, 0}, {0, 1 / 128.0f, 0, 0}, {0, 0, 1 / 128.0f, 0}, {0, 0, 0, 1}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    zp2test::Place(kData, zp2test::FixedMatrix(identity));
    zp2test::Place(kData + 0x40, zp2test::FixedMatrix(scale));
    // Scale and translation are in quarter pixels: 640 / 4 = 160 and 480 / 4 = 120, half of a
    // 320x240 screen.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    std::memcpy(zp2_n64_to_pc(kData + 0x80), viewport, sizeof viewport);
    std::vector<uint8_t> vertices;
    for (const auto& [x, y] : {std::pair{-100, -100}, {100, -100}, {0, 100}}) {
        const auto v = zp2test::HostVertex(int16_t(x), int16_t(y), 0, 0, 0, 0, 0x4080C0FFu);
        vertices.insert(vertices.end(), v.begin(), v.end());
    }
    zp2test::Place(kData + 0x100, vertices);
    // The combiner computes (a - b) * c + d. With the first three inputs zero only d, the shade
    // colour, is left.
    const DisplayList::Cycle shade{0, 0, 0, 4, 0, 0, 0, 4};
    DisplayList l = WholeScreen();
    l.Viewport(kData + 0x80).Mtx(kData, 4 | 2).Mtx(kData + 0x40, 2);
    // Clearing every mode first turns lighting off, so the vertex bytes are taken as a colour and
    // not as a normal.
    l.ClearGeometryMode(0xFFFFFFFFu).SetGeometryMode(0x4 | 0x200000).RdpSetOtherMode(0, 0).SetCombine(shade, shade);
    l.Vtx(kData + 0x100, 3).Tri1(0, 1, 2).End();
    Run(l);
    // Triangles still waiting in the batch have to reach GL before the pixel is read.
    interpreter->Flush();
    EXPECT_EQ(Rgb(kWidth / 2, kHeight / 2), (std::array<int, 3>{0x40, 0x80, 0xC0}));
    EXPECT_EQ(Rgb(5, 5), (std::array<int, 3>{0, 0, 0})) << "outside it the clear stays";
}

TEST_F(InterpreterOnGl, AfterAFullDepthClearPixelDepthIsFar) {
    DisplayList l = WholeScreen();
    Run(l.End());
    // Only (10, 10) is prepared; the first question below is for another pixel and must be
    // answered as well.
    interpreter->GetPixelDepthPrepare(10, 10);
    EXPECT_EQ(interpreter->GetPixelDepth(160, 120), 65532);
    EXPECT_EQ(GfxGetPixelDepth(10, 10), 65532) << "the kit's bridge reaches the same answer";
}

}  // namespace

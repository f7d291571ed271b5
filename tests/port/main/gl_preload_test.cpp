// The OpenGL driver preload: when it is worth starting, and that a window
// opened while it runs still gets a working context (SDL2 and Mesa, under
// Xvfb).
#include "port/main/gl_preload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/real_window.h"

namespace {

// A null stands for an unset variable. A display must be named and the driver must be unset, empty
// or exactly x11; the driver cannot make up for a lacking display.
TEST(GlPreload, StartsOnlyForSdlsX11Video) {
    struct Case {
        const char* display;
        const char* driver;
        bool wanted;
    };
    const Case cases[] = {
        {":0", nullptr, true},     {":0", "", true},         {":12.0", "x11", true},
        {nullptr, nullptr, false}, {"", nullptr, false},     {nullptr, "x11", false},
        {":0", "wayland", false},  {":0", "dummy", false},   {":0", "offscreen", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zp2GlPreloadWanted(c.display, c.driver), c.wanted)
            << (c.display ? c.display : "(unset)") << " / " << (c.driver ? c.driver : "(unset)");
}

// These tests need an X display and SDL's own choice of video driver, so SDL_VIDEODRIVER set to
// anything, x11 included, skips them.
class GlPreloadWindow : public zp2test::RealWindowTest {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && *driver) GTEST_SKIP() << "SDL_VIDEODRIVER is set";
    }
    void TearDown() override {
        // The hook goes first: it is a global that outlives the test, and its lambda reads through
        // sWindow, which dangles once the window is reset.
        Fast::gZp2AfterRun = nullptr;
        window.reset();
    }
};

TEST_F(GlPreloadWindow, TheDriverLoadsThroughADisplayThatAnswersAndNotOtherwise) {
    int unused = 900;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    const std::string nobody = ":" + std::to_string(unused);
    // Starting with text in it shows that a successful load empties the reason rather than leaving
    // it alone.
    std::string why = "left over";
    EXPECT_TRUE(Zp2LoadGlDriver(nullptr, &why)) << why;
    EXPECT_EQ(why, "");
    EXPECT_FALSE(Zp2LoadGlDriver(nobody.c_str(), &why));
    EXPECT_EQ(why, "could not open the display");
    EXPECT_TRUE(Zp2LoadGlDriver(std::getenv("DISPLAY"), &why)) << why;
    EXPECT_EQ(why, "");
    EXPECT_TRUE(Zp2LoadGlDriver(nullptr, nullptr));
}

uint16_t sCentre = 0;
Fast::Fast3dWindow* sWindow = nullptr;

TEST_F(GlPreloadWindow, AWindowOpenedWhileTheDriverLoadsDrawsItsFrame) {
    std::string why;
    // Holds only while nothing in this process has called Zp2PreloadGl; the direct Zp2LoadGlDriver
    // calls above do not count as a start.
    EXPECT_FALSE(Zp2GlPreloadResult(&why));
    EXPECT_EQ(why, "not started");

    Zp2PreloadGl();
    Open();  // at once: the window's own driver start meets the preload's
    sWindow = window.get();
    Fast::gZp2AfterRun = [] {
        const uint32_t w = sWindow->GetWidth(), h = sWindow->GetHeight();
        std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
        sWindow->GetRenderingAPI()->ReadFramebufferToCPU(0, w, h, pixels.data());
        // Rows are w pixels long with no padding: at 640 by 480 the centre is element 240 x 640 +
        // 320 = 153,920.
        sCentre = pixels[(h / 2) * w + w / 2];
    };
    static const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};
    // Differs from the cleared colour expected below, so the check fails if the hook never runs.
    sCentre = 0xFFFF;
    ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    EXPECT_EQ(sCentre, 0x0001);  // cleared to opaque black

    EXPECT_TRUE(Zp2GlPreloadResult(&why)) << why;
    EXPECT_EQ(why, "");
    Zp2PreloadGl();  // a second start changes nothing
    EXPECT_TRUE(Zp2GlPreloadResult(&why));
}

}  // namespace

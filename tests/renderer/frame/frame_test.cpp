// Frame start and end for each window, multiplier and MSAA: where the game is
// drawn and how it reaches the window; frame buffers following the window;
// the pixel-depth queries and their mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::FrameRig;
using zp2test::kHostOrder;
using Lines = std::vector<std::string>;

constexpr uint32_t kList = 0x80400000;

// A list that draws nothing, so the calls logged for a run are those of its frame start and end
// alone.
uint32_t EndOnly() { return DisplayList(kHostOrder).End().Place(kList).Host(); }

// The aspect is a global that any started frame changes, so its first value can be seen only in a
// fresh child.
TEST(FrameStart, AspectIsFourThirdsUntilTheFirstFrameThenTheWindows) {
    const zp2test::ChildResult r = zp2test::RunInChild([] {
        CHILD_EXPECT(Fast::gZp2ScreenAspect.load() == 4.0f / 3.0f);
        FrameRig rig(1280, 720);
        // Making the rig runs Init with the window's size, yet the aspect has to stay until
        // StartFrame.
        CHILD_EXPECT(Fast::gZp2ScreenAspect.load() == 4.0f / 3.0f);
        rig.in.StartFrame();
        CHILD_EXPECT(Fast::gZp2ScreenAspect.load() == 1280.0f / 720.0f);
        CHILD_EXPECT(std::abs(Fast::gZp2ScreenAspect.load() - 1.7777778f) < 1e-6f);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// StartFrame and Run are logged apart: the first sizes frame buffers 1 and 2, the second sets up
// the window's frame buffer 0 and draws. The scale passed to StartDrawToFramebuffer is the
// target's height over 240, so 720 gives 3 and 1440 gives 6. The picture texture is 0 when the
// picture is already in the window.
TEST(FrameStart, WindowMultiplierAndMsaaChooseWhereTheGameIsDrawnAndHowItIsShown) {
    struct Case {
        const char* name;
        float multiplier;
        uint32_t msaa;
        Lines startFrame, run;
        uint32_t pictureTexture;
    };
    const Case cases[] = {
        {"the window's size, no MSAA: straight into the window",
         1, 1, {},
         {"UpdateFramebufferParameters 0 1280 720 1 0 1 1 1", "StartFrame", "StartDrawToFramebuffer 0 3.000000",
          "ClearFramebuffer 1 1"},
         0},
        {"multiplier 2: into the game frame buffer, shown by its texture",
         2, 1, {"UpdateFramebufferParameters 1 2560 1440 1 1 1 1 1"},
         {"UpdateFramebufferParameters 0 1280 720 1 0 1 1 0", "StartFrame", "StartDrawToFramebuffer 1 6.000000",
          "ClearFramebuffer 1 1", "StartDrawToFramebuffer 0 1.000000", "ClearFramebuffer 1 1"},
         101},
        {"MSAA 4 at the window's size: resolved into the window",
         1, 4, {"UpdateFramebufferParameters 1 1280 720 4 0 1 1 1"},
         {"UpdateFramebufferParameters 0 1280 720 1 0 1 1 0", "StartFrame", "StartDrawToFramebuffer 1 3.000000",
          "ClearFramebuffer 1 1", "StartDrawToFramebuffer 0 1.000000", "ClearFramebuffer 1 1",
          "ResolveMSAAColorBuffer 0 1"},
         0},
        {"MSAA 4 at another size: resolved into the resolved frame buffer",
         2, 4,
         {"UpdateFramebufferParameters 1 2560 1440 4 1 1 1 1", "UpdateFramebufferParameters 2 2560 1440 1 0 0 0 0"},
         {"UpdateFramebufferParameters 0 1280 720 1 0 1 1 0", "StartFrame", "StartDrawToFramebuffer 1 6.000000",
          "ClearFramebuffer 1 1", "StartDrawToFramebuffer 0 1.000000", "ClearFramebuffer 1 1",
          "ResolveMSAAColorBuffer 2 1"},
         102},
    };
    const uint32_t list = EndOnly();
    for (const Case& c : cases) {
        // Each case gets a new rig, because sizes left from the case before would suppress the
        // updates expected here.
        FrameRig rig(1280, 720, c.multiplier, c.msaa);
        rig.in.StartFrame();
        EXPECT_EQ(*rig.calls, c.startFrame) << c.name;
        rig.calls->clear();
        Fast::gZp2VtxSnap = 0;
        rig.in.Run(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(list)), {});
        EXPECT_EQ(*rig.calls, c.run) << c.name;
        EXPECT_EQ(rig.in.GameFramebufferTexture(), c.pictureTexture) << c.name;
        // Only the multiplier decides this; MSAA at the window's size still matches.
        EXPECT_EQ(rig.in.ViewportMatchesRendererResolution(), c.multiplier == 1) << c.name;
    }
}

// Half of 1280 x 720 is 640 x 360. A window of 0 x 0 is raised to 1 x 1, which also keeps the
// aspect at 1 instead of dividing zero by zero.
TEST(FrameStart, CurrentSizeIsTheWindowTimesTheMultiplierAndNeverEmpty) {
    FrameRig rig(1280, 720, 0.5f);
    rig.in.StartFrame();
    uint32_t w = 0, h = 0;
    rig.in.GetCurDimensions(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 360u);
    rig.window.width = 0;
    rig.window.height = 0;
    rig.in.StartFrame();
    rig.in.GetCurDimensions(&w, &h);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(Fast::gZp2ScreenAspect.load(), 1.0f);
}

// The last argument of CreateFrameBuffer says whether the buffer follows the window. The first one
// covers the whole 320 x 240 screen, so it gets the window's full 640 x 480, while the other keeps
// its 64 x 64.
TEST(FrameStart, AResizedWindowResizesOnlyFrameBuffersThatFollowIt) {
    FrameRig rig(640, 480);
    const int follows = rig.in.CreateFrameBuffer(320, 240, 320, 240, 1);
    const int fixed = rig.in.CreateFrameBuffer(64, 64, 320, 240, 0);
    EXPECT_EQ(*rig.calls, (Lines{"CreateFramebuffer", "UpdateFramebufferParameters 3 640 480 1 1 1 1 1",
                                 "CreateFramebuffer", "UpdateFramebufferParameters 4 64 64 1 1 1 1 1"}));
    // Init has already taken 0 to 2, so new frame buffers start at 3.
    EXPECT_EQ(follows, 3);
    EXPECT_EQ(fixed, 4);
    // The first start settles the sizes, and its calls are dropped so that the second shows what
    // an unchanged window costs.
    rig.in.StartFrame();
    rig.calls->clear();
    rig.in.StartFrame();
    EXPECT_EQ(*rig.calls, Lines{}) << "the same size again";
    rig.window.width = 800;
    rig.window.height = 601;
    rig.in.StartFrame();
    EXPECT_EQ(*rig.calls, (Lines{"UpdateFramebufferParameters 3 800 601 1 1 1 1 1"}));
}

// The renderer has to finish between the two halves of the window's swap, which the shared log can
// show.
TEST(FrameEnd, PresentsThroughBothBackEndsInOrder) {
    FrameRig rig;
    rig.in.EndFrame();
    EXPECT_EQ(*rig.calls, (Lines{"EndFrame", "window SwapBuffersBegin", "FinishRender", "window SwapBuffersEnd"}));
}

// The calls are those of an ordinary run at multiplier 2, although there is no list: the game
// frame buffer is cleared and then shown by its texture.
TEST(FrameEnd, GuiOnlyFrameClearsAndShowsTheGameFrameBuffer) {
    FrameRig rig(1280, 720, 2);
    rig.in.StartFrame();
    rig.calls->clear();
    rig.in.RunGuiOnly();
    EXPECT_EQ(*rig.calls, (Lines{"UpdateFramebufferParameters 0 1280 720 1 0 1 1 0", "StartFrame",
                                 "StartDrawToFramebuffer 1 6.000000", "ClearFramebuffer 1 1",
                                 "StartDrawToFramebuffer 0 1.000000", "ClearFramebuffer 1 1"}));
    EXPECT_EQ(rig.in.GameFramebufferTexture(), 101u);
}

TEST(PixelDepth, PreparedPointsCostOneReadAndACachedPointNone) {
    FrameRig rig;
    const uint32_t list = EndOnly();
    rig.Frame(list);
    // The recording back end gives this one answer for every point, so the number of reads, not
    // the value, tells whether the cache worked.
    rig.api.depthAnswer = 777;
    rig.calls->clear();
    rig.in.GetPixelDepthPrepare(10, 10);
    rig.in.GetPixelDepthPrepare(20, 20);
    EXPECT_EQ(*rig.calls, Lines{}) << "nothing is read while points are prepared";
    // A point that was not prepared triggers the read, and the two waiting points go along with
    // it, so the log shows one call for 3 points. The next two queries are answered from the
    // cache.
    EXPECT_EQ(rig.in.GetPixelDepth(30, 30), 777);
    EXPECT_EQ(rig.in.GetPixelDepth(10, 10), 777);
    EXPECT_EQ(rig.in.GetPixelDepth(20, 20), 777);
    EXPECT_EQ(*rig.calls, (Lines{"GetPixelDepth 0 3"}));
    // A new run may change the depths, so old answers must go. The read after it covers just 1
    // point, which shows that the prepared points are gone too.
    rig.Frame(list);
    rig.calls->clear();
    rig.in.GetPixelDepth(10, 10);
    EXPECT_EQ(*rig.calls, (Lines{"GetPixelDepth 0 1"})) << "the cache is emptied at the next run";
}

// At multiplier 2 the game is drawn into frame buffer 1, so the depth has to come from there and
// not from the window's 0.
TEST(PixelDepth, ReadsTheGameFrameBufferWhenTheGameIsDrawnThere) {
    FrameRig rig(1280, 720, 2);
    rig.Frame(EndOnly());
    rig.calls->clear();
    rig.in.GetPixelDepth(1, 1);
    EXPECT_EQ(*rig.calls, (Lines{"GetPixelDepth 1 1"}));
}

// The point (100, 50) doubles to (200, 100) at 640 x 480. In the window the viewport adds 10 to x,
// and y gains the 600 - 20 - 480 = 100 rows left on the other side of it, giving (210, 200). In
// the kit frame buffer y scales by 300 / 240 to 62.5.
TEST(PixelDepth, MapsN64PixelsToTheTargetAndIntoTheWindowWhenDrawnThere) {
    struct Case {
        const char* name;
        bool rendersToFb, fbActive;
        uint32_t msaa;
        float x, y;
    };
    // 640 x 480 rendered for 320 x 240; the game's part of a 600-high window starts at (10, 20).
    const Case cases[] = {
        {"straight into the window: moved by the viewport", false, false, 1, 210, 200},
        {"into the game frame buffer: its own coordinates", true, false, 1, 200, 100},
        {"MSAA at the window's size: window coordinates", true, false, 4, 210, 200},
        {"a kit frame buffer of 400 x 300 for 320 x 240", true, true, 1, 245, 62.5f},
    };
    for (const Case& c : cases) {
        FrameRig rig;
        Fast::Zp2FrameBuffer fb{320, 240, 400, 300, 320, 240, true, false};
        // The fields are set directly, with no frame run, because a StartFrame would work them out
        // again from the rig's window.
        rig.in.mCurDimensions.width = 640;
        rig.in.mCurDimensions.height = 480;
        rig.in.mGameWindowViewport = {10, 20, 640, 480};
        rig.in.mWindowHeight = 600;
        rig.in.mRendersToFb = c.rendersToFb;
        rig.in.mFbActive = c.fbActive;
        // Set in every case, but it counts only while mFbActive is true; the other cases show that
        // it is otherwise ignored.
        rig.in.mActiveFrameBuffer = &fb;
        rig.in.mMsaaLevel = c.msaa;
        float x = 100, y = 50;
        rig.in.AdjustPixelDepthCoordinates(x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.name;
        EXPECT_FLOAT_EQ(y, c.y) << c.name;
    }
}

// The first call sets copied and the second sees it set and does nothing, so one copy is logged
// for two requests.
TEST(FrameBuffers, CopiesAtTheCurrentSizeOnceWhenAsked) {
    FrameRig rig(640, 480, 2);
    rig.in.StartFrame();
    rig.calls->clear();
    bool copied = false;
    rig.in.CopyFrameBuffer(3, 0, true, &copied);
    rig.in.CopyFrameBuffer(3, 0, true, &copied);
    EXPECT_TRUE(copied);
    EXPECT_EQ(std::count(rig.calls->begin(), rig.calls->end(), "CopyFramebuffer 3 1"), 1)
        << "the game picture is the game frame buffer when drawn there";
}

TEST(Lifecycle, SpResetPutsTheLightsAndLookAtsBack) {
    FrameRig rig;
    Fast::RspState& rsp = rig.in.mRsp;
    // The state is first filled with values that differ from the reset ones, so a field the reset
    // forgot would be noticed.
    rsp.modelview_matrix_stack_size = 5;
    rsp.current_num_lights = 7;
    rsp.lights_changed = false;
    rsp.lookat[0].dir[0] = 5;
    // With an identity modelview the look-at directions pass through unturned, so (0, 127, 0)
    // gives the coefficients (0, 1, 0), scaled to length 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rsp.modelview_matrix_stack[0][r][c] = r == c ? 1.0f : 0.0f;
    rig.in.SpReset();
    EXPECT_EQ(rsp.modelview_matrix_stack_size, 1);
    EXPECT_EQ(rsp.current_num_lights, 2);
    EXPECT_TRUE(rsp.lights_changed);
    EXPECT_EQ(rsp.lookat[0].dir[0], 0);
    EXPECT_EQ(rsp.lookat[0].dir[1], 127);
    EXPECT_EQ(rsp.lookat[1].dir[0], 127);
    EXPECT_NEAR(rsp.current_lookat_coeffs[0][1], 1.0f, 1e-5f);
    EXPECT_NEAR(rsp.current_lookat_coeffs[1][0], 1.0f, 1e-5f);
    EXPECT_NEAR(rsp.current_lookat_coeffs[0][0], 0.0f, 1e-5f);
}

// Unlike the rigs, this Init is given console variables, and both settings must come from them.
// The two game frame buffers are only created here; their sizes wait for the first StartFrame.
TEST(Lifecycle, InitOpensTheWindowAndReadsResolutionAndMsaaSettings) {
    zp2test::TempDir dir;
    auto config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
    auto cvars = std::make_shared<Ship::ConsoleVariable>(config);
    cvars->SetFloat("gInternalResolution", 2.0f);
    cvars->SetInteger("gMSAAValue", 4);
    zp2test::CallLog calls = std::make_shared<std::vector<std::string>>();
    zp2test::RecordingRenderingAPI api{calls};
    zp2test::SizedWindow window{calls};
    Fast::Interpreter in;
    in.Init(&window, &api, "t", false, 800, 600, 0, 0, cvars, nullptr);
    EXPECT_EQ(*calls, (Lines{"Init", "UpdateFramebufferParameters 0 800 600 1 0 1 1 1", "CreateFramebuffer",
                             "CreateFramebuffer"}));
    EXPECT_EQ(in.mMsaaLevel, 4u);
    EXPECT_EQ(in.mCurDimensions.resolution_multiplier, 2.0f);
    EXPECT_NE(in.mTexUploadBuffer, nullptr);
    EXPECT_EQ(in.mTexUploadSide, 8192u);
    calls->clear();
    // Destroy also releases the upload buffer and clears its pointer, so the interpreter does not
    // keep a stale address.
    in.Destroy();
    EXPECT_EQ(*calls, (Lines{"window Destroy"}));
    EXPECT_EQ(in.mTexUploadBuffer, nullptr);
}

TEST(Window, AfterRunHookRunsOncePerRecordedRun) {
    zp2test::CallLog calls = std::make_shared<std::vector<std::string>>();
    auto interpreter = std::make_shared<Fast::Interpreter>();
    auto window = std::make_shared<Fast::Fast3dWindow>(nullptr, nullptr, std::make_shared<zp2test::SizedWindow>(calls),
                                                       std::make_shared<zp2test::RecordingRenderingAPI>(calls),
                                                       interpreter);
    window->Init(nlohmann::json::object());
    // The hook captures nothing, so the counter has to be static. Its initialiser runs once per
    // process, and setting it to 0 again keeps the counts right if the test is repeated.
    static int hooks = 0;
    hooks = 0;
    Fast::gZp2AfterRun = [] { ++hooks; };
    // Mode 1 makes the runs below record-only ones. The list is placed again for each, and the
    // hook has to have run by the time Zp2RunOnly returns.
    Fast::gZp2VtxSnap = 1;
    window->Zp2RunOnly(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(EndOnly())));
    EXPECT_EQ(hooks, 1);
    window->Zp2RunOnly(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(EndOnly())));
    EXPECT_EQ(hooks, 2);
    // This test shares its process with others, so both globals are put back; a later run would
    // otherwise only record and still call this hook.
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2AfterRun = nullptr;
}

}  // namespace

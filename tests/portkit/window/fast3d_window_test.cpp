// The window's frame calls on fake back ends: the order of a presented frame,
// the readiness check, recorded runs, pacing and the saved window settings.
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/gui/gui.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/screenless_imgui.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// Stands in for the real window and keeps its state in public fields that tests read or change
// directly. It writes to the same log as the recording rendering API, so calls to either appear in
// one sequence and their relative order can be checked.
class FakeWindowBackend : public Fast::GfxWindowBackend {
public:
    explicit FakeWindowBackend(Log log) : log_(std::move(log)) {}
    bool ready = true, running = false, fullscreen = false, vsync = false;
    int fps = 0, w = 0, h = 0, x = 0, y = 0;
    // Logs the arguments on one line, such as "window Init Brackenmoor OpenGL 0 800x600 at 40,30",
    // and keeps them so that GetDimensions and IsFullscreen answer with what was asked for.
    void Init(const char* title, const char* api, bool fs, uint32_t width, uint32_t height, int32_t px,
              int32_t py) override {
        log_->push_back(std::string("window Init ") + title + " " + api + " " + std::to_string(fs) + " " +
                        std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(px) + "," +
                        std::to_string(py));
        running = true;
        fullscreen = fs;
        w = static_cast<int>(width);
        h = static_cast<int>(height);
        x = px;
        y = py;
    }
    void Destroy() override {}
    void Close() override { running = false; }
    bool IsRunning() override { return running; }
    void HandleEvents() override { log_->push_back("window HandleEvents"); }
    void SetFullscreen(bool on) override { fullscreen = on; }
    bool IsFullscreen() override { return fullscreen; }
    void SetCursorVisibility(bool v) override { log_->push_back("cursor " + std::to_string(v)); }
    void SetMouseCapture(bool) override {}
    bool IsMouseCaptured() override { return false; }
    // Null pointers are skipped, so a caller may ask for just the size or just the position.
    void GetDimensions(uint32_t* pw, uint32_t* ph, int32_t* px, int32_t* py) override {
        if (pw) *pw = static_cast<uint32_t>(w);
        if (ph) *ph = static_cast<uint32_t>(h);
        if (px) *px = x;
        if (py) *py = y;
    }
    int GetCurrentRefreshRate() override { return 144; }
    bool IsFrameReady() override {
        log_->push_back("window IsFrameReady");
        return ready;
    }
    // ImGui's draw data is valid from Render until the next NewFrame, which is how this line can
    // tell whether the GUI was already rendered.
    void SwapBuffersBegin() override {
        // The GUI's pass must be rendered by now.
        log_->push_back(std::string("window SwapBuffersBegin, GUI rendered ") +
                        (ImGui::GetDrawData() && ImGui::GetDrawData()->Valid ? "yes" : "no"));
    }
    void SwapBuffersEnd() override { log_->push_back("window SwapBuffersEnd"); }
    double GetTime() override { return 0; }
    int GetTargetFps() override { return fps; }
    void SetTargetFps(int f) override { fps = f; }
    void SetMaxFrameLatency(int) override {}
    void SetVsync(bool on) override { vsync = on; }
    bool CanDisableVsync() override { return true; }

private:
    Log log_;
};

// The hook lambdas capture nothing, so they reach the running test's log through this global,
// which SetUp sets again for each test.
Log sLog;

// The smallest GuiWindow that can be shown and hidden; it serves as the menu in the pointer test.
class EmptyWindow : public Ship::GuiWindow {
public:
    using GuiWindow::GuiWindow;

protected:
    void DrawElement() override {}
    void UpdateElement() override {}
};

// Builds a window on the fakes but does not open it, so a test can change the settings before Init
// reads them.
class Window : public ::testing::Test {
protected:
    zp2test::TempDir dir;
    // Members are initialised in the order they are declared: config needs dir, cvars needs
    // config, and the back end and the API both need log. Keep that order when adding members.
    std::shared_ptr<Ship::Config> config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
    std::shared_ptr<Ship::ConsoleVariable> cvars = std::make_shared<Ship::ConsoleVariable>(config);
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeWindowBackend> backend = std::make_shared<FakeWindowBackend>(log);
    std::shared_ptr<zp2test::RecordingRenderingAPI> api = std::make_shared<zp2test::RecordingRenderingAPI>(log);
    std::shared_ptr<Fast::Fast3dWindow> window;

    void SetUp() override {
        sLog = log;
        window = std::make_shared<Fast::Fast3dWindow>(config, cvars, backend, api,
                                                      std::make_shared<Fast::ClearingFrameRunner>());
        zp2test::SetUpScreenlessImGui(640, 480);
    }
    // The hooks are globals that outlive the fixture; left set, they would add lines to the frames
    // of the next test.
    void TearDown() override {
        gShipGuiBeforeNewFrame = nullptr;
        Fast::gZp2AfterRun = nullptr;
    }
    // Clears the log after Init, so the expected lines begin with the frame itself. Tests that
    // check the Init line call window->Init() directly instead.
    void Open() {
        window->Init();
        log->clear();
    }
};

const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};

TEST_F(Window, AFrameRunsMouseGuiStartFrameListAfterRunGuiEndAndPresentInThatOrder) {
    Open();
    // With the pointer forced visible, no cursor line enters the log, which is compared as a whole
    // below.
    window->GetMouseStateManager()->SetForceCursorVisibility(true);
    gShipGuiBeforeNewFrame = [] { sLog->push_back("GUI new frame"); };
    Fast::gZp2AfterRun = [] {
        sLog->push_back(std::string("after run, GUI rendered ") +
                        (ImGui::GetDrawData() && ImGui::GetDrawData()->Valid ? "yes" : "no"));
    };
    ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    // The readiness check comes before all other work. The after-run step falls between the list
    // and EndFrame, when the new GUI frame has begun but is not rendered, hence "no"; by
    // SwapBuffersBegin it is rendered, hence "yes".
    const std::vector<std::string> expected = {
        "window IsFrameReady",
        "GUI new frame",
        "UpdateFramebufferParameters 0 640 480 1 0 1 1 1",
        "StartFrame",
        "StartDrawToFramebuffer 0 1.000000",
        "SetViewport 0 0 640 480",
        "ClearFramebuffer 1 1",
        "after run, GUI rendered no",
        "EndFrame",
        "window SwapBuffersBegin, GUI rendered yes",
        "FinishRender",
        "window SwapBuffersEnd",
    };
    EXPECT_EQ(*log, expected);
}

TEST_F(Window, AFrameThatIsNotReadyDrawsNothing) {
    Open();
    // The refusal must come before the GUI's new-frame hook, otherwise a GUI frame would begin
    // that nothing ends. RunGuiOnly is held to the same rule below.
    backend->ready = false;
    gShipGuiBeforeNewFrame = [] { sLog->push_back("GUI new frame"); };
    EXPECT_FALSE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    EXPECT_EQ(*log, std::vector<std::string>{"window IsFrameReady"});
    log->clear();
    window->RunGuiOnly();
    EXPECT_EQ(*log, std::vector<std::string>{"window IsFrameReady"});
}

TEST_F(Window, ARecordedRunHasNoGuiAndPresentsNothing) {
    Open();
    gShipGuiBeforeNewFrame = [] { sLog->push_back("GUI new frame"); };
    Fast::gZp2AfterRun = [] { sLog->push_back("after run"); };
    window->Zp2RunOnly(kEndOnly);
    // Looks for lines that must be absent rather than comparing the whole log, so other setup
    // calls may change without breaking this test.
    for (const std::string& line : *log) {
        EXPECT_NE(line, "GUI new frame");
        EXPECT_EQ(line.find("Swap"), std::string::npos);
        EXPECT_NE(line, "EndFrame");
    }
    // The list did run (the clearing runner clears), and the after-run step came last.
    ASSERT_GE(log->size(), 2u);
    EXPECT_EQ((*log)[log->size() - 2], "ClearFramebuffer 1 1");
    EXPECT_EQ(log->back(), "after run");

    // A window never opened runs nothing.
    log->clear();
    // Shares the back end, which still reports running from the first window, so the empty log
    // must come from this window's own state of never having been opened.
    auto closed = std::make_shared<Fast::Fast3dWindow>(config, cvars, backend, api,
                                                       std::make_shared<Fast::ClearingFrameRunner>());
    closed->Zp2RunOnly(kEndOnly);
    EXPECT_TRUE(log->empty());
}

TEST_F(Window, OpensFromTheSavedSettingsAndSavesThemBack) {
    // The settings go in before Init, because that is when the window takes its size and position
    // from them.
    config->SetInt("Window.Width", 800);
    config->SetInt("Window.Height", 600);
    config->SetInt("Window.PositionX", 40);
    config->SetInt("Window.PositionY", 30);
    window->Init();
    EXPECT_EQ(log->front(), "window Init Brackenmoor OpenGL 0 800x600 at 40,30");
    EXPECT_EQ(window->GetTargetFps(), 60);  // what the frame loop starts from
    EXPECT_TRUE(backend->vsync);
    EXPECT_TRUE(window->IsRunning());

    // Just the back end's fields change here, as if the user had moved and resized the window, so
    // saving has to ask the back end for the current values.
    backend->w = 1024;
    backend->h = 700;
    backend->x = 12;
    backend->y = 34;
    backend->fullscreen = true;
    window->SaveWindowToConfig();
    EXPECT_EQ(config->GetInt("Window.Width", 0), 1024);
    EXPECT_EQ(config->GetInt("Window.Height", 0), 700);
    EXPECT_EQ(config->GetInt("Window.PositionX", 0), 12);
    EXPECT_EQ(config->GetInt("Window.PositionY", 0), 34);
    EXPECT_TRUE(config->GetBool("Window.Fullscreen.Enabled", false));
}

TEST_F(Window, AnUnusableSavedSizeFallsBackAndNoPositionLetsTheDesktopPlaceIt) {
    // Neither a zero nor a negative size can be opened, so 640x480 takes their place. The position
    // was never set, and -1,-1 passes that on to the back end.
    config->SetInt("Window.Width", 0);
    config->SetInt("Window.Height", -3);
    window->Init();
    EXPECT_EQ(log->front(), "window Init Brackenmoor OpenGL 0 640x480 at -1,-1");
}

TEST_F(Window, VsyncFollowsItsSettingAndCloseStopsTheWindow) {
    Open();
    cvars->SetInteger("gVsyncEnabled", 0);
    // A changed setting reaches the back end during HandleEvents, not at the moment it is stored.
    window->HandleEvents();
    EXPECT_FALSE(backend->vsync);
    window->SetTargetFps(148);
    EXPECT_EQ(backend->fps, 148);
    EXPECT_EQ(window->GetCurrentRefreshRate(), 144);
    window->Close();
    EXPECT_FALSE(window->IsRunning());
}

TEST_F(Window, TheOnlyBackEndIsOpenGL) {
    EXPECT_EQ(window->GetWindowBackendName(), "OpenGL");
    // The number is pinned along with the name, since availability is asked by number below.
    EXPECT_EQ(static_cast<int>(window->GetWindowBackend()), 2);
    EXPECT_EQ(*window->GetAvailableWindowBackends(), std::vector<Ship::WindowBackend>{Ship::WindowBackend::SDL_OPENGL});
    EXPECT_TRUE(window->IsAvailableWindowBackend(2));
    EXPECT_FALSE(window->IsAvailableWindowBackend(1));
}

TEST_F(Window, ThePointerShowsWhileTheMenuIsUpInFullscreenUnlessTheProgramTakesIt) {
    Open();
    // The menu starts hidden, so the first fullscreen frame hides the pointer.
    auto menu = std::make_shared<EmptyWindow>(cvars, nullptr, "", false, "menu");
    window->GetGui()->SetMenu(menu);
    backend->fullscreen = true;
    window->DrawAndRunGraphicsCommands(kEndOnly, {});
    // The log is not cleared between frames, so these counts add up over the whole test.
    EXPECT_EQ(std::count(log->begin(), log->end(), "cursor 0"), 1);
    menu->Show();
    window->DrawAndRunGraphicsCommands(kEndOnly, {});
    EXPECT_EQ(std::count(log->begin(), log->end(), "cursor 1"), 1);
    // Once the program has taken the pointer, hiding the menu must not hide it: the count of
    // "cursor 0" stays at 1 after the third frame.
    window->GetMouseStateManager()->SetForceCursorVisibility(true);
    menu->Hide();
    window->DrawAndRunGraphicsCommands(kEndOnly, {});
    EXPECT_EQ(std::count(log->begin(), log->end(), "cursor 0"), 1);
}

}  // namespace

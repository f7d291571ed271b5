// The window component that hosts the display-list renderer: an SDL2 window
// with an OpenGL compatibility context, the GUI drawn in the same pass as the
// game's frame, and the frame calls the port's frame loop makes.
#pragma once

#include "portkit/fast/frame_runner.h"
#include "portkit/fast/gfx_rendering_api.h"
#include "portkit/fast/gfx_types.h"
#include "portkit/fast/gfx_window_backend.h"
#include "portkit/window/window.h"

#include <memory>

namespace Fast {

// Set by the frame loop around a recorded run; called after the list ran.
extern void (*gZp2AfterRun)();

class Fast3dWindow : public Ship::Window {
public:
    // The SDL2 window, the OpenGL back end and, until the interpreter exists,
    // the frame runner that clears every frame.
    Fast3dWindow(std::shared_ptr<Ship::Config> config, std::shared_ptr<Ship::ConsoleVariable> consoleVariables);
    // Any back ends (tests use fakes; the renderer passes the interpreter).
    Fast3dWindow(std::shared_ptr<Ship::Config> config, std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                 std::shared_ptr<GfxWindowBackend> windowBackend, std::shared_ptr<GfxRenderingAPI> renderingApi,
                 std::shared_ptr<FrameRunner> runner);
    ~Fast3dWindow() override;

    // Draws and presents one frame: mouse frame start, GUI start, frame start,
    // the list, the after-run operation, GUI end, frame end. False at once
    // (nothing drawn) when the window has nothing to draw into.
    bool DrawAndRunGraphicsCommands(const F3DGfx* commands, const MtxReplacements& replacements);
    // Runs a list with no GUI and nothing presented (a recorded run).
    void Zp2RunOnly(const F3DGfx* commands);

    bool IsRunning() override;
    void HandleEvents() override;
    // Waits up to timeoutMs for the next event (input, a window change, or a
    // wake-up another thread posts) and handles it; true when one came.
    bool WaitForEvent(int timeoutMs);
    // Events handled since the window opened, so a loop can tell whether
    // anything arrived since it last looked.
    uint64_t EventCount() const { return mEventCount; }
    // Makes a WaitForEvent on the main thread return; any thread may call it.
    static void Wake();
    void Close() override;
    void RunGuiOnly() override;
    bool IsFrameReady();

    int GetCurrentRefreshRate() override;
    void SetTargetFps(int fps) override;
    int GetTargetFps() override;
    void SetMaximumFrameLatency(int frames) override;

    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    bool IsFullscreen() override;
    void SetFullscreen(bool on) override;
    void SetCursorVisibility(bool visible) override;
    void SetMouseCapture(bool capture) override;
    void SetResolutionMultiplier(float multiplier) override;

    void SaveWindowToConfig() override;

    // The resource manager the frame runner is given when the window opens.
    void SetResourceManager(std::shared_ptr<Ship::ResourceManager> resources) { mResources = std::move(resources); }

    std::shared_ptr<GfxWindowBackend> GetWindowBackendObject() const { return mWindowBackend; }
    std::shared_ptr<GfxRenderingAPI> GetRenderingAPI() const { return mRenderingApi; }

protected:
    // Opens the window from the configuration: "Window.Width", "Window.Height",
    // "Window.PositionX", "Window.PositionY", "Window.Fullscreen.Enabled".
    void OnInit(const nlohmann::json& settings) override;

private:
    void ApplyVsync();
    // The presented frame around draw(): mouse, GUI start, frame start, draw, GUI end, frame end.
    template <typename Draw>
    bool PresentFrame(Draw draw);
    // The list, then the after-run operation.
    void RunList(const F3DGfx* commands, const MtxReplacements& replacements);

    std::shared_ptr<GfxWindowBackend> mWindowBackend;
    std::shared_ptr<GfxRenderingAPI> mRenderingApi;
    std::shared_ptr<FrameRunner> mRunner;
    std::shared_ptr<Ship::ResourceManager> mResources;
    bool mOpen = false;
    uint64_t mEventCount = 0;
};

}  // namespace Fast

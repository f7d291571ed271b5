/*
 * Hosts the game's window: it opens it from saved settings, wraps each drawn list in a GUI frame
 * and passes window queries to the back end. OnInit has to come first, because mRunner->Init opens
 * the window and only then is mOpen set, which the frame and event calls check. Game frames and
 * GUI-only frames both go through PresentFrame, while Zp2RunOnly runs a list outside it. Events
 * come back through a handler that counts them and hands them to the GUI.
 */
#include "portkit/fast/fast3d_window.h"

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/resource_manager.h"
#include "portkit/fast/gfx_clear_gl.h"
#include "portkit/gui/gui.h"
#include "portkit/window/sdl_window_backend.h"

#include <SDL2/SDL.h>

namespace Fast {

// Null means no hook. RunList checks it after every list, so a hook left set also fires for
// presented frames.
void (*gZp2AfterRun)() = nullptr;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

}  // namespace

Fast3dWindow::Fast3dWindow(std::shared_ptr<Ship::Config> config,
                           std::shared_ptr<Ship::ConsoleVariable> consoleVariables)
    : Fast3dWindow(std::move(config), std::move(consoleVariables), std::make_shared<GfxWindowBackendSDL2>(),
                   std::make_shared<GfxRenderingAPIClearGL>(), std::make_shared<ClearingFrameRunner>()) {}

Fast3dWindow::Fast3dWindow(std::shared_ptr<Ship::Config> config,
                           std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                           std::shared_ptr<GfxWindowBackend> windowBackend,
                           std::shared_ptr<GfxRenderingAPI> renderingApi, std::shared_ptr<FrameRunner> runner)
    : Ship::Window(std::move(config), std::move(consoleVariables)), mWindowBackend(std::move(windowBackend)),
      mRenderingApi(std::move(renderingApi)), mRunner(std::move(runner)) {}

// The GUI goes first, because it was started on the window and GL context that the runner's
// Destroy takes down. mOpen keeps Destroy from being called on a runner that was never
// initialised.
Fast3dWindow::~Fast3dWindow() {
    if (mGui) mGui->Shutdown();
    if (mOpen && mRunner) mRunner->Destroy();
}

void Fast3dWindow::OnInit(const nlohmann::json&) {
    int width = kDefaultWidth, height = kDefaultHeight, x = -1, y = -1;
    bool fullscreen = false;
    if (mConfig) {
        width = mConfig->GetInt("Window.Width", kDefaultWidth);
        height = mConfig->GetInt("Window.Height", kDefaultHeight);
        x = mConfig->GetInt("Window.PositionX", -1);
        y = mConfig->GetInt("Window.PositionY", -1);
        fullscreen = mConfig->GetBool("Window.Fullscreen.Enabled", false);
    }
    // One bad side replaces both: a saved 1280 x 40 opens as 640 x 480, not as 1280 x 480.
    if (width < 64 || height < 64) {  // a damaged or hand-edited size
        width = kDefaultWidth;
        height = kDefaultHeight;
    }

    // Null for any other back end, such as a test fake; the SDL-only steps are then skipped,
    // mGui->Init and the event handler among them.
    auto* sdl = dynamic_cast<GfxWindowBackendSDL2*>(mWindowBackend.get());
    // Done before mRunner->Init, so the choice is in place when that call opens the window.
    if (sdl && mConsoleVariables) sdl->SetWindowedFullscreen(mConsoleVariables->GetInteger("gSdlWindowedFullscreen", 1) != 0);

    const std::shared_ptr<Ship::Context> context = GetContext();
    const std::string title = context ? context->GetName() : "Brackenmoor";
    mRunner->Init(mWindowBackend.get(), mRenderingApi.get(), title.c_str(), fullscreen, static_cast<uint32_t>(width),
                  static_cast<uint32_t>(height), x, y, mConsoleVariables, TryGetSharedComponent<Ship::ResourceManager>());
    mOpen = true;
    mWindowBackend->SetTargetFps(60);
    ApplyVsync();
    if (mConsoleVariables) mRunner->SetResolutionMultiplier(mConsoleVariables->GetFloat("gInternalResolution", 1.0f));

    if (sdl) {
        mGui->Init(sdl->GetWindow(), sdl->GetContext());
        // The handler holds the GUI weakly, so the back end does not keep it alive. It holds this
        // window as a bare pointer, so it must not be called once the window is gone.
        std::weak_ptr<Ship::Gui> gui = mGui;
        sdl->SetEventHandler([gui, this](const SDL_Event& event) {
            ++mEventCount;
            if (auto g = gui.lock()) g->HandleWindowEvent(event);
            if (mEventTap) mEventTap(event);
        });
    }
}

void Fast3dWindow::ApplyVsync() {
    // Reads the variable afresh on each call. HandleEvents calls this every time, so a changed
    // gVsyncEnabled takes effect without reopening the window.
    if (mConsoleVariables) mWindowBackend->SetVsync(mConsoleVariables->GetInteger("gVsyncEnabled", 1) != 0);
}

bool Fast3dWindow::IsFrameReady() { return mOpen && mWindowBackend->IsFrameReady(); }

// The early return comes before any start call, so no GUI or runner frame is left half open. draw
// runs at once and is not stored, which lets the callers capture their arguments by reference.
template <typename Draw>
bool Fast3dWindow::PresentFrame(Draw draw) {
    if (!IsFrameReady()) return false;
    mMouse->StartFrame();
    mGui->StartDraw();
    mRunner->StartFrame();
    draw();
    // A picture drawn off-screen is shown over the whole window, under the GUI.
    if (const uint32_t texture = mRunner->GameFramebufferTexture()) mGui->DrawGameTexture(mRenderingApi->GetTextureById(int(texture)));
    mGui->EndDraw();
    mRunner->EndFrame();
    return true;
}

void Fast3dWindow::RunList(const F3DGfx* commands, const MtxReplacements& replacements) {
    mRunner->Run(commands, replacements);
    if (gZp2AfterRun) gZp2AfterRun();
}

bool Fast3dWindow::DrawAndRunGraphicsCommands(const F3DGfx* commands, const MtxReplacements& replacements) {
    return PresentFrame([&] { RunList(commands, replacements); });
}

// Calls no EndFrame, which is the step that swaps buffers, so the result is not presented. It asks
// only for mOpen, not for IsFrameReady.
void Fast3dWindow::Zp2RunOnly(const F3DGfx* commands) {
    if (!mOpen) return;
    static const MtxReplacements kNone;
    mRunner->StartFrame();
    RunList(commands, kNone);
}

// Does not pass through RunList, so gZp2AfterRun is not called for these frames.
void Fast3dWindow::RunGuiOnly() {
    PresentFrame([&] { mRunner->RunGuiOnly(); });
}

bool Fast3dWindow::IsRunning() { return mOpen && mWindowBackend->IsRunning(); }

void Fast3dWindow::HandleEvents() {
    if (!mOpen) return;
    mWindowBackend->HandleEvents();
    ApplyVsync();
}

bool Fast3dWindow::WaitForEvent(int timeoutMs) { return mOpen && mWindowBackend->WaitForEvent(timeoutMs); }

void Fast3dWindow::Wake() {
    // The event carries no data; its arrival alone ends the wait.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);  // thread-safe; fails harmlessly before SDL started
}

void Fast3dWindow::Close() { mWindowBackend->Close(); }

int Fast3dWindow::GetCurrentRefreshRate() { return mWindowBackend->GetCurrentRefreshRate(); }
void Fast3dWindow::SetTargetFps(int fps) { mWindowBackend->SetTargetFps(fps); }
int Fast3dWindow::GetTargetFps() { return mWindowBackend->GetTargetFps(); }
void Fast3dWindow::SetMaximumFrameLatency(int frames) { mWindowBackend->SetMaxFrameLatency(frames); }

// Null marks the values not wanted, so a back end's GetDimensions has to accept null. The result
// stays 0 if it writes nothing.
uint32_t Fast3dWindow::GetWidth() {
    uint32_t w = 0;
    mWindowBackend->GetDimensions(&w, nullptr, nullptr, nullptr);
    return w;
}
uint32_t Fast3dWindow::GetHeight() {
    uint32_t h = 0;
    mWindowBackend->GetDimensions(nullptr, &h, nullptr, nullptr);
    return h;
}

bool Fast3dWindow::IsFullscreen() { return mWindowBackend->IsFullscreen(); }
void Fast3dWindow::SetFullscreen(bool on) { mWindowBackend->SetFullscreen(on); }
void Fast3dWindow::SetCursorVisibility(bool visible) { mWindowBackend->SetCursorVisibility(visible); }
void Fast3dWindow::SetMouseCapture(bool capture) {
    if (mWindowBackend->IsMouseCaptured() != capture) mWindowBackend->SetMouseCapture(capture);
}
void Fast3dWindow::SetResolutionMultiplier(float multiplier) { mRunner->SetResolutionMultiplier(multiplier); }

void Fast3dWindow::SaveWindowToConfig() {
    // Without an open window there is no rectangle to ask for, and the zeros below could replace
    // the saved size.
    if (!mConfig || !mOpen) return;
    int w = 0, h = 0, x = 0, y = 0;
    mWindowBackend->GetWindowedRect(&w, &h, &x, &y);
    mConfig->SetInt("Window.Width", w);
    mConfig->SetInt("Window.Height", h);
    mConfig->SetInt("Window.PositionX", x);
    mConfig->SetInt("Window.PositionY", y);
    mConfig->SetBool("Window.Fullscreen.Enabled", mWindowBackend->IsFullscreen());
}

}  // namespace Fast

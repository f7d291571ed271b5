// The platform window component: the window on screen with its GUI, the
// frame pacing, fullscreen, the mouse pointer, and the settings kept in the
// configuration. Fast::Fast3dWindow is the one implementation.
#pragma once

#include "portkit/core/context.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Fast {
class GfxWindowBackend;
}

union SDL_Event;

namespace Ship {

class Config;
class ConsoleVariable;
class Gui;
class Window;

// Window back ends by the ids the configuration keeps ("Window.Backend.Id").
enum class WindowBackend : int { DX11 = 1, SDL_OPENGL = 2 };

// Whether the pointer shows and whether the window holds it.
class MouseStateManager {
public:
    explicit MouseStateManager(Window& window) : mWindow(window) {}

    // Called as each presented frame starts. Unless forced, the pointer shows
    // while the menu is open or the window is not in fullscreen.
    void StartFrame();
    // Forced: the program sets the pointer's visibility itself (SetCursorVisibility).
    void SetForceCursorVisibility(bool force) { mForced = force; }
    // The game takes no mouse input, so the window never holds the pointer:
    // this lets go of any hold (after a window that captured it closes).
    void UpdateMouseCapture();

private:
    Window& mWindow;
    bool mForced = false;
    int mShown = -1;  // what was last set, -1 nothing yet
};

class Window : public Component {
public:
    Window(std::shared_ptr<Config> config, std::shared_ptr<ConsoleVariable> consoleVariables);
    ~Window() override;

    virtual bool IsRunning() = 0;
    virtual void HandleEvents() = 0;
    virtual void Close() = 0;
    virtual void RunGuiOnly() = 0;

    virtual int GetCurrentRefreshRate() = 0;
    virtual void SetTargetFps(int fps) = 0;
    virtual int GetTargetFps() = 0;
    virtual void SetMaximumFrameLatency(int frames) = 0;

    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual bool IsFullscreen() = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual void SetCursorVisibility(bool visible) = 0;
    virtual void SetMouseCapture(bool capture) = 0;
    virtual void SetResolutionMultiplier(float multiplier) = 0;

    // Size, position and fullscreen into the configuration (the caller saves it).
    virtual void SaveWindowToConfig() = 0;

    WindowBackend GetWindowBackend() const { return WindowBackend::SDL_OPENGL; }
    std::string GetWindowBackendName() const { return "OpenGL"; }
    // OpenGL is the only back end on Linux.
    std::shared_ptr<std::vector<WindowBackend>> GetAvailableWindowBackends() const;
    bool IsAvailableWindowBackend(int id) const { return id == static_cast<int>(WindowBackend::SDL_OPENGL); }

    std::shared_ptr<Gui> GetGui() const { return mGui; }
    std::shared_ptr<MouseStateManager> GetMouseStateManager() const { return mMouse; }
    std::shared_ptr<Config> GetConfig() const { return mConfig; }
    std::shared_ptr<ConsoleVariable> GetConsoleVariables() const { return mConsoleVariables; }

    // Sees every event the window takes, after the GUI and even while the GUI
    // has the keyboard (the controller deck binds keys from it).
    void SetEventTap(std::function<void(const SDL_Event&)> tap) { mEventTap = std::move(tap); }

protected:
    std::function<void(const SDL_Event&)> mEventTap;
    std::shared_ptr<Config> mConfig;
    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    std::shared_ptr<Gui> mGui;
    std::shared_ptr<MouseStateManager> mMouse;
};

}  // namespace Ship

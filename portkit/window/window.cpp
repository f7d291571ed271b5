/*
 * Holds what a platform window shares whatever its implementation: the GUI, the settings objects
 * and the rule for showing the mouse pointer, applied as each frame starts.
 */
#include "portkit/window/window.h"

#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"

namespace Ship {

void MouseStateManager::StartFrame() {
    if (mForced) return;
    const std::shared_ptr<Gui> gui = mWindow.GetGui();
    const bool show = (gui && gui->GetMenuOrMenubarVisible()) || !mWindow.IsFullscreen();
    // Only a change reaches the window; mShown starts at -1, so the first unforced frame sets the
    // pointer.
    if (static_cast<int>(show) == mShown) return;
    mShown = show;
    mWindow.SetCursorVisibility(show);
}

void MouseStateManager::UpdateMouseCapture() { mWindow.SetMouseCapture(false); }

// mGui reads the member mConsoleVariables, since the parameter has been moved from; the member is
// declared, and so initialised, before mGui.
Window::Window(std::shared_ptr<Config> config, std::shared_ptr<ConsoleVariable> consoleVariables)
    : Component("Window"), mConfig(std::move(config)), mConsoleVariables(std::move(consoleVariables)),
      mGui(std::make_shared<Gui>(mConsoleVariables)), mMouse(std::make_shared<MouseStateManager>(*this)) {}

Window::~Window() = default;

std::shared_ptr<std::vector<WindowBackend>> Window::GetAvailableWindowBackends() const {
    return std::make_shared<std::vector<WindowBackend>>(std::vector<WindowBackend>{WindowBackend::SDL_OPENGL});
}

}  // namespace Ship

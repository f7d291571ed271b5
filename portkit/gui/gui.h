// The GUI layer on Dear ImGui 1.86 with its SDL2 and OpenGL3 back ends: the
// windows (found by name), the menu window that Esc, F1 and a gamepad's View
// button open and close, and one GUI pass per presented frame, drawn over the
// game's picture with the renderer's OpenGL state left as it was.
#pragma once

#include "portkit/gui/gui_window.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

// Run right before each ImGui::NewFrame, after the back ends' own new-frame
// work, so a hook can adjust the frame's input (queued named-key events, or
// the navigation inputs the 1.86 library reads). Null when unset.
extern void (*gShipGuiBeforeNewFrame)();

namespace Ship {

class ConsoleVariable;

class Gui {
public:
    explicit Gui(std::shared_ptr<ConsoleVariable> consoleVariables);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Starts ImGui on the window (its OpenGL context current). Fonts may be
    // added until the first frame builds the font atlas.
    void Init(SDL_Window* window, SDL_GLContext context);
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // Every SDL event the window gets: ImGui's own input, the named keys and the menu keys.
    void HandleWindowEvent(const SDL_Event& event);

    // The frame's GUI: new frame (back ends, hook, named keys), then every
    // window's Update and Draw. StartDraw comes before the game's frame is run.
    void StartFrame();
    void StartDraw();
    // Renders the GUI over what was drawn; the OpenGL state is restored after.
    void EndDraw();
    // Shows the game picture (a texture drawn top row first) over the whole
    // window, behind every GUI window; between StartDraw and EndDraw.
    void DrawGameTexture(ImTextureID texture);

    void AddGuiWindow(const std::shared_ptr<GuiWindow>& window);
    std::shared_ptr<GuiWindow> GetGuiWindow(const std::string& name) const;
    void RemoveGuiWindow(const std::string& name);

    // The window the menu keys show and hide.
    void SetMenu(const std::shared_ptr<GuiWindow>& menu);
    // There is no menu bar: whether the menu window is shown.
    bool GetMenuOrMenubarVisible() const;

    // The console variables are saved once, after the next GUI pass.
    void SaveConsoleVariablesNextFrame() { mSaveNextFrame = true; }

    // Gamepad input stops driving the GUI until every gamepad key is let go
    // (so the press that closed a window does not act on what is under it).
    void BlockGamepadNavigation() { mGamepadBlocked = true; }
    bool IsGamepadNavigationBlocked() const { return mGamepadBlocked; }

    // A font from bytes the caller keeps alive. Null once the atlas was built.
    ImFont* AddFontFromMemory(const void* data, int size, float pixels, const ImFontConfig* config = nullptr,
                              const ImWchar* ranges = nullptr);

    // Esc and F1 (first press, not repeats), and a gamepad's View button while
    // controlNav is on.
    static bool IsMenuToggle(const SDL_Event& event, bool controlNav);

private:
    // The "controller drives the menu" setting (on when unset).
    bool ControlNav() const;
    void UpdateGamepadNavigation();
    // Hands the held-back key and text events to the SDL back end, at most one
    // change of each key this frame.
    void FeedBackEndKeys();

    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    std::vector<std::shared_ptr<GuiWindow>> mWindows;
    std::shared_ptr<GuiWindow> mMenu;
    ImGuiContext* mImGui = nullptr;
    bool mInitialized = false;
    bool mDeviceObjects = false;  // the OpenGL back end's shaders and font texture
    bool mFrameStarted = false;
    bool mSaveNextFrame = false;
    bool mGamepadBlocked = false;
    bool mMenuWasVisible = false;
    // The 1.86 library's keyboard navigation reads which keys are down once a
    // frame, so key events wait here for the frame that can see them.
    std::vector<SDL_Event> mBackEndKeys;
};

}  // namespace Ship

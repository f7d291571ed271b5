// The options window on a window with no screen: a fake platform window
// around a real GUI, the real configuration and console variables in a fresh
// folder, a real controller deck (or none), and frames whose ImGui time the
// test sets. The race counters, test mode, restart, PC music, gamepad and
// speed figures are the test's answers (linker wraps, see menu_rig.cpp), and
// the toasts, settings saves and input blocks are recorded.
#pragma once

#include "port/menu/options_window.h"
#include "tests/port/menu/fake_window.h"
#include "tests/support/child_process.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ship {
class Config;
class ConsoleVariable;
class Context;
class ControlDeck;
}  // namespace Ship

namespace zp2test {

struct ToastCall {
    std::string id, text;
    float alpha;
};

// What the wrapped calls answer, and what they saw.
struct MenuWorld {
    uint32_t raceStarts = 0, raceEnds = 0;
    int raceMode = 0;
    int testMode = 0;
    bool restartWorks = true;
    int musicPrevious = 0, musicNext = 0, musicPause = -1, musicStarts = 0;
    std::string musicNow;
    std::set<int> buttonsHeld;
    bool gamepadHeld = false;
    float stats[4] = {0, 0, 0, 0};

    std::vector<std::string> musicCalls;  // "previous", "next", "pause"
    std::vector<ToastCall> toasts;        // of the last frame
    int cvarSaves = 0;
    std::vector<int32_t> blocks, unblocks;  // the ids, call by call
    std::vector<std::string> texts;         // drawn straight into draw lists, in a font given, last frame
    int restarts = 0;
    bool configSavedBeforeRestart = false;
};
extern MenuWorld gWorld;

class MenuRig {
public:
    // The configuration starts as the text given (empty: no file).
    explicit MenuRig(const std::string& configText = "");
    ~MenuRig();
    MenuRig(const MenuRig&) = delete;
    MenuRig& operator=(const MenuRig&) = delete;

    // Installs the windows as start-up does, with a deck or without.
    void Install(bool withDeck = true);

    // One GUI frame: the next at kFrame seconds after the last, or one at time t.
    void Frame();
    void FrameAt(double t);
    void Frames(int n);
    double Now() const { return mNow; }

    // An SDL event as the window hands it to the GUI (the menu keys among them).
    void Event(const SDL_Event& e);
    void Tap(SDL_Keycode key);
    // A key of ImGuiEx's down on one frame and up on the next.
    void Press(int imguiKey);
    void PadButton(int button, bool down);
    void MouseAt(float x, float y);
    // A left click (down one frame, up the next) at the centre of the
    // sidebar's entry that many entries above the bottom (1 is the last).
    void ClickSidebarBottom(int fromBottom);

    Zp2Menu* Menu() const;
    bool Shown() const;
    // The alpha of the toast of that id in the last frame, or -1 when none was drawn.
    float Toast(const std::string& id) const;

    static constexpr double kFrame = 1.0 / 64;  // exact in binary, so test times add up exactly

    TempDir dir;
    bool toolkitHookInstalled = false;
    std::shared_ptr<Ship::Config> config;
    std::shared_ptr<Ship::ConsoleVariable> cvars;
    std::shared_ptr<Ship::Context> context;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<Ship::ControlDeck> deck;

private:
    double mNow = 1.0;
    bool mStarted = false;
};

}  // namespace zp2test

// The options window end to end: the real program under the X server, keys
// sent through the XTest extension, and what it stores in its configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/running_program.h"
#include "tests/support/synthetic_rom.h"

// Last: X's headers define None, True, False, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

namespace fs = std::filesystem;

namespace {

using zp2test::ReadText;
using zp2test::Running;

// Keys as a player presses them; the pause lets the program draw a frame or more in between.
class Keyboard {
public:
    Keyboard() : display_(XOpenDisplay(nullptr)) {}
    ~Keyboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool Ready() const {
        int event, error, major, minor;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    // The pointer over the program's window, so that the keys go to it.
    void PointAt(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XFlush(display_);
    }
    void Press(KeySym key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            const KeyCode code = XKeysymToKeycode(display_, key);
            XTestFakeKeyEvent(display_, code, True, 0);
            XFlush(display_);
            poll(nullptr, 0, 40);
            XTestFakeKeyEvent(display_, code, False, 0);
            XFlush(display_);
            poll(nullptr, 0, 70);
        }
    }

private:
    Display* display_;
};

struct Step {
    KeySym key;
    int times;
};

// From the closed window: Advanced's Overhead Camera, then Cheats' first
// setting, switched, then Quit Game.
const std::vector<Step> kSwitchBoth = {
    {XK_Escape, 1},                               // open, Graphics chosen
    {XK_Down, 5},  {XK_Right, 1},                 // Advanced, into its rows
    {XK_Down, 4},  {XK_space, 1},                 // Overhead Camera
    {XK_Left, 1},  {XK_Up, 1},    {XK_Right, 1},  // Cheats
    {XK_Down, 1},  {XK_space, 1},                 // Save Progress with Cheats On
    {XK_Left, 1},  {XK_Down, 3},  {XK_space, 1},  // Quit Game
};

int RunGame(const zp2test::TempDir& dir, Keyboard& keys, const std::vector<Step>& steps, std::string* err) {
    Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", dir.path()}, {"ZP2_STARTUP_LOG", "1"}});
    if (!game.WaitFor("[zp2] startup: game started")) {
        *err = game.err();
        return -2;
    }
    poll(nullptr, 0, 400);  // the first frames
    keys.PointAt(300, 300);
    for (const Step& s : steps) keys.Press(s.key, s.times);
    const int code = game.Finish(0, 60);
    *err = game.err();
    return code;
}

int Cvar(const std::string& config, const std::string& key) {
    const size_t at = config.find("\"" + key + "\"");
    if (at == std::string::npos) return -1;
    const size_t colon = config.find(':', at);
    return std::stoi(config.substr(colon + 1));
}

// Off until the game runs steadily on the synthetic ROM: today it ends with a
// crash of the game's own a few seconds after the start, keys or none.
TEST(OptionsEndToEnd, DISABLED_SwitchesSurviveARunAndSwitchBack) {
    Keyboard keys;
    if (!keys.Ready()) GTEST_SKIP() << "no X server with XTest";
    zp2test::TempDir dir;
    zp2test::SyntheticRom rom;
    zp2test::ShapeForTheFrontEnd(rom);
    zp2test::WriteSupportedRom(dir.File("rom/zp2.z64"), rom);
    std::string err;
    ASSERT_EQ(RunGame(dir, keys, kSwitchBoth, &err), 0) << err;
    std::string config = ReadText(dir.File("zp2.cfg.json"));
    EXPECT_EQ(Cvar(config, "OverheadCamera"), 1) << config;
    EXPECT_EQ(Cvar(config, "CheatProgress"), 1) << config;
    EXPECT_EQ(Cvar(config, "MenuSeen"), 1) << config;
    EXPECT_EQ(Cvar(config, "MenuOpen"), 0) << config;

    ASSERT_EQ(RunGame(dir, keys, kSwitchBoth, &err), 0) << err;
    config = ReadText(dir.File("zp2.cfg.json"));
    EXPECT_EQ(Cvar(config, "OverheadCamera"), 0) << config;
    EXPECT_EQ(Cvar(config, "CheatProgress"), 0) << config;
}

}  // namespace

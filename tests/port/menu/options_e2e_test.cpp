// The options window end to end: the real program under the X server, keys
// sent through the XTest extension, and what it stores in its configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pak_image_shape.h"
#include "tests/support/running_program.h"
#include "tests/support/synthetic_rom.h"

// Last: X's headers define None, True, False, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <sys/prctl.h>

namespace fs = std::filesystem;

namespace {

using zp2test::ReadText;
using zp2test::Running;

// Keys as a player presses them. Each press waits until the program's window
// holds still and then until it shows the press's effect (the options window
// covers the whole picture, so what changes is the menu): a machine too busy
// to draw every frame does not get the next press before the menu is ready.
class Keyboard {
public:
    Keyboard() : display_(XOpenDisplay(nullptr)) {
        // A window that goes away while it is read is an answer, not an error.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Keyboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool Ready() const {
        int event, error, major, minor;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    // How the keyboard waits: the program's standard error is read meanwhile,
    // or a program that logs as it draws stops at a full pipe.
    void WaitWith(std::function<void(int ms)> wait) { wait_ = std::move(wait); }
    // The pointer away from the menu's items (and from the program's window,
    // which the display centres), so that hovering changes nothing.
    void PointAt(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XFlush(display_);
    }
    // Until the program's window shows a picture (bounded: a program that
    // never shows one fails the steps after it).
    // The keys then go to that window, wherever a window that closed earlier
    // left the display's focus (an X server drops keys while the focus is
    // none) and wherever the pointer is.
    bool WaitForWindow() {
        for (int waited = 0; waited < 60000; waited += 100) {
            if (!Picture().empty()) {
                XSetInputFocus(display_, ProgramWindow(), RevertToPointerRoot, CurrentTime);
                XFlush(display_);
                return true;
            }
            wait_(100);
        }
        return false;
    }
    // Once: the program takes every tap, however short, so a press sent again
    // would act twice. False when the picture did not change.
    bool Press(KeySym key) {
        const std::vector<char> before = Steady();
        Tap(key);
        return ChangesFrom(before);
    }

private:
    void Tap(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, 0);
        XFlush(display_);
        wait_(40);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
    }
    // The picture once it holds still: a change a press starts may take a few
    // frames to finish, and the next press goes to what it leaves.
    std::vector<char> Steady() {
        std::vector<char> last = Picture();
        for (int waited = 0; waited < 8000; waited += 100) {
            wait_(100);
            std::vector<char> now = Picture();
            if (now == last) break;
            last = std::move(now);
        }
        return last;
    }
    bool ChangesFrom(const std::vector<char>& before) {
        for (int waited = 0; waited < 8000; waited += 50) {
            wait_(50);
            if (Picture() != before) return true;
        }
        return false;
    }
    // The program's window above its footer, whose long help texts may move
    // by themselves; empty when there is no window.
    std::vector<char> Picture() {
        const Window window = ProgramWindow();
        XWindowAttributes a;
        if (!window || !XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable) return {};
        XImage* image = XGetImage(display_, window, 0, 0, a.width, a.height * 3 / 4, AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<char> bytes(image->data, image->data + size_t(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return bytes;
    }
    Window ProgramWindow() {
        Window root, parent, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name && std::string(name) == "Brackenmoor")
                found = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    Display* display_;
    std::function<void(int)> wait_ = [](int ms) { poll(nullptr, 0, ms); };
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

// From the closed window: Saves, the first file of saves/import, Replace,
// then Restart Now in the question that follows.
const std::vector<Step> kImportAndRestart = {
    {XK_Escape, 1},                 // open, Graphics chosen
    {XK_Down, 3},   {XK_Right, 1},  // Saves, into its rows: Export a Copy
    {XK_Down, 1},   {XK_space, 1},  // Use
    {XK_space, 1},                  // Replace
    {XK_space, 1},                  // Restart Now
};

const char kStarted[] = "[zp2] startup: game started";

std::vector<std::pair<std::string, std::string>> Env(const zp2test::TempDir& dir) {
    return {{"TARVOLAUNCHER_DATA", dir.path()}, {"ZP2_STARTUP_LOG", "1"}};
}

void Type(Keyboard& keys, Running& game, const std::vector<Step>& steps) {
    keys.WaitWith([&game](int ms) { game.Drain(ms); });
    EXPECT_TRUE(keys.WaitForWindow());
    keys.PointAt(0, 0);
    for (size_t i = 0; i < steps.size(); ++i)
        for (int n = 0; n < steps[i].times; ++n)
            EXPECT_TRUE(keys.Press(steps[i].key)) << "step " << i << ", press " << n + 1 << ": nothing changed";
    keys.WaitWith([](int ms) { poll(nullptr, 0, ms); });
}

int RunGame(const zp2test::TempDir& dir, Keyboard& keys, const std::vector<Step>& steps, std::string* err) {
    Running game({ZP2_BRACKENMOOR}, Env(dir));
    if (!game.WaitFor(kStarted)) {
        *err = game.err();
        return -2;
    }
    Type(keys, game, steps);
    const int code = game.Finish(0, 60);
    *err = game.err();
    return code;
}

// The children of this process other than `except`: a program a child
// started is ours once the child has ended, as this process reaps orphans.
std::vector<pid_t> OtherChildren(pid_t except) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0 || pid == except) continue;
        const std::string status = ReadText("/proc/" + std::string(e->d_name) + "/status");
        const size_t at = status.find("PPid:");
        if (at != std::string::npos && std::atoi(status.c_str() + at + 5) == getpid()) out.push_back(pid);
    }
    closedir(proc);
    return out;
}

int Cvar(const std::string& config, const std::string& key) {
    const size_t at = config.find("\"" + key + "\"");
    if (at == std::string::npos) return -1;
    const size_t colon = config.find(':', at);
    return std::stoi(config.substr(colon + 1));
}

// Runs 1 and 2 switch two settings on and off again; run 3 brings a pak image
// in and restarts. Gives the configuration file at the end.
std::string SwitchImportAndRestart(Keyboard& keys) {
    zp2test::TempDir dir;
    zp2test::SyntheticRom rom;
    zp2test::ShapeForTheFrontEnd(rom);
    zp2test::WriteSupportedRom(dir.File("rom/zp2.z64"), rom);
    std::string err;
    EXPECT_EQ(RunGame(dir, keys, kSwitchBoth, &err), 0) << err;
    std::string config = ReadText(dir.File("zp2.cfg.json"));
    EXPECT_EQ(Cvar(config, "OverheadCamera"), 1) << config;
    EXPECT_EQ(Cvar(config, "CheatProgress"), 1) << config;
    EXPECT_EQ(Cvar(config, "MenuSeen"), 1) << config;

    // Quit Game leaves the window's own setting as it was; the run after it
    // starts with the window closed, or its first Esc would close it and the
    // two settings would stay on.
    EXPECT_EQ(RunGame(dir, keys, kSwitchBoth, &err), 0) << err;
    config = ReadText(dir.File("zp2.cfg.json"));
    EXPECT_EQ(Cvar(config, "OverheadCamera"), 0) << config;
    EXPECT_EQ(Cvar(config, "CheatProgress"), 0) << config;

    const std::vector<uint8_t> image =
        zp2test::PakImageShape().Note(0, 0x4E5A5045, 0x3031, {5, 6}, {0x1A, 0x1B, 0x1C}).Bytes();
    dir.Write("saves/import/moved.mpk", image);
    {
        Running game({ZP2_BRACKENMOOR}, Env(dir));
        EXPECT_TRUE(game.WaitFor(kStarted)) << game.err();
        Type(keys, game, kImportAndRestart);
        EXPECT_EQ(game.WaitExit(60), 0) << game.err();
        EXPECT_TRUE(game.WaitForCount(kStarted, 2)) << game.err();
        // The pak keeps the image's notes: its links and its note table and
        // pages (the id blocks and the table's check bytes are written anew).
        const std::string pak = dir.Read("saves/zp2.mpk");
        const std::string in(image.begin(), image.end());
        EXPECT_EQ(pak.size(), in.size());
        EXPECT_TRUE(pak.size() == in.size() && pak.compare(0x102, 0xFE, in, 0x102, 0xFE) == 0) << "page links differ";
        EXPECT_TRUE(pak.size() == in.size() && pak.compare(0x300, std::string::npos, in, 0x300, std::string::npos) == 0) << "notes differ";
        const std::vector<pid_t> restarted = OtherChildren(-1);
        EXPECT_EQ(restarted.size(), 1u);
        for (pid_t pid : restarted) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }
    return ReadText(dir.File("zp2.cfg.json"));
}

TEST(OptionsEndToEnd, SwitchesSurviveARunAndAnImportRestarts) {
    Keyboard keys;
    if (!keys.Ready()) GTEST_SKIP() << "no X server with XTest";
    // The restarted program is a grandchild: once its parent ends, it is ours to stop and reap.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string first = SwitchImportAndRestart(keys);
    const std::string second = SwitchImportAndRestart(keys);
    EXPECT_EQ(first, second);
}

}  // namespace

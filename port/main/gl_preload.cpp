#include "port/main/gl_preload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace {

struct Outcome {
    bool loaded = false;
    std::string why;
};

std::once_flag sOnce;
std::shared_future<Outcome> sDone;

using InitThreadsFn = int (*)();
using OpenDisplayFn = void* (*)(const char*);
using DefaultScreenFn = int (*)(void*);
using QueryExtensionsFn = const char* (*)(void*, int);

// The libraries SDL itself opens for X11 and OpenGL, so the driver found is
// the one the window gets.
Outcome Preload(void* x11) {
    void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!gl) return {false, "no libGL.so.1"};
    auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto defaultScreen = reinterpret_cast<DefaultScreenFn>(dlsym(x11, "XDefaultScreen"));
    auto query = reinterpret_cast<QueryExtensionsFn>(dlsym(gl, "glXQueryExtensionsString"));
    if (!openDisplay || !defaultScreen || !query) return {false, "missing X11 or GLX entry points"};
    void* display = openDisplay(nullptr);
    if (!display) return {false, "could not open the display"};
    // Asking a screen's GLX extensions loads and starts its driver. The
    // connection stays open, so the driver stays loaded for the window.
    if (!query(display, defaultScreen(display))) return {false, "the display has no GLX"};
    return {true, {}};
}

}  // namespace

bool Zp2GlPreloadWanted(const char* display, const char* videoDriver) {
    if (!display || !*display) return false;
    return !videoDriver || !*videoDriver || std::strcmp(videoDriver, "x11") == 0;
}

void Zp2PreloadGl() {
    std::call_once(sOnce, [] {
        if (!Zp2GlPreloadWanted(std::getenv("DISPLAY"), std::getenv("SDL_VIDEODRIVER"))) return;
        // Two threads use X from here on: Xlib is made thread-safe before
        // either does (libX11 1.8 and later already are).
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        auto initThreads = x11 ? reinterpret_cast<InitThreadsFn>(dlsym(x11, "XInitThreads")) : nullptr;
        if (!initThreads || !initThreads()) {
            std::promise<Outcome> none;
            none.set_value({false, "no thread-safe libX11.so.6"});
            sDone = none.get_future().share();
            return;
        }
        std::packaged_task<Outcome()> task([x11] { return Preload(x11); });
        sDone = task.get_future().share();
        std::thread(std::move(task)).detach();
    });
}

bool Zp2GlPreloadResult(std::string* why) {
    if (!sDone.valid()) {
        if (why) *why = "not started";
        return false;
    }
    const Outcome& o = sDone.get();
    if (why) *why = o.why;
    return o.loaded;
}

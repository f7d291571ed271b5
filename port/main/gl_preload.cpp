#include "port/main/gl_preload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace {

struct Outcome {
    bool loaded;
    std::string why;
};

std::once_flag sOnce;
std::shared_future<Outcome> sDone;

using InitThreadsFn = int (*)();
using OpenDisplayFn = void* (*)(const char*);
using DefaultScreenFn = int (*)(void*);
using QueryExtensionsFn = const char* (*)(void*, int);

// Two threads use X once the preload runs: Xlib is made thread-safe before
// either does (libX11 1.8 and later already are).
void* ThreadSafeX11() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    auto initThreads = x11 ? reinterpret_cast<InitThreadsFn>(dlsym(x11, "XInitThreads")) : nullptr;
    return initThreads && initThreads() ? x11 : nullptr;
}

}  // namespace

bool Zp2GlPreloadWanted(const char* display, const char* videoDriver) {
    if (!display || !*display) return false;
    return !videoDriver || !*videoDriver || std::strcmp(videoDriver, "x11") == 0;
}

// The libraries SDL itself opens for X11 and OpenGL, so the driver found is
// the one the window gets.
bool Zp2LoadGlDriver(const char* display, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    void* x11 = ThreadSafeX11();
    if (!x11) return fail("no thread-safe libX11.so.6");
    void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!gl) return fail("no libGL.so.1");
    auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto defaultScreen = reinterpret_cast<DefaultScreenFn>(dlsym(x11, "XDefaultScreen"));
    auto query = reinterpret_cast<QueryExtensionsFn>(dlsym(gl, "glXQueryExtensionsString"));
    if (!openDisplay || !defaultScreen || !query) return fail("missing X11 or GLX entry points");
    void* connection = openDisplay(display);
    if (!connection) return fail("could not open the display");
    // Asking a screen's GLX extensions loads and starts its driver. The
    // connection stays open, so the driver stays loaded for the window.
    if (!query(connection, defaultScreen(connection))) return fail("the display has no GLX");
    if (why) why->clear();
    return true;
}

void Zp2PreloadGl() {
    std::call_once(sOnce, [] {
        if (!Zp2GlPreloadWanted(std::getenv("DISPLAY"), std::getenv("SDL_VIDEODRIVER"))) return;
        if (!ThreadSafeX11()) return;  // SDL's own start may use X first: no second thread then
        std::packaged_task<Outcome()> task([] {
            std::string why;
            const bool loaded = Zp2LoadGlDriver(nullptr, &why);
            return Outcome{loaded, why};
        });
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

/*
 * Opens one SDL2 window with an OpenGL context and carries events, fullscreen changes and buffer
 * swaps between it and the program. Init starts SDL, then the window, then the context, and
 * Destroy takes them down in reverse. HandleEvents and WaitForEvent both feed HandleEvent, which
 * passes an event to the registered handler before acting on it. The windowed rectangle is
 * remembered while the window is neither fullscreen nor maximised, and SetFullscreen puts it back
 * on leaving. The frame limiter waits in IsFrameReady when the window is out of sight and in
 * SwapBuffersBegin otherwise.
 */
#include "portkit/window/sdl_window_backend.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace Fast {
namespace {

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

bool HasExtension(const char* name) {
    // Stays 0 if the context rejects the query, as one older than 3.0 may, and the loop with
    // glGetStringi is then skipped.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

}  // namespace

GfxWindowBackendSDL2::GfxWindowBackendSDL2() = default;

GfxWindowBackendSDL2::~GfxWindowBackendSDL2() { Destroy(); }

void GfxWindowBackendSDL2::Init(const char* title, const char*, bool startFullscreen, uint32_t width,
                                uint32_t height, int32_t posX, int32_t posY) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(SdlError("SDL could not start its video"));
    // Set only after SDL has started, so that Destroy quits the subsystems only when this object
    // holds them.
    sdlStarted_ = true;

    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // A zero size means none was given and falls back to 640 by 480; a negative coordinate centres
    // the window on that axis.
    const int w = width > 0 ? static_cast<int>(width) : 640;
    const int h = height > 0 ? static_cast<int>(height) : 480;
    const int x = posX >= 0 ? posX : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = posY >= 0 ? posY : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(title ? title : "", x, y, w, h, flags);
    if (!window_) throw std::runtime_error(SdlError("could not open the window"));
    windowedW_ = w;
    windowedH_ = h;
    // Asked back from SDL because x and y may hold the centring marker instead of a real position.
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);

    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // The message is built before Destroy, whose own SDL calls could replace the error text.
        const std::string why = SdlError("could not get an OpenGL 3.0 compatibility context");
        Destroy();
        throw std::runtime_error(why);
    }
    SDL_GL_MakeCurrent(window_, context_);

    // The attributes are only requests, so what the driver really gave is checked here. A context
    // that does not know the version queries leaves major at 0 and is refused below.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    // Depth clamp is core from OpenGL 3.2; a 3.0 or 3.1 context must list the extension instead.
    const bool depthClamp = major > 3 || (major == 3 && minor >= 2) || HasExtension("GL_ARB_depth_clamp");
    if (major < 3 || !depthClamp || depth < 24 || stencil < 8) {
        const std::string why = "the OpenGL context lacks what the renderer needs (version " + std::to_string(major) +
                                "." + std::to_string(minor) + ", depth " + std::to_string(depth) + " bits, stencil " +
                                std::to_string(stencil) + " bits, depth clamp " + (depthClamp ? "yes" : "no") + ")";
        Destroy();
        throw std::runtime_error(why);
    }

    // SetVsync needs the context and SetFullscreen the window, so both come after the checks.
    running_ = true;
    SetVsync(true);
    if (startFullscreen) SetFullscreen(true);
}

// Each step is guarded and clears its own handle or flag, so this can run after a failed Init, on
// request and again from the destructor. The context goes before the window it was made for.
void GfxWindowBackendSDL2::Destroy() {
    if (context_) {
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        sdlStarted_ = false;
    }
    running_ = false;
}

void GfxWindowBackendSDL2::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool GfxWindowBackendSDL2::WaitForEvent(int timeoutMs) {
    // With a null event this SDL drops the event it waited for: take it.
    SDL_Event event;
    // Handles at most one event; others that are queued stay for HandleEvents. A timeout, an error
    // or SDL not being started gives false.
    if (!sdlStarted_ || SDL_WaitEventTimeout(&event, timeoutMs) != 1) return false;
    HandleEvent(event);
    return true;
}

void GfxWindowBackendSDL2::HandleEvent(const SDL_Event& event) {
    // The handler comes first and sees even the events acted on below, such as the fullscreen
    // keys.
    if (onEvent_) onEvent_(event);
    switch (event.type) {
    case SDL_QUIT:
        running_ = false;
        break;
    case SDL_WINDOWEVENT:
        // The window id is compared so that closing another SDL window of the program does not end
        // the run. Moves and resizes need no such check, since RememberWindowedRect reads the main
        // window itself.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && window_ &&
            event.window.windowID == SDL_GetWindowID(window_))
            running_ = false;
        else if ((event.window.event == SDL_WINDOWEVENT_MOVED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                 !fullscreen_)
            RememberWindowedRect();
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = event.key.keysym;
        const bool altEnter = (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT);
        // Key repeats are ignored, or holding the key would flip fullscreen back and forth.
        if (!event.key.repeat && (k.sym == SDLK_F11 || altEnter)) SetFullscreen(!fullscreen_);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Opened so that its events arrive even before a controller deck takes it.
        if (SDL_IsGameController(event.cdevice.which)) SDL_GameControllerOpen(event.cdevice.which);
        break;
    default:
        break;
    }
}

void GfxWindowBackendSDL2::RememberWindowedRect() {
    // A fullscreen or maximised window reports the size of the screen, which would overwrite the
    // rectangle to go back to.
    if (!window_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return;
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
}

void GfxWindowBackendSDL2::SetFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    // Must come before the switch, after which SDL no longer reports the windowed size and
    // position.
    if (on) RememberWindowedRect();
    const Uint32 mode = on ? (windowedFullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN) : 0;
    // On failure fullscreen_ keeps its old value, so a later call with the same argument tries
    // again.
    if (SDL_SetWindowFullscreen(window_, mode) != 0) return;
    fullscreen_ = on;
    if (!on) {
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
    // The switch can take longer than a frame, so pacing starts afresh from the next Wait.
    limiter_.Reset();
}

void GfxWindowBackendSDL2::SetCursorVisibility(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void GfxWindowBackendSDL2::SetMouseCapture(bool capture) { SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE); }

bool GfxWindowBackendSDL2::IsMouseCaptured() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

// The size is in drawable pixels, which on a high-DPI display can exceed the desktop units of
// GetWindowedRect: a 640 by 480 window at scale 2 gives 1280 by 960. Null pointers are skipped,
// and without a window all values are 0.
void GfxWindowBackendSDL2::GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) {
    int w = 0, h = 0, x = 0, y = 0;
    if (window_) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
        SDL_GetWindowPosition(window_, &x, &y);
    }
    if (width) *width = static_cast<uint32_t>(w > 0 ? w : 0);
    if (height) *height = static_cast<uint32_t>(h > 0 ? h : 0);
    if (posX) *posX = x;
    if (posY) *posY = y;
}

int GfxWindowBackendSDL2::GetCurrentRefreshRate() {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // SDL reports a rate of 0 when it is unknown; that and a failed query give 60. A window whose
    // display cannot be found uses display 0.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}

bool GfxWindowBackendSDL2::IsFrameReady() {
    if (window_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) return true;
    // A frame that is not ready is not expected to reach SwapBuffersBegin, so the wait is done
    // here; without it a minimised program would loop at full speed.
    limiter_.Wait();
    return false;
}

void GfxWindowBackendSDL2::SwapBuffersBegin() {
    limiter_.Wait();
    if (window_) SDL_GL_SwapWindow(window_);
}

double GfxWindowBackendSDL2::GetTime() {
    // Seconds from an arbitrary start, so only differences between two calls have meaning.
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void GfxWindowBackendSDL2::SetVsync(bool on) {
    const int want = on ? 1 : 0;
    if (want == vsync_ || !context_) return;
    // Recorded only on success, so a refused interval is asked for again next time. The initial -1
    // matches neither setting and lets the first call through.
    if (SDL_GL_SetSwapInterval(want) == 0) vsync_ = want;
}

void GfxWindowBackendSDL2::GetWindowedRect(int* width, int* height, int* posX, int* posY) {
    // In fullscreen the rectangle saved before the switch is returned.
    if (!fullscreen_) RememberWindowedRect();
    if (width) *width = windowedW_;
    if (height) *height = windowedH_;
    if (posX) *posX = windowedX_;
    if (posY) *posY = windowedY_;
}

}  // namespace Fast

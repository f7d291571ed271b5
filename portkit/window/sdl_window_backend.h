// The window back end on SDL2 with an OpenGL compatibility context (3.0 or
// later, with depth clamp, 24-bit depth and 8-bit stencil): the renderer's
// shaders are GLSL 1.10/1.30 writing gl_FragColor and draw without a vertex
// array object, which a core context refuses, and its decals need the stencil.
#pragma once

#include "portkit/fast/gfx_window_backend.h"
#include "portkit/window/frame_limiter.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>

namespace Fast {

class GfxWindowBackendSDL2 final : public GfxWindowBackend {
public:
    GfxWindowBackendSDL2();
    ~GfxWindowBackendSDL2() override;

    // Fullscreen as a borderless window over the desktop (true) or a video mode change.
    void SetWindowedFullscreen(bool windowed) { windowedFullscreen_ = windowed; }
    // Every SDL event goes here first (the GUI takes its input from it).
    void SetEventHandler(std::function<void(const SDL_Event&)> handler) { onEvent_ = std::move(handler); }

    // Throws std::runtime_error when the window or a suitable context cannot be had.
    void Init(const char* title, const char* apiName, bool startFullscreen, uint32_t width, uint32_t height,
              int32_t posX, int32_t posY) override;
    void Destroy() override;
    void Close() override { running_ = false; }
    bool IsRunning() override { return running_; }
    void HandleEvents() override;
    bool WaitForEvent(int timeoutMs) override;

    void SetFullscreen(bool on) override;
    bool IsFullscreen() override { return fullscreen_; }
    void SetCursorVisibility(bool visible) override;
    void SetMouseCapture(bool capture) override;
    bool IsMouseCaptured() override;

    void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) override;
    int GetCurrentRefreshRate() override;

    bool IsFrameReady() override;
    void SwapBuffersBegin() override;
    void SwapBuffersEnd() override {}
    double GetTime() override;

    int GetTargetFps() override { return limiter_.GetTargetFps(); }
    void SetTargetFps(int fps) override { limiter_.SetTargetFps(fps); }
    void SetMaxFrameLatency(int) override {}  // the swap itself bounds it with OpenGL
    void SetVsync(bool on) override;
    bool CanDisableVsync() override { return true; }

    // In desktop units, which is what the window is opened with.
    void GetWindowedRect(int* width, int* height, int* posX, int* posY) override;

    SDL_Window* GetWindow() { return window_; }
    SDL_GLContext GetContext() { return context_; }

private:
    void HandleEvent(const SDL_Event& event);
    void RememberWindowedRect();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
    bool running_ = false;
    bool fullscreen_ = false;
    bool windowedFullscreen_ = true;
    int vsync_ = -1;  // not yet set
    int windowedW_ = 0, windowedH_ = 0, windowedX_ = 0, windowedY_ = 0;
    std::function<void(const SDL_Event&)> onEvent_;
    Ship::SystemFrameClock clock_;
    Ship::FrameLimiter limiter_{clock_};
};

}  // namespace Fast

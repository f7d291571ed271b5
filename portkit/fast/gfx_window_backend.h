// The window back end the interpreter and the window component drive: the
// platform window with its OpenGL context, events, pacing and presenting.
#pragma once

#include <cstdint>

namespace Fast {

class GfxWindowBackend {
public:
    virtual ~GfxWindowBackend() = default;

    // Opens the window; x and y of -1 leave the placement to the desktop.
    virtual void Init(const char* title, const char* apiName, bool startFullscreen, uint32_t width, uint32_t height,
                      int32_t posX, int32_t posY) = 0;
    virtual void Destroy() = 0;
    virtual void Close() = 0;  // asks the window to stop running
    virtual bool IsRunning() = 0;
    virtual void HandleEvents() = 0;
    // Waits up to timeoutMs for an event and handles it as HandleEvents does;
    // true when one came. A back end that cannot wait answers false at once.
    virtual bool WaitForEvent(int /*timeoutMs*/) { return false; }

    virtual void SetFullscreen(bool on) = 0;
    virtual bool IsFullscreen() = 0;
    virtual void SetCursorVisibility(bool visible) = 0;
    virtual void SetMouseCapture(bool capture) = 0;
    virtual bool IsMouseCaptured() = 0;

    // The drawable size in pixels and the window's position on the desktop.
    virtual void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) = 0;
    virtual int GetCurrentRefreshRate() = 0;
    // The size and position to keep in the configuration: the window's own
    // when not in fullscreen, else the last it had before.
    virtual void GetWindowedRect(int* width, int* height, int* posX, int* posY) {
        uint32_t w = 0, h = 0;
        GetDimensions(&w, &h, posX, posY);
        if (width) *width = static_cast<int>(w);
        if (height) *height = static_cast<int>(h);
    }

    // False while there is nothing to draw into (the window is minimised);
    // such a call still takes one frame's time, so a loop does not spin.
    virtual bool IsFrameReady() = 0;
    virtual void SwapBuffersBegin() = 0;  // waits for the frame's slot, then presents
    virtual void SwapBuffersEnd() = 0;
    virtual double GetTime() = 0;  // seconds

    virtual int GetTargetFps() = 0;
    virtual void SetTargetFps(int fps) = 0;
    virtual void SetMaxFrameLatency(int frames) = 0;
    virtual void SetVsync(bool on) = 0;
    virtual bool CanDisableVsync() = 0;
};

}  // namespace Fast

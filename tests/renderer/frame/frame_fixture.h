// The interpreter's frame run on the recording back end and a window back end
// that only answers its size: one rig per window size, multiplier and MSAA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "portkit/fast/gfx_window_backend.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/recording_gfx.h"

namespace zp2test {

using CallLog = std::shared_ptr<std::vector<std::string>>;

// Only the calls that matter for the order of a frame are logged; the others answer quietly, so
// expected call lists stay short. A test resizes the window by setting width and height, which the
// next StartFrame reads through GetDimensions.
class SizedWindow : public Fast::GfxWindowBackend {
public:
    // The log is shared with the recording back end, so one list shows the order of calls across
    // both.
    explicit SizedWindow(CallLog log) : log_(std::move(log)) {}
    uint32_t width = 0, height = 0;
    void Init(const char*, const char*, bool, uint32_t w, uint32_t h, int32_t, int32_t) override {
        width = w;
        height = h;
    }
    void Destroy() override { log_->push_back("window Destroy"); }
    void Close() override {}
    bool IsRunning() override { return true; }
    void HandleEvents() override { log_->push_back("window HandleEvents"); }
    void SetFullscreen(bool) override {}
    bool IsFullscreen() override { return false; }
    void SetCursorVisibility(bool) override {}
    void SetMouseCapture(bool) override {}
    bool IsMouseCaptured() override { return false; }
    void GetDimensions(uint32_t* w, uint32_t* h, int32_t* x, int32_t* y) override {
        if (w) *w = width;
        if (h) *h = height;
        if (x) *x = 0;
        if (y) *y = 0;
    }
    int GetCurrentRefreshRate() override { return 60; }
    bool IsFrameReady() override { return true; }
    void SwapBuffersBegin() override { log_->push_back("window SwapBuffersBegin"); }
    void SwapBuffersEnd() override { log_->push_back("window SwapBuffersEnd"); }
    double GetTime() override { return 0; }
    int GetTargetFps() override { return 60; }
    void SetTargetFps(int) override {}
    void SetMaxFrameLatency(int) override {}
    void SetVsync(bool) override {}
    bool CanDisableVsync() override { return true; }

private:
    CallLog log_;
};

// The order of the members matters: calls is needed to build api and window, and the interpreter,
// which is given pointers to both, comes last so that it is destroyed first.
struct FrameRig {
    CallLog calls = std::make_shared<std::vector<std::string>>();
    RecordingRenderingAPI api{calls};
    SizedWindow window{calls};
    Fast::Interpreter in;

    // Multiplier and MSAA are set after Init and take effect at the next StartFrame. Clearing the
    // log hides the calls made while setting up.
    explicit FrameRig(uint32_t width = 1280, uint32_t height = 720, float multiplier = 1, uint32_t msaa = 1) {
        in.Init(&window, &api, "test", false, width, height, 0, 0, nullptr, nullptr);
        in.SetResolutionMultiplier(multiplier);
        in.SetMsaaLevel(msaa);
        calls->clear();
    }
    // One frame start and run in the given mode; the back end's calls it made.
    std::vector<std::string> Frame(const Fast::F3DGfx* list, int mode = 0, int slot = 0) {
        // Mode and slot are globals read by the run, so they are set before it and put back to 0
        // afterwards; otherwise a record-only mode would leak into a later test.
        Fast::gZp2VtxSnap = mode;
        Fast::gZp2Slot = slot;
        calls->clear();
        in.StartFrame();
        in.Run(list, Fast::MtxReplacements{});
        Fast::gZp2VtxSnap = 0;
        Fast::gZp2Slot = 0;
        return *calls;
    }
    // Takes the 32-bit host address that Host() gives and widens it to a pointer.
    std::vector<std::string> Frame(uint32_t hostWord, int mode = 0, int slot = 0) {
        return Frame(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(hostWord)), mode, slot);
    }
};

}  // namespace zp2test

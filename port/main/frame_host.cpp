/*
 * Connects the frame loop to the real program: the loop's requests are passed on to the window,
 * the graphics hand-off, the retrace clock, the blend tables and the settings, while all pacing
 * decisions stay in the loop. The entry function keeps host and loop on its stack, runs passes
 * until the window stops, and copies the statistics after each pass into a static array that C
 * code can read.
 */
#include "port/main/frame_host.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "port/flarez/flarez.h"
#include "port/interp/blend.h"
#include "port/log/log.h"
#include "port/main/frame_loop.h"
#include "port/menu/settings_hooks.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/retrace.h"
#include "portkit/fast/fast3d_window.h"
#include "renderer/zp2_hooks.h"
#include "zp2_data.h"

namespace {

// Static, so a caller may keep the pointer and see the values change in place; they are zero until
// the loop has finished its first second of statistics.
float sStats[4];

double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

class WindowHost : public FrameLoopHost {
public:
    explicit WindowHost(std::shared_ptr<Fast::Fast3dWindow> window) : window_(std::move(window)) {}

    double NowMs() override { return MonotonicMs(); }
    bool IsRunning() override { return window_->IsRunning(); }
    void HandleEvents() override { window_->HandleEvents(); }
    int RefreshRate() override { return window_->GetCurrentRefreshRate(); }
    void SetTargetFps(int fps) override { window_->SetTargetFps(fps); }
    void RunGuiOnly() override { window_->RunGuiOnly(); }
    bool Draw(const void* list, bool blended) override {
        // A plain draw gets a table that stays empty, so replacements left in blend_ by an earlier
        // blended frame cannot reach it.
        return window_->DrawAndRunGraphicsCommands(static_cast<const Fast::F3DGfx*>(list), blended ? blend_ : empty_);
    }
    void RunOnly(const void* list) override { window_->Zp2RunOnly(static_cast<const Fast::F3DGfx*>(list)); }
    const void* TakeGfx(int waitMs) override { return zp2_take_gfx(waitMs); }
    void GfxDone() override { zp2_gfx_done(); }
    uint32_t GfxStamp() override { return zp2_gfx_stamp(); }
    // Converts to the milliseconds of NowMs. The loop subtracts its own start time from both, so
    // the two must count from the same origin.
    double RetraceTimeMs(uint32_t retrace) override { return double(zp2_retrace_time_ns(retrace)) / 1e6; }
    void InterpNewFrame(int slot) override { Zp2InterpNewFrame(slot); }
    void InterpBlend(int slot, float fraction) override { Zp2InterpBlend(slot, fraction, blend_); }
    void FlareSpotsNote() override { zp2_flare_spots_note(); }
    void FlareDepthUpdate(int kind) override { zp2_flare_depth_update(kind); }
    void SetRunMode(int vtxSnap, int slot, void (*afterRun)()) override {
        // These are globals, so a mode holds for every following list until the next call changes
        // it.
        Fast::gZp2VtxSnap = vtxSnap;
        Fast::gZp2Slot = slot;
        Fast::gZp2AfterRun = afterRun;
    }
    int FrameRate(int displayHz) override { return Zp2FrameRate(displayHz); }
    bool HudEdges() override { return Zp2HudEdges(); }
    void PictureApply(bool testRun) override { Zp2PictureApply(testRun); }
    uint32_t RaceFrameCounter() override { return D_80091E74; }
    void Log(const char* line) override { zp2_log("%s", line); }

private:
    std::shared_ptr<Fast::Fast3dWindow> window_;
    const Fast::MtxReplacements empty_;
    Zp2BlendTable blend_;  // filled by InterpBlend just before each blended draw
};

}  // namespace

void Zp2RunFrameLoop(const std::shared_ptr<Fast::Fast3dWindow>& window, int testMode) {
    int smooth = 0;
    // The smooth rate is read in test runs only; text that is not a number becomes 0, which
    // selects the plain path.
    if (testMode != 0)
        if (const char* s = std::getenv("ZP2_TEST_SMOOTH")) smooth = std::atoi(s);
    // The frame log is never closed: the final flush at exit writes it out.
    FILE* frameLog = std::getenv("ZP2_INTERP_LOG") ? std::fopen("frame_log.txt", "w") : nullptr;
    // Declared before the loop, which keeps a reference to it and therefore has to be destroyed
    // first.
    WindowHost host(window);
    FrameLoop loop(host, testMode, smooth, frameLog);
    while (loop.Pass()) {
        const FrameStats& s = loop.Stats();
        sStats[0] = s.shownPerSecond;
        sStats[1] = s.droppedPerSecond;
        sStats[2] = s.ticksPerSecond;
        sStats[3] = s.ticksPerShown;
    }
}

extern "C" const float* zp2_stats() { return sStats; }

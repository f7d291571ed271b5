// The main thread's frame loop: takes the game's display lists, paces the
// display and, above 30 frames per second, shows blended in-between frames.
// Everything it touches outside itself goes through FrameLoopHost, so the
// pacing runs in tests without a window, a renderer or game threads.
#pragma once

#include <cstdint>
#include <cstdio>

#include "port/main/frame_retraces.h"

class FrameLoopHost {
public:
    virtual ~FrameLoopHost() = default;
    virtual double NowMs() = 0;  // monotonic clock
    virtual bool IsRunning() = 0;
    virtual void HandleEvents() = 0;
    virtual int RefreshRate() = 0;
    virtual void SetTargetFps(int fps) = 0;
    virtual void RunGuiOnly() = 0;
    // Draws and presents one frame; blended uses the blend table the last
    // InterpBlend filled. Answers whether the window drew it.
    virtual bool Draw(const void* list, bool blended) = 0;
    // Runs a list without GUI or presenting (records it); the renderer calls
    // the after-run operation at the end of the list.
    virtual void RunOnly(const void* list) = 0;
    virtual const void* TakeGfx(int waitMs) = 0;
    virtual void GfxDone() = 0;
    virtual uint32_t GfxStamp() = 0;
    virtual double RetraceTimeMs(uint32_t retrace) = 0;  // on the NowMs clock
    virtual void InterpNewFrame(int slot) = 0;
    virtual void InterpBlend(int slot, float fraction) = 0;
    virtual void FlareSpotsNote() = 0;
    virtual void FlareDepthUpdate(int kind) = 0;
    // The renderer's run mode (0 plain, 1 record, 2 replay), slot and after-run operation.
    virtual void SetRunMode(int vtxSnap, int slot, void (*afterRun)()) = 0;
    virtual int FrameRate(int displayHz) = 0;
    virtual bool HudEdges() = 0;
    virtual void PictureApply(bool testRun) = 0;
    virtual uint32_t RaceFrameCounter() = 0;
    virtual void Log(const char* line) = 0;
};

struct FrameStats {
    float shownPerSecond = 0, droppedPerSecond = 0, ticksPerSecond = 0, ticksPerShown = 0;
};

class FrameLoop {
public:
    // smoothRate: the test run's smooth rate (ZP2_TEST_SMOOTH), or 0.
    FrameLoop(FrameLoopHost& host, int testMode, int smoothRate, FILE* frameLog = nullptr);
    ~FrameLoop();

    // One pass; false once the window has stopped running.
    bool Pass();

    const FrameStats& Stats() const { return stats_; }
    int AppliedTarget() const { return appliedTarget_; }
    double GamePeriod() const { return P_; }
    double DisplayClock() const { return K_; }
    int EarlyCount() const { return early_; }
    bool HudEdgesOn() const { return hudEdgesOn_; }

private:
    struct Slot {
        int64_t number = -1;
        double start = 0;
        double duration = 33.0;
        const void* list = nullptr;
    };
    static void AfterRun();
    void ReportDone();
    void EmptySlots();
    bool PlainPath(double passTime, bool& drawn);
    bool InterpolatedPath(double passTime, bool& drawn);
    void PassEnd(double passTime, bool drawn);
    double Now() { return host_.NowMs() - t0_; }
    // How long after the last game frame the shown ones stop: three game periods.
    double StaleAfter() const { return 3 * P_; }

    FrameLoopHost& host_;
    int testMode_;
    int smoothRate_;
    FILE* log_;
    double t0_;
    bool firstPass_ = true;
    int appliedTarget_ = 60;
    double P_ = 100.0 / 3.0;
    int early_ = 0;
    double D_ = 50.0 / 3.0;
    double K_ = 0;
    double G_ = 0;
    double lastTaken_ = 0;
    double lastPlainEnd_ = 0;
    double prevPassEnd_ = 0;
    Slot slots_[2];
    int64_t frameCounter_ = 0;
    int idle_ = 0;
    double drawTime_ = 0;
    double framePos_ = -1;
    bool hudEdgesOn_ = false;
    bool gfxDoneSent_ = false;
    double statsStart_ = 0;
    uint32_t displayed_ = 0, dropped_ = 0, ticks_ = 0;
    uint32_t lastRace_ = 0;
    FrameStats stats_;
};

// Shared with the game's scheduler, the watchdog and the HUD helpers.
extern "C" {
extern volatile uint32_t zp2_main_beats;
extern volatile uint32_t zp2_hud_edges_on;
}

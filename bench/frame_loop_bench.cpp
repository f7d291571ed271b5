// The frame loop's own cost per shown frame at 144 Hz: a game frame every two
// retraces, an empty list, and a host that draws nothing.
#include <benchmark/benchmark.h>

#include "port/main/frame_loop.h"

namespace {

// Time here is just the number in now, which Draw and TakeGfx move forward. The host never sleeps,
// so the benchmark measures computation and not waiting.
struct NullHost : FrameLoopHost {
    double now = 0;
    uint32_t stamp = 0;
    double nextFrame = 0;
    // Points at itself merely to be non-null, because TakeGfx returns null for no frame; nothing
    // in this host reads through it.
    const void* list = &list;
    void (*afterRun)() = nullptr;
    double NowMs() override { return now; }
    bool IsRunning() override { return true; }
    void HandleEvents() override {}
    int RefreshRate() override { return 144; }
    void SetTargetFps(int) override {}
    void RunGuiOnly() override {}
    bool Draw(const void*, bool) override {
        now += 1000.0 / 148;  // the limiter's pace
        return true;
    }
    void RunOnly(const void*) override {
        if (afterRun) afterRun();
    }
    const void* TakeGfx(int waitMs) override {
        // A frame due within the wait moves the clock to its due time: at now 30 with waitMs 5 and
        // nextFrame 33.3, now becomes 33.3 and the next is due at 66.7. An overdue frame leaves
        // the clock alone, so time never runs backwards.
        if (now + waitMs >= nextFrame) {
            if (now < nextFrame) now = nextFrame;
            nextFrame += 100.0 / 3.0;
            // Two retraces of 50/3 ms, as RetraceTimeMs counts them, equal the 100/3 ms step
            // above; change them together.
            stamp += 2;
            return list;
        }
        now += waitMs;
        return nullptr;
    }
    void GfxDone() override {}
    uint32_t GfxStamp() override { return stamp; }
    double RetraceTimeMs(uint32_t n) override { return n * 50.0 / 3.0; }
    void InterpNewFrame(int) override {}
    void InterpBlend(int, float) override {}
    void FlareSpotsNote() override {}
    void FlareDepthUpdate(int) override {}
    void SetRunMode(int, int, void (*op)()) override { afterRun = op; }
    int FrameRate(int) override { return 144; }
    bool HudEdges() override { return false; }
    void PictureApply(bool) override {}
    uint32_t RaceFrameCounter() override { return 0; }
    void Log(const char*) override {}
};

void BM_FrameLoopPassAt144(benchmark::State& state) {
    NullHost host;
    FrameLoop loop(host, 0, 0);
    for (auto _ : state) loop.Pass();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoopPassAt144);

}  // namespace

BENCHMARK_MAIN();

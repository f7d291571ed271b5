// The renderer's heaviest load, a four-view race frame at a high display
// rate, through the interpreter on the counting back end (no OpenGL): the
// interpreter's own cost per frame. Each benchmark warms up with two frames
// and then times one run per iteration:
//   Plain   a plain run, as at 30 frames per second;
//   Record  a record-only run into slot 0 after plain runs filled the texture
//           cache, as each new game frame above 30 frames per second;
//   Replay  a replay of that slot without blending, as each shown frame;
//   Flare   the 128 CPU depth queries the lens flares may make after a plain
//           run, the screen grid they go through built anew each time.
// The counters: the median time per frame (wall clock and the thread's own
// processor time), commands executed, the back end's draw calls beside the
// floor of triangles / 256, state changes by kind, and operator new calls
// per frame inside the timed runs only.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <vector>

#include "bench/alternate.h"
#include "renderer/depth_record.h"
#include "renderer/interpreter/frame_run.h"
#include "tests/renderer/heavy_frame/heavy_rig.h"

namespace {

using zp2test::GfxCall;
using zp2test::GfxCallCounts;
using zp2test::HeavyRig;

double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    std::vector<double> wall, cpu;
    long allocations = 0;
    GfxCallCounts calls;
    long frames = 0;
};

// Times fn once per iteration; the counts are the last frame's.
template <typename Fn>
Timing Time(benchmark::State& state, Fn fn) {
    Timing t;
    for (auto _ : state) {
        const long before = HeavyRig::Allocations();
        const double c0 = CpuMs();
        const auto w0 = std::chrono::steady_clock::now();
        t.calls = fn();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
        const double cpu = CpuMs() - c0;
        t.allocations += HeavyRig::Allocations() - before;  // before the samples' own storage grows
        t.cpu.push_back(cpu);
        state.SetIterationTime(wall / 1e3);
        t.wall.push_back(wall);
        ++t.frames;
    }
    return t;
}

void Report(benchmark::State& state, const HeavyRig& rig, const Timing& t, double commands) {
    const GfxCallCounts& c = t.calls;
    state.counters["median_ms"] = zp2bench::Median(t.wall);
    state.counters["median_cpu_ms"] = zp2bench::Median(t.cpu);
    state.counters["allocs/frame"] = double(t.allocations) / double(std::max(t.frames, 1L));
    state.counters["commands"] = commands;
    state.counters["triangles"] = double(c.triangles);
    state.counters["draw_calls"] = double(c[GfxCall::kDrawTriangles]);
    state.counters["draw_floor"] = double(rig.frame.counts.DrawnTriangles() / 256);
    state.counters["depth"] = double(c[GfxCall::kSetDepthTestAndMask]);
    state.counters["decal"] = double(c[GfxCall::kSetZmodeDecal]);
    state.counters["viewport"] = double(c[GfxCall::kSetViewport]);
    state.counters["scissor"] = double(c[GfxCall::kSetScissor]);
    state.counters["sampler"] = double(c[GfxCall::kSetSamplerParameters]);
    state.counters["program"] = double(c[GfxCall::kLoadShader]);
    state.counters["use_alpha"] = double(c[GfxCall::kSetUseAlpha]);
    state.counters["tex_select"] = double(c[GfxCall::kSelectTexture]);
    state.counters["tex_upload"] = double(c[GfxCall::kUploadTexture]);
    state.counters["prim_depth"] = double(c[GfxCall::kSetCurrentPrimDepth]);
    state.counters["depth_clears"] = double(c[GfxCall::kClearDepthRegion] + c[GfxCall::kClearDepthValue]);
}

void BM_HeavyPlain(benchmark::State& state) {
    HeavyRig rig;
    rig.Frame(0);
    rig.Frame(0);
    const Timing t = Time(state, [&] { return rig.Frame(0); });
    Report(state, rig, t, rig.frame.counts.commands);
}
BENCHMARK(BM_HeavyPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeavyRecord(benchmark::State& state) {
    HeavyRig rig;
    rig.Frame(0);
    rig.Frame(0);
    rig.Frame(1);
    rig.Frame(1);
    const Timing t = Time(state, [&] { return rig.Frame(1); });
    Report(state, rig, t, rig.frame.counts.commands);
    state.counters["recorded"] = double(Fast::sZp2RecordedSlot[0].size());
}
BENCHMARK(BM_HeavyRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeavyReplay(benchmark::State& state) {
    HeavyRig rig;
    rig.Frame(0);
    rig.Frame(0);
    rig.Frame(1);
    rig.Frame(2);
    rig.Frame(2);
    const Timing t = Time(state, [&] { return rig.Frame(2); });
    // A replay executes the flat recording (and the end it was given).
    Report(state, rig, t, double(Fast::sZp2RecordedSlot[0].size()));
}
BENCHMARK(BM_HeavyReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeavyFlareQueries(benchmark::State& state) {
    HeavyRig rig;
    rig.Frame(0);
    rig.Frame(0);
    // A spot at the centre of each of 16 x 8 cells of the 320 x 240 screen.
    std::vector<Fast::Zp2DepthSpot> spots;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) spots.push_back({float(x) * 20 + 10.5f, float(y) * 30 + 15.5f});
    float sum = 0;
    const Timing t = Time(state, [&] {
        // A clear far off the screen changes no answer but makes the queries
        // start over, as the first queries after a run do.
        Fast::Zp2DepthAddClear(Fast::kZp2DepthRectClear, 1.0f, 5000, 5000, 5001, 5001);
        for (const Fast::Zp2DepthSpot& s : spots) sum += Fast::Zp2DepthAt(s.x, s.y);
        return GfxCallCounts{};
    });
    benchmark::DoNotOptimize(sum);
    state.counters["median_ms"] = zp2bench::Median(t.wall);
    state.counters["median_cpu_ms"] = zp2bench::Median(t.cpu);
    state.counters["allocs/frame"] = double(t.allocations) / double(std::max(t.frames, 1L));
    state.counters["queries"] = double(spots.size());
    state.counters["depth_records"] = double(Fast::sZp2Depth.size());
    state.counters["cut_outs"] = double(Fast::sZp2DepthCuts.size());
}
BENCHMARK(BM_HeavyFlareQueries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

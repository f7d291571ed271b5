// The renderer's heaviest load, a four-view race frame at a high display
// rate, through the interpreter on the counting back end (no OpenGL): the
// interpreter's own cost per frame. Each benchmark warms up with two frames
// and then times one run per iteration:
//   Plain   a plain run, as at 30 frames per second;
//   Record  a record-only run into slot 0 after plain runs filled the texture
//           cache, as each new game frame above 30 frames per second;
//   Replay  a replay of that slot without blending, as each shown frame;
//   Floor   a bare walk of the same frame: decode, matrices, vertex transforms
//           and three vertices appended per triangle, the least any run does;
//   Flare   the 128 CPU depth queries the lens flares may make after a plain
//           run, the screen grid they go through built anew each time.
// The counters: the median time per frame (wall clock and the thread's own
// processor time), commands executed, the back end's draw calls beside the
// floor of triangles / 256, state changes by kind, and operator new calls
// per frame inside the timed runs only.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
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

// The floor: the least any interpreter of this frame must do. It decodes
// every command, follows the lists, builds the matrices, transforms every
// loaded vertex and appends three vertices (clip position, texture
// coordinates, colour) per triangle to a batch; nothing else.
struct FloorWalk {
    float stack[32][4][4];
    int depth = 1;
    float proj[4][4], mp[4][4];
    struct Vertex {
        float x, y, z, w, u, v;
        uint8_t rgba[4];
    } loaded[64];
    uintptr_t segments[16] = {};
    std::vector<float> batch = std::vector<float>(24576);
    size_t used = 0;
    size_t triangles = 0, batches = 0;

    const void* Addr(uint32_t a) const {
        if (a < 0x10000000u) return reinterpret_cast<const void*>(segments[a >> 24] + (a & 0xFFFFFF));
        return zp2_n64_to_pc(a);
    }
    static void Mul(float out[4][4], const float a[4][4], const float b[4][4]) {
        float t[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        std::memcpy(out, t, sizeof t);
    }
    void Matrix(uint32_t params, const uint32_t* words) {
        float m[4][4];
        for (int k = 0; k < 16; ++k) {
            const int shift = k % 2 ? 0 : 16;
            const uint32_t whole = (words[k / 2] >> shift) & 0xFFFF, fraction = (words[8 + k / 2] >> shift) & 0xFFFF;
            m[k / 4][k % 4] = float(int32_t(whole << 16 | fraction)) / 65536.0f;
        }
        if (params & 4) {
            if (params & 2) std::memcpy(proj, m, sizeof m);
            else Mul(proj, m, proj);
        } else {
            if ((params & 1) && depth < 32) {
                std::memcpy(stack[depth], stack[depth - 1], sizeof m);
                ++depth;
            }
            if (params & 2) std::memcpy(stack[depth - 1], m, sizeof m);
            else Mul(stack[depth - 1], m, stack[depth - 1]);
        }
        Mul(mp, stack[depth - 1], proj);
    }
    void Vertices(uint32_t n, uint32_t dest, const Fast::F3DVtx* in) {
        for (uint32_t i = 0; i < n && dest + i < 64; ++i) {
            const float x = in[i].ob[0], y = in[i].ob[1], z = in[i].ob[2];
            Vertex& o = loaded[dest + i];
            o.x = x * mp[0][0] + y * mp[1][0] + z * mp[2][0] + mp[3][0];
            o.y = x * mp[0][1] + y * mp[1][1] + z * mp[2][1] + mp[3][1];
            o.z = x * mp[0][2] + y * mp[1][2] + z * mp[2][2] + mp[3][2];
            o.w = x * mp[0][3] + y * mp[1][3] + z * mp[2][3] + mp[3][3];
            o.u = in[i].tc[0], o.v = in[i].tc[1];
            std::memcpy(o.rgba, in[i].cn, 4);
        }
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        if (used + 30 > batch.size()) {
            benchmark::DoNotOptimize(batch.data());
            used = 0;
            ++batches;
        }
        for (uint32_t i : {a, b, c}) {
            const Vertex& v = loaded[i & 63];
            float* o = &batch[used];
            o[0] = v.x, o[1] = v.y, o[2] = v.z, o[3] = v.w, o[4] = v.u, o[5] = v.v;
            o[6] = v.rgba[0], o[7] = v.rgba[1], o[8] = v.rgba[2], o[9] = v.rgba[3];
            used += 10;
        }
        ++triangles;
    }
    void Run(const uint32_t* list) {
        const uint32_t* returns[16];
        int nest = 0;
        depth = 1;
        std::memset(stack[0], 0, sizeof stack[0]);
        for (int i = 0; i < 4; ++i) stack[0][i][i] = 1;
        std::memcpy(proj, stack[0], sizeof proj);
        std::memcpy(mp, stack[0], sizeof mp);
        for (const uint32_t* cmd = list;; cmd += 2) {
            const uint32_t w0 = cmd[0], w1 = cmd[1];
            switch (w0 >> 24) {
                case 0x01: {
                    const uint32_t n = (w0 >> 12) & 0xFF;
                    Vertices(n, ((w0 >> 1) & 0x7F) - n, static_cast<const Fast::F3DVtx*>(Addr(w1)));
                    break;
                }
                case 0x05: Tri((w0 >> 17) & 0x7F, (w0 >> 9) & 0x7F, (w0 >> 1) & 0x7F); break;
                case 0x06:
                    Tri((w0 >> 17) & 0x7F, (w0 >> 9) & 0x7F, (w0 >> 1) & 0x7F);
                    Tri((w1 >> 17) & 0x7F, (w1 >> 9) & 0x7F, (w1 >> 1) & 0x7F);
                    break;
                case 0xDA: Matrix((w0 & 0xFF) ^ 1, static_cast<const uint32_t*>(Addr(w1))); break;
                case 0xD8:
                    for (uint32_t k = 0; k < w1 / 64 && depth > 1; ++k) --depth;
                    Mul(mp, stack[depth - 1], proj);
                    break;
                case 0xDB:
                    if (((w0 >> 16) & 0xFF) == 6) segments[((w0 & 0xFFFF) / 4) & 15] = uintptr_t(Addr(w1));
                    break;
                case 0xDE:
                    if (((w0 >> 16) & 0xFF) == 0 && nest < 16) returns[nest++] = cmd;
                    cmd = static_cast<const uint32_t*>(Addr(w1)) - 2;
                    break;
                case 0xDF:
                    if (nest == 0) return;
                    cmd = returns[--nest];
                    break;
                case 0xE4:
                case 0xE5: cmd += 4; break;  // a rectangle's two halves follow it
                default: break;
            }
        }
    }
};

void BM_HeavyFloor(benchmark::State& state) {
    HeavyRig rig;  // the same frame, placed the same way
    FloorWalk walk;
    const auto* list = static_cast<const uint32_t*>(rig.frame.TopList());
    walk.Run(list);
    const Timing t = Time(state, [&] {
        walk.triangles = 0;
        walk.Run(list);
        return GfxCallCounts{};
    });
    state.counters["median_ms"] = zp2bench::Median(t.wall);
    state.counters["median_cpu_ms"] = zp2bench::Median(t.cpu);
    state.counters["triangles"] = double(walk.triangles);
}
BENCHMARK(BM_HeavyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

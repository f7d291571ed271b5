// Frame interpolation's cost per game frame and per shown frame, on a game
// frame of its own: 1,200 matrices from 48 call sites (a third of them with
// an object identity), 600 vertex blocks (a sixth of them light trails) and
// four look-ats, moving a little from one game frame to the next and built
// in two pools that alternate as the game's do. The counters give the heap
// allocations per call once the stores have settled.
#include <benchmark/benchmark.h>

#include <array>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "port/interp/blend.h"
#include "port/interp/frames.h"
#include "port/interp/interp.h"
#include "port/interp/tags.h"
#include "port/ultra/mtx.h"

namespace {
long sAllocations;
}

void* operator new(size_t n) {
    ++sAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zp2interp {
int32_t DrawnView() { return 0; }
}  // namespace zp2interp

namespace {

using zp2interp::LookAt32;
using zp2interp::Vtx16;

constexpr int kMatrices = 1200;
constexpr int kSites = 48;
constexpr int kBlocks = 600;
constexpr int kLookAts = 4;

struct Object {
    float x, y, z, vx, vy, vz, heading, turn;
    uint32_t site;
    uint64_t id;
};

struct Block {
    uint32_t key;
    bool trail;
    int count;
    int16_t x, y, z;
};

class Scene {
public:
    explicit Scene(uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-20000.0f, 20000.0f), vel(-12.0f, 12.0f), turn(-2.0f, 2.0f);
        for (int i = 0; i < kMatrices; ++i) {
            const uint32_t site = 0x80050000u + uint32_t(i % kSites) * 0x40;
            const uint64_t id = i % 3 == 0 ? 0x80200000u + uint64_t(i) * 0x40 : 0;
            objects_.push_back({pos(rng), pos(rng) / 10, pos(rng), vel(rng), vel(rng), vel(rng), 0, turn(rng), site, id});
        }
        std::uniform_int_distribution<int> count(4, 16);
        for (int i = 0; i < kBlocks; ++i)
            blocks_.push_back({0x800A0000u + uint32_t(i % 40) * 0x10, i % 6 == 0, count(rng), int16_t(pos(rng) / 4),
                               int16_t(pos(rng) / 40), int16_t(pos(rng) / 4)});
        for (auto& p : pools_) {
            p.matrices.resize(kMatrices);
            p.vertices.resize(size_t(kBlocks) * 18);
            p.lookats.resize(kLookAts);
        }
    }

    // Builds and tags game frame `frame` in its pool and hands it over.
    void BuildFrame(int frame) {
        Pool& p = pools_[frame & 1];
        for (int i = 0; i < kMatrices; ++i) {
            const Object& o = objects_[size_t(i)];
            const float f = float(frame);
            const float a = (o.heading + o.turn * f) * 0.017453292f;
            float mf[4][4] = {{std::cos(a), 0, -std::sin(a), 0},
                              {0, 1, 0, 0},
                              {std::sin(a), 0, std::cos(a), 0},
                              {o.x + o.vx * f, o.y + o.vy * f, o.z + o.vz * f, 1}};
            Zp2MtxF2L(mf, p.matrices[size_t(i)].data());
            if (o.id) zp2_mtx_id(o.id, 1, i % 2 ? 450 : 2000);
            zp2_mtx_tag(p.matrices[size_t(i)].data(), o.site);
        }
        size_t at = 0;
        for (const Block& b : blocks_) {
            const int n = b.trail ? b.count + frame % 3 : b.count;
            Vtx16* v = &p.vertices[at];
            for (int k = 0; k < n; ++k)
                v[k] = Vtx16{int16_t(b.x + k * 8 + frame), b.y, int16_t(b.z + k * 8), 0, int16_t(k * 32), 0,
                             {0x80, 0x80, uint8_t(frame), 0xFF}};
            if (b.trail) zp2_trail_tag(v, n, reinterpret_cast<const void*>(uintptr_t(b.key)));
            else zp2_vtx_tag(v, n, b.key);
            at += size_t(n);
        }
        for (int i = 0; i < kLookAts; ++i) {
            LookAt32& l = p.lookats[size_t(i)];
            l = LookAt32{};
            l.bytes[8] = uint8_t(int8_t(100 - frame % 20));
            l.bytes[9] = uint8_t(int8_t(20 + frame % 20));
            l.bytes[26] = 120;
            zp2_lookat_tag(&l, 0x8007A700u);
        }
        zp2_interp_submit();
    }

private:
    struct Pool {
        std::vector<std::array<uint32_t, 16>> matrices;
        std::vector<Vtx16> vertices;
        std::vector<LookAt32> lookats;
    };
    std::vector<Object> objects_;
    std::vector<Block> blocks_;
    Pool pools_[2];
};

// The thread's own processor time: the figure that matters on a shared
// machine, where the wall clock also counts the time other work took.
double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_InterpNewFrame(benchmark::State& state) {
    Scene scene(47);
    int frame = 0;
    for (; frame < 8; ++frame) {
        scene.BuildFrame(frame);
        Zp2InterpNewFrame(frame & 1);
    }
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        scene.BuildFrame(frame);
        const long before = sAllocations;
        const double start = CpuSeconds();
        Zp2InterpNewFrame(frame & 1);
        state.SetIterationTime(CpuSeconds() - start);
        allocations += sAllocations - before;
        ++frames;
        ++frame;
    }
    state.counters["allocs/frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_InterpNewFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InterpBlend(benchmark::State& state) {
    Scene scene(47);
    for (int frame = 0; frame < 8; ++frame) {
        scene.BuildFrame(frame);
        Zp2InterpNewFrame(frame & 1);
    }
    Zp2BlendTable table;
    Zp2InterpBlend(1, 0.5f, table);
    long allocations = 0, frames = 0;
    float t = 0.0f;
    for (auto _ : state) {
        const long before = sAllocations;
        Zp2InterpBlend(1, t, table);
        allocations += sAllocations - before;
        ++frames;
        t = t >= 1.0f ? 0.0f : t + 0.125f;
        benchmark::DoNotOptimize(table);
    }
    state.counters["allocs/frame"] = double(allocations) / double(frames);
    state.counters["matrices"] = double(table.size());
}
BENCHMARK(BM_InterpBlend)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Frame interpolation's cost per game frame and per shown frame, on the
// seeded heavy frame's motion: its 1,200 model matrices built through the
// game's tagged builder from 48 call sites (a third of them with an object
// identity), its 600 vertex blocks (a sixth of them light trails) and four
// look-ats, one per view, moving a little from one game frame to the next
// and built in two pools that alternate as the game's do. The counters give
// the heap allocations per call once the stores have settled.
#include <benchmark/benchmark.h>

#include <array>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "port/interp/blend.h"
#include "port/interp/frames.h"
#include "port/interp/interp.h"
#include "port/interp/tags.h"
#include "port/ultra/mtx.h"
#include "tests/support/counting_new.h"
#include "tests/support/heavy_frame.h"

namespace zp2interp {
int32_t DrawnView() { return 0; }
}  // namespace zp2interp

namespace {

using zp2interp::LookAt32;
using zp2interp::Vtx16;
using zp2test::HeavyMotion;

// The builder called from call site K: each site its own return address,
// so that its matrices carry their own key.
volatile int sSite;
template <int K>
__attribute__((noinline)) void BuildAt(void* m, const HeavyMotion& o, int frame) {
    sSite = K;  // keeps the sites' code apart
    func_8007BA28(m, o.roll, o.pitch, o.HeadingAt(frame), o.scale, o.XAt(frame), o.YAt(frame), o.ZAt(frame));
    asm volatile("" ::: "memory");  // no tail call: the key is this site
}
using Builder = void (*)(void*, const HeavyMotion&, int);
template <size_t... K>
constexpr std::array<Builder, sizeof...(K)> Sites(std::index_sequence<K...>) {
    return {&BuildAt<int(K)>...};
}
constexpr std::array<Builder, zp2test::kHeavySites> kSites = Sites(std::make_index_sequence<zp2test::kHeavySites>());

class Scene {
public:
    explicit Scene(const zp2test::HeavyFrame& f) : objects_(f.matrices), views_(f.counts.views) {
        for (size_t i = 0; i < f.vertexLoadSizes.size(); ++i) {
            const zp2test::HeavyMotion& o = objects_[i % objects_.size()];
            blocks_.push_back({0x800A0000u + uint32_t(i % 40) * 0x10, i % 6 == 0, int(f.vertexLoadSizes[i]),
                               int16_t(o.x / 4), int16_t(o.y / 4), int16_t(o.z / 4)});
        }
        for (auto& p : pools_) {
            p.matrices.resize(objects_.size() + size_t(views_));
            p.vertices.resize(f.vertexLoadSizes.size() * 34);
            p.lookats.resize(size_t(views_));
        }
    }

    // Builds and tags game frame `frame` in its pool and hands it over.
    void BuildFrame(int frame) {
        Pool& p = pools_[frame & 1];
        for (size_t i = 0; i < objects_.size(); ++i) {
            const HeavyMotion& o = objects_[i];
            if (i % 3 == 0) zp2_mtx_id(0x80200000u + uint64_t(i) * 0x40, 1, i % 2 ? 450 : 2000);
            kSites[o.site % kSites.size()](p.matrices[i].data(), o, frame);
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
        // Each view's camera: a look-at with its lighting record.
        for (int i = 0; i < views_; ++i) {
            const float a = 0.01f * float(frame) + float(i);
            func_8007A6D8(p.matrices[objects_.size() + size_t(i)].data(), &p.lookats[size_t(i)], 0, 200, 0,
                          1000 * std::sin(a), 150, -1000 * std::cos(a), 0, 1, 0);
        }
        zp2_interp_submit();
    }

private:
    struct Block {
        uint32_t key;
        bool trail;
        int count;
        int16_t x, y, z;
    };
    struct Pool {
        std::vector<std::array<uint32_t, 16>> matrices;
        std::vector<Vtx16> vertices;
        std::vector<LookAt32> lookats;
    };
    std::vector<HeavyMotion> objects_;
    int views_;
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
    Scene scene(zp2test::GenerateHeavyFrame({}));
    int frame = 0;
    for (; frame < 8; ++frame) {
        scene.BuildFrame(frame);
        Zp2InterpNewFrame(frame & 1);
    }
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        scene.BuildFrame(frame);
        const long before = zp2test::sNewCalls;
        const double start = CpuSeconds();
        Zp2InterpNewFrame(frame & 1);
        state.SetIterationTime(CpuSeconds() - start);
        allocations += zp2test::sNewCalls - before;
        ++frames;
        ++frame;
    }
    state.counters["allocs/frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_InterpNewFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InterpBlend(benchmark::State& state) {
    Scene scene(zp2test::GenerateHeavyFrame({}));
    for (int frame = 0; frame < 8; ++frame) {
        scene.BuildFrame(frame);
        Zp2InterpNewFrame(frame & 1);
    }
    Zp2BlendTable table;
    Zp2InterpBlend(1, 0.5f, table);
    long allocations = 0, frames = 0;
    float t = 0.0f;
    for (auto _ : state) {
        const long before = zp2test::sNewCalls;
        Zp2InterpBlend(1, t, table);
        allocations += zp2test::sNewCalls - before;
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

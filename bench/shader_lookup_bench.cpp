// What each triangle pays to find its combiner and program: the pool lookup,
// then the combiner's program slot for the clamp bits, made on first need.
// The frame is the seeded heavy frame's stream of combiner keys, one per
// drawn triangle in drawing order (20 combine modes in runs, as consecutive
// triangles share state); the first frame fills the pool, and the counters
// show that no later frame translates a combiner or builds a program again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer/interpreter/combiner.h"
#include "tests/support/heavy_frame.h"
#include "tests/support/recording_gfx.h"

namespace {

struct Triangle {
    Fast::ColorCombinerKey key;
    int clamp;
};

std::vector<Triangle> Frame() {
    std::vector<Triangle> frame;
    for (const zp2test::HeavyCombinerUse& u : zp2test::GenerateHeavyFrame({}).combinerUses)
        frame.push_back({{u.mode, u.options}, int(u.clamp)});
    return frame;
}

struct Selection {
    zp2test::RecordingRenderingAPI rec;
    Fast::GfxRenderingAPI* rapi = &rec;
    Fast::ShaderProgram* current = nullptr;
    Fast::ColorCombinerPool pool{rapi, current, [] {}};

    void Draw(const std::vector<Triangle>& frame) {
        for (const Triangle& t : frame) {
            Fast::ColorCombiner* comb = pool.LookupOrCreateColorCombiner(t.key);
            Fast::ShaderProgram*& slot = comb->prg[t.clamp];
            if (!slot) slot = pool.LookupOrCreateShaderProgram(comb->shader_id0, uint64_t(t.clamp) * 256 | comb->shader_id1);
            benchmark::DoNotOptimize(slot);
        }
    }
    long Creates() const { return long(std::count_if(rec.calls->begin(), rec.calls->end(), [](const std::string& l) {
        return l.rfind("CreateAndLoadNewShader", 0) == 0;
    })); }
};

void BM_ShaderLookup(benchmark::State& state) {
    const std::vector<Triangle> frame = Frame();
    Selection s;
    s.Draw(frame);
    const size_t combiners = s.pool.Size();
    const long creates = s.Creates();
    for (auto _ : state) s.Draw(frame);
    state.counters["per_triangle"] = benchmark::Counter(double(frame.size()),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.counters["first_frame_combiners"] = double(combiners);
    state.counters["later_translations"] = double(s.pool.Size() - combiners);
    state.counters["later_program_builds"] = double(s.Creates() - creates);
}
BENCHMARK(BM_ShaderLookup);

}  // namespace

BENCHMARK_MAIN();

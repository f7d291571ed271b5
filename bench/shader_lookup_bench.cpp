// What each triangle pays to find its combiner and program: the pool lookup,
// then the combiner's program slot for the clamp bits, made on first need.
// The frame is a seeded stream of 20 keys in runs, as consecutive triangles
// share state; the first frame fills the pool, and the counters show that no
// later frame translates a combiner or builds a program again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "renderer/interpreter/combiner.h"
#include "tests/support/recording_gfx.h"

namespace {

struct Triangle {
    Fast::ColorCombinerKey key;
    int clamp;
};

constexpr int kKeys = 20;
constexpr int kTriangles = 4000;

std::vector<Triangle> Frame(uint32_t seed) {
    std::mt19937 rng(seed);
    // Combine modes the game's kind of lists use, in one and two cycles.
    const uint64_t modes[] = {0x0F39E4F1,     0x07FFA853,     0x09DBA433,       0x03FFE661,
                              0x03FFEFF1,     0x1FFA4303FFA153, 0x1FFE7F43FFFFFF, 0x9FFE4F39FFE4F1,
                              0x1FFAB709FF8A63, 0x0F3AE4F2};
    const uint64_t noCustom = ~uint64_t(0) << Fast::kShaderOptCustomShift;
    std::vector<Triangle> keys;
    for (int i = 0; i < kKeys; i++) {
        const uint64_t mode = modes[i % 10];
        uint64_t options = noCustom | (mode >> 28 ? uint64_t(Fast::SHADER_OPT_2CYC) : 0);
        if (i >= 10) options |= Fast::SHADER_OPT_ALPHA | (i % 3 ? uint64_t(Fast::SHADER_OPT_FOG) : 0);
        keys.push_back({{mode, options}, int(rng() % 4)});
    }
    std::vector<Triangle> frame;
    std::uniform_int_distribution<int> pick(0, kKeys - 1), run(1, 40);
    while (frame.size() < kTriangles) {
        const Triangle t = keys[size_t(pick(rng))];
        frame.insert(frame.end(), std::min<size_t>(size_t(run(rng)), kTriangles - frame.size()), t);
    }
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
    const std::vector<Triangle> frame = Frame(38);
    Selection s;
    s.Draw(frame);
    const size_t combiners = s.pool.Size();
    const long creates = s.Creates();
    for (auto _ : state) s.Draw(frame);
    state.counters["per_triangle"] = benchmark::Counter(double(kTriangles),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.counters["first_frame_combiners"] = double(combiners);
    state.counters["later_translations"] = double(s.pool.Size() - combiners);
    state.counters["later_program_builds"] = double(s.Creates() - creates);
}
BENCHMARK(BM_ShaderLookup);

}  // namespace

BENCHMARK_MAIN();

// One scene frame of 24 keyed channels: the advance with the orientation pass
// and the sorted draw list, beside the advance alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/log/log.h"
#include "tests/support/scene_script.h"

namespace {

constexpr uint32_t kFrames = 1000;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) uint8_t sScript[1u << 21];
SceneInstance sInstance;

// Elements whose set-up and frame step only keep the state kind.
constexpr uint16_t kElements[24] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 35,
                                    36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48};

void Bind() {
    zp2test::SceneScriptSpec s;
    s.frameCount = kFrames;
    for (int c = 0; c < 24; ++c) {
        zp2test::SceneChannelSpec ch;
        ch.element = kElements[c];
        const int segments = 8;
        ch.segments.clear();
        ch.curves.clear();
        for (int g = 0; g <= segments; ++g) {
            zp2test::SceneSegmentSpec seg;
            seg.firstFrame = uint16_t(g * kFrames / segments);
            seg.scale = uint16_t(4096 + 256 * g);
            seg.roll = int16_t((g * 37 % 360 - 180) * 64);
            seg.trigger = 0;
            ch.segments.push_back(seg);
            zp2test::SceneCurveSpec curve;
            const float a = float(c) * 0.26f + float(g);
            curve.position = zp2test::Line({100 * std::cos(a), 10.0f * float(g), 100 * std::sin(a)},
                                           {100 * std::cos(a + 1), 10.0f * float(g + 1), 100 * std::sin(a + 1)});
            curve.direction = zp2test::Line({std::sin(a), 0.3f, std::cos(a)}, {std::sin(a + 1), -0.3f, std::cos(a + 1)});
            ch.curves.push_back(curve);
        }
        for (uint32_t f = 0; f < kFrames; ++f) {
            const uint32_t g = f * segments / kFrames;
            const uint32_t into = f - g * kFrames / segments;
            const uint16_t t = uint16_t(65535u * into / (kFrames / segments));
            ch.keys.push_back({uint16_t(g), t, t, t});
        }
        s.channels.push_back(ch);
    }
    const std::vector<uint8_t> bytes = zp2test::BuildSceneScript(s);
    if (bytes.size() > sizeof sScript) std::abort();
    std::memcpy(sScript, bytes.data(), bytes.size());
    func_8009DC54(GameWord(&sInstance));
    func_8009E098(GameWord(sScript), GameWord(&sInstance));
}

void Loop() {
    if (sInstance.frame >= sInstance.frameCount - 1) func_8009E318(GameWord(&sInstance), 0, 1);
}

void BM_SceneAdvanceAndOrient(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        Bind();
        for (auto _ : state) {
            func_8009E3E4(GameWord(&sInstance), 1.0f);
            func_8009EDA8(GameWord(&sInstance));
            Loop();
            benchmark::ClobberMemory();
        }
    });
    state.counters["channels"] = 24;
}
BENCHMARK(BM_SceneAdvanceAndOrient)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SceneAdvanceAlone(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        Bind();
        for (auto _ : state) {
            func_8009E3E4(GameWord(&sInstance), 1.0f);
            Loop();
            benchmark::ClobberMemory();
        }
    });
}
BENCHMARK(BM_SceneAdvanceAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The draw pass itself is not measured here: only the list it is handed
// (the player's call reaches this through the linker's --wrap).
extern "C" void __wrap_func_800A6064(u32, u32 list, s32 count) {
    benchmark::DoNotOptimize(GamePtr<u32>(list)[count - 1]);
}

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    zp2bench::StartGameJobs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
}

// One logic tick of the flame animator with four texture sets and with one,
// each followed by the texture rebuild of a new frame parity; and one smoke
// plume's draw into a view's sub-list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "port/log/log.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game: the lists, the pool and the palette.
alignas(16) u8 sData[1u << 16];
alignas(16) u8 sPool[1u << 16];
alignas(16) u8 sPalette[100];
ViewRecord sView;

}  // namespace

namespace {

// Objects from the game heap, kept out of the object list.
void FreshHeap() {
    zp2test::GameCore::ResetHeap();
    D_800B2A20 = 1;
}

u32 Animator(int sets) {
    FreshHeap();
    D_800B2D68 = 0;
    for (int h = 0; h < 50; ++h) D_800B2CC8[h] = u8(h % 16);
    for (int k = 0; k < 6; ++k) D_800B2CB0[k] = GameWord(sPalette);
    for (int s = 0; s < sets; ++s) func_8009C790(s);
    D_8017CC58 = 1;
    // Warm the rows up so that the rebuild has heat to turn into texels.
    for (int i = 0; i < 60; ++i) func_8009C424(D_800B2D68, 0);
    return D_800B2D68;
}

void Tick(benchmark::State& state, int sets) {
    zp2bench::OnGameThread([&] {
        const u32 a = Animator(sets);
        s32 parity = 0;
        for (auto _ : state) {
            func_8009C424(a, 0);
            func_8009C71C(0, a, parity ^= 1);
            benchmark::ClobberMemory();
        }
    });
    state.counters["sets"] = sets;
}

void BM_FireFourSets(benchmark::State& state) { Tick(state, 4); }
BENCHMARK(BM_FireFourSets)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FireOneSet(benchmark::State& state) { Tick(state, 1); }
BENCHMARK(BM_FireOneSet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlumeDrawOneView(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        FreshHeap();
        alignas(4) u8 row[32] = {3, 7};
        const s16 up = 536;
        const s32 size = 0x40000;
        std::memcpy(row + 4, &up, 2);
        std::memcpy(row + 20, &size, 4);
        D_80091FD0 = 1;
        D_8017C950 = 1;
        func_8009C9D0(GameWord(row));
        const u32 plume = D_800B2A28;
        D_800B2A20 = 0;  // drawn as a race plume, facing the view
        for (int i = 0; i < 400; ++i) func_8009CC90(plume, 0);  // every puff under way
        sView.lookAt[2] = 100.0f;
        sView.up[1] = 1.0f;
        sView.pos[2] = -2000.0f;
        sView.w180 = 900;
        D_8017C7F0 = GameWord(sPool);
        for (auto _ : state) {
            D_80178690 = GameWord(sData);
            D_8017C118 = 0;
            func_8009D044(GameWord(&sView), plume, 0);
            benchmark::ClobberMemory();
        }
    });
}
BENCHMARK(BM_PlumeDrawOneView)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    static zp2test::GameCore core;
    zp2bench::StartGameJobs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
}

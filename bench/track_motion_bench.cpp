// The per-frame evaluation of a chain of eight moving blocks (two of each
// moving kind) and, as the yardstick, eight plain 4 x 4 products.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

// Twice the number of records in Chain, so each record serves two blocks.
constexpr int kBlocks = 8;

// Linked below 4 GB like the game, so these travel as address words.
TrackBlockData sData[kBlocks];
TrackBlockMotion sMotion[kBlocks];
TrackBlock sNodes[kBlocks];
TrackBlockHeader sHeaders[kBlocks];
float sA[kBlocks][16], sB[16], sOut[kBlocks][16];

// Links each node to its header, data and motion record, then makes the first node the head of the
// game's block chain. The last node's next is 0, which ends it.
void Chain() {
    const s32 records[4][13] = {{1, 40, 10, 100, -20, 300, 0, 1, 0},
                                {2, 100, -20, 300, 1, 0, 0, 0, 0, 1},
                                {3, 100, -20, 300, 1, 0, 0, 0, 0, 1, 0, 1, 0},
                                {99, 100, -20, 300, 1, 0, 1, 0, 1, 1, 0, 3, 0}};
    for (int n = 0; n < kBlocks; ++n) {
        // Copies all thirteen words over the record; those a row leaves out are zero. Blocks 0 and
        // 4 share row 0.
        std::memcpy(&sMotion[n], records[n % 4], sizeof records[0]);
        sData[n] = {};
        sData[n].motion = GameWord(&sMotion[n]);
        sHeaders[n] = {};
        sHeaders[n].data = GameWord(&sData[n]);
        sNodes[n] = {};
        sNodes[n].header = GameWord(&sHeaders[n]);
        sNodes[n].next = n + 1 < kBlocks ? GameWord(&sNodes[n + 1]) : 0;
    }
    D_80174BF8 = GameWord(&sNodes[0]);
}

void BM_MovingBlocks(benchmark::State& state) {
    Chain();
    // Starts at 1 so that the previous tick passed below is 0, then moves on by one an iteration.
    s32 tick = 1;
    for (auto _ : state) {
        func_8013BD04(tick, tick - 1);
        ++tick;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovingBlocks);

// The inputs stay fixed and the results go to sOut, so each iteration repeats the same eight
// products on finite values.
void BM_PlainProducts(benchmark::State& state) {
    for (int n = 0; n < kBlocks; ++n)
        for (int i = 0; i < 16; ++i) sA[n][i] = 0.25f * float(i + n);
    for (int i = 0; i < 16; ++i) sB[i] = 1.0f - 0.125f * float(i);
    for (auto _ : state) {
        for (int n = 0; n < kBlocks; ++n) func_80056EA8(GameWord(sA[n]), GameWord(sB), GameWord(sOut[n]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainProducts);

}  // namespace

BENCHMARK_MAIN();

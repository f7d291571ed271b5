// One save stream written from the saved copy, and read back into the live
// record (aim: under 1 ms each; the pak thread does either while a page waits).
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

constexpr s32 kStreamBytes = 9190;

// The stream's buffer, below 4 GB as the game's are.
u32 Buffer() {
    static void* sBuffer = mmap(nullptr, 16384, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return GameWord(sBuffer);
}

void Defaults() {
    func_80066C44();
    std::memcpy(GamePtr<void>(GameWord(&D_80184640)), GamePtr<void>(GameWord(&D_80182EA8)), sizeof(SavedRecord));
}

void BM_SaveStreamWrite(benchmark::State& state) {
    Defaults();
    for (auto _ : state) benchmark::DoNotOptimize(func_800DD418(Buffer()));
}
BENCHMARK(BM_SaveStreamWrite)->Unit(benchmark::kMicrosecond);

void BM_SaveStreamRead(benchmark::State& state) {
    Defaults();
    func_800DD418(Buffer());
    for (auto _ : state) benchmark::DoNotOptimize(func_800DDC5C(Buffer(), kStreamBytes));
}
BENCHMARK(BM_SaveStreamRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

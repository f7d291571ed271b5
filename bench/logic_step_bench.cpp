// One render step of the logic thread with eight racers, measured from the
// code 22 send to its reply on a game thread below the logic thread.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/ultra64.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

void BM_LogicStep(benchmark::State& state) {
    zp2test::CallOnGameThread(
        [&] {
            zp2test::GameCore core;
            const uint32_t reply = zp2test::TestWord(0);
            func_8007BCD8(reply, zp2test::TestWord(0x100), 32);
            D_8017C898 = 10;
            D_80174C08 = 22;
            func_800555D8(reply);
            std::memset(static_cast<void*>(D_80170880), 0, sizeof D_80170880);
            D_80173C28 = 1;
            D_80091968 = 8;
            D_8017C958 = 1;
            for (int n = 0; n < 8; ++n) {
                RacerState& r = D_80170880[n];
                r.energy = 100.0f;
                std::memcpy(reinterpret_cast<u8*>(&r) + 1416, &n, 4);  // state: 0 human, then computers
                const uint32_t progress = uint32_t(n) << 12;
                std::memcpy(reinterpret_cast<u8*>(&r) + 1072, &progress, 4);
            }
            const int one = 1;
            for (int n = 1; n < 8; ++n) std::memcpy(reinterpret_cast<u8*>(&D_80170880[n]) + 1416, &one, 4);
            uint32_t message = 0;
            for (auto _ : state) {
                func_8007CE48(GameWord(&D_80174BD0), GameWord(&D_80174C08), 0);
                while (func_8007CD08(reply, GameWord(&message), 0) == 0) {
                }
                D_80091E74 = 100;  // keep the clock away from every rule's boundary
            }
            return 0;
        },
        1);
}
BENCHMARK(BM_LogicStep)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

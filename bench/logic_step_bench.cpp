// One render step of the logic thread with eight racers, measured from the
// code 22 send to its reply on a game thread below the logic thread.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/ultra64.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "game/track/track.h"
#include "zp2_data.h"

// The track blocks' transforms, out of this measure as the other neighbours.
extern "C" void func_8013BD04(s32, s32) {}
extern "C" void func_8013BD90() {}

namespace {

void Run(benchmark::State& state, int32_t code) {
    zp2test::CallOnGameThread(
        [&] {
            // One logic thread for the whole run: a process has 16 game threads.
            static zp2test::GameCore* const core = new zp2test::GameCore;
            (void)core;
            const uint32_t reply = zp2test::TestWord(0);
            static const bool started = [reply] {
                func_8007BCD8(reply, zp2test::TestWord(0x100), 32);
                D_8017C898 = 10;
                func_800555D8(reply);
                return true;
            }();
            (void)started;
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
            int32_t* cell = GamePtr<int32_t>(zp2test::TestWord(0x200));
            *cell = code;
            for (auto _ : state) {
                func_8007CE48(GameWord(&D_80174BD0), GameWord(cell), 0);
                while (func_8007CD08(reply, GameWord(&message), 0) == 0) {
                }
                D_80091E74 = 100;  // keep the clock away from every rule's boundary
            }
            return 0;
        },
        1);
}
// A render step (code 22), and the hand-over alone: code 21, which the
// thread takes and ignores.
void BM_LogicStep(benchmark::State& state) { Run(state, 22); }
void BM_HandOver(benchmark::State& state) { Run(state, 21); }
BENCHMARK(BM_LogicStep)->UseRealTime()->Iterations(100000);
BENCHMARK(BM_HandOver)->UseRealTime()->Iterations(100000);

}  // namespace

BENCHMARK_MAIN();

// bench_audio_driver_frame: the main thread's audio work of one retrace, the
// audio frame (queue the last buffer, run the prepared list, age the sample
// cache) and the build of the next list with the music and effect services,
// while the synthetic ROM's song plays and 20 effect voices sound. Reports
// the mean and 99th percentile; the aim is a mean under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audiolib/entry_points.h"
#include "audiolib/synth.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "port/assets/assets.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace {

void BM_AudioDriverFrame(benchmark::State& state) {
    zp2test::CallOnGameThread(
        [&] {
            zp2test::SyntheticRom rom;
            zp2test::ShapeForAudio(rom);
            static zp2test::GameCore* const core = new zp2test::GameCore(rom);
            (void)core;
            zp2_assets_init();
            D_80182EA8.musicVolume = 0xC000;
            func_8005C0BC();
            func_8005C538(0);
            func_8005C688();
            func_8005C88C(0);
            const uint32_t sound = GameLoad32(D_801808DC + 16);
            for (int i = 0; i < 20; ++i) {
                const int32_t slot = func_80082418(D_800927F0, sound);
                func_80082508(D_800927F0, slot);
                func_80082608(D_800927F0, 0.5f + 0.07f * float(i));
                func_800826F8(D_800927F0, 10 + 5 * i);
                func_80082698(D_800927F0, 12000);
                func_80082758(D_800927F0, 40);
                func_80082528(D_800927F0);
            }
            for (int f = 0; f < 30; ++f) {
                func_8005C538(0);
                func_8005C688();
            }
            int voices = 0;
            const Synth& synth = GamePtr<SynthGlobals>(alGlobals)->drvr;
            for (uint32_t n = synth.allocVoices.next; n; n = GamePtr<ListLink>(n)->next) ++voices;
            state.counters["voices"] = voices;
            std::vector<double> us;
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                func_8005C538(0);
                func_8005C688();
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
            double sum = 0;
            for (double v : us) sum += v;
            std::sort(us.begin(), us.end());
            state.counters["mean_us"] = us.empty() ? 0.0 : sum / double(us.size());
            state.counters["p99_us"] = us.empty() ? 0.0 : us[std::min(us.size() - 1, us.size() * 99 / 100)];
            return 0;
        },
        1);
}
BENCHMARK(BM_AudioDriverFrame)->UseRealTime()->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();

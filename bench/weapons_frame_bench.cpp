// A race frame with every weapon busy: eight racers on the kit's ring, each
// with its holder, impact object, sparks, shadow and trails, handed the
// weapon families in turn and firing whenever ready, run to the frame where
// the effect and shot pools held the most within 2,000 frames; then the object pass (game objects, effect
// pool, shot step) and four views' object draws, frame after frame. Beside it
// the same race with weapons off (attachments only, pools empty), measured in
// the same run. Aim: the weapons' share below 2 ms a frame and no more than
// 3 x the weapons-off floor. The counters give the pools' load when timing began.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/race_kit.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// What the kit leaves out: no resource is loaded and the tracker keeps its place.
extern "C" u32 func_800ABD7C(u32) { return 0; }
extern "C" u32 func_800ABE68(u32) { return 0; }
extern "C" void func_800F0600(u32, u32, u32, u32, u32, s32, s32) {}
extern "C" s32 func_800F246C(u32, s32) { return 0; }

namespace {

constexpr int kRacers = 8, kViews = 4, kScanFrames = 2000;
constexpr s32 kCodes[] = {0, 4, 7, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr int kFamilies = int(sizeof kCodes / sizeof kCodes[0]);

// Linked below 4 GB like the game, so these travel as address words.
constexpr u32 kPartBytes = 1u << 21;
alignas(16) u8 sList[kPartBytes];
alignas(16) u8 sData[kPartBytes];
alignas(16) u8 sPool[2048 * 128];

s32 ActiveEffects() {
    s32 n = 0;
    for (u32 e = D_80164918; e != 0; e = GamePtr<EffectSlot>(e)->next) ++n;
    return n;
}

void Frame(u32 frame) {
    D_8017C93C = 0;
    D_80173CC0 = GameWord(sList);
    D_80178690 = GameWord(sData);
    D_8017C7F0 = GameWord(sPool);
    D_8017C118 = 0;
    func_80097430();
    for (s32 v = 0; v < kViews; ++v) func_800974CC(v, s32(frame & 1));
    D_80091E74 += 1;
}

// The race placed afresh; with weapons, run for `frames` frames handing out
// every family and firing whenever ready. Answers the frame after which the
// pools held the most records.
int Race(bool weapons, int frames) {
    racekit::ResetFakes();
    zp2test::InstallSineTable();
    static const racekit::Ring ring = racekit::BuildRing();
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    racekit::RaceOptions o;
    o.humans = 0;
    racekit::SetUpRace(o);
    D_8017C958 = 1;
    zp2test::NewObjectList();
    func_800FF8E0();
    func_8010B8C8();
    for (int n = 0; n < kRacers; ++n)
        racekit::PlaceRacer(ring, n, 4 * (n / 2), n % 2 == 0 ? -100.0f : 100.0f, kRacerComputer);
    for (f32& f : D_8014D758) f = 1.0f;
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        const u32 w = GameWord(&r);
        func_800FE2D8(w);
        func_8012EB58(w);
        r.shadow = func_801262B0(w);
        func_80137BCC(w);
    }
    for (s32 v = 0; v < kViews; ++v) racekit::PlaceView(v, 2 * v);
    D_80174C14 = kViews;
    for (int d = 0; d < 20; ++d) D_8015BA34[d] = D_8015BA88[d] = D_8015B9E0[d] = D_8015BADC[d] = 1024;
    for (s32 c = 0; c < 31; ++c) D_8014D5B8[2 * c + 1] = 1;
    for (s32 l = 0; l < 5; ++l) D_8015BEA0[l] = u32((2 << l) - 1);
    D_8017CC58 = 2;
    if (!weapons) return 0;
    int next[kRacers];
    for (int n = 0; n < kRacers; ++n) next[n] = (3 * n) % kFamilies;
    int busiest = 0, most = -1;
    for (int frame = 0; frame < frames; ++frame) {
        for (int n = 0; n < kRacers; ++n) {
            RacerState& r = D_80170880[n];
            const WeaponHolder& h = *GamePtr<WeaponHolder>(r.holder);
            if (h.state == HOLDER_IDLE && r.pendingCode == -1) {
                func_801114B0(GameWord(&r), kCodes[next[n]]);
                next[n] = (next[n] + 1) % kFamilies;
            }
            if (h.state == HOLDER_READY) r.fireRequest = 1;
        }
        Frame(u32(frame));
        const int load = ActiveEffects() + D_8016B66E;
        if (load > most) most = load, busiest = frame + 1;
    }
    return busiest;
}

void Measure(benchmark::State& state, bool weapons) {
    zp2bench::OnGameThread([&] {
        // The race is the same every time: found once, then rerun to its busiest frame.
        if (weapons) Race(true, Race(true, kScanFrames)); else Race(false, 0);
        state.counters["effects"] = ActiveEffects();
        state.counters["shots"] = D_8016B66E;
        u32 frame = 0;
        for (auto _ : state) {
            Frame(frame++);
            benchmark::ClobberMemory();
        }
    });
}

void BM_WeaponsFrame(benchmark::State& state) { Measure(state, true); }
void BM_WeaponsOffFrame(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_WeaponsFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_WeaponsOffFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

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

// A logic frame of the weapon pods as a race runs it: eight racers along a
// straight run, each offered the pods of its cell and the next (as the logic
// loop's walk does), then the manager's update of 48 pods and the collection
// of those touched; pods are taken, refused, change code and come back, so
// the frames mix every state. Beside it, the object pass over an empty list.
// Aim: under 0.1 ms a logic frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {

constexpr int kPods = 48, kRacers = 8;
constexpr f32 kSpacing = 400.0f;  // pods along z
constexpr u32 kLapSpan = 0x10000;

// Linked below 4 GB like the game, so these travel as address words.
alignas(8) u8 sRow[40];
WeaponHolder sHolders[kRacers];
u32 sPods[kPods];

// The codes list: seven codes and a restart.
void Lists() {
    const s16 list[] = {1, 2, 3, 5, 8, 13, 21, -1};
    std::memcpy(D_8014D1B8, list, sizeof list);
    D_8014D138[0] = GameWord(D_8014D1B8);
}

void Race() {
    zp2test::NewObjectList();
    Lists();
    D_80091FD0 = 1;
    D_80091FCC = 0;
    D_8017C958 = 0;
    D_80092B88 = 0;
    D_80182EA8.optionWord = 1;
    D_80182EA8.setup.mode = 0;
    D_8017CC58 = 1;
    D_8017C950 = 0;  // no racer with a view: no pod sounds
    D_80174C14 = 1;
    ViewRecord& v = D_80090EA0[0];
    std::memset(&v, 0, sizeof v);
    v.farDistance = 6000;
    v.rangeScale = 1.0f;
    v.lookAt[2] = 1.0f;
    func_800EC7E8();
    // Pods along the run, each in the cell of its place on the lap.
    for (int i = 0; i < kPods; ++i) {
        std::memset(sRow, 0, sizeof sRow);
        sRow[1] = 1;
        const s32 z = s32(kSpacing * f32(i));
        std::memcpy(sRow + 16, &z, 4);
        D_800B2A28 = 0;
        func_800EB0E8(GameWord(sRow), 0, -1);
        sPods[i] = D_800B2A28;
        PickupPod& p = *GamePtr<PickupPod>(sPods[i]);
        p.progress = s32(u32(i) * kLapSpan / kPods);
        GamePtr<GameObject>(sPods[i])->flags |= OBJ_NO_UPDATE;
        func_800ED140(sPods[i]);
    }
    std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * kRacers);
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        sHolders[n] = WeaponHolder{};
        r.holder = GameWord(&sHolders[n]);
        r.player = n;
        r.forward[2] = 1.0f;
        r.velocity[2] = 60.0f + 5.0f * f32(n);
        r.position[0] = f32(20 * n - 70);
        r.position[2] = kSpacing * f32(6 * n);
    }
}

// The racers move on and the logic loop offers each the pods of its cells.
void Touches() {
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        r.position[2] += r.velocity[2];
        if (r.position[2] > kSpacing * f32(kPods)) r.position[2] -= kSpacing * f32(kPods);
        r.tracker.lapProgress = u32(r.position[2] / (kSpacing * f32(kPods)) * f32(kLapSpan));
        sHolders[n].state = 0;
        const u32 g = r.tracker.lapProgress;
        const u32 c = (g >> 11) & 31, f = g & 0x7FF;
        const u32 other = f >= 0x701 ? c + 1 : f < 0x100 ? c + 31 : c;
        for (u32 cell : {c, other & 31})
            for (u32 pod = D_801605D8[cell]; pod != 0; pod = GamePtr<PickupPod>(pod)->nextInCell)
                func_800ED21C(pod, GameWord(&r));
    }
}

void BM_PodFrame(benchmark::State& state) {
    Race();
    for (int i = 0; i < 200; ++i) {  // into the steady mix of states
        Touches();
        func_800EC8A4(D_801605BC);
    }
    s64 taken = 0;
    for (auto _ : state) {
        Touches();
        const s32 touches = GamePtr<PickupManager>(D_801605BC)->touches;
        func_800EC8A4(D_801605BC);
        taken += touches;
        benchmark::ClobberMemory();
    }
    state.counters["touches"] = benchmark::Counter(f64(taken), benchmark::Counter::kAvgIterations);
    // Untimed: how many codes a frame hands out, and the pods offering one.
    s64 given = 0, active = 0;
    constexpr int kTally = 1000;
    for (int i = 0; i < kTally; ++i) {
        for (int n = 0; n < kRacers; ++n) D_80170880[n].pendingCode = -1;
        Touches();
        func_800EC8A4(D_801605BC);
        for (int n = 0; n < kRacers; ++n) given += D_80170880[n].pendingCode >= 0;
        for (u32 pod : sPods) active += GamePtr<PickupPod>(pod)->state == 3;
    }
    state.counters["given"] = f64(given) / kTally;
    state.counters["active"] = f64(active) / kTally;
}
BENCHMARK(BM_PodFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyObjectPass(benchmark::State& state) {
    zp2test::NewObjectList();
    for (auto _ : state) {
        func_80097430();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyObjectPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

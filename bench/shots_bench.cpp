// The shot pool's frame as a race runs it: a full pool of 50 shots (every
// kind, grown streaks, some flashes) stepped by a 2-tick frame among 8 racers
// in the searched buckets, with a track test of a flat road between two
// walls, then drawn for two views; beside the floor, the same pool stepped
// with no racer in the buckets and no track test. The pool is put back before
// every frame so each one steps the same shots. Aim: step and draw below
// 0.5 ms per frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/shots/shot_lead.h"
#include "zp2_data.h"

namespace {

constexpr f32 kWall = 2500.0f;
bool sTrackTest = true;

// Linked below 4 GB like the game, so these travel as address words.
constexpr u32 kPartBytes = 1u << 20;
alignas(16) u8 sList[kPartBytes];
alignas(16) u8 sData[kPartBytes];
alignas(16) u8 sPool[8192 * 128];
ViewRecord sViews[2];
u32 sBikeModel[4];  // a bike with its rider (first word 0)

struct PoolCopy {
    u8 records[sizeof D_80168FC0];
    s16 flags[sizeof D_8016B608 / sizeof D_8016B608[0]];
    s16 streaks, active;
} sCopy;

}  // namespace

// A flat road at y = 0 between walls at x = +-kWall.
extern "C" void func_800FDD50(u32 from, u32 to, s32, u32 hitWord) {
    CollisionHit& h = *GamePtr<CollisionHit>(hitWord);
    h.kind = -1;
    h.push[0] = h.push[1] = h.push[2] = 0;
    if (!sTrackTest) return;
    const f32* a = GamePtr<f32>(from);
    f32* b = GamePtr<f32>(to);
    if (b[0] > kWall || b[0] < -kWall) {
        const f32 side = b[0] > 0 ? kWall : -kWall;
        h.push[0] = side - b[0];
        b[0] = side;
        h.kind = 1;
    } else if (b[1] < 0 && a[1] >= 0) {
        h.push[1] = -b[1];
        b[1] = 0;
        h.kind = 0;
    }
}
extern "C" s32 func_800F1604(u32, u32, u32) { return 0; }
// What a hit or an end hands on is out of this measure.
extern "C" u32 func_8005DF20(s32, u32, s32, u32, u32, f32) { return 0; }
extern "C" void func_800FE714(u32, u32, f32) {}
extern "C" void func_80100DD8(u32, u32, u32, u32) {}
extern "C" void func_80101474(u32, u32, u32, u32) {}
extern "C" void func_80101CC0(u32, u32, u32, u32) {}

namespace {

f32 Scatter(u32& seed, s32 range) {
    seed = seed * 1664525u + 1013904223u;
    return f32(s32(seed >> 8) % (2 * range + 1) - range);
}

void Racers(bool inBuckets) {
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80174748, 0, sizeof D_80174748);
    D_80091968 = 8;
    D_8017C958 = 0;
    D_80182EA8.setup.mode = 0;
    u32 seed = 3;
    for (s32 n = 0; n < 8; ++n) {
        RacerState& r = D_80170880[n];
        r.player = n;
        r.model = GameWord(sBikeModel);
        r.up[1] = 1;
        r.gravity[1] = -1;
        r.aim[2] = 1;
        r.side[0] = 1;
        r.position[0] = Scatter(seed, 2000);
        r.position[2] = 600.0f * f32(n) + Scatter(seed, 200);
        r.frontPoint[0] = r.position[0];
        r.frontPoint[2] = r.position[2] + 60;
        r.velocity[2] = 60;
        r.tracker.section[0] = r.tracker.section[1] = -1;
        if (!inBuckets) continue;
        r.bucketNext = D_80174748[0];
        D_80174748[0] = GameWord(&r);
    }
}

// 50 shots of every kind in flight, streaks grown, a few ended in flashes.
void FillPool() {
    Racers(true);
    sTrackTest = true;
    func_8010B8C8();
    const s32 kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16};
    u32 seed = 11;
    static ShotRequest q;
    for (s32 i = 0; D_8016B66E < kShotSlots; ++i) {
        const s32 kind = kinds[i % 11];
        RacerState& r = D_80170880[i % 8];
        r.aim[0] = Scatter(seed, 100) / 200.0f;
        r.aim[1] = Scatter(seed, 100) / 1000.0f;
        if (kind == 5 || kind == 16) {
            q = ShotRequest{};
            q.dir[0] = r.aim[0], q.dir[1] = r.aim[1], q.dir[2] = 1;
            q.up[1] = 1;
            std::memcpy(q.pos, r.frontPoint, sizeof q.pos);
            q.pos[1] = 60;
            q.owner = r.player;
            q.speed = 20;
            func_8010D09C(GameWord(&q), 0, kind, 0);
        } else {
            func_8010D09C(GameWord(&r), 0, kind, i % 7 == 0);
        }
        if (i == 20 || i == 40) {  // some age, some end
            D_8017CC58 = 2;
            for (int f = 0; f < 4; ++f) func_8010B944();
        }
    }
    std::memcpy(sCopy.records, D_80168FC0, sizeof sCopy.records);
    std::memcpy(sCopy.flags, D_8016B608, sizeof sCopy.flags);
    sCopy.streaks = D_8016B66C;
    sCopy.active = D_8016B66E;
}

void PutPoolBack() {
    std::memcpy(D_80168FC0, sCopy.records, sizeof sCopy.records);
    std::memcpy(D_8016B608, sCopy.flags, sizeof sCopy.flags);
    D_8016B66C = sCopy.streaks;
    D_8016B66E = sCopy.active;
}

void Views() {
    for (s32 v = 0; v < 2; ++v) {
        ViewRecord& view = sViews[v];
        std::memset(&view, 0, sizeof view);
        view.pos[0] = f32(400 * v - 200);
        view.pos[1] = 150;
        view.pos[2] = -300;
        view.lookAt[0] = view.pos[0];
        view.lookAt[1] = 100;
        view.lookAt[2] = 500;
        view.up[1] = 1;
        view.farDistance = 6000;
    }
    D_8017C7F0 = GameWord(sPool);
    D_80091E70 = 0;
}

void BM_ShotsFrameTwoViews(benchmark::State& state) {
    FillPool();
    Views();
    for (auto _ : state) {
        PutPoolBack();
        D_8017CC58 = 2;
        zp2_shot_lead = 0;
        func_8010B944();
        D_8017C118 = 0;
        D_80173CC0 = GameWord(sList);
        D_80178690 = GameWord(sData);
        for (s32 v = 0; v < 2; ++v) func_8010C1EC(GameWord(&sViews[v]), 0);
        benchmark::ClobberMemory();
    }
    state.counters["active"] = f64(sCopy.active);
    state.counters["matrices"] = f64(D_8017C118);
}
BENCHMARK(BM_ShotsFrameTwoViews)->Unit(benchmark::kMicrosecond);

// The floor: the same shots stepped, nothing to hit and no track to meet.
void BM_ShotsStepFloor(benchmark::State& state) {
    FillPool();
    Racers(false);
    sTrackTest = false;
    for (auto _ : state) {
        PutPoolBack();
        D_8017CC58 = 2;
        zp2_shot_lead = 0;
        func_8010B944();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShotsStepFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

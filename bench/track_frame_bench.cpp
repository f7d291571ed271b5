// The world's part of one race frame on the builder-made track with four
// racers and four views: the logic frame (block motion, trackers, two wheel
// sweeps and a segment query a racer, object lights, the views' fog, the
// vertex pass, standings) and the picture's view set-ups (background, sky
// layer, track pieces), each part alone and all of it, beside the frame start
// and end alone (the floor) in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/track/track.h"
#include "port/log/log.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/track_files.h"
#include "tests/support/track_world.h"
#include "zp2_data.h"

namespace {

using zp2bench::OnGameThread;
using zp2test::TrackWorld;

constexpr int kRacers = 4, kTrack = 3;
constexpr float kRadius = 30.0f;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
f32 sFrom[kRacers][2][3], sTo[kRacers][2][3], sDown[3], sProbe[2][3];
CollisionHit sProbeHit;

const TrackWorld* sWorld = nullptr;
s32 sFrame = 0;

// The points of racer n on frame f: round the ring at its own speed.
double At(int n, int f) { return 0.05 * n + (1.0 / 240 + 0.0002 * n) * f; }

void Place(int n, int f) {
    RacerState& r = D_80170880[n];
    const double t = At(n, f);
    const auto front = sWorld->PointAt(t + 0.002, 0.0f, kRadius), rear = sWorld->PointAt(t - 0.002, 0.0f, kRadius);
    const f32 a[3] = {front.x, front.y, front.z}, b[3] = {rear.x, rear.y, rear.z};
    for (int c = 0; c < 3; ++c) {
        sFrom[n][0][c] = r.frontPoint[c];
        sFrom[n][1][c] = r.rearPoint[c];
        r.frontPoint[c] = sTo[n][0][c] = a[c];
        r.rearPoint[c] = sTo[n][1][c] = b[c];
        r.position[c] = (a[c] + b[c]) * 0.5f;
    }
    sTo[n][0][1] -= 4.0f;
    sTo[n][1][1] -= 4.0f;
    ViewRecord& v = D_80090EA0[n];
    const auto eye = sWorld->PointAt(t - 0.004, 0.0f, 120.0f), look = sWorld->PointAt(t + 0.004, 0.0f, 40.0f);
    const f32 e[3] = {eye.x, eye.y, eye.z}, l[3] = {look.x, look.y, look.z};
    std::memcpy(v.pos, e, sizeof e);
    std::memcpy(v.lookAt, l, sizeof l);
}

// Loads the track on the game thread once, the race set up as the tests do.
void Load() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    static const TrackWorld world;
    sWorld = &world;
    static const zp2test::TrackFilesRom files(world.blocks);
    static zp2test::GameCore core(files.Rom());
    D_8004B9C8[kTrack] = files.First();
    D_80182EA8.setup.mode = 0;
    D_80182EA8.setup.layout = 0;
    D_80091FD0 = 1;
    D_80091FCC = 0;
    D_8017C950 = kRacers;
    func_800521BC(kTrack);
    D_80091968 = kRacers;
    D_80174C14 = kRacers;
    D_80174728 = 1.0f;
    D_8017C110 = 1;
    func_8004E830();
    func_8004EC54();  // the matrix pool the pieces' matrices come from
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        std::memset(&r, 0, sizeof r);
        func_8004F2F0(GameWord(&r.frontHit));
        func_8004F2F0(GameWord(&r.rearHit));
        func_8004F2F0(GameWord(&r.frontHitMemo));
        Place(n, 0);
        func_8004EF78(GameWord(r.position), GameWord(&r.tracker), 1);
        ViewRecord& v = D_80090EA0[n];
        v.racer = GameWord(&r);
        v.fov = 60.0f;
        func_8004EF78(GameWord(v.pos), GameWord(&v.tracker), 1);
    }
}

void Trackers() {
    for (int n = 0; n < kRacers; ++n) {
        Place(n, sFrame);
        func_800F1604(GameWord(&D_80170880[n].tracker), GameWord(D_80170880[n].position), GameWord(sDown));
        func_800F1604(GameWord(&D_80090EA0[n].tracker), GameWord(D_80090EA0[n].pos), GameWord(sDown));
    }
}
void Sweeps() {
    for (int n = 0; n < kRacers; ++n)
        for (int w = 0; w < 2; ++w) {
            RacerState& r = D_80170880[n];
            func_800FDA98(GameWord(sFrom[n][w]), GameWord(sTo[n][w]), s32(kRadius),
                          GameWord(w == 0 ? &r.frontHit : &r.rearHit));
        }
}
void Segments() {
    for (int n = 0; n < kRacers; ++n) {
        const RacerState& r = D_80170880[n];
        for (int c = 0; c < 3; ++c) sProbe[0][c] = sProbe[1][c] = r.position[c];
        sProbe[0][1] += 200.0f;
        sProbe[1][1] -= 200.0f;
        func_800FDD50(GameWord(sProbe[0]), GameWord(sProbe[1]), 20, GameWord(&sProbeHit));
    }
}
u32 sStamp = 0;
void Lights() {
    D_80091E74 = ++sStamp;  // a fresh fill each call, as on a new frame
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        func_800EE224(GameWord(&r.lights), r.position[0], r.position[1] + 40.0f, r.position[2]);
    }
}
void Fog() {
    for (int n = 0; n < kRacers; ++n) func_800F1D3C(GameWord(&D_80090EA0[n]), GameWord(&D_80090EA0[n].tracker));
}
void Logic() {
    ++sFrame;
    D_80170874 = 2 * sFrame;
    func_8013BD04(2 * sFrame, 2 * sFrame - 2);
    Trackers();
    Sweeps();
    Segments();
    Lights();
    Fog();
    func_800EFAB4();
    func_800EFF00();
}
void FrameStart() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    func_8006CF98(GameWord(sTaskBuffer), 0);
}
void Picture() {
    for (int v = 0; v < kRacers; ++v) func_80067DB4(v, 1.0f, 60.0f);
}

// Alone, the set-ups run in a frame of their own, so that the list and the
// matrix pool start afresh each time.
void PictureFrame() {
    FrameStart();
    Picture();
    func_800701C8();
}

template <void (*Part)()>
void BM_Part(benchmark::State& state) {
    OnGameThread([&] {
        Load();
        for (auto _ : state) {
            Part();
            benchmark::ClobberMemory();
        }
    });
}

void BM_FrameFloor(benchmark::State& state) {
    OnGameThread([&] {
        Load();
        for (auto _ : state) {
            FrameStart();
            func_800701C8();
            benchmark::ClobberMemory();
        }
    });
}

void BM_WholeFrame(benchmark::State& state) {
    OnGameThread([&] {
        Load();
        for (auto _ : state) {
            FrameStart();
            Logic();
            Picture();
            func_800701C8();
            benchmark::ClobberMemory();
        }
    });
}

// Alone, each logic part repeats one frame's work; the whole logic frame moves on.
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, Logic)->Name("BM_Logic")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, Trackers)->Name("BM_Trackers")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, Sweeps)->Name("BM_Sweeps")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, Segments)->Name("BM_SegmentQueries")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, Lights)->Name("BM_ObjectLights")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, func_800EFAB4)->Name("BM_VertexPass")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Part, PictureFrame)->Name("BM_ViewSetUpsInAFrame")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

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

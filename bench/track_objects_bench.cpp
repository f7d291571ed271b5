// A race frame of the track's level objects round a ring: 16 flash lights,
// 8 particle emitters (each behaviour twice), 16 moving lights and 8 camera
// points through the update pass and one view's draw pass, with four racers
// for the camera points to track; beside it, both passes over an empty list.
// Aim: under 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/static_course.h"
#include "bench/object_frame.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {

constexpr int kSections = 64, kRacers = 4;
constexpr double kRadius = 8000.0;
constexpr u32 kListBytes = 1u << 20;

// Linked below 4 GB like the game, so these travel as address words.
TrackSection sSections[kSections + 2];
TrackBlockData sData;
TrackBlockHeader sHeader;
TrackBlock sNode;
alignas(16) u8 sList[kListBytes];
alignas(16) u8 sDynamic[kListBytes];
alignas(16) u8 sMatrices[kListBytes];
alignas(8) u8 sRow[64];

// The ring's point at section s (fractional), lifted.
void OnRing(f32 s, f32 lift, s32* out) {
    const double a = 2.0 * 3.14159265358979323846 * s / kSections;
    out[0] = s32(std::lround(kRadius * std::cos(a)));
    out[1] = s32(lift);
    out[2] = s32(std::lround(kRadius * std::sin(a)));
}

// A type-8 row, or a type-10 emitter of the sub-kind.
void FlashRow(u8 type, u32 subKind, f32 section, f32 lift) {
    std::memset(sRow, 0, sizeof sRow);
    FlashObjectRow& row = *reinterpret_cast<FlashObjectRow*>(sRow);
    row.type = type;
    row.layouts = 1;
    row.axis[type == 8 ? 1 : 0] = type == 8 ? -100 : 100;
    row.subKind = subKind;
    OnRing(section, lift, row.pos);
    (type == 8 ? func_8012CE18 : func_8012D5E0)(GameWord(sRow));
}

void MovingLight(int i) {
    std::memset(sRow, 0, sizeof sRow);
    MovingLightRow& row = *reinterpret_cast<MovingLightRow*>(sRow);
    row.type = 21;
    row.layouts = 1;
    OnRing(f32(i) * 4.0f, 200.0f, row.pos);
    row.length = 4000;
    row.speed = (8 + i) << 16;
    row.colourA[0] = 255;
    row.colourB[2] = 255;
    row.radius = 1500;
    row.angleStep = 300;
    row.flags = u8(LIGHT_BLEND | (i % 2 != 0 ? LIGHT_BLINK : 0) | (i % 4 == 0 ? LIGHT_BACK_AND_FORTH : 0));
    row.litTime = 20;
    row.darkTime = 10;
    row.blendUp = 60;
    row.blendDown = 40;
    row.dirA[0] = 10;
    row.dirB[1] = 10;
    row.ring = s16(i % 3 == 0);
    func_8012F650(GameWord(sRow));
}

void CameraPoint(int i) {
    std::memset(sRow, 0, sizeof sRow);
    CameraPointRow& row = *reinterpret_cast<CameraPointRow*>(sRow);
    row.type = 22;
    row.layouts = 1;
    row.axis[0] = 100;
    OnRing(f32(i) * 8.0f + 2.0f, 400.0f, row.pos);
    row.style = s16(i % 7);
    func_801329C0(GameWord(sRow));
}

void Race(bool filled) {
    LinkStaticRing(sSections, kSections, kRadius, sData, sHeader, sNode);
    zp2test::NewObjectList();
    D_80164918 = 0;
    D_80091FCC = 0;
    D_80173C28 = 1;
    D_80173BC8 = 0;
    D_80092844 = 20;  // the sound system is out of this measure
    D_8017CC58 = 1;
    D_80091E74 = 0;
    D_8017C950 = 1;
    D_80174C14 = 1;
    D_80091968 = kRacers;
    std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * kRacers);
    for (int n = 0; n < kRacers; ++n) {
        s32 at[3];
        OnRing(f32(n) * 3.0f + 0.5f, 20.0f, at);
        RacerState& r = D_80170880[n];
        r.player = n;
        for (int c = 0; c < 3; ++c) r.position[c] = f32(at[c]);
        func_8004EF78(GameWord(r.position), GameWord(&r.tracker), 1);
    }
    ViewRecord& v = D_80090EA0[0];
    std::memset(&v, 0, sizeof v);
    s32 eye[3], ahead[3];
    OnRing(0.0f, 150.0f, eye);
    OnRing(2.0f, 100.0f, ahead);
    for (int c = 0; c < 3; ++c) {
        v.pos[c] = f32(eye[c]);
        v.lookAt[c] = f32(ahead[c]);
    }
    v.up[1] = 1.0f;
    v.farDistance = 6000;
    v.rangeScale = 1.0f;
    v.racer = GameWord(&D_80170880[0]);
    v.w300 = -1;
    if (!filled) return;
    for (int i = 0; i < 16; ++i) FlashRow(8, 0, f32(i) * 0.5f + 1.0f, 300.0f);
    for (int i = 0; i < 8; ++i) FlashRow(10, u32(i % 4), f32(i) * 0.75f + 1.5f, 100.0f);
    for (int i = 0; i < 16; ++i) MovingLight(i);
    for (int i = 0; i < 8; ++i) CameraPoint(i);
}

void Frame() { RunObjectFrame(sList, sDynamic, sMatrices); }

void BM_TrackObjectsFrame(benchmark::State& state) {
    Race(state.range(0) != 0);
    for (int i = 0; i < 600; ++i) Frame();  // particles born, lights in their bursts
    u64 commands = 0;
    for (auto _ : state) {
        Frame();
        commands += (D_80173CC0 - GameWord(sList)) / 8;
        benchmark::ClobberMemory();
    }
    state.counters["main list commands"] = benchmark::Counter(f64(commands), benchmark::Counter::kAvgIterations);
    // Untimed: the live particles and lit flash lights the last frame had.
    s32 particles = 0, flashing = 0;
    for (u32 o = GamePtr<GameObject>(D_8018D328)->next; o != 0; o = GamePtr<GameObject>(o)->next) {
        const GameObject& h = *GamePtr<GameObject>(o);
        if (h.draw == GameWord(reinterpret_cast<const void*>(&func_8012E408)))
            for (const EmitterParticle& p : GamePtr<ParticleEmitter>(o)->particles) particles += p.age > 0.0f;
        if (h.draw == GameWord(reinterpret_cast<const void*>(&func_8012D1BC)))
            flashing += GamePtr<FlashLight>(o)->brightness > 0;
    }
    state.counters["particles"] = particles;
    state.counters["flashing"] = flashing;
}
BENCHMARK(BM_TrackObjectsFrame)->ArgName("objects")->Arg(0)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

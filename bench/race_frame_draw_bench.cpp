// Whole frames' lists built per frame: the four-view race frame (eight bikes
// with the HUD and the name tags, no track) and a title scene (camera,
// lights, sky, bike, rider, backdrop, logo, caption and exhaust), each beside
// a floor of frame start and end alone. Aim: the race frame at most 2 ms,
// the title frame at most 1 ms. Counters: list bytes and matrix slots a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "tests/support/game_core.h"
#include "tests/support/scene_script.h"
#include "tests/support/title_scene.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) u8 sPool[8192 * 128];
alignas(16) ViewportRecord sPorts[4];
alignas(16) HudRect sRects[4];
alignas(16) WeaponHolder sHolders[4];
alignas(16) u16 sRacerPalettes[8 * 16];
alignas(16) u16 sRightRing[4 * 256], sLeftRing[4 * 256];
alignas(16) u32 sEnd[2] = {0xDF000000, 0};
alignas(16) VehicleModel sBike;
alignas(16) u8 sScript[1u << 16];
alignas(16) SceneInstance sInstance;
alignas(16) u32 sTriangle[6];
alignas(16) u8 sVertices[48];
alignas(16) u32 sBackdrop[9];
alignas(16) u8 sBank[24 + 8 + 512];
alignas(16) u8 sQuadTextures[512];

struct Counts {
    double bytes = 0, slots = 0;
};

void StartFrame() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    func_8006CF98(GameWord(sTaskBuffer), 0);
    D_8017C7F0 = GameWord(sPool);
    D_8017C118 = 0;
}

Counts EndFrame() {
    Counts c{double(D_80173CC0 - D_8017C8A8), double(D_8017C118)};
    func_800701C8();
    return c;
}

void StaticLists() {
    for (u8* list : {D_80093980, D_80093358, D_80093A98, D_800B4040, D_80093F10, D_800B2D00, D_80158998,
                     D_801521F8, D_80093D58, D_80093E60})
        std::memcpy(list, sEnd, 8);
    D_800934E0[0] = 0xDF000000;
    D_800934E0[1] = 0;
}

// Eight racers on four views, quarters, lap 2, the HUD faded in.
void SetUpRace() {
    StaticLists();
    std::memset(D_80170880, 0, sizeof(RacerState) * 8);
    D_80091968 = 8;
    D_80091E58 = 3;
    D_80091E5C = 3;
    D_8017C950 = 4;
    D_80091E74 = 700;
    D_80158A20 = 255;
    D_8017C958 = 0;
    D_80182EA8.setup.mode = 0;
    D_80168FBC = GameWord(sRacerPalettes);
    D_80168FB8 = GameWord(sRightRing);
    D_80168FB4 = GameWord(sLeftRing);
    D_80174BF8 = D_80174BE8 = D_80173D0C = D_80178698 = 0;
    D_80178694 = D_8017869C = 1.0f;
    const s32 levels[3] = {0, 1, 2};
    std::memcpy(D_80093E98, levels, sizeof levels);
    sBike = VehicleModel{};
    sBike.kind = sBike.parts[0] = sBike.parts[1] = GameWord(sEnd);
    sBike.reduced[0] = sBike.reduced[1] = sBike.reduced[2] = GameWord(sEnd);
    for (s32 i = 0; i < 8; ++i) {
        RacerState& r = D_80170880[i];
        const f32 z = 400.0f + 150.0f * f32(i), x = 60.0f * f32(i % 3) - 60.0f;
        r.position[0] = r.frontPoint[0] = r.rearPoint[0] = r.rearPoint2[0] = x;
        r.position[2] = z;
        r.frontPoint[2] = z + 40.0f;
        r.rearPoint[2] = z - 40.0f;
        r.rearPoint2[2] = z - 50.0f;
        r.frontPoint[1] = r.rearPoint[1] = 10.0f;
        r.up[1] = 1.0f;
        r.forward[2] = 1.0f;
        r.side[0] = 1.0f;
        r.model = GameWord(&sBike);
        r.state = 1;
        r.player = i;
        r.racePlace = i + 1;
        r.energy = 80.0f;
        r.tracker.lapProgress = 2u << 16 | u32(9000 - 300 * i);
        if (i >= 4) continue;
        ViewRecord& v = D_80090EA0[i];
        v = ViewRecord{};
        v.pos[0] = x;
        v.pos[1] = 40.0f;
        v.pos[2] = z - 200.0f;
        v.lookAt[0] = x;
        v.lookAt[2] = z + 100.0f;
        v.up[1] = 1.0f;
        v.farDistance = 6000;
        v.w180 = 700;
        v.mode = 1;
        v.racer = GameWord(&r);
        r.view = GameWord(&v);
        sHolders[i] = {};
        r.holder = GameWord(&sHolders[i]);
        sPorts[i] = {(i % 2) * 160, (i / 2) * 120, 160, 120, 80.0f, 60.0f, 0.0f, 0.0f};
        D_8017C968[i] = sPorts[i];
    }
}

Counts RaceFrame() {
    StartFrame();
    for (s32 i = 0; i < 4; ++i) {
        sRects[i] = {sPorts[i].x, sPorts[i].x + 160, sPorts[i].y, sPorts[i].y + 120, 0, 0};
        func_8010A858(GameWord(&D_80170880[i]), GameWord(&sPorts[i]), GameWord(&D_80090EA0[i]),
                      GameWord(&sRects[i]));
    }
    func_8006D1EC();
    D_80091E74 += 1;
    return EndFrame();
}

void SetUpTitle() {
    StaticLists();
    const u32 tri[6] = {0x01003006, GameWord(sVertices), 0x05000204, 0, 0xDF000000, 0};
    std::memcpy(sTriangle, tri, sizeof tri);
    for (u32& l : sBackdrop) l = GameWord(sTriangle);
    sBike = VehicleModel{};
    sBike.kind = sBike.parts[0] = sBike.parts[1] = GameWord(sTriangle);
    sBike.frontPoint[2] = 30.0f;
    sBike.rearPoint[2] = -30.0f;
    D_800B3320 = 2;
    std::memset(D_801822E0, 0, sizeof D_801822E0);
    D_801822E0[2] = GameWord(&sBike);
    D_8018D6C8 = GameWord(sBackdrop);
    D_8018D6CC = GameWord(sTriangle);
    std::memset(sBank, 0, sizeof sBank);
    ImageRecord& image = *reinterpret_cast<ImageRecord*>(sBank);
    image.tiles = 1;
    image.texelSize = 16;
    image.firstTile = 24;
    ImageTile& tile = *reinterpret_cast<ImageTile*>(sBank + 24);
    tile.width = tile.height = 16;
    D_8018D700 = GameWord(sBank);
    D_801821E8 = GameWord(sQuadTextures);
    // No font without a ROM: the caption's model is drawn, its text is not.
    D_800E6990[0] = 0;
    D_800B3328 = 0;
    D_800B3324 = 0;
    D_80091FD0 = 1;
    u8* row = reinterpret_cast<u8*>(&D_80096880);
    std::memset(row, 0, 32);
    row[1] = 7;
    row[22] = row[26] = 1;
    // The shared flame animator, made before the scene as its loader does.
    zp2test::GameCore::ResetHeap();
    D_800B2D68 = 0;
    D_800B2A20 = 1;
    func_8009C360();
    D_800B2A20 = 0;
    D_8018D628 = D_800B2D68;
    D_8018D62C = s32(D_80091E74);
    const zp2test::SceneScriptSpec s = zp2test::TitleSceneScript(100000);
    const std::vector<uint8_t> bytes = zp2test::BuildSceneScript(s);
    if (bytes.size() > sizeof sScript) std::abort();
    std::memcpy(sScript, bytes.data(), bytes.size());
    func_8009DC54(GameWord(&sInstance));
    func_8009E098(GameWord(sScript), GameWord(&sInstance));
}

Counts TitleFrame() {
    StartFrame();
    func_8009E3E4(GameWord(&sInstance), 1.0f);
    func_8009EDA8(GameWord(&sInstance));
    D_80091E74 += 1;
    return EndFrame();
}

void Report(benchmark::State& state, const Counts& c) {
    state.counters["list_bytes"] = c.bytes;
    state.counters["matrix_slots"] = c.slots;
}

void BM_FrameFloor(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        StaticLists();
        Counts c;
        for (auto _ : state) {
            StartFrame();
            c = EndFrame();
            benchmark::ClobberMemory();
        }
        Report(state, c);
    });
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FourViewRaceFrame(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        SetUpRace();
        Counts c;
        for (auto _ : state) {
            c = RaceFrame();
            benchmark::ClobberMemory();
        }
        Report(state, c);
    });
}
BENCHMARK(BM_FourViewRaceFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TitleSceneFrame(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        SetUpTitle();
        Counts c;
        for (auto _ : state) {
            c = TitleFrame();
            benchmark::ClobberMemory();
        }
        Report(state, c);
    });
}
BENCHMARK(BM_TitleSceneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

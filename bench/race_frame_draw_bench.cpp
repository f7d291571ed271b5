// Whole frames' lists built per frame: the four-view race frame (the race of
// tests/support/race_frame_rig.h with eight skinned bikes, the HUD and the
// name tags over the test font) and a title scene (camera,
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
#include "tests/game/draw/text_fixture.h"
#include "tests/support/game_core.h"
#include "tests/support/race_frame_rig.h"
#include "tests/support/scene_script.h"
#include "tests/support/title_scene.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words. The
// race rig also lends the title scene its task buffer, pool and triangle.
zp2test::RaceFrameRig sRace;
alignas(16) VehicleModel sBike;
alignas(16) u8 sScript[1u << 16];
alignas(16) SceneInstance sInstance;
alignas(16) u32 sBackdrop[9];
alignas(16) u8 sBank[24 + 8 + 512];
alignas(16) u8 sQuadTextures[512];

const restest::Placed& World() {
    static const restest::Placed world = texttest::PlaceWorld();
    return world;
}

struct Counts {
    double bytes = 0, slots = 0;
};

Counts EndFrame() {
    Counts c{double(D_80173CC0 - D_8017C8A8), double(D_8017C118)};
    func_800701C8();
    return c;
}

void SetUpTitle() {
    sRace.StaticLists();
    const u32 tri = sRace.Triangle();
    for (u32& l : sBackdrop) l = tri;
    sBike = VehicleModel{};
    sBike.kind = sBike.parts[0] = sBike.parts[1] = tri;
    sBike.frontPoint[2] = 30.0f;
    sBike.rearPoint[2] = -30.0f;
    D_800B3320 = 2;
    std::memset(D_801822E0, 0, sizeof D_801822E0);
    D_801822E0[2] = GameWord(&sBike);
    D_8018D6C8 = GameWord(sBackdrop);
    D_8018D6CC = tri;
    std::memset(sBank, 0, sizeof sBank);
    ImageRecord& image = *reinterpret_cast<ImageRecord*>(sBank);
    image.tiles = 1;
    image.texelSize = 16;
    image.firstTile = 24;
    ImageTile& tile = *reinterpret_cast<ImageTile*>(sBank + 24);
    tile.width = tile.height = 16;
    D_8018D700 = GameWord(sBank);
    D_800B3328 = 0;
    D_800B3324 = 0;
    D_80091FD0 = 1;
    u8* row = reinterpret_cast<u8*>(&D_80096880);
    std::memset(row, 0, 32);
    row[1] = 7;
    row[22] = row[26] = 1;
    // The shared flame animator, made before the scene as its loader does.
    zp2test::GameCore::ResetHeap();
    // The heap starts again, so the font is loaded again: the caption in the
    // test font, which has A to D, with its format.
    texttest::Load(World(), false);
    D_801821E8 = GameWord(sQuadTextures);
    D_80092CAC = 1;
    D_800E6990[0] = 'A';
    D_800E6990[1] = 'B';
    D_800E6990[2] = 0;
    std::memcpy(D_800968C8 + 356, "tzcghxymls", 11);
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
    sRace.StartFrame();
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
        sRace.StaticLists();
        Counts c;
        for (auto _ : state) {
            sRace.StartFrame();
            c = EndFrame();
            benchmark::ClobberMemory();
        }
        Report(state, c);
    });
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FourViewRaceFrame(benchmark::State& state) {
    zp2bench::OnGameThread([&] {
        sRace.allSkinned = true;
        sRace.specialVehicle = false;
        sRace.SetUp(3, 4);
        Counts c;
        for (auto _ : state) {
            sRace.Frame(4);
            c = {double(D_80173CC0 - D_8017C8A8), double(sRace.slotsTaken)};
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

// The task is not handed to a graphics thread here: each frame is only built.
extern "C" void __wrap_func_80086A44(u32) {}
extern "C" void __wrap_func_80086BD4(u32) {}

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    static zp2test::GameCore core(World().rom);
    zp2bench::StartGameJobs();
    zp2bench::OnGameThread([] { texttest::Load(World(), false); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
}

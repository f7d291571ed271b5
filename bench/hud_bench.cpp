// The race HUD built into a frame's list: the one-view HUD, and the four-view
// HUD (four composers, one per view), each per frame beside an empty frame
// (frame start and end only). Aim: the four-view HUD at most 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) ViewRecord sViews[4];
alignas(16) ViewportRecord sPorts[4];
alignas(16) HudRect sRects[4];
alignas(16) WeaponHolder sHolders[4];
alignas(16) u16 sRacerPalettes[8 * 16];
alignas(16) u16 sRightRing[4 * 256], sLeftRing[4 * 256];
alignas(16) u8 sIcon[32 + 2048];
alignas(16) u32 sEnd[2] = {0xDF000000, 0};

// Four racers a little apart on lap 2, each in its view with full bars, a
// held weapon turning and three boost charges; the HUD fully faded in.
void SetUpRace() {
    std::memset(D_80170880, 0, sizeof(RacerState) * 4);
    D_80091968 = 4;
    D_80091E58 = 3;
    D_80158A20 = 255;
    D_8017C958 = 0;
    D_80182EA8.setup.mode = 0;
    std::memcpy(D_80158998, sEnd, sizeof sEnd);
    std::memcpy(D_801521F8, sEnd, sizeof sEnd);
    D_80168FBC = GameWord(sRacerPalettes);
    D_80168FB8 = GameWord(sRightRing);
    D_80168FB4 = GameWord(sLeftRing);
    for (s32 c = 0; c < 31; ++c) D_8014D5B8[c * 2] = 7;
    D_801747D0[7] = GameWord(sIcon);
    for (s32 i = 0; i < 4; ++i) {
        RacerState& r = D_80170880[i];
        r.player = i;
        r.racePlace = i + 1;
        r.position[2] = -40.0f * f32(i);
        r.forward[2] = 1.0f;
        r.side[0] = 1.0f;
        r.velocity[2] = 20.0f;
        r.energy = 80.0f;
        r.gunEnergy = 60.0f;
        r.rev = 70.0f;
        r.nitroSlots = 3;
        r.nitroSlot[0] = -1;
        r.nitroSlot[1] = 200;
        r.nitroSlot[2] = 40;
        r.tracker.lapProgress = 2u << 16 | u32(9000 - 300 * i);
        sViews[i] = {};
        sViews[i].mode = 1;
        r.view = GameWord(&sViews[i]);
        sHolders[i] = {};
        sHolders[i].state = 4;
        sHolders[i].code = 3;
        r.holder = GameWord(&sHolders[i]);
        sPorts[i] = {(i % 2) * 160, (i / 2) * 120, 160, 120, 80.0f, 60.0f, 0.0f, 0.0f};
        sRects[i] = {sPorts[i].x, sPorts[i].x + 160, sPorts[i].y, sPorts[i].y + 120, 0, 0};
    }
    sPorts[0] = {0, 0, 320, 240, 160.0f, 120.0f, 0.0f, 0.0f};
}

void StartFrame() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    func_8006CF98(GameWord(sTaskBuffer), 0);
}

void BM_EmptyFrame(benchmark::State& state) {
    SetUpRace();
    for (auto _ : state) {
        StartFrame();
        func_8006D1EC();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyFrame);

void BM_OneViewHud(benchmark::State& state) {
    SetUpRace();
    for (auto _ : state) {
        StartFrame();
        func_8010A2BC(GameWord(&D_80170880[0]), GameWord(&sPorts[0]), GameWord(&sViews[0]));
        func_8006D1EC();
        D_80091E74 += 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneViewHud);

void BM_FourViewHud(benchmark::State& state) {
    SetUpRace();
    for (s32 i = 0; i < 4; ++i) sPorts[i] = {(i % 2) * 160, (i / 2) * 120, 160, 120, 80.0f, 60.0f, 0.0f, 0.0f};
    for (auto _ : state) {
        StartFrame();
        for (s32 i = 0; i < 4; ++i) {
            sRects[i] = {sPorts[i].x, sPorts[i].x + 160, sPorts[i].y, sPorts[i].y + 120, 0, 0};
            func_8010A858(GameWord(&D_80170880[i]), GameWord(&sPorts[i]), GameWord(&sViews[i]),
                          GameWord(&sRects[i]));
        }
        func_8006D1EC();
        D_80091E74 += 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FourViewHud);

}  // namespace

BENCHMARK_MAIN();

// One front-end screen draw of a per-player page (four rings of 26 items,
// each lit by 16 lights, with the backdrop and a caption model) beside the
// draw of a shared page of 4 items, both built as a page build builds them.
// Aim: the per-player draw under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/framework.h"
#include "port/log/log.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2bench::OnGameThread;

constexpr s32 kPerPlayerItems = 26, kSharedItems = 4;
constexpr s32 kCaption = 130;

// Below 4 GB like the game: the frame's list, the matrix pool, the items, a
// caption model of one small list, and the extra lights.
alignas(16) u32 sList[64 * 1024];
alignas(16) u8 sPool[512 * 128];
alignas(16) FrontEndItem sItems[kPerPlayerItems];
alignas(16) u32 sModel[2][2];
alignas(16) u32 sModelList[2];
alignas(16) FrontLight sLights[10];

s32 PerPlayerPage(u32, u32, s32 message, s32, s32) {
    if (message == 22) return 1;
    if (message == 3) return kCaption;
    if (message == 21)
        for (FrontLight& l : sLights) func_800C3A10(GameWord(&l));
    return 0;
}

s32 SharedPage(u32, u32, s32 message, s32, s32) {
    if (message == 3) return kCaption;
    if (message == 21)
        for (FrontLight& l : sLights) func_800C3A10(GameWord(&l));
    return 0;
}

void Lights() {
    for (s32 i = 0; i < 5; ++i) {
        D_800E36D8[i] = {};
        D_800E36D8[i].kind = u32(i % 2);
        D_800E36D8[i].direction[2] = 1.0f;
        D_800E36D8[i].position[2] = -200.0f;
        D_800E36D8[i].radius = 400;
        for (s32& c : D_800E36D8[i].colour) c = 60;
    }
    D_800E37F0 = D_800E36D8[1];
    for (s32 i = 0; i < 10; ++i) sLights[i] = D_800E36D8[i % 5];
}

// The page built and shown, the screen's state as it stands between changes.
void Show(FrontEndPage& page, PageHandler* handler, s32 items) {
    page = {};
    page.handler = GameWord(reinterpret_cast<const void*>(handler));
    page.count = items;
    page.items = GameWord(sItems);
    for (s32 i = 0; i < items; ++i) sItems[i] = {u32(i), s8(i), s8(i), {}};
    D_800E1F30.currentPage = GameWord(&page);
    func_800C3A44(GameWord(D_801820D8), GameWord(&page));
    D_800E1F78 = 1.0f;
    D_800E4A9C = 0;
    D_800E1F7C = 0.0f;
    D_800E498C = 0;
    D_800E4998 = {255, 0.0f, 1.0f};
    D_800E4C7C = 255;
    for (CaptionCacheEntry& c : D_800E49E8) c = {-1, 0, {}, 0};
    sModelList[0] = 0xDF000000;
    sModel[0][0] = GameWord(sModelList);
    sModel[0][1] = 0;
    D_800E49E8[0] = {kCaption, 0, {}, GameWord(sModel[0])};
}

void Draw(benchmark::State& state, FrontEndPage& page, PageHandler* handler, s32 items) {
    OnGameThread([&] {
        func_80063650();
        if (D_800E49A4 == 0) D_800E49A4 = u16(func_80063730(2048));
        Lights();
        Show(page, handler, items);
        D_8017C7F0 = GameWord(sPool);
        for (auto _ : state) {
            D_80173CC0 = GameWord(sList);
            D_8017C118 = 0;
            func_800C8790(GameWord(D_801820D8), 1);
            benchmark::DoNotOptimize(sList);
        }
        state.counters["commands"] = f64(D_80173CC0 - GameWord(sList)) / 8.0;
        func_800C50F4(GameWord(D_801820D8), GameWord(&page));
    });
}

void BM_PerPlayerPageDraw(benchmark::State& state) { Draw(state, D_800E3848, &PerPlayerPage, kPerPlayerItems); }
BENCHMARK(BM_PerPlayerPageDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SharedPageDraw(benchmark::State& state) { Draw(state, D_800E38B4, &SharedPage, kSharedItems); }
BENCHMARK(BM_SharedPageDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

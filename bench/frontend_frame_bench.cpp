// One whole front-end frame through the screen list (menu input, the
// front-end screen's update and draw, the help bar) on the main menu, beside
// an empty screen-list frame measured in the same run as the floor. The bike
// page's frame needs a font in the kit's ROM (its heading and name plates are
// measured and laid), which the kit does not build yet.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/framework.h"
#include "port/log/log.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2bench::OnGameThread;

constexpr s32 kMainItems = 4;

// Below 4 GB like the game: the frame's list, the matrix pool, the dynamic
// data, the items.
alignas(16) u32 sList[64 * 1024];
alignas(16) u8 sPool[512 * 128];
alignas(16) u8 sDynamic[256 * 1024];
alignas(16) FrontEndItem sItems[kMainItems];

template <typename T>
u32 Fn(T* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// The per-frame state the frame loop resets, then one screen-list frame.
void Frame() {
    D_80173CC0 = GameWord(sList);
    D_8017C118 = 0;
    D_8017C7F0 = GameWord(sPool);
    D_80178690 = GameWord(sDynamic);
    func_800625C0();
    func_80062878(0);
    func_80062A6C();
}

void Pads() {
    for (s32 i = 0; i < 4; ++i) D_8017CA08[i] = {0, 0, 0, 0, 0};
}

// The screen list as the game leaves it between frames: the fade screen's
// callbacks, nothing open.
void Frame();
void EmptyList() {
    for (s32 i = func_800621B0() - 1; i >= 0; --i) func_800620CC(func_800621C0(i, 0));
    for (s32 k = 0; k < 100 && func_800621B0() > 0; ++k) Frame();
    D_80092CE0.open = Fn(&func_80062ACC);
    D_80092CE0.close = Fn(&func_80062B04);
    D_80092CE0.update = Fn(&func_80062B0C);
    D_80092CE0.draw = Fn(&func_80062CE8);
    D_80092CE0.period = 1;
    D_80092CDC = 1.0f;
    D_8017CA44 = 320;
    D_80173C18 = 240;
    Pads();
}

// The front-end screen and the help bar opened on page, settled.
void OpenOn(FrontEndPage& page, PageHandler* handler, s32 items) {
    EmptyList();
    page = {};
    page.handler = GameWord(reinterpret_cast<const void*>(handler));
    page.count = items;
    page.items = GameWord(sItems);
    for (s32 i = 0; i < items; ++i) sItems[i] = {u32(i), s8(i % 4), s8(i % 4), {}};
    D_800E1F30 = {};
    D_800E1F30.screen = {Fn(&func_800C51D8), Fn(&func_800C5320), Fn(&func_800C5C9C), Fn(&func_800C8790), 1, {}};
    D_800E40F8 = {Fn(&func_800D7B40), Fn(&func_800D7BC4), Fn(&func_800D7C84), Fn(&func_800D7EBC), 1, {}};
    D_800E1F30.currentPage = GameWord(&page);
    D_800E498C = 1;
    func_80061FB4(GameWord(&D_800E1F30), -1, 1);
    for (s32 i = 0; i < 60; ++i) Frame();
}

void BM_EmptyScreenListFrame(benchmark::State& state) {
    OnGameThread([&] {
        EmptyList();
        for (auto _ : state) {
            Frame();
            benchmark::DoNotOptimize(sList);
        }
    });
}
BENCHMARK(BM_EmptyScreenListFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MainMenuFrame(benchmark::State& state) {
    OnGameThread([&] {
        D_80182EA8.setup.mode = 0;
        OpenOn(D_800E3848, &func_800C974C, kMainItems);
        for (auto _ : state) {
            Frame();
            benchmark::DoNotOptimize(sList);
        }
        state.counters["commands"] = f64(D_80173CC0 - GameWord(sList)) / 8.0;
        EmptyList();
    });
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    zp2bench::StartGameJobs();
    // The front end's world: its archive with the help bar's pictures, the
    // background scene, a text bank, the backdrop and a page's pictures.
    // Kept for the run: the game thread serves until the end.
    [[maybe_unused]] static fekit::FrontEnd* fe = nullptr;
    OnGameThread([] {
        zp2test::FieldFile backdrop;
        backdrop.Str("BACKDROP").Size(64);
        fekit::Archive a;
        a.Texts(std::vector<std::u16string>(320, u"Text"));
        a.Put(120, backdrop);
        a.Put(0, fekit::PictureBank(fekit::PlainPictures(4, 32, 16)));
        fe = new fekit::FrontEnd(a);
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
}

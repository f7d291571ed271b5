// The options window's Draw, which runs every frame: hidden (the hooks'
// values, counters and keys; aim under 50 us, 0.3 % of a 60 Hz frame) and
// shown on each page in turn (aim under 1 ms each), each inside an ImGui frame, beside the empty frame
// alone. The Controls page shows its 18 actions with a key and a gamepad
// button bound to each; the Saves page a pak of 16 notes and 50 files to
// import, with the folder listing and the pak listing it does each frame
// measured on their own; and the refill and pickup-mix hooks per call.
#include <benchmark/benchmark.h>

#include "port/log/log.h"
#include "port/menu/cheat_pool.h"
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "port/menu/settings_hooks.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/mapping_factory.h"
#include "port/input/zp2_pak.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/context.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/fake_window.h"
#include "tests/support/pak_image_shape.h"

#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

struct Setup {
    std::shared_ptr<zp2test::FakeWindow> window;
    std::shared_ptr<Ship::ControlDeck> deck;
    Zp2Menu* menu = nullptr;
};

// One key and one gamepad button on each action of port 0.
void BindEveryAction(Ship::ControlDeck& deck) {
    auto controller = deck.GetControllerByPort(0);
    controller->ClearAllMappings();
    for (int i = 0; i < zp2menu::kActionCount; ++i) {
        const zp2menu::Action& a = zp2menu::kActions[i];
        for (int source = 0; source < 2; ++source) {
            Ship::MappingKey key;
            key.axisDirection = a.stick >= 0;
            key.bitmask = static_cast<uint16_t>(a.bit);
            key.direction = static_cast<Ship::Direction>(a.stick < 0 ? 0 : a.stick);
            key.source = source == 0 ? Ship::InputSource::Keyboard : Ship::InputSource::SdlButton;
            key.input = source == 0 ? 0x10 + i : i % 15;
            if (a.stick < 0)
                controller->GetButton(key.bitmask)
                    ->AddButtonMapping(Ship::ButtonMappingFactory::CreateButtonMappingFromKey(key));
            else
                controller->GetLeftStick()->AddAxisDirectionMapping(
                    key.direction, Ship::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromKey(key));
        }
    }
}

Setup& Menu() {
    static Setup s = [] {
        Setup made;
        char dir[] = "/tmp/zp2-bench-menu-XXXXXX";
        const std::string folder = mkdtemp(dir) ? dir : "/tmp";
        // The Saves page reads the pak and the import folder from the working folder.
        std::filesystem::current_path(folder);
        std::filesystem::create_directories("saves/import");
        zp2test::PakImageShape pak;
        for (int n = 0; n < 16; ++n) pak.Note(n, 1, static_cast<uint16_t>(n), {5 + 2 * n, 6 + 2 * n}, {26, 27, 28});
        const std::vector<uint8_t> bytes = pak.Bytes();
        std::ofstream("saves/zp2.mpk", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (int f = 0; f < 50; ++f)
            std::ofstream("saves/import/import-" + std::to_string(f) + ".mpk", std::ios::binary).write(
                reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto config = std::make_shared<Ship::Config>(folder + "/zp2.cfg.json");
        auto cvars = std::make_shared<Ship::ConsoleVariable>(config);
        auto context = std::make_shared<Ship::Context>("Bench", "bench");
        made.window = std::make_shared<zp2test::FakeWindow>(config, cvars);
        made.deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                        std::make_shared<Ship::ControllerDefaultMappings>(),
                                                        std::unordered_map<uint16_t, std::string>{}, made.window,
                                                        cvars);
        BindEveryAction(*made.deck);
        Zp2InstallMenu(context, cvars, made.window, made.deck);
        gShipGuiBeforeNewFrame = nullptr;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60;
        for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        made.menu = dynamic_cast<Zp2Menu*>(made.window->GetGui()->GetGuiWindow(Zp2Menu::kName).get());
        return made;
    }();
    return s;
}

void Frame(bool drawMenu) {
    ImGui::NewFrame();
    if (drawMenu) Menu().menu->Draw();
    ImGui::Render();
}

// Steps the shown window's page with the gamepad's page key until it is that one.
void ShowPage(int page) {
    Menu().menu->Show();
    Frame(true);
    for (int i = 0; i < Zp2Menu::kPageCount && Menu().menu->Page() != page; ++i)
        for (bool down : {true, false}) {
            ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadR1, down);
            ImGuiEx::ApplyInputEvents(1.0f / 60);
            Frame(true);
        }
}

void BM_EmptyImGuiFrame(benchmark::State& state) {
    Menu();
    for (auto _ : state) Frame(false);
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMicrosecond);

void BM_MenuHidden(benchmark::State& state) {
    Menu().menu->Hide();
    for (auto _ : state) Frame(true);
}
BENCHMARK(BM_MenuHidden)->Unit(benchmark::kMicrosecond);

void BM_MenuShownPage(benchmark::State& state) {
    ShowPage(static_cast<int>(state.range(0)));
    if (Menu().menu->Page() != state.range(0)) state.SkipWithError("the page did not change");
    for (auto _ : state) Frame(true);
    Menu().menu->Hide();
    Frame(true);
}
// Audio, Graphics, Controls, Saves, Cheats, Advanced.
BENCHMARK(BM_MenuShownPage)->ArgName("page")->Arg(1)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// The two item hooks as the game-logic thread calls them: the refill on a
// fire press, the mix once per pod at race load (with its twenty loads).
void BM_RefillWeapon(benchmark::State& state) {
    zp2menu::sRefillMode = 2;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(zp2_refill_weapon(i++));
    zp2menu::sRefillMode = 0;
}
BENCHMARK(BM_RefillWeapon);

void BM_PickupMix(benchmark::State& state) {
    zp2menu::sPickupMix = 3;
    int16_t own[] = {3, 6, 11, -1};
    uint8_t position = 255;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zp2_pickup_mix(own, &position));
        zp2_cheat_pool_reset();
    }
    zp2menu::sPickupMix = 0;
}
BENCHMARK(BM_PickupMix)->Unit(benchmark::kMicrosecond);

// The two listings the Saves page makes every frame.
void BM_SavesImportFolder(benchmark::State& state) {
    Menu();
    for (auto _ : state) benchmark::DoNotOptimize(Zp2Menu::PakFilesIn("saves/import"));
}
BENCHMARK(BM_SavesImportFolder)->Unit(benchmark::kMicrosecond);

void BM_SavesPakList(benchmark::State& state) {
    Menu();
    int freePages = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Zp2PakList(&freePages));
}
BENCHMARK(BM_SavesPakList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

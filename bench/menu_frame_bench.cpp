// The options window's Draw, which runs every frame: hidden (the hooks'
// values, counters and keys; aim under 50 us, 0.3 % of a 60 Hz frame) and
// shown on an empty page and on the Graphics, Controls and Advanced pages
// (aim under 1 ms each), each inside an ImGui frame, beside the empty frame
// alone. The Controls page shows its 18 actions with a key and a gamepad
// button bound to each.
#include <benchmark/benchmark.h>

#include "port/log/log.h"
#include "port/menu/options_window.h"
#include "port/menu/settings_hooks.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/context.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/fake_window.h"

#include <imgui.h>

#include <cstdlib>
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
// Audio (still empty), Graphics, Controls, Advanced.
BENCHMARK(BM_MenuShownPage)->ArgName("page")->Arg(1)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

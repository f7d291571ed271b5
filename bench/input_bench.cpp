// One retrace's input work with four virtual pads and the keyboard bound:
// the controller read and the rumble step (budget 0.1 ms).
#include <benchmark/benchmark.h>

#include "port/input/input.h"
#include "port/input/rumble.h"
#include "port/input/zp2_input.h"
#include "port/log/log.h"
#include "portkit/controls/controls.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/globals.h"
#include "tests/support/virtual_pad.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void BM_InputRetrace(benchmark::State& state) {
    // Set before SDL_Init, since SDL reads the driver's name from the environment when it starts
    // video; nothing here then needs a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_GAMECONTROLLER);
    // mkdtemp writes the folder's name over the six X's, so this is a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zp2-bench-input-XXXXXX";
    if (mkdtemp(dir) == nullptr) state.SkipWithError("no temporary folder");
    auto cvars = std::make_shared<Ship::ConsoleVariable>(std::make_shared<Ship::Config>(std::string(dir) + "/c.json"));
    CVarSetConsoleVariable(cvars);
    auto deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                    std::make_shared<Ship::ControllerDefaultMappings>(),
                                                    std::unordered_map<uint16_t, std::string>{}, nullptr, cvars);
    ControllerSetControlDeck(deck);
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    std::vector<SDL_Joystick*> pads;
    for (int i = 0; i < 4; i++) {
        // The last argument gives the four pads the numbers 1 to 4, so their descriptions differ
        // though they share a name.
        SDL_VirtualJoystickDesc d = zp2test::VirtualPadDesc("Bench pad", 0x1209, static_cast<uint16_t>(i + 1));
        pads.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&d)));
    }
    zp2_input_init();
    auto list = Zp2Pads();
    for (size_t i = 1; i < list.size(); i++) Zp2ChooseInput(static_cast<int>(i), list[i].id);
    int32_t status[4] = {}, remaining[4] = {}, period[4] = {}, fade[4] = {};
    // The words refer to the four arrays above, so the refill inside the loop reaches RumbleStep
    // without building them again.
    zp2input::RumbleWords words{status, remaining, period, fade};
    uint8_t records[24];
    for (auto _ : state) {
        // Refilled each time, so no step starts from what the step before left. The refill is part
        // of the measured time, as the loop has no manual clock.
        for (auto& r : remaining) r = 1000;
        zp2_input_read(records);
        zp2input::RumbleStep(0, words, false, true, zp2_rumble);
        benchmark::DoNotOptimize(records);
    }
    state.counters["ports"] = zp2_input_ports();
    for (auto* p : pads) SDL_JoystickClose(p);
    Zp2SetLogSink(nullptr, nullptr);
}
// In microseconds the budget of 0.1 ms reads as 100.
BENCHMARK(BM_InputRetrace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The game's rumble counters to the pads of each port, and the options
// window's buzz and rumble test.
#include "port/input/input.h"
#include "port/input/rumble.h"
#include "port/input/zp2_input.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "portkit/controls/controls.h"
#include "portkit/core/globals.h"

#include <SDL2/SDL.h>

#include <chrono>

// May be null. zp2_rumble then returns early, before the sender records a strength that reached no
// pad.
std::shared_ptr<Ship::ControlDeck> Zp2InputDeck();

namespace {

// Written by the rumble test on the main thread, read by the game's sends.
std::atomic<int64_t> sTestUntil{0};

// Steady time does not jump when the system clock is set, so the sender's 150 and 500 ms spans
// hold.
int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

size_t SendToPort(unsigned port, uint16_t low, uint16_t high) {
    auto deck = Zp2InputDeck();
    if (!deck) return 0;
    auto pads = deck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(Zp2PortOfPlayer(port));
    // 250 ms outlasts the sender's 150 ms repeat, so a held strength has no gaps, and the motors
    // stop by themselves once sends cease.
    for (auto& [id, pad] : pads) SDL_GameControllerRumble(pad, low, high, 250);
    return pads.size();
}

zp2input::RumbleSender& Sender() {
    // Built on first use and kept, since the last amounts and times per port must survive between
    // calls.
    static zp2input::RumbleSender sender(SteadyNow, SendToPort, sTestUntil);
    return sender;
}

// Read anew at each use, so a changed setting reaches the next send.
int RumblePercent() { return CVarGetInteger("gZp2.Rumble", 100); }

}  // namespace

extern "C" void zp2_rumble(unsigned port, float value) {
    if (port > 3 || !Zp2InputDeck()) return;
    Sender().Send(port, value, RumblePercent());
}

extern "C" int zp2_rumble_on() {
    int count = 0;
    // At 0 percent no pad is counted, and zp2_test_rumble is handed false as if none were
    // connected.
    if (RumblePercent() > 0) {
        int n = SDL_NumJoysticks();
        for (int i = 0; i < n; i++) count += SDL_IsGameController(i) ? 1 : 0;
    }
    zp2_test_scrub();
    return zp2_test_rumble(count > 0);
}

void Zp2PadBuzz(int gamepadId) {
    double x = RumblePercent() / 100.0;
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(gamepadId);
    if (pad == nullptr || x <= 0) return;
    uint16_t low, high;
    zp2input::RumbleSpeeds(x, low, high);
    SDL_GameControllerRumble(pad, low, high, 180);
}

void Zp2RumbleTest() {
    // Comes first so that sends from the game in the next 500 ms also go out at full value instead
    // of replacing the test with a weaker one.
    Sender().StartTest();
    double x = RumblePercent() / 100.0;
    uint16_t low, high;
    zp2input::RumbleSpeeds(x, low, high);
    int listed = 0;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        if (!SDL_IsGameController(i)) continue;
        listed++;
        // i is a device index, while the lookup wants an instance id, hence the conversion. A pad
        // that is not open gives null: it counts as listed but is not tested.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (pad == nullptr) continue;
        const char* name = SDL_GameControllerName(pad);
        bool capable = SDL_GameControllerHasRumble(pad);
        bool sent = SDL_GameControllerRumble(pad, low, high, 500) == 0;
        zp2_log("[zp2] rumble test on %s: rumble %s, %s%s\n", name ? name : "", capable ? "supported" : "not reported",
                sent ? "sent" : "failed: ", sent ? "" : SDL_GetError());
    }
    if (listed == 0) zp2_log("[zp2] rumble test: no gamepads\n");
}

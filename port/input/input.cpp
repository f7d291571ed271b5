// The host's keyboard and gamepads as the game's four controller records:
// which device drives which player, the keyboard's bindings on the keyboard
// player's port, scripted presses for test runs and the options window's
// device commands.
#include "port/input/input.h"

#include "port/input/pad_db.h"
#include "port/input/placement.h"
#include "port/input/presses.h"
#include "port/input/zp2_input.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "portkit/controls/controls.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/globals.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>

namespace {

using zp2input::PadPlayer;

// Button numbers 0 to 25 are polled. ButtonDown answers false for those past SDL's own range, so
// this count may exceed SDL_CONTROLLER_BUTTON_MAX.
constexpr int kButtons = 26;
// Roughly half of an SDL axis's 32767 reach; a value must pass it to count as a press, so small
// drift does not.
constexpr int16_t kAxisFar = 16000;

std::once_flag sInit;
// Guards the pairing state below. AssignDevices and the helpers it calls take no lock themselves,
// so their callers must hold this one.
std::recursive_mutex sMutex;
std::shared_ptr<Ship::ControlDeck> sDeck;
// The current pairing. A player of -1 marks a pad that is connected but drives nobody.
std::vector<PadPlayer> sPadPlayer;
std::vector<int32_t> sLast;
int sLastKeyboard = -1;
// True while the placement for sLast and sLastKeyboard stands. Code that alters the pairing or its
// inputs sets it to false, which makes the next AssignDevices run in full.
bool sChanged = false;
// The port the keyboard bindings were last gathered on, -1 until MoveKeyboard has first run
// through.
int sKeyboardBindsOn = -1;
int sPlayers = 1;
std::vector<std::pair<uint16_t, uint16_t>> sN64Ids;
// Instance ids FitN64Layouts has already handled. SDL gives a replugged pad a new id, so its
// layout is looked at again.
std::set<int32_t> sSeen;
std::shared_ptr<Ship::Window> sWindow;
std::shared_ptr<Ship::ConsoleVariable> sCvars;
constexpr int sLusPort[4] = {0, 1, 2, 3};
// Handed to the deck by address in zp2_input_init, so it must outlive that call.
uint8_t sPortBits = 0;

// Clamped because the answer is used as a port index: a stored 7 becomes 3.
int KeyboardPlayer() { return std::clamp(CVarGetInteger("gZp2.KeyboardPlayer", 0), 0, 3); }

// Players count from 0 in code but from 1 in the keys: player 0 with "Pad" gives
// "gZp2.Player1Pad".
std::string PlayerKeyName(int player, const char* what) {
    return "gZp2.Player" + std::to_string(player + 1) + what;
}

// Finds opened pads only; null for one that is closed or gone, so callers check the result.
SDL_GameController* PadOf(int32_t id) { return SDL_GameControllerFromInstanceID(id); }

zp2input::PadIdentity IdentityOf(int32_t id) {
    zp2input::PadIdentity pad;
    pad.id = id;
    SDL_GameController* c = PadOf(id);
    // A pad that is not open keeps its id but gets no model or key.
    if (c == nullptr) return pad;
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(c)), guid, sizeof guid);
    pad.model = guid;
    const char* serial = SDL_GameControllerGetSerial(c);
    const char* path = SDL_GameControllerPath(c);
    // SDL answers null when a pad has no serial or path, and a std::string must not be built from
    // null.
    pad.key = zp2input::PadKey(pad.model, serial ? serial : "", path ? path : "");
    auto type = SDL_GameControllerGetType(c);
    pad.xbox = type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
    return pad;
}

// Stores the player's pad by key, since instance ids do not survive a replug. A negative pad
// clears both the key and the name.
void SetChosenPad(int player, int32_t pad) {
    std::string key, name;
    if (pad >= 0) {
        key = IdentityOf(pad).key;
        SDL_GameController* c = PadOf(pad);
        const char* n = c ? SDL_GameControllerName(c) : nullptr;
        name = n ? n : "";
    }
    CVarSetString(PlayerKeyName(player, "Pad").c_str(), key.c_str());
    CVarSetString(PlayerKeyName(player, "PadName").c_str(), name.c_str());
}

// The pointer leads into sPadPlayer, so it must not be kept across AssignDevices, which replaces
// that vector.
PadPlayer* PairOf(int32_t id) {
    for (auto& p : sPadPlayer)
        if (p.id == id) return &p;
    return nullptr;
}

int32_t PadOfPlayer(int player) {
    for (auto& p : sPadPlayer)
        if (p.player == player) return p.id;
    return -1;
}

void FitN64Layouts(const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        // insert answers false for an id already in the set, so the mapping and its log line come
        // once per connection.
        if (!sSeen.insert(id).second) continue;
        SDL_GameController* c = PadOf(id);
        if (c == nullptr) continue;
        const char* n = SDL_GameControllerName(c);
        std::string name = n ? n : "N64 controller";
        uint16_t vendor = SDL_GameControllerGetVendor(c);
        uint16_t product = SDL_GameControllerGetProduct(c);
        SDL_JoystickGUID guid = SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(c));
        // This pad needs a layout made for its exact GUID, and that applies only when SDL drives
        // it through HIDAPI. Other N64 pads already have theirs from the mappings added in
        // zp2_input_init.
        if (vendor == zp2input::kNsoVendor && product == zp2input::kNsoProduct && zp2input::IsHidapiGuid(guid.data)) {
            char text[33] = {};
            SDL_JoystickGetGUIDString(guid, text, sizeof text);
            // SDL answers 1 for a new mapping, 0 for an updated one and -1 for an error, so 0 is a
            // success too.
            bool set = SDL_GameControllerAddMapping(zp2input::NsoLayoutFor(text).c_str()) >= 0;
            zp2_log("[zp2] %s: N64 layout %s\n", name.c_str(), set ? "set" : SDL_GetError());
        } else if (std::find(sN64Ids.begin(), sN64Ids.end(), std::make_pair(vendor, product)) != sN64Ids.end()) {
            zp2_log("[zp2] %s: N64 layout (from its mapping)\n", name.c_str());
        }
    }
}

// Recreates port from's keyboard bindings on port to; answers how many.
int MoveKeyboardBindings(Ship::Controller& from, Ship::Controller& to) {
    using namespace Ship;
    int moved = 0;
    for (auto& [mask, button] : from.GetAllButtons()) {
        auto target = to.GetButton(mask);
        for (auto& [id, mapping] : button->GetAllButtonMappings()) {
            // Gamepad mappings stay on their port; only the keyboard changes hands.
            if (mapping->GetPhysicalDeviceType() != Keyboard) continue;
            // The key is read back out of the mapping's id; a negative result means none was
            // found, and then no copy is made.
            int scancode = zp2input::ScancodeOfMappingId(id);
            if (target && scancode >= 0) {
                // A new mapping is built because each one carries its port index; the old object
                // would still name the source port.
                auto copy = std::make_shared<KeyboardKeyToButtonMapping>(to.GetPortIndex(), mask,
                                                                         static_cast<KbScancode>(scancode));
                target->AddButtonMapping(copy);
                copy->SaveToConfig();
                moved++;
            }
            // Cleared whether or not a copy was made, so the source port ends up with no keyboard
            // bindings on this button.
            button->ClearButtonMappingId(id);
        }
        // The id lists are saved after the loop, once they match the mappings that were added and
        // cleared.
        button->SaveButtonMappingIdsToConfig();
        if (target) target->SaveButtonMappingIdsToConfig();
    }
    // Left pairs with left and right with right, so a key keeps its stick and direction on the new
    // port.
    std::shared_ptr<ControllerStick> sticks[2][2] = {{from.GetLeftStick(), to.GetLeftStick()},
                                                     {from.GetRightStick(), to.GetRightStick()}};
    for (auto& [source, target] : sticks) {
        for (auto& [direction, mappings] : source->GetAllAxisDirectionMappings()) {
            for (auto& [id, mapping] : mappings) {
                if (mapping->GetPhysicalDeviceType() != Keyboard) continue;
                int scancode = zp2input::ScancodeOfMappingId(id);
                if (scancode >= 0) {
                    auto copy = std::make_shared<KeyboardKeyToAxisDirectionMapping>(
                        to.GetPortIndex(), target->GetStickIndex(), direction, static_cast<KbScancode>(scancode));
                    target->AddAxisDirectionMapping(direction, copy);
                    copy->SaveToConfig();
                    moved++;
                }
                source->ClearAxisDirectionMappingId(direction, id);
            }
        }
        source->SaveAxisDirectionMappingIdsToConfig();
        target->SaveAxisDirectionMappingIdsToConfig();
    }
    return moved;
}

void MoveKeyboard(int kb) {
    // Before Zp2InputUse supplies the window and variables nothing moves and sKeyboardBindsOn
    // stays as it was, so a later pass still does the work.
    if (!sWindow || !sCvars || kb == sKeyboardBindsOn) return;
    auto to = sDeck->GetControllerByPort(kb);
    // All other ports are searched, not just the last keyboard port. With kb 2, ports 0, 1 and 3
    // are checked, and whatever they hold goes to port 2, logged as player 3.
    for (int i = 0; i < 4; i++) {
        if (i == kb) continue;
        auto from = sDeck->GetControllerByPort(i);
        if (!from->HasMappingsForPhysicalDeviceType(Ship::Keyboard)) continue;
        int moved = MoveKeyboardBindings(*from, *to);
        sCvars->SetInteger("gControllers.Port" + std::to_string(i + 1) + ".HasConfig", 1);
        sCvars->SetInteger("gControllers.Port" + std::to_string(kb + 1) + ".HasConfig", 1);
        sCvars->Save();
        zp2_log("[zp2] keyboard keybinds moved to player %d (%d)\n", kb + 1, moved);
    }
    sKeyboardBindsOn = kb;
}

// Brings pairing, port filters and player count in line with the connected pads and settings. It
// runs on each port count and controller read, so an unchanged state must leave early.
void AssignDevices() {
    if (!sDeck) return;
    auto devices = sDeck->GetConnectedPhysicalDeviceManager();
    std::vector<int32_t> ids;
    for (auto& [id, name] : devices->GetConnectedSDLGamepadNames()) ids.push_back(id);
    // Sorted so the comparison with sLast does not depend on the order the device manager lists
    // pads in.
    std::sort(ids.begin(), ids.end());
    const int kb = KeyboardPlayer();
    if (ids == sLast && kb == sLastKeyboard && sChanged) return;

    FitN64Layouts(ids);
    sLast = ids;
    sLastKeyboard = kb;
    sChanged = true;

    // Kept in the same order as ids; the log at the end uses one index for both.
    std::vector<zp2input::PadIdentity> pads;
    for (int32_t id : ids) pads.push_back(IdentityOf(id));
    std::array<std::string, 4> remembered;
    for (int p = 0; p < 4; p++) remembered[p] = CVarGetString(PlayerKeyName(p, "Pad").c_str(), "");
    // The old pairing goes in along with the remembered keys, which is how swaps made by
    // Zp2ChooseInput reach the new placement.
    auto placed = zp2input::PlacePads(pads, remembered, kb, sPadPlayer);
    sPadPlayer = placed.pairs;

    MoveKeyboard(kb);

    for (const auto& pair : sPadPlayer) {
        if (SDL_GameController* c = PadOf(pair.id)) SDL_GameControllerSetPlayerIndex(c, pair.player);
        // A port hears a pad unless told to ignore it, so the pad is ignored on all ports but its
        // player's. A pad with player -1 matches no port and is ignored on all four.
        for (uint8_t port = 0; port < 4; port++) {
            if (port == pair.player) {
                devices->UnignoreInstanceIdForPort(port, pair.id);
            } else {
                devices->IgnoreInstanceIdForPort(port, pair.id);
            }
        }
        if (pair.player > 0) {
            auto c = sDeck->GetControllerByPort(sLusPort[pair.player]);
            // Defaults are added only where the port has no gamepad mappings, so the player's own
            // bindings are not overwritten.
            if (!c->HasMappingsForPhysicalDeviceType(Ship::SDLGamepad)) c->AddDefaultMappings(Ship::SDLGamepad);
        }
    }
    sPlayers = placed.players;

    zp2_log("[zp2] %zu gamepad(s); keyboard is player %d; %d player(s)\n", ids.size(), kb + 1, sPlayers);
    for (size_t i = 0; i < ids.size(); i++) {
        const PadPlayer* pair = PairOf(ids[i]);
        // Player 0 in this log means the pad drives nobody: either it has no pair, or its player
        // is -1 and the 1 is added.
        zp2_log("[zp2]   player %d: %s\n", pair ? pair->player + 1 : 0, pads[i].key.c_str());
    }
}

// ZP2_PADS clamped to 1..4, or 0 when unset.
int ForcedPorts() {
    // Read once per run. Text that is not a number parses as 0 and is clamped to 1, so a set
    // variable always forces at least one port; "9" gives 4.
    static const int forced = [] {
        const char* v = std::getenv("ZP2_PADS");
        if (v == nullptr) return 0;
        return std::clamp(std::atoi(v), 1, 4);
    }();
    return forced;
}

struct Scripts {
    std::vector<zp2input::ScriptedPress> port[4];
    bool any = false;
    std::chrono::steady_clock::time_point start;
};

// The scripts are parsed on the first call, and their clock starts there too, so press times count
// from the first controller read that gets this far.
zp2input::PressesNow ScriptedButtons(int port) {
    static Scripts scripts = [] {
        Scripts s;
        const char* names[4] = {"ZP2_PRESS", "ZP2_PRESS2", "ZP2_PRESS3", "ZP2_PRESS4"};
        for (int i = 0; i < 4; i++) {
            if (const char* v = std::getenv(names[i])) {
                s.port[i] = zp2input::ParsePresses(v);
                s.any = true;
            }
        }
        s.start = std::chrono::steady_clock::now();
        return s;
    }();
    if (!scripts.any) return {};
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - scripts.start).count();
    return zp2input::PressesAt(scripts.port[port], t);
}

bool ButtonDown(SDL_GameController* c, int button) {
    // SDL2 has no buttons past the touchpad.
    return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX &&
           SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(button));
}

// Pads SDL lists that nobody had open (input off); kept open for the run.
std::vector<SDL_GameController*> sOwnOpen;

template <typename F> void EachSdlGamepad(F&& f) {
    std::lock_guard lock(sMutex);
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = PadOf(SDL_JoystickGetDeviceInstanceID(i));
        // Once opened here, PadOf finds the pad on later calls, so it is not opened again.
        if (c == nullptr && (c = SDL_GameControllerOpen(i)) != nullptr) sOwnOpen.push_back(c);
        if (c != nullptr && f(c)) return;
    }
}

}  // namespace

extern "C" void zp2_input_init() {
    std::call_once(sInit, [] {
        // Must come before the subsystem starts, which is when SDL looks at it.
        SDL_SetHint("SDL_JOYSTICK_THREAD", "1");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        // The final 1 has SDL free the memory stream after reading it.
        int count = SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(kN64PadMappings,
                                                                           static_cast<int>(kN64PadMappingsSize)), 1);
        sN64Ids = zp2input::N64PadIds();
        zp2_log("[zp2] %d N64 controller mappings added\n", count);
        auto deck = ControllerGetControlDeck();
        if (!deck) {
            zp2_log("[zp2] no ControlDeck: controller input is off\n");
            return;
        }
        try {
            deck->Init(&sPortBits);
        } catch (const std::exception& e) {
            zp2_log("[zp2] controller setup failed (%s): input is off\n", e.what());
            return;
        }
        std::lock_guard lock(sMutex);
        // Set last, so a missing deck or a failed Init leaves it null, which the rest of the layer
        // takes as input being off.
        sDeck = deck;
    });
}

extern "C" int zp2_input_ports() {
    std::lock_guard lock(sMutex);
    AssignDevices();
    // A forced count replaces the one from the pads, and zp2_test_ports then has the final word.
    return zp2_test_ports(ForcedPorts() ? ForcedPorts() : sPlayers);
}

extern "C" void zp2_input_read(void* out) {
    // A replay supplies the records itself, so devices and scripts are skipped, yet the read is
    // still reported as done.
    if (zp2_test_replay(out)) {
        zp2_test_read_done(out);
        return;
    }
    auto* pads = static_cast<OSContPad*>(out);
    std::memset(pads, 0, sizeof(OSContPad) * 4);
    OSContPad deck[4] = {};
    int n;
    {
        std::lock_guard lock(sMutex);
        AssignDevices();
        n = zp2_test_ports(ForcedPorts() ? ForcedPorts() : sPlayers);
        // Without a deck the zeroed records stand, and scripted presses still get through below.
        if (sDeck) sDeck->WriteToPad(deck);
    }
    static const bool mirror = std::getenv("ZP2_MIRROR") != nullptr;
    for (int k = 0; k < 4; k++) {
        if (k >= n) {
            pads[k].errnum = 8;
            continue;
        }
        // Port 0's state feeds player 0, and every active port when ZP2_MIRROR is set to anything
        // at all.
        const OSContPad& from = deck[k == 0 || mirror ? 0 : sLusPort[k]];
        auto scripted = ScriptedButtons(k);
        // Scripted buttons add to the real ones, while a scripted stick replaces the horizontal
        // axis; the vertical one always comes from the device.
        pads[k].button = from.button | scripted.mask;
        pads[k].stick_x = scripted.hasStick ? scripted.stick : from.stick_x;
        pads[k].stick_y = from.stick_y;
        pads[k].errnum = 0;
    }
    zp2_test_read_done(out);
}

void Zp2InputUse(std::shared_ptr<Ship::Window> window, std::shared_ptr<Ship::ConsoleVariable> cvars) {
    std::lock_guard lock(sMutex);
    sWindow = std::move(window);
    sCvars = std::move(cvars);
    // Makes the next AssignDevices run in full, so a keyboard move held back for lack of these two
    // can happen.
    sChanged = false;
}

std::vector<Zp2Pad> Zp2Pads() {
    std::lock_guard lock(sMutex);
    std::vector<Zp2Pad> out;
    if (!sDeck) return out;
    AssignDevices();
    auto names = sDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadNames();
    for (auto& [id, name] : names) {
        Zp2Pad pad;
        pad.id = id;
        pad.key = IdentityOf(id).key;
        pad.name = name;
        const PadPlayer* pair = PairOf(id);
        pad.player = pair ? pair->player : -1;
        out.push_back(pad);
    }
    std::sort(out.begin(), out.end(), [](const Zp2Pad& a, const Zp2Pad& b) { return a.id < b.id; });
    for (auto& pad : out) {
        // Pads sharing a name are numbered by id: two called "Pad" with ids 3 and 7 become "Pad
        // #1" and "Pad #2". A lone one keeps its plain name.
        int same = 0, before = 0;
        for (auto& other : out) {
            if (other.name != pad.name) continue;
            same++;
            if (other.id < pad.id) before++;
        }
        pad.label = same >= 2 ? pad.name + " #" + std::to_string(before + 1) : pad.name;
    }
    return out;
}

int Zp2PadPressed() {
    std::vector<std::pair<int32_t, SDL_GameController*>> pads;
    EachSdlGamepad([&](SDL_GameController* c) {
        pads.emplace_back(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), c);
        return false;
    });
    // With several pads pressed at once, the lowest instance id wins, whatever order SDL lists
    // them in.
    std::sort(pads.begin(), pads.end());
    for (auto& [id, c] : pads) {
        for (int b = 0; b < kButtons; b++)
            if (ButtonDown(c, b)) return id;
        // Triggers are axes in SDL, so the button loop misses them. Stick movement does not count
        // as a press here.
        if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kAxisFar ||
            SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kAxisFar)
            return id;
    }
    return -1;
}

int Zp2KeyboardPlayer() { return KeyboardPlayer(); }

// Gives player a the pad with this instance id, or the keyboard when device is negative. It edits
// the pairs and stored keys, then lets AssignDevices apply them.
void Zp2ChooseInput(int a, int device) {
    std::lock_guard lock(sMutex);
    // The per-player keys and pairs only exist for players 0..3.
    if (a < 0 || a > 3 || !sDeck) return;
    // Refreshes the pairs first, so the swap does not start from a pad that has since been
    // unplugged.
    AssignDevices();
    const int kb = KeyboardPlayer();
    const int32_t l = PadOfPlayer(a);
    if (device >= 0) {
        PadPlayer* chosen = PairOf(device);
        if (chosen == nullptr) return;
        const int m = chosen->player;
        if (m == a) return;
        chosen->player = a;
        SetChosenPad(a, device);
        // The two players trade pads. If player 1 holds pad 4 and picks pad 7 from player 0, then
        // 7 goes to player 1 and 4 to player 0. If the chosen pad was free, the old one becomes
        // free.
        if (l >= 0) PairOf(l)->player = m;
        if (m >= 0) SetChosenPad(m, l);
        // A player other than 0 has either keyboard or pad, so taking a pad sends the keyboard
        // back to player 0, who may have both.
        if (a != 0 && kb == a) CVarSetInteger("gZp2.KeyboardPlayer", 0);
    } else {
        if (a == kb) return;
        CVarSetInteger("gZp2.KeyboardPlayer", a);
        if (a != 0 && l >= 0) {
            // The displaced pad goes to the former keyboard player if that one has none. With the
            // keyboard on player 0 and no pad there, giving it to player 2 sends player 2's pad to
            // player 0; otherwise the pad is left unassigned.
            if (PadOfPlayer(kb) >= 0) {
                PairOf(l)->player = -1;
            } else {
                PairOf(l)->player = kb;
                SetChosenPad(kb, l);
            }
            SetChosenPad(a, -1);
        }
    }
    // A pad swap changes neither the id list nor the keyboard player, so without this
    // AssignDevices would return early and the ports would keep their old filters.
    sChanged = false;
    AssignDevices();
}

void Zp2Unassign(int a) {
    std::lock_guard lock(sMutex);
    if (a < 0 || a > 3 || !sDeck) return;
    AssignDevices();
    if (int32_t l = PadOfPlayer(a); l >= 0) PairOf(l)->player = -1;
    SetChosenPad(a, -1);
    // The keyboard cannot be left with nobody, so it falls back to player 0; unassigning player 0
    // takes away just the pad.
    if (a != 0 && KeyboardPlayer() == a) CVarSetInteger("gZp2.KeyboardPlayer", 0);
    sChanged = false;
    AssignDevices();
}

int Zp2PortOfPlayer(int player) { return sLusPort[std::clamp(player, 0, 3)]; }

bool Zp2PortHasN64Pad(int port) {
    std::lock_guard lock(sMutex);
    if (!sDeck || port < 0 || port > 3) return false;
    for (auto& [id, c] : sDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(port)) {
        auto ids = std::make_pair(SDL_GameControllerGetVendor(c), SDL_GameControllerGetProduct(c));
        if (std::find(sN64Ids.begin(), sN64Ids.end(), ids) != sN64Ids.end()) return true;
    }
    return false;
}

bool Zp2GamepadHeld(bool* menuHeld) {
    bool held = false;
    if (menuHeld) *menuHeld = false;
    EachSdlGamepad([&](SDL_GameController* c) {
        for (int b = 0; b < kButtons; b++) {
            if (!ButtonDown(c, b)) continue;
            held = true;
            // Menu buttons count as held too; the separate flag lets a caller tell them apart.
            if (Zp2GamepadButtonIsMenu(b) && menuHeld) *menuHeld = true;
        }
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
            int v = SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a));
            // Both signs are checked because sticks swing either way from 0, while triggers only
            // rise from it.
            if (v > kAxisFar || v < -kAxisFar) held = true;
        }
        return false;
    });
    return held;
}

// Answers the lowest pressed button of the first pad in SDL's order that has one, or -1; returning
// true ends the walk.
int Zp2GamepadButtonDown() {
    int found = -1;
    EachSdlGamepad([&](SDL_GameController* c) {
        for (int b = 0; b < kButtons; b++) {
            if (ButtonDown(c, b)) {
                found = b;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool Zp2GamepadButtonHeld(int button) {
    std::lock_guard lock(sMutex);
    if (!sDeck || button < 0 || button >= kButtons) return false;
    // Looks at player 0's pad alone, unlike the checks above that go through all pads.
    int32_t id = PadOfPlayer(0);
    SDL_GameController* c = id >= 0 ? PadOf(id) : nullptr;
    return c != nullptr && ButtonDown(c, button);
}

std::string Zp2GamepadButtonKey(int button) {
    if (button < 0) return "";
    const char* s = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return s ? s : "";
}

int Zp2GamepadButtonFromKey(const std::string& key) {
    if (key.empty() || key == "none") return -1;
    // SDL answers -1 for a name it does not know, the same as the "none" case above.
    return SDL_GameControllerGetButtonFromString(key.c_str());
}

std::string Zp2GamepadButtonLabel(int button) { return zp2input::GamepadButtonLabel(button); }

// In SDL's numbering 4 is Back and 5 is Guide; Start, 6, is not counted.
bool Zp2GamepadButtonIsMenu(int button) { return button == 4 || button == 5; }

// For the rumble: the deck (null when input is off) under the layer's lock.
std::shared_ptr<Ship::ControlDeck> Zp2InputDeck() {
    std::lock_guard lock(sMutex);
    return sDeck;
}

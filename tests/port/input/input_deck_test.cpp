// The input layer over a real control deck and SDL's virtual gamepads. Input
// starts once per process, so every case runs in a child of its own.
#include "port/input/input.h"
#include "port/input/zp2_input.h"
#include "port/log/log.h"
#include "portkit/controls/controls.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/globals.h"
#include "tests/support/child_process.h"
#include "tests/support/sdl_events.h"
#include "tests/support/virtual_pad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// At 1, a read yields replayed records whose bytes are 0x5A, as
// ReplayedRecordsAreHandedOnUntouched expects.
extern int gFakeReplay;
// Stands at 1 after a single read, live or replayed.
extern int gReadsDone;

namespace {

using namespace Ship;
using zp2test::ChildOptions;
using zp2test::RunInChild;
using zp2test::TempDir;

const std::unordered_map<uint16_t, std::string> kNames = {{BTN_A, "A"}, {BTN_B, "B"}, {BTN_START, "Start"}};

// Written by the pad's rumble callback: how many sends arrived and the strengths of the last one.
struct RumbleCalls {
    int count = 0;
    uint16_t low = 0, high = 0;
};

// A pad made by SDL itself, with its own vendor, product and name.
class VirtualPad {
  public:
    VirtualPad(const char* name, uint16_t vendor = 0x1209, uint16_t product = 0x0001) {
        SDL_VirtualJoystickDesc d = zp2test::VirtualPadDesc(name, vendor, product);
        // SDL keeps this address for as long as the pad is attached, so a VirtualPad must stay
        // where it was built.
        d.userdata = &rumble;
        d.Rumble = [](void* user, Uint16 low, Uint16 high) {
            auto* r = static_cast<RumbleCalls*>(user);
            r->count++;
            r->low = low;
            r->high = high;
            // 0 tells SDL that the rumble worked.
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&d);
        // If attaching failed, the index is negative, the open gives null, and Ok reports it.
        joystick_ = SDL_JoystickOpen(index_);
        // A trigger at rest reads -32768 on the raw axis. Left at 0 it would count as half pulled,
        // and tests for "nothing pressed" would fail.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    // The index is a position in SDL's device list and shifts when an earlier device goes. Pads
    // that are locals are destroyed last first, which keeps the earlier indices right.
    ~VirtualPad() {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
    }
    bool Ok() const { return joystick_ != nullptr; }
    // Setting a virtual button only stores it; the two updates carry it into the joystick and then
    // the game controller state that the input layer reads.
    void Button(int b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down);
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }
    void Axis(int a, int16_t v) {
        SDL_JoystickSetVirtualAxis(joystick_, a, v);
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }
    // The instance id belongs to one connection: the same pad plugged in again gets a new one, as
    // RememberedPadReturnsToItsPlayer checks.
    int32_t Id() const { return SDL_JoystickInstanceID(joystick_); }
    RumbleCalls rumble;

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// One child's world: configuration in a temporary folder, the deck, the log.
struct World {
    // Declared first and so destroyed last: the folder is still there while the configuration kept
    // in it is torn down.
    TempDir dir;
    std::shared_ptr<Config> config;
    std::shared_ptr<ConsoleVariable> cvars;
    std::shared_ptr<ControlDeck> deck;
    std::string log;
    // Never read; only its address is used, as a window pointer that is not null.
    char windowStandIn = 0;

    // Builds the world up to the point just before zp2_input_init, which the tests call themselves
    // so that they can attach pads or set variables first.
    explicit World(bool withDeck = true) {
        // A test child has no focused window, and without this hint SDL drops joystick input in
        // that state.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_Init(SDL_INIT_GAMECONTROLLER);
        config = std::make_shared<Config>(dir.File("zp2.cfg.json"));
        cvars = std::make_shared<ConsoleVariable>(config);
        CVarSetConsoleVariable(cvars);
        if (withDeck) {
            deck = std::make_shared<ControlDeck>(std::vector<uint16_t>{}, std::make_shared<ControllerDefaultMappings>(),
                                                 kNames, nullptr, cvars);
            ControllerSetControlDeck(deck);
        }
        // The sink gets the address of log, so text logged from here on can be searched with
        // Logged.
        Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &log);
    }
    // Only tested for being there; never used through.
    std::shared_ptr<Window> WindowStandIn() {
        // The aliasing constructor shares ownership with cvars while pointing at the byte, so
        // nothing ever tries to delete the byte as a Window.
        return std::shared_ptr<Window>(cvars, reinterpret_cast<Window*>(&windowStandIn));
    }
    void Use() { Zp2InputUse(WindowStandIn(), cvars); }
    // Needed after a pad is attached or removed once input has started; pads attached before
    // zp2_input_init are found by it.
    void Refresh() { deck->GetConnectedPhysicalDeviceManager()->RefreshConnectedSDLGamepads(); }
    bool Logged(const std::string& line) const { return log.find(line) != std::string::npos; }
    // The deck keeps a list of pads to ignore for each port, so listening is the opposite of being
    // on that list.
    bool Listens(int port, int32_t id) {
        return !deck->GetConnectedPhysicalDeviceManager()->PortIsIgnoringInstanceId(port, id);
    }
    void Key(SDL_Scancode sc, bool down) { deck->HandleSdlEvent(zp2test::KeyEvent(sc, down)); }
};

struct Records {
    OSContPad p[4];
};

Records Read() {
    Records r;
    // Fills the records with a pattern first, so a field that the read leaves alone shows up as
    // 0xAA and not as a plausible 0.
    std::memset(&r, 0xAA, sizeof r);
    zp2_input_read(r.p);
    return r;
}

// Players count from 0. -1 is a known pad without a player, and -9 an id missing from the list, so
// the two cannot be confused.
int PlayerOf(int32_t id) {
    for (const auto& pad : Zp2Pads())
        if (pad.id == id) return pad.player;
    return -9;
}

// Runs the case in its own process and shows the child's error output when it does not end with 0.
void ExpectChildOk(const std::function<int()>& fn, const ChildOptions& options = {}) {
    auto r = RunInChild(fn, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Checks all four ports: the player's port listens and the other three ignore the pad. With player
// -1 all four must ignore it.
#define CHECK_LISTENS(world, id, player)                                        \
    for (int port_ = 0; port_ < 4; port_++) CHILD_EXPECT((world).Listens(port_, id) == (port_ == (player)))

TEST(InputDeck, NoPadKeyboardOnPlayerOne) {
    ExpectChildOk([] {
        World w;
        zp2_input_init();
        // The second start must not disturb the first: the counts and records below are those of
        // one start.
        zp2_input_init();
        CHILD_EXPECT(w.Logged("[zp2] 20 N64 controller mappings added\n"));
        CHILD_EXPECT_EQ(zp2_input_ports(), 1);
        w.Key(SDL_SCANCODE_LCTRL, true);
        Records r = Read();
        CHILD_EXPECT_EQ(r.p[0].button, BTN_A);
        CHILD_EXPECT_EQ(r.p[0].errnum, 0);
        for (int k = 1; k < 4; k++) {
            // An errnum of 8 marks a port where nothing is connected; its buttons must read 0 and
            // not keep the 0xAA filling.
            CHILD_EXPECT_EQ(r.p[k].errnum, 8);
            CHILD_EXPECT_EQ(r.p[k].button, 0);
            CHILD_EXPECT_EQ(r.p[k].pad, 0);
        }
        CHILD_EXPECT(w.Logged("[zp2] 0 gamepad(s); keyboard is player 1; 1 player(s)\n"));
        CHILD_EXPECT(Zp2Pads().empty());
        CHILD_EXPECT_EQ(gReadsDone, 1);
        return 0;
    });
}

TEST(InputDeck, KeyboardOnPlayerFourGivesFourPorts) {
    ExpectChildOk([] {
        World w;
        // The stored player counts from 0, so 3 is player 4. It is set before input starts, to be
        // picked up as a saved setting would be.
        w.cvars->SetInteger("gZp2.KeyboardPlayer", 3);
        zp2_input_init();
        w.Use();
        // The port count runs up to the highest player in use, not over the number of devices: one
        // keyboard on player 4 makes four ports.
        CHILD_EXPECT_EQ(zp2_input_ports(), 4);
        CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 3);
        w.Key(SDL_SCANCODE_LCTRL, true);
        Records r = Read();
        for (int k = 0; k < 3; k++) {
            CHILD_EXPECT_EQ(r.p[k].button, 0);
            // Ports below the highest player report as connected though nothing drives them.
            CHILD_EXPECT_EQ(r.p[k].errnum, 0);
        }
        CHILD_EXPECT_EQ(r.p[3].button, BTN_A);
        CHILD_EXPECT_EQ(r.p[3].errnum, 0);
        return 0;
    });
}

TEST(InputDeck, ReplayedRecordsAreHandedOnUntouched) {
    ExpectChildOk([] {
        World w;
        zp2_input_init();
        gFakeReplay = 1;
        // Read fills the records with 0xAA, so the 0x5A values below can only come from the
        // replay.
        Records r = Read();
        CHILD_EXPECT_EQ(r.p[0].button, 0x5A5A);
        CHILD_EXPECT_EQ(r.p[3].errnum, 0x5A);
        CHILD_EXPECT_EQ(gReadsDone, 1);
        return 0;
    });
}

TEST(InputDeck, PadsListenedIgnoredLabelledAndLogged) {
    ExpectChildOk([] {
        World w;
        // Two pads share a name and identity, which forces the numbered labels; the third keeps
        // its bare name.
        VirtualPad one("Pad X"), two("Pad X"), three("Other", 0x1209, 0x0003);
        CHILD_EXPECT(one.Ok() && two.Ok() && three.Ok());
        zp2_input_init();
        auto pads = Zp2Pads();
        CHILD_EXPECT_EQ(pads.size(), 3u);
        CHILD_EXPECT(pads[0].label == "Pad X #1");
        CHILD_EXPECT(pads[1].label == "Pad X #2");
        CHILD_EXPECT(pads[2].label == "Other");
        CHILD_EXPECT_EQ(pads[0].id, one.Id());
        CHILD_EXPECT(pads[0].key.size() == 33 && pads[0].key.back() == '/');
        CHILD_EXPECT_EQ(pads[0].player, 0);
        // Only the first pad is given a player on its own; the others wait until they are chosen.
        CHILD_EXPECT_EQ(pads[1].player, -1);
        CHILD_EXPECT_EQ(pads[2].player, -1);
        CHECK_LISTENS(w, one.Id(), 0);
        CHECK_LISTENS(w, two.Id(), -1);
        CHILD_EXPECT_EQ(SDL_GameControllerGetPlayerIndex(SDL_GameControllerFromInstanceID(one.Id())), 0);
        CHILD_EXPECT_EQ(SDL_GameControllerGetPlayerIndex(SDL_GameControllerFromInstanceID(two.Id())), -1);
        // The log counts players from 1, so a pad without a player, stored as -1, prints as player
        // 0.
        CHILD_EXPECT(w.Logged("[zp2] 3 gamepad(s); keyboard is player 1; 1 player(s)\n[zp2]   player 1: " +
                              pads[0].key + "\n[zp2]   player 0: " + pads[1].key + "\n"));

        // Player 2 here is the third player, which is why the saved names below say Player3.
        Zp2ChooseInput(2, two.Id());
        CHILD_EXPECT_EQ(PlayerOf(two.Id()), 2);
        CHECK_LISTENS(w, two.Id(), 2);
        CHILD_EXPECT_EQ(SDL_GameControllerGetPlayerIndex(SDL_GameControllerFromInstanceID(two.Id())), 2);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player3Pad", "") == pads[1].key);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player3PadName", "") == "Pad X");
        // Player 2 has no device, but the count still has to reach player 3.
        CHILD_EXPECT_EQ(zp2_input_ports(), 3);
        // Player 3's port got the pad bindings it lacked.
        two.Button(SDL_CONTROLLER_BUTTON_A, true);
        Records r = Read();
        CHILD_EXPECT_EQ(r.p[2].button, BTN_A);
        CHILD_EXPECT_EQ(r.p[0].button, 0);
        // The gap between players 1 and 3 reads as connected and idle.
        CHILD_EXPECT_EQ(r.p[1].errnum, 0);

        // Swap: player 1's pad goes where the chosen one was.
        Zp2ChooseInput(0, two.Id());
        CHILD_EXPECT_EQ(PlayerOf(two.Id()), 0);
        CHILD_EXPECT_EQ(PlayerOf(one.Id()), 2);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player3Pad", "") == pads[0].key);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player1Pad", "") == pads[1].key);

        // Only the pad of player 3 is freed; player 1 keeps the other, so the port count falls
        // from 3 to 1.
        Zp2Unassign(2);
        CHILD_EXPECT_EQ(PlayerOf(one.Id()), -1);
        // The default "x" tells a value saved as empty from one that is missing.
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player3Pad", "x").empty());
        CHECK_LISTENS(w, one.Id(), -1);
        CHILD_EXPECT_EQ(zp2_input_ports(), 1);
        return 0;
    });
}

TEST(InputDeck, RememberedPadReturnsToItsPlayer) {
    ExpectChildOk([] {
        World w;
        VirtualPad first("First");
        zp2_input_init();
        CHILD_EXPECT_EQ(PlayerOf(first.Id()), 0);
        int32_t id;
        {
            // The block's end unplugs this pad while the input layer keeps running.
            VirtualPad second("Second", 0x1209, 0x0002);
            w.Refresh();
            id = second.Id();
            CHILD_EXPECT_EQ(PlayerOf(id), -1);
            Zp2ChooseInput(1, id);
            CHILD_EXPECT_EQ(PlayerOf(id), 1);
        }
        // After this refresh the unplugged pad is gone from the list, though its key stays saved
        // for player 2.
        w.Refresh();
        CHILD_EXPECT_EQ(Zp2Pads().size(), 1u);
        VirtualPad again("Second", 0x1209, 0x0002);
        w.Refresh();
        // A different id makes sure that the pad is recognised by its saved key and not by its
        // connection.
        CHILD_EXPECT(again.Id() != id);
        CHILD_EXPECT_EQ(PlayerOf(again.Id()), 1);
        CHECK_LISTENS(w, again.Id(), 1);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player2Pad", "") == Zp2Pads()[1].key);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player2PadName", "") == "Second");
        return 0;
    });
}

TEST(InputDeck, KeyboardBindingsMoveWithTheKeyboardPlayer) {
    ExpectChildOk([] {
        World w;
        VirtualPad pad("Pad");
        zp2_input_init();
        w.Use();
        auto port0 = w.deck->GetControllerByPort(0);
        CHILD_EXPECT(port0->HasMappingsForPhysicalDeviceType(Keyboard));
        // An id of -1 stands for the keyboard.
        Zp2ChooseInput(2, -1);
        CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 2);
        // The pad that drove player 1 stays there; the keyboard alone moved.
        CHILD_EXPECT_EQ(PlayerOf(pad.Id()), 0);
        auto port2 = w.deck->GetControllerByPort(2);
        CHILD_EXPECT(!port0->HasMappingsForPhysicalDeviceType(Keyboard));
        CHILD_EXPECT(port0->HasMappingsForPhysicalDeviceType(SDLGamepad));
        // The mapping id is made of the port, the button mask and the source: port 2, 0x8000 =
        // 32768 for BTN_A, key 29. Its prefix has to change with the move from P0 to P2.
        CHILD_EXPECT(port2->GetButton(BTN_A)->GetAllButtonMappings().count("P2-B32768-KB29") == 1);
        CHILD_EXPECT(port0->GetButton(BTN_A)->GetAllButtonMappings().count("P0-B32768-SDLB0") == 1);
        CHILD_EXPECT(port2->GetLeftStick()->GetAllAxisDirectionMappingByDirection(UP).size() == 1);
        // Both ports must be marked as configured, the one that lost bindings as well as the one
        // that gained them, or a later start would not load the change. These names count ports
        // from 1.
        CHILD_EXPECT_EQ(w.cvars->GetInteger("gControllers.Port1.HasConfig", 0), 1);
        CHILD_EXPECT_EQ(w.cvars->GetInteger("gControllers.Port3.HasConfig", 0), 1);
        // Counts the mappings on port 2 over its buttons and both sticks. The port has no pad, so
        // the sum must equal the number that the log gives for the move.
        size_t moved = 0;
        for (auto& [mask, button] : port2->GetAllButtons()) moved += button->GetAllButtonMappings().size();
        for (auto& [dir, maps] : port2->GetLeftStick()->GetAllAxisDirectionMappings()) moved += maps.size();
        for (auto& [dir, maps] : port2->GetRightStick()->GetAllAxisDirectionMappings()) moved += maps.size();
        // Guards the comparison below: a move that carried over only a few bindings could still
        // match its own count.
        CHILD_EXPECT(moved > 14);
        CHILD_EXPECT(w.Logged("[zp2] keyboard keybinds moved to player 3 (" + std::to_string(moved) + ")\n"));
        w.Key(SDL_SCANCODE_LCTRL, true);
        Records r = Read();
        CHILD_EXPECT_EQ(r.p[2].button, BTN_A);
        CHILD_EXPECT_EQ(r.p[0].button, 0);
        // Released before the pad is tried, so the next read shows the pad's press alone.
        w.Key(SDL_SCANCODE_LCTRL, false);
        pad.Button(SDL_CONTROLLER_BUTTON_A, true);
        CHILD_EXPECT_EQ(Read().p[0].button, BTN_A);

        // A fresh start from the saved configuration finds them where they went.
        auto cvars = std::make_shared<ConsoleVariable>(std::make_shared<Config>(w.dir.File("zp2.cfg.json")));
        // A second deck over a new Config reads the same file, so it sees only what was really
        // saved and not the state in memory.
        ControlDeck reloaded({}, std::make_shared<ControllerDefaultMappings>(), kNames, nullptr, cvars);
        reloaded.Init(nullptr);
        CHILD_EXPECT(!reloaded.GetControllerByPort(0)->HasMappingsForPhysicalDeviceType(Keyboard));
        CHILD_EXPECT(reloaded.GetControllerByPort(0)->HasMappingsForPhysicalDeviceType(SDLGamepad));
        CHILD_EXPECT(reloaded.GetControllerByPort(2)->GetButton(BTN_A)->GetAllButtonMappings().count("P2-B32768-KB29"));

        // Back to player 1: the same bindings again, counted the same.
        w.log.clear();
        Zp2ChooseInput(0, -1);
        CHILD_EXPECT(w.Logged("[zp2] keyboard keybinds moved to player 1 (" + std::to_string(moved) + ")\n"));
        // The id is back to its P0 form, so moving there and back neither loses the binding nor
        // doubles it.
        CHILD_EXPECT(port0->GetButton(BTN_A)->GetAllButtonMappings().count("P0-B32768-KB29") == 1);
        return 0;
    });
}

TEST(InputDeck, KeyboardChosenForAPlayerWithAPad) {
    ExpectChildOk([] {
        World w;
        VirtualPad a("A");
        zp2_input_init();
        // Takes the pad from player 1, whose place is then free for the move below.
        Zp2ChooseInput(2, a.Id());
        CHILD_EXPECT_EQ(PlayerOf(a.Id()), 2);
        // Player 1 has no pad: the pad moves there and player 1 remembers it.
        Zp2ChooseInput(2, -1);
        CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 2);
        CHILD_EXPECT_EQ(PlayerOf(a.Id()), 0);
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player1Pad", "") == Zp2Pads()[0].key);
        // The pad's old player forgets it, so the next start would not send it back to player 3.
        CHILD_EXPECT(w.cvars->GetString("gZp2.Player3Pad", "x").empty());
        CHILD_EXPECT_EQ(zp2_input_ports(), 3);

        // Back to player 1, then player 1 keeps a pad of its own.
        Zp2ChooseInput(0, -1);
        // Puts the pad on player 3 again and leaves player 1 open for the new pad.
        Zp2ChooseInput(2, a.Id());
        VirtualPad b("B", 0x1209, 0x0002);
        w.Refresh();
        // A newly found pad goes to player 1 when that player has none.
        CHILD_EXPECT_EQ(PlayerOf(b.Id()), 0);
        Zp2ChooseInput(2, -1);
        // Player 1 already has a pad this time, so the displaced one ends up without a player and
        // does not push the other out.
        CHILD_EXPECT_EQ(PlayerOf(a.Id()), -1);
        CHILD_EXPECT_EQ(PlayerOf(b.Id()), 0);
        // A pad chosen for the keyboard's player sends the keyboard back to player 1.
        Zp2ChooseInput(2, a.Id());
        CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 0);
        return 0;
    });
}

TEST(InputDeck, PlayersOutsideOneToFourChangeNothing) {
    ExpectChildOk([] {
        World w;
        VirtualPad a("A"), b("B", 0x1209, 0x0002);
        zp2_input_init();
        // Gives two players a pad, so that a stray change to either would show.
        Zp2ChooseInput(1, b.Id());
        auto before = Zp2Pads();
        // Covers both sides of the valid range 0 to 3, next to its ends and farther out.
        for (int player : {-1, 4, 5, -7}) {
            Zp2ChooseInput(player, a.Id());
            Zp2ChooseInput(player, b.Id());
            Zp2ChooseInput(player, -1);
            Zp2Unassign(player);
        }
        auto after = Zp2Pads();
        CHILD_EXPECT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++) CHILD_EXPECT_EQ(after[i].player, before[i].player);
        CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 0);
        // The saved names use the player plus one: -1, 4, 5 and -7 would have made Player0,
        // Player5, Player6 and Player-6.
        CHILD_EXPECT(!w.cvars->Has("gZp2.Player0Pad"));
        CHILD_EXPECT(!w.cvars->Has("gZp2.Player5Pad"));
        CHILD_EXPECT(!w.cvars->Has("gZp2.Player6Pad"));
        CHILD_EXPECT(!w.cvars->Has("gZp2.Player-6Pad"));
        CHILD_EXPECT_EQ(w.cvars->GetInteger("gZp2.KeyboardPlayer", 0), 0);
        // An id that matches no pad must not clear the player it was chosen for.
        Zp2ChooseInput(0, 12345);  // no such pad
        CHILD_EXPECT_EQ(PlayerOf(a.Id()), 0);
        return 0;
    });
}

// Pads on two ports press different buttons, so a copied record can be told from the port's own.
TEST(InputDeck, MirrorGivesEveryPortPlayerOnesRecord) {
    ChildOptions o;
    o.env = {{"ZP2_MIRROR", ""}};
    ExpectChildOk(
        [] {
            World w;
            VirtualPad a("A"), b("B", 0x1209, 0x0002);
            zp2_input_init();
            Zp2ChooseInput(1, b.Id());
            CHILD_EXPECT_EQ(zp2_input_ports(), 2);
            a.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
            a.Button(SDL_CONTROLLER_BUTTON_B, true);
            // This press has to vanish: port 1 shows B from the first pad and no A.
            b.Button(SDL_CONTROLLER_BUTTON_A, true);
            Records r = Read();
            CHILD_EXPECT_EQ(r.p[0].button, BTN_B);
            CHILD_EXPECT_EQ(r.p[1].button, BTN_B);
            CHILD_EXPECT(r.p[0].stick_x > 60);
            CHILD_EXPECT_EQ(r.p[1].stick_x, r.p[0].stick_x);
            CHILD_EXPECT_EQ(r.p[1].errnum, 0);
            // Mirroring fills only the ports within the count of 2; the third still reads as not
            // connected.
            CHILD_EXPECT_EQ(r.p[2].errnum, 8);
            return 0;
        },
        o);
}

TEST(InputDeck, ForcedPortCount) {
    // Values are held between 1 and 4: "0" and "-4" rise to 1, "9" drops to 4, and text that is no
    // number gives 1.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"9", 4}, {"x", 1}, {"-4", 1}};
    for (auto [value, want] : cases) {
        ChildOptions o;
        o.env = {{"ZP2_PADS", value}};
        auto r = RunInChild(
            [want = want] {
                World w;
                zp2_input_init();
                CHILD_EXPECT_EQ(zp2_input_ports(), want);
                Records rec = Read();
                // No pad is attached, so the forced count alone decides which ports read as
                // connected.
                for (int k = 0; k < 4; k++) CHILD_EXPECT_EQ(rec.p[k].errnum, k < want ? 0 : 8);
                return 0;
            },
            o);
        EXPECT_EQ(r.exitCode, 0) << value << ": " << r.err;
    }
}

TEST(InputDeck, WithoutADeckOnlyScriptedPresses) {
    ChildOptions o;
    // Handed over as the child's environment, so the scripts are in place before input starts.
    // 8000 is the hexadecimal mask of BTN_A.
    o.env = {{"ZP2_PRESS", "0:8000:1000"}, {"ZP2_PRESS2", "0:4000:1000"}};
    ExpectChildOk(
        [] {
            World w(false);
            VirtualPad a("A");
            zp2_input_init();
            CHILD_EXPECT(w.Logged("[zp2] no ControlDeck: controller input is off\n"));
            CHILD_EXPECT_EQ(zp2_input_ports(), 1);
            // A real press on the attached pad must not reach the records while there is no deck.
            a.Button(SDL_CONTROLLER_BUTTON_B, true);
            Records r = Read();
            CHILD_EXPECT_EQ(r.p[0].button, BTN_A);
            CHILD_EXPECT_EQ(r.p[0].errnum, 0);
            // The second script does not open another port: port 1 stays unconnected, with no
            // button.
            CHILD_EXPECT_EQ(r.p[1].errnum, 8);
            CHILD_EXPECT_EQ(r.p[1].button, 0);
            CHILD_EXPECT(Zp2Pads().empty());
            // Choosing devices needs the deck, so the keyboard stays with player 1.
            Zp2ChooseInput(1, -1);
            CHILD_EXPECT_EQ(Zp2KeyboardPlayer(), 0);
            CHILD_EXPECT(!Zp2PortHasN64Pad(0));
            CHILD_EXPECT(!Zp2GamepadButtonHeld(1));
            // SDL's own queries still answer.
            CHILD_EXPECT_EQ(Zp2GamepadButtonDown(), 1);
            CHILD_EXPECT_EQ(Zp2PadPressed(), a.Id());
            return 0;
        },
        o);
}

TEST(InputDeck, HeldButtonsAndN64Pads) {
    ExpectChildOk([] {
        World w;
        // The second pad's vendor and product make it one that is known to have the N64 layout,
        // while the first keeps the default ids.
        VirtualPad plain("Plain"), n64("Eight", 0x2DC8, 0x3019);
        zp2_input_init();
        Zp2ChooseInput(1, n64.Id());
        CHILD_EXPECT(!Zp2PortHasN64Pad(0));
        CHILD_EXPECT(Zp2PortHasN64Pad(1));
        CHILD_EXPECT(!Zp2PortHasN64Pad(2));
        CHILD_EXPECT(w.Logged("[zp2] Eight: N64 layout (from its mapping)\n"));
        CHILD_EXPECT(!w.Logged("[zp2] Plain: N64 layout"));
        // Starts as true, so the false checked below must have been written by the call.
        bool menu = true;
        CHILD_EXPECT(!Zp2GamepadHeld(&menu));
        CHILD_EXPECT(!menu);
        CHILD_EXPECT_EQ(Zp2PadPressed(), -1);
        CHILD_EXPECT_EQ(Zp2GamepadButtonDown(), -1);
        // A pushed stick counts as something held, but it does not pick a pad: Zp2PadPressed stays
        // at -1.
        n64.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -20000);
        CHILD_EXPECT(Zp2GamepadHeld(&menu));
        CHILD_EXPECT(!menu);
        CHILD_EXPECT_EQ(Zp2PadPressed(), -1);
        n64.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
        // A pulled trigger, unlike the stick, does pick its pad.
        n64.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        CHILD_EXPECT_EQ(Zp2PadPressed(), n64.Id());
        n64.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        n64.Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
        CHILD_EXPECT(Zp2GamepadHeld(&menu));
        // The guide button sets the menu flag, which the stick did not.
        CHILD_EXPECT(menu);
        CHILD_EXPECT_EQ(Zp2GamepadButtonDown(), 5);
        CHILD_EXPECT(!Zp2GamepadButtonHeld(5));  // player 1's pad is the plain one
        plain.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        // 13 is SDL's number for d-pad left and 12 for d-pad down; 26 lies past SDL's last button
        // and must simply read as not held.
        CHILD_EXPECT(Zp2GamepadButtonHeld(13));
        CHILD_EXPECT(!Zp2GamepadButtonHeld(12));
        CHILD_EXPECT(!Zp2GamepadButtonHeld(26));
        CHILD_EXPECT_EQ(Zp2PadPressed(), plain.Id());
        return 0;
    });
}

TEST(InputRumble, SendsReachThePadsOfThePort) {
    ExpectChildOk([] {
        World w;
        VirtualPad a("A"), b("B", 0x1209, 0x0002);
        zp2_input_init();
        Zp2ChooseInput(1, b.Id());
        zp2_rumble(1, 0.5f);
        CHILD_EXPECT_EQ(b.rumble.count, 1);
        // 0.5 * 65535 = 32767 for the low motor. The high one gets 40 percent of that, 13107.
        CHILD_EXPECT_EQ(b.rumble.low, 32767);
        CHILD_EXPECT_EQ(b.rumble.high, 13107);
        CHILD_EXPECT_EQ(a.rumble.count, 0);
        CHILD_EXPECT(w.Logged("[zp2] first rumble: player 2, 1 pad(s) on its port\n"));
        // Port 4 is out of range: no pad gets a send, so the next count on pad B is 2 and not 3.
        zp2_rumble(4, 1.0f);
        CHILD_EXPECT_EQ(zp2_rumble_on(), 1);
        w.cvars->SetInteger("gZp2.Rumble", 0);
        CHILD_EXPECT_EQ(zp2_rumble_on(), 0);
        // With the setting at 0 the send still goes out, at strength 0, which stops a motor left
        // running from before.
        zp2_rumble(1, 0.5f);
        CHILD_EXPECT_EQ(b.rumble.count, 2);
        CHILD_EXPECT_EQ(b.rumble.low, 0);
        Zp2PadBuzz(a.Id());
        // A buzz, unlike a port's send, is left out altogether when the setting is 0.
        CHILD_EXPECT_EQ(a.rumble.count, 0);
        w.cvars->SetInteger("gZp2.Rumble", 50);
        Zp2PadBuzz(a.Id());
        CHILD_EXPECT_EQ(a.rumble.count, 1);
        // The buzz is at full strength and the setting halves it: 65535 * 50 / 100 = 32767.
        CHILD_EXPECT_EQ(a.rumble.low, 32767);
        CHILD_EXPECT_EQ(a.rumble.high, 13107);
        return 0;
    });
}

TEST(InputRumble, TestRumblesEveryPadAndSaysSo) {
    ExpectChildOk([] {
        World w;
        {
            zp2_input_init();
            Zp2RumbleTest();
            CHILD_EXPECT(w.Logged("[zp2] rumble test: no gamepads\n"));
        }
        VirtualPad a("A"), b("B", 0x1209, 0x0002);
        w.Refresh();
        // The log is compared as a whole below, so earlier lines have to go first.
        w.log.clear();
        Zp2RumbleTest();
        CHILD_EXPECT_EQ(a.rumble.count, 1);
        CHILD_EXPECT_EQ(b.rumble.count, 1);
        // Full strength is 65535 for the low motor and 40 percent of it, 26214, for the high one.
        CHILD_EXPECT_EQ(a.rumble.low, 65535);
        CHILD_EXPECT_EQ(a.rumble.high, 26214);
        CHILD_EXPECT(w.log == "[zp2] rumble test on A: rumble supported, sent\n"
                              "[zp2] rumble test on B: rumble supported, sent\n");
        // Within the test's half second a port's sends are at full strength
        // (scaled by the setting, changed here so SDL sees a new speed).
        w.cvars->SetInteger("gZp2.Rumble", 50);
        zp2_rumble(0, 0.1f);
        CHILD_EXPECT_EQ(a.rumble.count, 2);
        // Full strength halved by the setting. The 0.1 asked for would have given 3276 at that
        // setting.
        CHILD_EXPECT_EQ(a.rumble.low, 32767);
        return 0;
    });
}

}  // namespace

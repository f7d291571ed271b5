// The deck with its default bindings: keyboard events and SDL's virtual
// gamepad in, four N64 controller records out.
#include "portkit/controls/controls.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "tests/support/child_process.h"
#include "tests/support/sdl_events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

using namespace Ship;
using zp2test::KeyEvent;

// Button names handed to each deck that MakeDeck builds. The stored key in
// DamagedStoredIdsAreLeftOut, "gControllers.Port1.Buttons.A.MappingIds", spells BTN_A with the
// same "A", so a renamed entry here means checking that string as well.
const std::unordered_map<uint16_t, std::string> kNames = {
    {BTN_A, "A"},         {BTN_B, "B"},         {BTN_L, "L"},       {BTN_R, "R"},         {BTN_Z, "Z"},
    {BTN_START, "Start"}, {BTN_CLEFT, "CLeft"}, {BTN_CRIGHT, "CRight"}, {BTN_CUP, "CUp"}, {BTN_CDOWN, "CDown"},
    {BTN_DLEFT, "DLeft"}, {BTN_DRIGHT, "DRight"}, {BTN_DUP, "DUp"}, {BTN_DDOWN, "DDown"},
};

// Wraps the four records in a struct because a plain array cannot be returned by value from Read.
struct Pads {
    OSContPad p[4];
};

// Takes one snapshot of the four ports. The 0xAA fill makes a field that WriteToPad left untouched
// show up as a failed comparison: a zero check fails, and as a signed byte 0xAA is -86, which
// differs even from the -85 of a full push to the left.
Pads Read(ControlDeck& deck) {
    Pads pads;
    std::memset(&pads, 0xAA, sizeof pads);
    deck.WriteToPad(pads.p);
    return pads;
}

// Builds and initialises a deck with the default mappings. Without a store, nothing is loaded or
// kept between decks. A pad that should be known without pumping events has to be attached before
// this call, as the gamepad tests do.
std::shared_ptr<ControlDeck> MakeDeck(std::shared_ptr<ConsoleVariable> cvars = nullptr) {
    auto deck = std::make_shared<ControlDeck>(std::vector<uint16_t>{}, std::make_shared<ControllerDefaultMappings>(),
                                              kNames, nullptr, std::move(cvars));
    // Starts at 0 so that the 1 expected below can only have been written by Init.
    uint8_t bits = 0;
    deck->Init(&bits);
    EXPECT_EQ(bits, 1);
    return deck;
}

// Starts and stops SDL around each test. Locals of a test body are destroyed before TearDown runs,
// so decks and virtual pads are gone before SDL_Quit. Keyboard events are built by hand and given
// straight to the deck, so no window is needed.
class KeyboardDeck : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lets SDL pass on joystick input while no window has the focus; set before SDL_Init so it
        // already holds when the joystick code starts.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// Runs every case on one deck: press the held keys, read once, release them. A key left down would
// leak into the next case, hence the check after the release.
TEST_F(KeyboardDeck, DefaultKeysGiveButtonsAndStick) {
    struct Case {
        std::vector<SDL_Scancode> held;
        uint16_t buttons;
        int x, y;
    };
    // A full push from a key is 85, with up and right positive. The axes are computed separately,
    // so W with D gives 85 on both, not a shortened diagonal, while A with D adds -85 and 85 to 0.
    const Case cases[] = {
        {{SDL_SCANCODE_LCTRL}, BTN_A, 0, 0},
        {{SDL_SCANCODE_LSHIFT}, BTN_B, 0, 0},
        {{SDL_SCANCODE_E}, BTN_L, 0, 0},
        {{SDL_SCANCODE_R}, BTN_R, 0, 0},
        {{SDL_SCANCODE_SPACE}, BTN_Z, 0, 0},
        {{SDL_SCANCODE_RETURN}, BTN_START, 0, 0},
        {{SDL_SCANCODE_LEFT}, BTN_CLEFT, 0, 0},
        {{SDL_SCANCODE_RIGHT}, BTN_CRIGHT, 0, 0},
        {{SDL_SCANCODE_UP}, BTN_CUP, 0, 0},
        {{SDL_SCANCODE_DOWN}, BTN_CDOWN, 0, 0},
        {{SDL_SCANCODE_F}, BTN_DLEFT, 0, 0},
        {{SDL_SCANCODE_H}, BTN_DRIGHT, 0, 0},
        {{SDL_SCANCODE_T}, BTN_DUP, 0, 0},
        {{SDL_SCANCODE_G}, BTN_DDOWN, 0, 0},
        {{SDL_SCANCODE_W}, 0, 0, 85},
        {{SDL_SCANCODE_S}, 0, 0, -85},
        {{SDL_SCANCODE_A}, 0, -85, 0},
        {{SDL_SCANCODE_D}, 0, 85, 0},
        {{SDL_SCANCODE_W, SDL_SCANCODE_D}, 0, 85, 85},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 0, 0},
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_SPACE, SDL_SCANCODE_A}, BTN_A | BTN_Z, -85, 0},
        {{SDL_SCANCODE_Q, SDL_SCANCODE_KP_ENTER}, 0, 0, 0},  // unbound keys
    };
    auto deck = MakeDeck();
    for (const auto& c : cases) {
        for (auto sc : c.held) deck->HandleSdlEvent(KeyEvent(sc, true));
        Pads pads = Read(*deck);
        EXPECT_EQ(pads.p[0].button, c.buttons) << SDL_GetScancodeName(c.held[0]);
        EXPECT_EQ(pads.p[0].stick_x, c.x) << SDL_GetScancodeName(c.held[0]);
        EXPECT_EQ(pads.p[0].stick_y, c.y) << SDL_GetScancodeName(c.held[0]);
        EXPECT_EQ(pads.p[0].errnum, 0);
        EXPECT_EQ(pads.p[0].pad, 0);
        // The unused ports must be written as neutral records too; a skipped one would still hold
        // the fill bytes from Read.
        for (int port = 1; port < 4; port++) {
            EXPECT_EQ(pads.p[port].button, 0);
            EXPECT_EQ(pads.p[port].stick_x, 0);
        }
        for (auto sc : c.held) deck->HandleSdlEvent(KeyEvent(sc, false));
        EXPECT_EQ(Read(*deck).p[0].button, 0);
    }
}

// Mapping ids read as port, button bitmask, then input: BTN_A is 0x8000, or 32768. The number
// after KB is the deck's own KbScancode, 29 for Left Ctrl, and not SDL's scancode 224. The number
// after SDLB is SDL's controller button, 0 for A. These ids are what gets stored, so changing
// their form breaks saved bindings.
TEST_F(KeyboardDeck, DefaultKeyIdsCarryTheirScancode) {
    auto deck = MakeDeck();
    auto ids = deck->GetControllerByPort(0)->GetButton(BTN_A)->GetAllButtonMappings();
    ASSERT_EQ(ids.size(), 2u);  // the key and the pad's a button
    EXPECT_TRUE(ids.count("P0-B32768-KB29"));
    EXPECT_TRUE(ids.count("P0-B32768-SDLB0"));
    EXPECT_TRUE(deck->GetControllerByPort(0)->HasMappingsForPhysicalDeviceType(Keyboard));
    EXPECT_FALSE(deck->GetControllerByPort(1)->HasMappingsForPhysicalDeviceType(Keyboard));
    // Ports run from 0 to 3; asking for one past the end gives null instead of failing.
    EXPECT_EQ(deck->GetControllerByPort(4), nullptr);
}

// No key-up is sent here on purpose: once the window has lost focus, the release may never arrive,
// so the deck has to drop held keys on the focus event itself or the button would stay stuck.
TEST_F(KeyboardDeck, LostFocusReleasesHeldKeys) {
    auto deck = MakeDeck();
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    ASSERT_EQ(Read(*deck).p[0].button, BTN_A);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    deck->HandleSdlEvent(focus);
    EXPECT_EQ(Read(*deck).p[0].button, 0);
}

// Blocks are tracked by id, so two owners can block independently and lifting one leaves the other
// in force. The keys stay held throughout and no new event is sent after the last unblock, which
// shows that blocking hides the key state without erasing it.
TEST_F(KeyboardDeck, BlockedInputReadsNothingUntilEveryBlockIsLifted) {
    auto deck = MakeDeck();
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_W, true));
    deck->BlockGameInput(0x5A503201);
    deck->BlockGameInput(7);
    EXPECT_TRUE(deck->IsBlockingGameInput());
    Pads pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, 0);
    EXPECT_EQ(pads.p[0].stick_y, 0);
    // A blocked read still writes a valid record: errnum is 0, not the fill value, so the port
    // looks connected and idle.
    EXPECT_EQ(pads.p[0].errnum, 0);
    deck->UnblockGameInput(0x5A503201);
    EXPECT_EQ(Read(*deck).p[0].button, 0);
    deck->UnblockGameInput(7);
    EXPECT_FALSE(deck->IsBlockingGameInput());
    pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, BTN_A);
    EXPECT_EQ(pads.p[0].stick_y, 85);
}

// Capturing a binding works by polling. The first call starts waiting and returns false,
// HandleSdlEvent stores the next fresh press, and a later call makes the mapping and returns true.
// Passing an existing id replaces that mapping; an empty id adds a new one.
TEST_F(KeyboardDeck, RawPressBindsTheNextKeyAndTakesEffectAtOnce) {
    auto deck = MakeDeck();
    auto a = deck->GetControllerByPort(0)->GetButton(BTN_A);
    // Editing the key binding replaces it; Left Ctrl held from before is not taken.
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    EXPECT_FALSE(a->AddOrEditButtonMappingFromRawPress(BTN_A, "P0-B32768-KB29"));
    // A repeat comes from a key that was already down, so it must not satisfy the capture; the
    // next poll therefore still returns false.
    EXPECT_FALSE(deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true, true)));  // a repeat
    EXPECT_FALSE(a->AddOrEditButtonMappingFromRawPress(BTN_A, "P0-B32768-KB29"));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, false));
    // HandleSdlEvent returns true here because the waiting capture takes the press.
    EXPECT_TRUE(deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_Q, true)));
    EXPECT_TRUE(a->AddOrEditButtonMappingFromRawPress(BTN_A, "P0-B32768-KB29"));
    // Q has not been released since it was captured, so the new binding reads as pressed at once,
    // with no second key-down.
    EXPECT_EQ(Read(*deck).p[0].button, BTN_A);
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_Q, false));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    EXPECT_EQ(Read(*deck).p[0].button, 0);
    // KB16 is Q. The old KB29 entry was replaced, which is why Left Ctrl no longer gave A just
    // above.
    EXPECT_TRUE(a->GetAllButtonMappings().count("P0-B32768-KB16"));
    EXPECT_FALSE(a->IsWaitingForRawPress());

    // A stick direction, added beside the old key.
    auto stick = deck->GetControllerByPort(0)->GetLeftStick();
    EXPECT_FALSE(stick->AddOrEditAxisDirectionMappingFromRawPress(LEFT, ""));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_J, true));
    EXPECT_TRUE(stick->AddOrEditAxisDirectionMappingFromRawPress(LEFT, ""));
    EXPECT_EQ(Read(*deck).p[0].stick_x, -85);
    EXPECT_EQ(stick->GetAllAxisDirectionMappingByDirection(LEFT).size(), 3u);  // A, J and the pad's stick
}

// Follows the same capture steps as a key, with the empty id adding a binding. The id ends in MB2
// although SDL_BUTTON_RIGHT is 3, because mouse buttons have the deck's own numbering, like keys.
// BTN_Z is 0x2000, hence B8192.
TEST_F(KeyboardDeck, MouseButtonsBindLikeKeys) {
    auto deck = MakeDeck();
    auto z = deck->GetControllerByPort(0)->GetButton(BTN_Z);
    EXPECT_FALSE(z->AddOrEditButtonMappingFromRawPress(BTN_Z, ""));
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    EXPECT_TRUE(deck->HandleSdlEvent(click));
    ASSERT_TRUE(z->AddOrEditButtonMappingFromRawPress(BTN_Z, ""));
    auto mapping = z->GetButtonMappingById("P0-B8192-MB2");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetPhysicalDeviceType(), Mouse);
    EXPECT_EQ(Read(*deck).p[0].button, BTN_Z);
    click.type = SDL_MOUSEBUTTONUP;
    deck->HandleSdlEvent(click);
    EXPECT_EQ(Read(*deck).p[0].button, 0);
}

// One thread reads pads in a loop while this one presses keys and adds, removes and restores
// mappings. It guards the rule that WriteToPad can run at the same time as edits without crashing
// or reporting a button that was never bound to the held key.
TEST_F(KeyboardDeck, GameThreadReadsWhileTheMenuEditsBindings) {
    auto deck = MakeDeck();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread game([&] {
        while (!done.load()) {
            Pads pads = Read(*deck);
            // Only the keys below are ever held, and only A and B are touched.
            if ((pads.p[0].button & ~(BTN_A | BTN_B)) != 0 || pads.p[1].button != 0) bad++;
        }
    });
    auto port0 = deck->GetControllerByPort(0);
    for (int i = 0; i < 300; i++) {
        // Even passes press Left Ctrl and work on B, odd passes release it and work on A.
        deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, i % 2 == 0));
        auto b = port0->GetButton(i % 2 ? BTN_A : BTN_B);
        auto ctrl = std::make_shared<KeyboardKeyToButtonMapping>(0, b->GetBitmask(), KbScancode::LeftControl);
        b->AddButtonMapping(ctrl);
        // On odd passes this id equals that of the default A key, so clearing it removes the
        // default as well, until the next restore below.
        b->ClearButtonMapping(ctrl->GetMappingId());
        // Happens on passes 0, 50 and so on to 250. These are all even, so the whole keyboard set
        // is cleared and rebuilt while Left Ctrl is down.
        if (i % 50 == 0) {
            port0->ClearAllMappingsForDeviceType(Keyboard);
            port0->AddDefaultMappings(Keyboard);
        }
    }
    done = true;
    // The reader uses the deck and both atomics by reference, so it must end before they go out of
    // scope.
    game.join();
    EXPECT_EQ(bad.load(), 0);
}

// Cancelling takes three steps: stop listening for events, then reset the pending key and the
// pending mouse button to Unknown. Afterwards a fresh press is not taken, so HandleSdlEvent
// returns false and the mapping count stays as it was.
TEST_F(KeyboardDeck, CancelledCaptureBindsNothing) {
    auto deck = MakeDeck();
    auto z = deck->GetControllerByPort(0)->GetButton(BTN_Z);
    size_t before = z->GetAllButtonMappings().size();
    EXPECT_FALSE(z->AddOrEditButtonMappingFromRawPress(BTN_Z, ""));
    z->SetUseEventInputToCreateNewMapping(false);
    z->SetKeyboardScancodeForNewMapping(KbScancode::Unknown);
    z->SetMouseButtonForNewMapping(MouseBtn::Unknown);
    EXPECT_FALSE(deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_K, true)));
    EXPECT_EQ(z->GetAllButtonMappings().size(), before);
}

// Left Ctrl goes down while nothing is bound to it, yet it reads as A once the defaults return.
// Key state must therefore be recorded for unbound keys too, and looked up through the mappings at
// read time.
TEST_F(KeyboardDeck, ClearAndRestoreDefaults) {
    auto deck = MakeDeck();
    auto port0 = deck->GetControllerByPort(0);
    port0->ClearAllMappingsForDeviceType(Keyboard);
    EXPECT_FALSE(port0->HasMappingsForPhysicalDeviceType(Keyboard));
    EXPECT_TRUE(port0->HasMappingsForPhysicalDeviceType(SDLGamepad));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    EXPECT_EQ(Read(*deck).p[0].button, 0);
    port0->AddDefaultMappings(Keyboard);
    EXPECT_EQ(Read(*deck).p[0].button, BTN_A);

    // Port 1 starts empty; the gamepad defaults can be given to it.
    auto port1 = deck->GetControllerByPort(1);
    EXPECT_FALSE(port1->HasMappingsForPhysicalDeviceType(SDLGamepad));
    port1->AddDefaultMappings(SDLGamepad);
    // SDLB2 is SDL's X button, which gives BTN_B beside the B button in the default gamepad set.
    EXPECT_TRUE(port1->GetButton(BTN_B)->GetAllButtonMappings().count("P1-B16384-SDLB2"));
}

// The first deck and store live in an inner block, so only the saved file can carry the bindings
// to the second pair. Keys in the store count ports from 1: port 0 in the code is Port1 there.
TEST_F(KeyboardDeck, RemappedKeySurvivesSaveAndReload) {
    zp2test::TempDir dir;
    const std::string path = dir.File("zp2.cfg.json");
    {
        auto cvars = std::make_shared<ConsoleVariable>(std::make_shared<Config>(path));
        auto deck = MakeDeck(cvars);
        // Init on an empty store also marks the port as configured, so the next start loads the
        // stored lists.
        EXPECT_EQ(cvars->GetInteger("gControllers.Port1.HasConfig", 0), 1);
        auto a = deck->GetControllerByPort(0)->GetButton(BTN_A);
        EXPECT_FALSE(a->AddOrEditButtonMappingFromRawPress(BTN_A, "P0-B32768-KB29"));
        deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_Q, true));
        ASSERT_TRUE(a->AddOrEditButtonMappingFromRawPress(BTN_A, "P0-B32768-KB29"));
        deck->GetControllerByPort(0)->GetLeftStick()->SetDeadzone(35);
        ASSERT_TRUE(cvars->Save());
    }
    auto cvars = std::make_shared<ConsoleVariable>(std::make_shared<Config>(path));
    auto deck = MakeDeck(cvars);
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_Q, true));
    EXPECT_EQ(Read(*deck).p[0].button, BTN_A);
    // Q is released first, so the zero read below can only be about Left Ctrl, whose binding to A
    // was replaced.
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_Q, false));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    deck->HandleSdlEvent(KeyEvent(SDL_SCANCODE_W, true));
    Pads pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, 0);
    EXPECT_EQ(pads.p[0].stick_y, 85);  // the bindings left alone came back too
    EXPECT_EQ(deck->GetControllerByPort(0)->GetLeftStick()->GetDeadzonePercentage(), 35);
    EXPECT_TRUE(deck->GetControllerByPort(0)->GetButton(BTN_B)->GetAllButtonMappings().count("P0-B16384-KB42"));
}

// HasConfig is set, so the stored lists are used in place of the defaults. Of the five button
// entries only the first survives: the others are malformed, empty, for port 1, or for BTN_B
// (16384) in A's list. Of the stick entries, S1 names the other stick and D9 is no direction,
// which leaves D1, right.
TEST_F(KeyboardDeck, DamagedStoredIdsAreLeftOut) {
    auto cvars = std::make_shared<ConsoleVariable>(nullptr);
    cvars->SetInteger("gControllers.Port1.HasConfig", 1);
    cvars->SetString("gControllers.Port1.Buttons.A.MappingIds", "P0-B32768-KB16,junk,,P1-B32768-KB17,P0-B16384-KB18");
    cvars->SetString("gControllers.Port1.LeftStick.AxisDirectionMappingIds", "P0-S0-D1-KB32,P0-S1-D1-KB33,P0-S0-D9-KB1");
    auto deck = MakeDeck(cvars);
    auto a = deck->GetControllerByPort(0)->GetButton(BTN_A)->GetAllButtonMappings();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a.count("P0-B32768-KB16"));
    auto right = deck->GetControllerByPort(0)->GetLeftStick()->GetAllAxisDirectionMappingByDirection(RIGHT);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_TRUE(right.count("P0-S0-D1-KB32"));
    // Buttons without a stored list have no bindings: the port's config stands as a whole.
    EXPECT_TRUE(deck->GetControllerByPort(0)->GetButton(BTN_B)->GetAllButtonMappings().empty());
}

// A pad made by SDL itself, with SDL's button and axis numbering.
class VirtualPad {
  public:
    // Checks use EXPECT because gtest's ASSERT macros return from the function and so cannot be
    // used in a constructor.
    VirtualPad() {
        SDL_VirtualJoystickDesc d;
        // Zeroes the fields not set below, so SDL finds no callbacks or stray ids in the
        // description.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Declaring SDL's full axis and button ranges makes the indices match the SDL_CONTROLLER
        // enums that the tests pass to Button and Axis.
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "Virtual Pad";
        index_ = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        // Triggers rest at the bottom of the axis.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        // A virtual axis starts at 0, the middle of its range. SDL scales a trigger from
        // -32768..32767 to 0..32767, so without this a trigger would read as half pulled and could
        // press Z or R in every test.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() { Detach(); }
    // The set call only stores the new value; SDL_JoystickUpdate makes it the current state. That
    // is why tests can call Read straight afterwards without pumping events.
    void Button(int b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down);
        SDL_JoystickUpdate();
    }
    void Axis(int a, int16_t v) {
        SDL_JoystickSetVirtualAxis(joystick_, a, v);
        SDL_JoystickUpdate();
    }
    // Closes the handle before removing the device. The null check makes a second call do nothing,
    // so the destructor may follow an explicit Detach. The stored index is a position in SDL's
    // device list, so it must still name this pad when Detach runs.
    void Detach() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
    }
    // The instance id, unlike the device index, stays with one attached pad; ask for it before
    // Detach clears the handle.
    int32_t InstanceId() const { return SDL_JoystickInstanceID(joystick_); }

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// What the window's event loop does: every pending SDL event to the deck.
void PumpInto(ControlDeck& deck) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) deck.HandleSdlEvent(e);
}

// Same setup under its own suite name, since these tests also need SDL's controller support.
class GamepadDeck : public KeyboardDeck {};

// SDL's Y axes grow downwards and the N64 stick grows upwards, so -32768 on LEFTY must give +85.
// Either end of the range maps to exactly 85 in size. A right stick at 8000, about 24% of its
// travel, is too little to press a C button.
TEST_F(GamepadDeck, ButtonsAndAxesReachPortZero) {
    struct Case {
        const char* what;
        int button;  // -1: none
        int axis;    // -1: none
        int16_t value;
        uint16_t buttons;
        int x, y;
    };
    const Case cases[] = {
        {"a", SDL_CONTROLLER_BUTTON_A, -1, 0, BTN_A, 0, 0},
        {"b", SDL_CONTROLLER_BUTTON_B, -1, 0, BTN_B, 0, 0},
        {"x", SDL_CONTROLLER_BUTTON_X, -1, 0, BTN_B, 0, 0},
        {"y", SDL_CONTROLLER_BUTTON_Y, -1, 0, 0, 0, 0},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, 0, BTN_L, 0, 0},
        {"start", SDL_CONTROLLER_BUTTON_START, -1, 0, BTN_START, 0, 0},
        {"dpad up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, BTN_DUP, 0, 0},
        {"dpad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, BTN_DDOWN, 0, 0},
        {"dpad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, BTN_DLEFT, 0, 0},
        {"dpad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, BTN_DRIGHT, 0, 0},
        {"left trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, BTN_Z, 0, 0},
        {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, BTN_R, 0, 0},
        {"right stick left", -1, SDL_CONTROLLER_AXIS_RIGHTX, -32768, BTN_CLEFT, 0, 0},
        {"right stick right", -1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, BTN_CRIGHT, 0, 0},
        {"right stick up", -1, SDL_CONTROLLER_AXIS_RIGHTY, -32768, BTN_CUP, 0, 0},
        {"right stick down", -1, SDL_CONTROLLER_AXIS_RIGHTY, 32767, BTN_CDOWN, 0, 0},
        {"right stick a little", -1, SDL_CONTROLLER_AXIS_RIGHTX, 8000, 0, 0, 0},
        {"left stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, 0, 85, 0},
        {"left stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0, -85, 0},
        {"left stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, 0, 0, 85},
        {"left stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, 0, 0, -85},
    };
    // Attached before the deck is made, so the deck knows the pad without any event being pumped.
    VirtualPad pad;
    auto deck = MakeDeck();
    ASSERT_EQ(deck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadNames().size(), 1u);
    for (const auto& c : cases) {
        if (c.button >= 0) pad.Button(c.button, true);
        if (c.axis >= 0) pad.Axis(c.axis, c.value);
        Pads pads = Read(*deck);
        EXPECT_EQ(pads.p[0].button, c.buttons) << c.what;
        EXPECT_EQ(pads.p[0].stick_x, c.x) << c.what;
        EXPECT_EQ(pads.p[0].stick_y, c.y) << c.what;
        for (int port = 1; port < 4; port++) {
            EXPECT_EQ(pads.p[port].button, 0) << c.what;
            EXPECT_EQ(pads.p[port].stick_x, 0) << c.what;
            EXPECT_EQ(pads.p[port].stick_y, 0) << c.what;
        }
        if (c.button >= 0) pad.Button(c.button, false);
        bool trigger = c.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        // Rest is 0 for a stick axis but -32768 for a trigger; a trigger put back to 0 would count
        // as half pulled in the next case.
        if (c.axis >= 0) pad.Axis(c.axis, trigger ? -32768 : 0);
        EXPECT_EQ(Read(*deck).p[0].button, 0) << c.what;
    }
}

// A connected pad is heard by port 0 and ignored by the others at first. Moving it takes both
// parts: port 2 needs gamepad mappings and must stop ignoring the instance id, and port 0 must
// start ignoring it, or both ports would react.
TEST_F(GamepadDeck, APadGivenToAnotherPortDrivesOnlyThatPort) {
    VirtualPad pad;
    auto deck = MakeDeck();
    auto devices = deck->GetConnectedPhysicalDeviceManager();
    deck->GetControllerByPort(2)->AddDefaultMappings(SDLGamepad);
    int32_t id = pad.InstanceId();
    EXPECT_EQ(devices->GetConnectedSDLGamepadsForPort(0).size(), 1u);
    EXPECT_TRUE(devices->PortIsIgnoringInstanceId(2, id));
    devices->IgnoreInstanceIdForPort(0, id);
    devices->UnignoreInstanceIdForPort(2, id);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pads pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, 0);
    EXPECT_EQ(pads.p[2].button, BTN_A);
    EXPECT_EQ(devices->GetConnectedSDLGamepadsForPort(2).count(id), 1u);
    EXPECT_TRUE(devices->GetConnectedSDLGamepadsForPort(1).empty());
}

// The dead zone is removed and the rest rescaled first, then sensitivity multiplies, the result is
// capped at 85 and the fraction dropped. For -16384 with 20 and 150: 42.5 - 17 = 25.5, / 68 * 85 =
// 31.9, * 1.5 = 47.8, giving -47. With 3000 and 10, 7.8 is below 8.5, so 0.
TEST_F(GamepadDeck, DeadZoneAndSensitivityShapeTheStick) {
    struct Case {
        int16_t leftx;
        uint8_t deadzone, sensitivity;
        int x;
    };
    const Case cases[] = {
        {16384, 0, 100, 42},   // half travel
        {16384, 20, 100, 31},  // (42.5 - 17) / 68 * 85
        {16384, 50, 100, 0},
        {16384, 0, 150, 63},
        {16384, 0, 200, 85},
        {-16384, 20, 150, -47},
        {3000, 10, 100, 0},     // drift inside the dead zone
        {32767, 50, 200, 85},
    };
    VirtualPad pad;
    auto deck = MakeDeck();
    auto stick = deck->GetControllerByPort(0)->GetLeftStick();
    EXPECT_EQ(stick->GetDeadzonePercentage(), kDefaultDeadzonePercentage);
    EXPECT_EQ(stick->GetSensitivityPercentage(), 100);
    for (const auto& c : cases) {
        stick->SetDeadzone(c.deadzone);
        stick->SetSensitivity(c.sensitivity);
        EXPECT_EQ(stick->GetDeadzonePercentage(), c.deadzone);
        EXPECT_EQ(stick->GetSensitivityPercentage(), c.sensitivity);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.leftx);
        EXPECT_EQ(Read(*deck).p[0].stick_x, c.x) << c.leftx << " dz " << int(c.deadzone) << " s "
                                                   << int(c.sensitivity);
    }
    // Out-of-range settings are limited, not rejected: the dead zone stops at 50 percent and
    // sensitivity at 200.
    stick->SetDeadzone(90);
    stick->SetSensitivity(250);
    EXPECT_EQ(stick->GetDeadzonePercentage(), 50);
    EXPECT_EQ(stick->GetSensitivityPercentage(), 200);
}

// The deck learns of unplugging and replugging through SDL events, so PumpInto must run after each
// change. The button and stick are still held when the pad goes, and must not stay stuck on the
// port.
TEST_F(GamepadDeck, UnpluggedPadClearsThePortAndComesBack) {
    auto pad = std::make_unique<VirtualPad>();
    auto deck = MakeDeck();
    auto devices = deck->GetConnectedPhysicalDeviceManager();
    pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    PumpInto(*deck);
    ASSERT_EQ(Read(*deck).p[0].button, BTN_A);

    pad->Detach();
    PumpInto(*deck);
    EXPECT_TRUE(devices->GetConnectedSDLGamepadNames().empty());
    Pads pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, 0);
    EXPECT_EQ(pads.p[0].stick_x, 0);

    // The new pad is built before the old object is destroyed. The old one was already detached,
    // so its destructor does nothing; otherwise it could remove the new pad by its stale index.
    pad = std::make_unique<VirtualPad>();
    PumpInto(*deck);
    auto names = devices->GetConnectedSDLGamepadNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->second, "Virtual Pad");
    pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pads = Read(*deck);
    EXPECT_EQ(pads.p[0].button, BTN_A);
    EXPECT_EQ(pads.p[0].stick_x, 85);
}

// The factories look at what is held right now and return null when nothing is. Each input is let
// go before the next call, so that the next mapping comes from the intended one.
TEST_F(GamepadDeck, MappingsFromWhatIsHeldOnThePad) {
    VirtualPad pad;
    auto deck = MakeDeck();
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, BTN_Z, nullptr, deck), nullptr);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    auto rb = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, BTN_Z, nullptr, deck);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->GetMappingId(), "P0-B8192-SDLB10");
    EXPECT_EQ(rb->GetPhysicalDeviceType(), SDLGamepad);
    EXPECT_EQ(rb->GetPhysicalInputName(), "RB");
    // Nothing from a port that does not hear the pad.
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromSDLInput(1, BTN_Z, nullptr, deck), nullptr);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);

    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    auto lt = ButtonMappingFactory::CreateButtonMappingFromSDLInput(0, BTN_A, nullptr, deck);
    ASSERT_NE(lt, nullptr);
    // Axis ids add a direction: AD1 is the positive half of axis 4, the left trigger. The stick id
    // further down has AD-1, as up is negative on axis 3.
    EXPECT_EQ(lt->GetMappingId(), "P0-B32768-SDLA4-AD1");
    EXPECT_EQ(lt->GetPhysicalInputName(), "LT");
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);

    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    auto up = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(0, LEFT_STICK, UP, nullptr, deck);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->GetMappingId(), "P0-S0-D2-SDLA3-AD-1");
    EXPECT_EQ(up->GetPhysicalInputName(), "Right Stick Up");
    auto stick = deck->GetControllerByPort(0)->GetLeftStick();
    // The right stick is still held up, so once bound to the left stick's UP it gives a full 85 at
    // once.
    stick->AddAxisDirectionMapping(UP, up);
    EXPECT_EQ(Read(*deck).p[0].stick_y, 85);
}

}  // namespace

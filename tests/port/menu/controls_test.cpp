// The keybinds table's data and the Controls page with its two input
// captures, on the rig with a real controller deck and the real input layer;
// gamepads are SDL's virtual ones. The input layer starts once per process,
// so every page case runs in a child of its own.
#include "game/core/address.h"
#include "port/input/input.h"
#include "port/input/zp2_input.h"
#include "port/menu/action_table.h"
#include "port/menu/options_window.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/globals.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/menu_rig.h"
#include "tests/port/menu/widget_map.h"
#include "tests/support/child_process.h"
#include "tests/support/sdl_events.h"
#include "tests/support/virtual_pad.h"
#include "zp2_data.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zp2test::ClickAt;
using zp2test::gDrawOrder;
using zp2test::gWidgets;
using zp2test::gWorld;
using zp2test::MenuRig;
using zp2test::Widget;

using Masks = std::vector<uint32_t>;
// Slot order: accelerate, quick turn, camera closer, camera farther, brake,
// nitro, fire, use pick-up, drop pick-up, rear-view window, reverse view.
const Masks kDefaultMasks = {0x2000, 0x0010, 0x0800, 0x0400, 0x4000, 0x0004, 0x8000, 0x0001, 0x0002, 0x0020, 0x0008};

void SetMasks(ProfileRecord& p, const Masks& m) {
    // m must hold eleven masks in the slot order above; a shorter list would be read past its end.
    for (int i = 0; i < 10; ++i) p.buttons.mask[i] = m[i];
    p.buttons.mask[10] = m[10];
}

// ---- the action table ----

struct LayoutCase {
    // Shown by SCOPED_TRACE, so a failed check names its case.
    const char* what;
    Masks masks;
    // Where the profile word points: the first human's profile unless said.
    uint32_t (*address)();
    bool custom;  // a layout of the profile's, not the standard table
    // Rows checked when custom: index, name, label, bit.
    std::vector<std::tuple<int, const char*, const char*, uint32_t>> rows;
    // Null for a case that falls back to the standard table, where the help is not compared.
    const char* row16Help;
};

// Profile addresses as the 32-bit words the game stores. They are functions so that the address is
// worked out inside the test, once the rig stands.
uint32_t FirstHuman() { return GameWord(&D_80182EA8.humans[0]); }
uint32_t Zero() { return 0; }
// Still inside the array of profiles but not at the start of one, so a plain range check would let
// it through.
uint32_t OneByteOff() { return GameWord(&D_80182EA8.humans[1]) + 1; }
uint32_t FirstComputer() { return GameWord(&D_80182EA8.computers[0]); }
uint32_t ContestCopy() { return GameWord(&D_80182EA8.humans2[2]); }

Masks With(Masks m, int slot, uint32_t mask) {
    // m is a copy, so the calls can be nested and kDefaultMasks stays as it is.
    m[slot] = mask;
    return m;
}

const char* kFree = "No race action in this player's button layout (R on the bike select changes it).";

TEST(ActionTable, TheLayoutFollowsAValidProfileAndFallsBackOtherwise) {
    // Slot 0 (accelerate) gets 0x8000 and slot 6 (fire) gets 0x2000. Exchanging them keeps the
    // eleven masks different, so the layout stays valid.
    const Masks swapped = With(With(kDefaultMasks, 0, 0x8000), 6, 0x2000);
    // A layout counts when its eleven masks are different single buttons other than Start.
    // Thirteen buttons remain without Start, so two are left over and fill rows 16 and 17: with
    // the default masks 0x0200 and 0x0100. Moving Camera Closer from 0x0800 to 0x0200 frees D-Pad
    // Up, which then takes row 16 with the help text kFree.
    const std::vector<LayoutCase> cases = {
        {"default masks", kDefaultMasks, FirstHuman, true,
         {{0, "Accelerate", "Z", 0x2000}, {16, "D-Pad Left", "", 0x0200}, {17, "D-Pad Right", "", 0x0100}},
         "The N64 D-pad's left."},
        {"A and Z swapped", swapped, FirstHuman, true,
         {{0, "Accelerate", "A", 0x8000}, {6, "Fire Maxi-Bolt", "Z", 0x2000}, {16, "D-Pad Left", "", 0x0200},
          {17, "D-Pad Right", "", 0x0100}},
         "The N64 D-pad's left."},
        {"camera closer on D-pad left", With(kDefaultMasks, 2, 0x0200), FirstHuman, true,
         {{11, "Camera Closer", "D-Pad Left", 0x0200}, {16, "D-Pad Up", "", 0x0800}, {17, "D-Pad Right", "", 0x0100}},
         kFree},
        {"a repeated mask", With(kDefaultMasks, 1, 0x2000), FirstHuman, false, {}, nullptr},
        {"Start", With(kDefaultMasks, 3, 0x1000), FirstHuman, false, {}, nullptr},
        {"a zero mask", With(kDefaultMasks, 10, 0), FirstHuman, false, {}, nullptr},
        {"two bits", With(kDefaultMasks, 5, 0x0005), FirstHuman, false, {}, nullptr},
        {"a bit above the buttons", With(kDefaultMasks, 5, 0x10000), FirstHuman, false, {}, nullptr},
        {"address 0", swapped, Zero, false, {}, nullptr},
        {"one byte off a record", swapped, OneByteOff, false, {}, nullptr},
        {"the first computer profile", swapped, FirstComputer, false, {}, nullptr},
        {"a contest copy", swapped, ContestCopy, true, {{0, "Accelerate", "A", 0x8000}}, "The N64 D-pad's left."},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so no layout worked out for an earlier profile is carried over.
        MenuRig rig;
        rig.Install(false);
        const uint32_t at = c.address();
        // Every profile holds the layout, so only the address decides.
        for (ProfileRecord* p = &D_80182EA8.humans[0]; p <= &D_80182EA8.computers[6]; ++p) SetMasks(*p, c.masks);
        // The profile word of player 2, the player asked about below; player 0 keeps none.
        D_800E4448[2].profile = at;
        const Zp2Menu::Action* a = rig.Menu()->ActionsFor(2);
        // LayoutProfile and ActionsFor have to agree: a null profile goes with the standard table.
        EXPECT_EQ(rig.Menu()->LayoutProfile(2) != nullptr, c.custom);
        if (!c.custom) {
            // The fallback is compared row by row, by bit and name, so a partly applied layout
            // would show up here.
            for (int i = 0; i < zp2menu::kActionCount; ++i) {
                EXPECT_EQ(a[i].bit, zp2menu::kActions[i].bit) << i;
                EXPECT_STREQ(a[i].name, zp2menu::kActions[i].name) << i;
            }
            continue;
        }
        for (const auto& [i, name, label, bit] : c.rows) {
            EXPECT_STREQ(a[i].name, name) << i;
            EXPECT_STREQ(a[i].label, label) << i;
            EXPECT_EQ(a[i].bit, bit) << i;
        }
        EXPECT_STREQ(a[16].help, c.row16Help);
        // The other players have no profile.
        EXPECT_EQ(rig.Menu()->LayoutProfile(0), nullptr);
    }
}

TEST(ActionTable, TheRaceProfileCountsOnlyWhileTheBikeSelectionHasNone) {
    MenuRig rig;
    rig.Install(false);
    SetMasks(D_80182EA8.humans[0], With(With(kDefaultMasks, 0, 0x8000), 6, 0x2000));
    SetMasks(D_80182EA8.humans[1], kDefaultMasks);
    // Player 1 has a race profile while the bike selection's word is still empty, so Accelerate
    // reads A from humans[0].
    D_80182EA8.setup.players[1] = GameWord(&D_80182EA8.humans[0]);
    EXPECT_STREQ(rig.Menu()->ActionsFor(1)[0].label, "A");
    EXPECT_EQ(rig.Menu()->LayoutProfile(1), &D_80182EA8.humans[0]);
    // As soon as the bike selection names a profile it wins over the race's: Accelerate goes back
    // to Z although setup.players[1] has not changed.
    D_800E4448[1].profile = GameWord(&D_80182EA8.humans[1]);
    EXPECT_STREQ(rig.Menu()->ActionsFor(1)[0].label, "Z");
    EXPECT_EQ(rig.Menu()->LayoutProfile(1), &D_80182EA8.humans[1]);
    // Players outside 0..3 have the standard table.
    EXPECT_EQ(rig.Menu()->ActionsFor(4), zp2menu::kActions);
    // A negative player has to be caught before it is used as an index.
    EXPECT_EQ(rig.Menu()->ActionsFor(-1), zp2menu::kActions);
}

TEST(ActionTable, TheProfileNameIsAtMostElevenPrintables) {
    // The length 9 keeps the zero byte and the "xyz" behind it, so the first case shows that
    // reading stops at the zero. In the third, the bytes 0x01, 0x7F and 0xC3 drop out and the
    // letters close up. The literals are split because a hex escape would swallow a following B or
    // C.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("Racer\0xyz", 9), "Racer"},
        {"ABCDEFGHIJK", "ABCDEFGHIJK"},  // no terminator: the eleven are the name
        {"A\x01" "B\x7F" "C\xC3" "D", "ABCD"},
        {"", ""},
    };
    for (const auto& [bytes, name] : cases) {
        // Starts zeroed, so a name shorter than the field ends in a zero byte.
        ProfileRecord p{};
        // The field takes no more than its own size, which is why the eleven-letter name can have
        // no terminator.
        std::memcpy(p.name, bytes.data(), std::min(bytes.size(), sizeof p.name));
        EXPECT_EQ(zp2menu::ProfileName(p), name);
    }
}

TEST(ActionTable, IconGlyphsBecomeWordsEverywhereInTheName) {
    // The icons are code points from Unicode's private use area, three bytes each in UTF-8. Two in
    // a row are both replaced with no space put between them, and the text around them is kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\uF062", "Up"},
        {"Stick \uF063", "Stick Down"},
        {"\uF060\uF061", "LeftRight"},
        {"\uF0C9 \uF0C9", "Menu Menu"},
        {"Vol \uF067/\uF068", "Vol +/-"},
        {"Plain", "Plain"},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(zp2menu::Pretty(from), to) << from;
}

TEST(ActionTable, N64StyleNamesReplaceWholeNamesAndPrefixes) {
    // Short names such as LT are replaced only as a whole, so LTX stays. Stick names change by
    // prefix: "Right Stick Up" becomes "C Up" and "Left Stick Left" becomes "Stick Left".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LT", "Z"},           {"RT", "R"},
        {"LB", "L"},           {"RB", "ZR"},
        {"Menu", "Start"},     {"View", "Home"},
        {"Right Stick Up", "C Up"},
        {"Left Stick Left", "Stick Left"},
        {"D-Pad Down", "D-pad Down"},
        {"LTX", "LTX"},        {"A", "A"},
        {"Right Stick", "Right Stick"},  // the prefix needs its space
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(zp2menu::N64Name(from), to) << from;
}

std::shared_ptr<Ship::ControllerButtonMapping> ButtonFrom(uint16_t mask, Ship::InputSource source, int input,
                                                          int sign = 1, uint8_t port = 0) {
    // mask is the N64 button being bound and input the key, button or axis of the given source.
    // sign picks the half of an axis: -1 on the right stick's Y reads as Right Stick Up. The port
    // has to be that of the controller the mapping is added to.
    Ship::MappingKey key;
    key.port = port;
    key.bitmask = mask;
    key.source = source;
    key.input = input;
    key.axisSign = sign;
    return Ship::ButtonMappingFactory::CreateButtonMappingFromKey(key);
}

TEST(ActionTable, CellsJoinTheirBindingsInIdOrderAndRenameOnlyForAnN64Pad) {
    MenuRig rig;
    rig.Install(true);
    auto controller = rig.deck->GetControllerByPort(0);
    auto button = controller->GetButton(0x2000);
    // The default bindings go first, so the cells hold just the five added below.
    button->ClearAllButtonMappings();
    using S = Ship::InputSource;
    // Scancodes 0x1E (A) and 0x02 (1): "KB2" sorts before "KB30" by its bytes.
    button->AddButtonMapping(ButtonFrom(0x2000, S::Keyboard, static_cast<int>(Ship::KbScancode::A)));
    button->AddButtonMapping(ButtonFrom(0x2000, S::Keyboard, static_cast<int>(Ship::KbScancode::Num1)));
    button->AddButtonMapping(ButtonFrom(0x2000, S::Mouse, static_cast<int>(Ship::MouseBtn::Right)));
    button->AddButtonMapping(ButtonFrom(0x2000, S::SdlAxis, SDL_CONTROLLER_AXIS_RIGHTY, -1));
    button->AddButtonMapping(ButtonFrom(0x2000, S::SdlAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1));
    const Zp2Menu::Action& accelerate = zp2menu::kActions[0];

    // The third argument picks the column, the fourth the N64 names. Keyboard and mouse share the
    // first column, and their names stay the same although N64 names are asked for.
    const Zp2Menu::Slot keys = Zp2Menu::SlotOf(*controller, accelerate, false, true);
    ASSERT_EQ(keys.ids.size(), 3u);
    EXPECT_TRUE(std::is_sorted(keys.ids.begin(), keys.ids.end()));
    // A was added before 1, so this order comes from the ids and not from the order of adding.
    EXPECT_EQ(keys.text, "1,  A,  Mouse Right");

    const Zp2Menu::Slot plain = Zp2Menu::SlotOf(*controller, accelerate, true, false);
    EXPECT_EQ(plain.text, "Right Stick Up,  LT") << "ids " << plain.ids[0] << " " << plain.ids[1];
    // The same two bindings under other names: "Right Stick Up" turns into "C Up" and "LT" into
    // "Z".
    const Zp2Menu::Slot n64 = Zp2Menu::SlotOf(*controller, accelerate, true, true);
    EXPECT_EQ(n64.text, "C Up,  Z");
    // Renaming changes the text alone. The ids must stay the same, since Unbind finds a binding by
    // its id.
    EXPECT_EQ(n64.ids, plain.ids);

    // Unbind takes exactly one binding.
    Zp2Menu::Unbind(*controller, accelerate, keys.ids[1]);
    // ids[1] was the A key; its neighbours in the cell are still there.
    EXPECT_EQ(Zp2Menu::SlotOf(*controller, accelerate, false, false).text, "1,  Mouse Right");
    // A stick action's bindings are the left stick's direction.
    auto stick = controller->GetLeftStick();
    stick->ClearAllMappings();
    Ship::MappingKey key;
    // Marks the key as a stick direction; the direction then takes the place that the bitmask has
    // for a button.
    key.axisDirection = true;
    key.direction = Ship::RIGHT;
    key.source = S::Keyboard;
    key.input = static_cast<int>(Ship::KbScancode::D);
    stick->AddAxisDirectionMapping(Ship::RIGHT, Ship::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromKey(key));
    // The key is used again with a new direction and input; the source stays the keyboard.
    key.direction = Ship::LEFT;
    key.input = static_cast<int>(Ship::KbScancode::A);
    stick->AddAxisDirectionMapping(Ship::LEFT, Ship::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromKey(key));
    // Rows 3 and 2 are the stick's right and left, and each shows just its own direction's key.
    EXPECT_EQ(Zp2Menu::SlotOf(*controller, zp2menu::kActions[3], false, false).text, "D");
    EXPECT_EQ(Zp2Menu::SlotOf(*controller, zp2menu::kActions[2], false, false).text, "A");
    // Nothing is bound to this row after the clearing, which gives an empty text.
    EXPECT_EQ(Zp2Menu::SlotOf(*controller, zp2menu::kActions[14], false, false).text, "");
    // MappingsOf returns pairs whose first part is the id that Unbind takes.
    Zp2Menu::Unbind(*controller, zp2menu::kActions[3], Zp2Menu::MappingsOf(*controller, zp2menu::kActions[3])[0].first);
    EXPECT_TRUE(Zp2Menu::MappingsOf(*controller, zp2menu::kActions[3]).empty());
}

// ---- the Controls page ----

// A pad made by SDL itself; its rumble calls are counted.
class VirtualPad {
public:
    VirtualPad(const char* name, uint16_t vendor = 0x1209, uint16_t product = 0x0001) {
        SDL_VirtualJoystickDesc d = zp2test::VirtualPadDesc(name, vendor, product);
        // SDL keeps this pointer and passes it to the rumble callback, so the pad must stay where
        // it was built: a copy or a move would leave SDL counting in the old object.
        d.userdata = &rumbles;
        // The lambda captures nothing, so it can serve as SDL's C callback; returning 0 reports
        // success.
        d.Rumble = [](void* user, Uint16, Uint16) {
            ++*static_cast<int*>(user);
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&d);
        joystick_ = SDL_JoystickOpen(index_);
        // A raw trigger axis runs from -32768 to 32767, so one left at 0 would read as half pulled
        // and a capture could take it for a press.
        for (int a : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            SDL_JoystickSetVirtualAxis(joystick_, a, -32768);
        Update();
    }
    ~VirtualPad() {
        // The joystick is closed before its device goes. index_ is a position in SDL's device list
        // and no lasting id; two pads in one test are destroyed last first, so the earlier one's
        // position still holds.
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
    }
    void Button(int b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down);
        Update();
    }
    // The instance id, the number that Zp2Pads lists as a pad's id.
    int32_t Id() const { return SDL_JoystickInstanceID(joystick_); }
    int rumbles = 0;

private:
    static void Update() {
        // Values set on a virtual joystick become visible with the next update, so Button calls
        // this itself and the following frame already sees the change.
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// The window open on the Controls page, over the deck the input layer uses.
struct ControlsRig {
    explicit ControlsRig(const std::string& config = "") : rig(config) {
        // Without this hint SDL ignores joystick input while the program has no focused window.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Any VirtualPad has to be made after this rig, since SDL's controller system starts here.
        SDL_Init(SDL_INIT_GAMECONTROLLER);
        rig.window->height = 1440;
        rig.Install(true);
        // The input layer works through the global settings and deck, so both are put in place
        // before zp2_input_init runs.
        CVarSetConsoleVariable(rig.cvars);
        ControllerSetControlDeck(rig.deck);
        zp2_input_init();
    }
    // Opens the window on the Controls page.
    void Open() {
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        // Two presses step from page 0 to page 2, Controls.
        rig.Press(ImGuiEx::Key_GamepadR1);
        rig.Press(ImGuiEx::Key_GamepadR1);
        rig.MouseAt(5, 5);
        rig.Frames(2);
    }
    // A key as the window hands it on: to the GUI, then to the deck.
    void Key(SDL_Keycode sym, SDL_Scancode sc, bool down) {
        const SDL_Event e = zp2test::KeyEvent(sym, down, sc);
        rig.Event(e);
        rig.deck->HandleSdlEvent(e);
    }
    void TapKey(SDL_Keycode sym, SDL_Scancode sc) {
        // Press and release each get a frame of their own; both in one frame could hide the press
        // from code that polls once a frame.
        Key(sym, sc, true);
        rig.Frame();
        Key(sym, sc, false);
        rig.Frame();
    }
    // Needed after a pad is attached, so that the deck knows it before the page opens.
    void Refresh() { rig.deck->GetConnectedPhysicalDeviceManager()->RefreshConnectedSDLGamepads(); }
    // The binding cells of the last frame, row by row, keyboard then controller.
    static zp2test::WidgetRect Cell(int action, bool controllerColumn) {
        std::vector<zp2test::WidgetRect> cells;
        // "###nokey" stands in the keyboard column of a player without the keyboard. Counting it
        // keeps two cells to a row, so brake's controller cell is at 1 * 2 + 1 = 3 either way.
        for (const auto& [label, rect] : gDrawOrder)
            if (label.ends_with("###slot") || label.ends_with("###nokey")) cells.push_back(rect);
        const size_t at = static_cast<size_t>(action * 2 + (controllerColumn ? 1 : 0));
        EXPECT_LT(at, cells.size());
        // EXPECT_LT does not stop the function, so a missing cell gives an empty rectangle and no
        // read past the end.
        return at < cells.size() ? cells[at] : zp2test::WidgetRect{};
    }
    // Wheels the page until that widget is inside it.
    void ScrollTo(const std::string& label) {
        ImGuiWindow* body = nullptr;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, "/##body_")) body = w;
        ASSERT_NE(body, nullptr);
        // Down first, then up in a second loop. The widget is looked up without asking whether it
        // was recorded, so the page must have been drawn before.
        for (int i = 0; i < 40 && Widget(label).max.y > body->InnerClipRect.Max.y; ++i) {
            rig.MouseAt(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y / 2);
            ImGui::GetIO().MouseWheel = -1;
            rig.Frame();
            ImGui::GetIO().MouseWheel = 0;
            rig.Frame();
        }
        for (int i = 0; i < 40 && Widget(label).min.y < body->InnerClipRect.Min.y; ++i) {
            rig.MouseAt(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y / 2);
            ImGui::GetIO().MouseWheel = 1;
            rig.Frame();
            ImGui::GetIO().MouseWheel = 0;
            rig.Frame();
        }
    }
    static bool Drew(const std::string& text) {
        // The text must match in full, countdown number included.
        return std::find(gWorld.texts.begin(), gWorld.texts.end(), text) != gWorld.texts.end();
    }
    static bool Drawn(const std::string& label) {
        // Looks at the last frame's widgets, so it can also show that one is gone; gWidgets may
        // still hold a label from an earlier frame.
        return std::any_of(gDrawOrder.begin(), gDrawOrder.end(), [&](const auto& w) { return w.first == label; });
    }
    Zp2Menu& Menu() { return *rig.Menu(); }
    Ship::Controller& Port(int port) { return *rig.deck->GetControllerByPort(static_cast<uint8_t>(port)); }
    std::string Text(int port, int action, bool controllerColumn) {
        // Goes by the standard table, whatever profile is in use, and with the plain names. Row 0
        // therefore means the bindings of 0x2000 even when a profile has moved Accelerate.
        return Zp2Menu::SlotOf(Port(port), zp2menu::kActions[action], controllerColumn, false).text;
    }
    ImGuiConfigFlags Nav() const {
        // The two flags that let keys and pads move the menu's focus. A capture has to switch them
        // off while it listens and put back what was there.
        return ImGui::GetIO().ConfigFlags & (ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    }
    int HasConfig(int port) {
        // The setting counts ports from 1, so HasConfig(1) belongs to Port(0).
        return rig.cvars->GetInteger(("gControllers.Port" + std::to_string(port) + ".HasConfig").c_str(), 0);
    }
    MenuRig rig;
};

// Runs a page case in a child: the input layer starts once per process.
void InChild(const std::function<void()>& body) {
    // A failed check inside the child is known to that process alone, so the exit code carries it
    // back. An ASSERT leaves just the body, and HasFailure is still asked afterwards.
    const zp2test::ChildResult r = zp2test::RunInChild([&] {
        body();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    // The child's output goes into the message, as the details of the failure are printed there.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

constexpr int kAccelerate = 0, kBrake = 1;

TEST(ControlsPage, EnterStartsACaptureThatWaitsForItsReleaseThenCountsDownSixSeconds) {
    InChild([] {
        ControlsRig c;
        c.Open();
        const std::string before = c.Text(0, kAccelerate, false);
        ASSERT_FALSE(before.empty());
        // Set to 0 so that the check at the end can show that a capture which runs out writes no
        // configuration.
        c.rig.cvars->SetInteger("gControllers.Port1.HasConfig", 0);
        // Enter goes down before the capture begins and stays down, as it does when Enter itself
        // opens the cell. It must not be bound.
        c.Key(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
        c.rig.Frame();
        const ImGuiConfigFlags nav = c.Nav();
        ASSERT_NE(nav, 0);
        ClickAt(c.rig, ControlsRig::Cell(kAccelerate, false).Centre());
        c.rig.Frame();
        EXPECT_TRUE(ControlsRig::Drew("Press a key...  6"));
        EXPECT_EQ(c.Nav(), 0);
        // Enter still held: the capture waits, whatever the time.
        c.rig.FrameAt(c.rig.Now() + 4.0);
        EXPECT_TRUE(ControlsRig::Drew("Press a key...  6"));
        c.Key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
        c.rig.Frame();
        // The six seconds count from the release seen in this frame, not from the click.
        const double start = c.rig.Now();
        EXPECT_TRUE(ControlsRig::Drew("Press a key...  6"));
        c.rig.FrameAt(start + 3.5);
        // The time left is rounded up: after 3.5 seconds 2.5 remain and the cell shows 3.
        EXPECT_TRUE(ControlsRig::Drew("Press a key...  3"));
        c.rig.FrameAt(start + 6.0);
        // At exactly six seconds the capture is still open and shows 0; one frame later it is
        // over.
        EXPECT_TRUE(ControlsRig::Drew("Press a key...  0"));
        c.rig.FrameAt(start + 6.0 + MenuRig::kFrame);
        c.rig.Frame();
        EXPECT_TRUE(ControlsRig::Drew(before));
        EXPECT_EQ(c.Text(0, kAccelerate, false), before);
        EXPECT_EQ(c.Nav(), nav);
        // Still 0: nothing was bound, so nothing was stored.
        EXPECT_EQ(c.HasConfig(1), 0);
    });
}

TEST(ControlsPage, AKeyReplacesTheCellsKeysAndIsTakenFromThePlayersOtherAction) {
    InChild([] {
        ControlsRig c;
        using S = Ship::InputSource;
        // K joins brake's default Left Shift and J joins accelerate's Space, so both cells start
        // with two keys. That separates replacing a whole cell from taking one key out of another.
        c.Port(0).GetButton(0x4000)->AddButtonMapping(ButtonFrom(0x4000, S::Keyboard, static_cast<int>(Ship::KbScancode::K)));
        c.Port(0).GetButton(0x2000)->AddButtonMapping(ButtonFrom(0x2000, S::Keyboard, static_cast<int>(Ship::KbScancode::J)));
        c.Open();
        EXPECT_EQ(c.Text(0, kBrake, false), "K,  Left Shift");
        EXPECT_EQ(c.Text(0, kAccelerate, false), "J,  Space");
        const ImGuiConfigFlags nav = c.Nav();
        c.rig.cvars->SetInteger("gControllers.Port1.HasConfig", 0);
        ClickAt(c.rig, ControlsRig::Cell(kAccelerate, false).Centre());
        // The click is let go and 0.2 seconds pass before K goes down, so the key meets a capture
        // that is already listening.
        c.rig.FrameAt(c.rig.Now() + 0.2);
        c.rig.Frame();
        const int saves = gWorld.cvarSaves;
        c.TapKey(SDLK_k, SDL_SCANCODE_K);
        c.rig.Frames(2);
        // Both J and Space are gone: a capture replaces the cell and does not add to it.
        EXPECT_EQ(c.Text(0, kAccelerate, false), "K");
        // Brake loses K alone and keeps its other key.
        EXPECT_EQ(c.Text(0, kBrake, false), "Left Shift");
        EXPECT_EQ(c.HasConfig(1), 1);
        // Filling one cell and emptying part of another are stored together, in one save.
        EXPECT_EQ(gWorld.cvarSaves - saves, 1);
        EXPECT_EQ(c.Nav(), nav);
        EXPECT_TRUE(ControlsRig::Drew("K"));
    });
}

TEST(ControlsPage, APadButtonBindsInTheControllerColumnAndViewOrHomeCancels) {
    InChild([] {
        ControlsRig c;
        VirtualPad pad("Test Pad");
        c.Refresh();
        using S = Ship::InputSource;
        c.Port(0).GetButton(0x4000)->AddButtonMapping(ButtonFrom(0x4000, S::SdlButton, SDL_CONTROLLER_BUTTON_X));
        // The same binding on a second port, to show that taking a button away from another action
        // stays within one player.
        c.Port(1).GetButton(0x4000)->AddButtonMapping(ButtonFrom(0x4000, S::SdlButton, SDL_CONTROLLER_BUTTON_X, 1, 1));
        c.Open();
        const std::string before = c.Text(0, kAccelerate, true);
        ClickAt(c.rig, ControlsRig::Cell(kAccelerate, true).Centre());
        c.rig.Frame();
        EXPECT_TRUE(ControlsRig::Drew("Press a button...  6"));
        // A button held before the capture starts is not taken.
        pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
        c.rig.FrameAt(c.rig.Now() + 1.0);
        c.rig.Frame();
        EXPECT_EQ(c.Text(0, kAccelerate, true), before);
        // The count has not moved after a second, because it waits until Y is let go.
        EXPECT_TRUE(ControlsRig::Drew("Press a button...  6"));
        pad.Button(SDL_CONTROLLER_BUTTON_Y, false);
        // The release has to be seen before a new press counts, so time passes before X goes down.
        c.rig.FrameAt(c.rig.Now() + 0.2);
        c.rig.Frame();
        pad.Button(SDL_CONTROLLER_BUTTON_X, true);
        c.rig.Frame();
        pad.Button(SDL_CONTROLLER_BUTTON_X, false);
        c.rig.Frames(2);
        EXPECT_EQ(c.Text(0, kAccelerate, true), "X");
        EXPECT_EQ(c.Text(0, kBrake, true).find('X'), std::string::npos);
        EXPECT_EQ(c.Text(1, kBrake, true), "X");  // another port is not looked at
        EXPECT_EQ(c.HasConfig(1), 1);

        // Both menu buttons call the capture off and are not bound themselves.
        for (int menuButton : {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE}) {
            SCOPED_TRACE(menuButton);
            ClickAt(c.rig, ControlsRig::Cell(kBrake, true).Centre());
            const std::string brake = c.Text(0, kBrake, true);
            c.rig.FrameAt(c.rig.Now() + 0.2);
            c.rig.Frame();
            EXPECT_TRUE(ControlsRig::Drew("Press a button...  6"));
            pad.Button(menuButton, true);
            c.rig.Frames(2);
            pad.Button(menuButton, false);
            c.rig.Frames(3);
            EXPECT_EQ(c.Text(0, kBrake, true), brake);
            // The press is used up by the capture and does not close the window as well.
            EXPECT_TRUE(c.rig.Shown());
            EXPECT_FALSE(ControlsRig::Drew("Press a button...  6"));
        }
    });
}

TEST(ControlsPage, EscCancelsAKeyboardCaptureWithTheWindowStillOpen) {
    InChild([] {
        ControlsRig c;
        c.Open();
        const std::string before = c.Text(0, kAccelerate, false);
        ClickAt(c.rig, ControlsRig::Cell(kAccelerate, false).Centre());
        c.rig.FrameAt(c.rig.Now() + 0.2);
        // The capture is open and listening by now, so Esc belongs to it and not to the window.
        c.rig.Frame();
        c.TapKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        c.rig.Frames(3);
        EXPECT_TRUE(c.rig.Shown());
        EXPECT_EQ(c.Text(0, kAccelerate, false), before);
        EXPECT_FALSE(ControlsRig::Drew("Press a key...  6"));
        // The kit's own capture was called off too: a later key binds nothing.
        c.TapKey(SDLK_m, SDL_SCANCODE_M);
        c.rig.Frames(2);
        EXPECT_EQ(c.Text(0, kAccelerate, false), before);
    });
}

TEST(ControlsPage, RightClickDeleteBackspaceAndTheLeftFaceButtonClearACell) {
    InChild([] {
        ControlsRig c;
        c.Open();
        using S = Ship::InputSource;
        const std::vector<std::pair<const char*, std::function<void(ControlsRig&)>>> ways = {
            {"right click",
             [](ControlsRig& r) {
                 // The pointer rests on the cell for a frame before the button goes down, as ImGui
                 // works out what is hovered at the start of a frame.
                 r.rig.MouseAt(ControlsRig::Cell(kBrake, false).Centre().x, ControlsRig::Cell(kBrake, false).Centre().y);
                 r.rig.Frame();
                 ImGui::GetIO().MouseDown[1] = true;
                 r.rig.Frame();
                 ImGui::GetIO().MouseDown[1] = false;
                 r.rig.Frame();
             }},
            {"Delete", [](ControlsRig& r) { r.rig.Press(ImGuiEx::Key_Delete); }},
            {"Backspace", [](ControlsRig& r) { r.rig.Press(ImGuiEx::Key_Backspace); }},
            {"left face button", [](ControlsRig& r) { r.rig.Press(ImGuiEx::Key_GamepadFaceLeft); }},
        };
        for (const auto& [what, clear] : ways) {
            SCOPED_TRACE(what);
            auto button = c.Port(0).GetButton(0x4000);
            // Two keys are added because clearing must empty the whole cell. They are added again
            // on each round, since the round before left it empty.
            button->AddButtonMapping(ButtonFrom(0x4000, S::Keyboard, static_cast<int>(Ship::KbScancode::Q)));
            button->AddButtonMapping(ButtonFrom(0x4000, S::Keyboard, static_cast<int>(Ship::KbScancode::W)));
            c.rig.Frame();
            // A click gives the cell the focus; the capture it starts runs out.
            ClickAt(c.rig, ControlsRig::Cell(kBrake, false).Centre());
            c.rig.FrameAt(c.rig.Now() + 7);
            // The count starts once the click's release has been seen, so the first jump may do no
            // more than start it; the second goes past the six seconds in any case.
            c.rig.FrameAt(c.rig.Now() + 7);
            c.rig.Frames(2);
            ASSERT_NE(c.Text(0, kBrake, false), "");
            // Reset on each round, so the 1 checked below comes from this way of clearing.
            c.rig.cvars->SetInteger("gControllers.Port1.HasConfig", 0);
            const int saves = gWorld.cvarSaves;
            clear(c);
            EXPECT_EQ(c.Text(0, kBrake, false), "");
            EXPECT_NE(c.Text(0, kBrake, true), "");  // the controller column is another cell
            EXPECT_EQ(c.HasConfig(1), 1);
            // One save for the whole cell, however many bindings it held.
            EXPECT_EQ(gWorld.cvarSaves - saves, 1);
        }
    });
}

TEST(ControlsPage, AssignTakesAKeyOrAPadButtonAndEscOrTimeChangeNothing) {
    InChild([] {
        ControlsRig c;
        VirtualPad a("Pad A"), b("Pad B");
        c.Refresh();
        c.Open();
        const int32_t padB = b.Id();
        // Looks a pad up by its instance id; -9 marks one that is not in the list, so it does not
        // pass for player 1.
        auto playerOf = [](int32_t id) {
            for (const Zp2Pad& p : Zp2Pads())
                if (p.id == id) return p.player;
            return -9;
        };
        const ImGuiConfigFlags nav = c.Nav();
        // Players count from 0 here, so Assign##1 is the second player's button.
        zp2test::Click(c.rig, "Assign##1");
        EXPECT_EQ(c.Nav(), 0);
        c.rig.FrameAt(c.rig.Now() + 0.2);
        // After 0.2 seconds 4.8 are left, rounded up to 5.
        EXPECT_TRUE(ControlsRig::Drew("Press any button on preferred input  5"));
        c.TapKey(SDLK_k, SDL_SCANCODE_K);
        c.rig.Frames(2);
        // The key pressed is not bound to anything; it says that the keyboard is the device
        // wanted.
        EXPECT_EQ(Zp2KeyboardPlayer(), 1);
        EXPECT_EQ(c.Nav(), nav);

        zp2test::Click(c.rig, "Assign##1");
        c.rig.FrameAt(c.rig.Now() + 0.2);
        b.Button(SDL_CONTROLLER_BUTTON_A, true);
        c.rig.Frame();
        b.Button(SDL_CONTROLLER_BUTTON_A, false);
        c.rig.Frames(2);
        EXPECT_EQ(playerOf(padB), 1);
        // The pad that was chosen rumbles as an answer and the other one stays still, so the
        // player can feel which was taken.
        EXPECT_GT(b.rumbles, 0);
        EXPECT_EQ(a.rumbles, 0);

        // Read again after the pad was given out, so the checks below compare with the state just
        // before Esc.
        const int keyboard = Zp2KeyboardPlayer();
        zp2test::Click(c.rig, "Assign##1");
        c.rig.FrameAt(c.rig.Now() + 0.2);
        c.TapKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        c.rig.Frames(2);
        EXPECT_TRUE(c.rig.Shown());
        EXPECT_EQ(Zp2KeyboardPlayer(), keyboard);
        EXPECT_EQ(playerOf(padB), 1);

        // Five seconds of nothing end it.
        zp2test::Click(c.rig, "Assign##2");
        const double start = c.rig.Now();
        c.rig.FrameAt(start + 4.5);
        // Half a second is left, shown as 1.
        EXPECT_TRUE(ControlsRig::Drew("Press any button on preferred input  1"));
        c.rig.FrameAt(start + 5.1);
        c.rig.Frame();
        EXPECT_FALSE(ControlsRig::Drew("Press any button on preferred input  0"));
        EXPECT_FALSE(ControlsRig::Drew("Press any button on preferred input  1"));
        // The choice is over, so this K no longer moves the keyboard to another player.
        c.TapKey(SDLK_k, SDL_SCANCODE_K);
        EXPECT_EQ(Zp2KeyboardPlayer(), keyboard);
        EXPECT_EQ(c.Nav(), nav);
    });
}

TEST(ControlsPage, LeavingThePageOrHidingTheWindowEndsADeviceChoice) {
    InChild([] {
        ControlsRig c;
        c.Open();
        zp2test::Click(c.rig, "Assign##2");
        c.rig.FrameAt(c.rig.Now() + 0.2);
        // The click leaves the page while the choice is still waiting for a device.
        ClickAt(c.rig, Widget("##item#1").Centre());  // Audio
        EXPECT_EQ(c.Menu().Page(), 1);
        c.rig.Frames(2);
        // Had the choice outlived the page, this key would have given the keyboard to player 2.
        c.TapKey(SDLK_k, SDL_SCANCODE_K);
        EXPECT_EQ(Zp2KeyboardPlayer(), 0);

        ClickAt(c.rig, Widget("##item#2").Centre());  // back to Controls
        c.rig.Frames(2);
        zp2test::Click(c.rig, "Assign##2");
        c.rig.FrameAt(c.rig.Now() + 0.2);
        // The choice is ended as the page is drawn, and a hidden window draws nothing. Hiding it
        // now therefore brings it back for a moment.
        c.Menu().Hide();
        c.rig.Frame();
        EXPECT_TRUE(c.rig.Shown());  // shown again to end it
        c.rig.Frames(2);
        // With no choice open any more, the second Hide holds.
        c.Menu().Hide();
        c.rig.Frames(2);
        EXPECT_FALSE(c.rig.Shown());  // once only
        EXPECT_EQ(Zp2KeyboardPlayer(), 0);
    });
}

TEST(ControlsPage, AnUnpluggedRememberedPadReadsNotConnectedAndCanBeLetGo) {
    InChild([] {
        ControlsRig c;
        // The settings count players from 1 and the widgets from 0, so Player2Pad shows in
        // ##input1. Player 3 has a pad but no stored name and falls back to "Controller".
        c.rig.cvars->SetString("gZp2.Player2Pad", "0300abcd/serial");
        c.rig.cvars->SetString("gZp2.Player2PadName", "Old Pad");
        c.rig.cvars->SetString("gZp2.Player3Pad", "0300abcd/other");
        c.Open();
        EXPECT_TRUE(gWidgets.count("##input1 shows Old Pad (Not Connected)"));
        EXPECT_TRUE(gWidgets.count("##input2 shows Controller (Not Connected)"));
        // Player 4 has no remembered pad, which reads differently from one that is not plugged in.
        EXPECT_TRUE(gWidgets.count("##input3 shows Unassigned"));
        EXPECT_TRUE(gWidgets.count("##input0 shows Keyboard"));
        EXPECT_TRUE(ControlsRig::Drew("No controllers connected."));
        zp2test::Click(c.rig, "Unassign##1");
        EXPECT_EQ(c.rig.cvars->GetString("gZp2.Player2Pad", "?"), "");
        c.rig.Frame();
        EXPECT_TRUE(gWidgets.count("##input1 shows Unassigned"));
    });
}

TEST(ControlsPage, ResetKeyboardIsOfferedOnlyToTheKeyboardsPlayerAndResetsOnlyItsKinds) {
    InChild([] {
        ControlsRig c;
        VirtualPad pad("Test Pad");
        c.Refresh();
        c.Open();
        // The defaults of both columns, kept to compare with after the resets.
        const std::string keys = c.Text(0, kAccelerate, false), buttons = c.Text(0, kAccelerate, true);
        ASSERT_FALSE(buttons.empty());
        EXPECT_TRUE(ControlsRig::Drawn("Reset Keyboard Keybinds"));
        zp2test::Pick(c.rig, "##bindplayer", "Player 2");
        c.rig.Frame();
        // The keyboard is player 1's, so player 2 gets no keyboard reset and "###nokey" in place
        // of the key cells.
        EXPECT_FALSE(ControlsRig::Drawn("Reset Keyboard Keybinds"));
        EXPECT_TRUE(ControlsRig::Drawn("Reset Controller Keybinds"));
        EXPECT_TRUE(ControlsRig::Drawn("###nokey"));
        zp2test::Pick(c.rig, "##bindplayer", "Player 1");
        c.rig.Frame();
        ASSERT_TRUE(ControlsRig::Drawn("Reset Keyboard Keybinds"));

        auto accelerate = c.Port(0).GetButton(0x2000);
        // Each column now holds one binding that differs from its default, so it can be seen which
        // of them a reset touches.
        accelerate->ClearAllButtonMappings();
        using S = Ship::InputSource;
        accelerate->AddButtonMapping(ButtonFrom(0x2000, S::Keyboard, static_cast<int>(Ship::KbScancode::Q)));
        accelerate->AddButtonMapping(ButtonFrom(0x2000, S::SdlButton, SDL_CONTROLLER_BUTTON_Y));
        c.rig.Frame();
        c.ScrollTo("Reset Controller Keybinds");
        zp2test::Click(c.rig, "Reset Controller Keybinds");
        c.rig.Frames(2);
        ASSERT_TRUE(ControlsRig::Drew("Put the controller keybinds back as they first were?"));
        // The first button just opens a question; this one carries the reset out.
        zp2test::Click(c.rig, "Reset");
        c.rig.Frames(2);
        EXPECT_EQ(c.Text(0, kAccelerate, true), buttons);
        // Q is not the default, so its staying shows that the keyboard column was left alone.
        EXPECT_EQ(c.Text(0, kAccelerate, false), "Q");
        EXPECT_EQ(c.HasConfig(1), 1);

        zp2test::Click(c.rig, "Reset Keyboard Keybinds");
        c.rig.Frames(2);
        zp2test::Click(c.rig, "Cancel");
        c.rig.Frames(2);
        // Cancel answers the question without changing the cell.
        EXPECT_EQ(c.Text(0, kAccelerate, false), "Q");
        zp2test::Click(c.rig, "Reset Keyboard Keybinds");
        c.rig.Frames(2);
        zp2test::Click(c.rig, "Reset");
        c.rig.Frames(2);
        EXPECT_EQ(c.Text(0, kAccelerate, false), keys);
        // The controller column is still at the defaults restored before.
        EXPECT_EQ(c.Text(0, kAccelerate, true), buttons);
    });
}

}  // namespace

namespace {

TEST(ControlsPage, TheTableFollowsTheProfileInUseAndTheFootNamesIt) {
    InChild([] {
        ControlsRig c;
        ProfileRecord& p = D_80182EA8.humans[0];
        // Accelerate moves to 0x8000, the button of row 6 in the standard table. That is why its
        // cell is compared with Text(0, 6, true) below.
        SetMasks(p, With(With(kDefaultMasks, 0, 0x8000), 6, 0x2000));
        // Six bytes: A, n, n, 0x01, e and the closing zero. The unprintable byte drops out, so the
        // foot shows "Anne".
        std::memcpy(p.name, "Ann\x01" "e", 6);
        D_800E4448[0].profile = GameWord(&p);
        c.Open();
        c.ScrollTo("Reset Controller Keybinds");
        EXPECT_TRUE(ControlsRig::Drew("Showing the button layout of driver profile \"Anne\", set with R on the bike "
                                      "select."));
        // Accelerate is on A now: its controller cell holds A's bindings.
        EXPECT_EQ(Zp2Menu::SlotOf(c.Port(0), c.Menu().ActionsFor(0)[kAccelerate], true, false).text,
                  c.Text(0, 6, true));
        // Four bytes into the record is not the start of a profile, so the page goes back to the
        // standard table and says so.
        D_800E4448[0].profile = GameWord(&p) + 4;
        c.rig.Frames(2);
        EXPECT_TRUE(ControlsRig::Drew("Showing the game's standard button layout. A custom driver profile may make "
                                      "adjustments to it when loaded."));
    });
}

TEST(ControlsPage, TheStickRumbleAndMenuSettingsReachTheKitAndTheSettings) {
    InChild([] {
        ControlsRig c;
        c.Open();
        c.ScrollTo("##nav");
        auto stick = c.Port(0).GetLeftStick();
        // Taken once and used for both drags, as the slider does not move while its value changes.
        const zp2test::WidgetRect dead = Widget("##deadzone");
        // Letting go 50 pixels past either end stops at the limit: 50 percent at the right and 0
        // at the left.
        zp2test::Drag(c.rig, "##deadzone", dead.max.x + 50);
        EXPECT_EQ(stick->GetDeadzonePercentage(), 50);
        zp2test::Drag(c.rig, "##deadzone", dead.min.x - 50);
        EXPECT_EQ(stick->GetDeadzonePercentage(), 0);
        zp2test::Drag(c.rig, "##sensitivity", Widget("##sensitivity").max.x + 50);
        EXPECT_EQ(stick->GetSensitivityPercentage(), 200);

        zp2test::Drag(c.rig, "##rumble", Widget("##rumble").min.x - 50);
        // The default of -1 tells a stored 0 from a setting that was not written.
        EXPECT_EQ(c.rig.cvars->GetInteger("gZp2.Rumble", -1), 0);
        c.rig.Frame();
        EXPECT_TRUE(ControlsRig::Drew("Off"));
        zp2test::Click(c.rig, "##nav");
        // Navigation starts switched on, so one click stores 0.
        EXPECT_EQ(c.rig.cvars->GetInteger("gControlNav", -1), 0);
    });
}

TEST(ControlsPage, ChangingTheKeybindsPlayerEndsACaptureAndAHoveredCellOffersClear) {
    InChild([] {
        ControlsRig c;
        c.Open();
        const ImVec2 cell = ControlsRig::Cell(kBrake, true).Centre();
        c.rig.MouseAt(cell.x, cell.y);
        c.rig.Frames(2);
        // The hints follow the kind of input in use, keyboard and mouse or pad, so either wording
        // passes. Both offer to clear the cell.
        EXPECT_TRUE(ControlsRig::Drew("Enter or Click  Change        Delete or Right-Click  Clear        Esc / F1  Close") ||
                    ControlsRig::Drew("A  Change        X  Clear        LB / RB  Page        B  Back"));
        ClickAt(c.rig, cell);
        c.rig.Frame();
        EXPECT_TRUE(ControlsRig::Drew("Press a button...  6"));
        // Choosing another player's keybinds ends the capture.
        zp2test::Pick(c.rig, "##bindplayer", "Player 3");
        c.rig.Frames(2);
        EXPECT_FALSE(ControlsRig::Drew("Press a button...  6"));
        // The choice itself went through; ending the capture did not swallow it.
        EXPECT_TRUE(gWidgets.count("##bindplayer shows Player 3"));
    });
}

}  // namespace

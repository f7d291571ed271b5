// Mapping ids, the key table and the stick's shaping: no devices needed.
#include "portkit/controls/controller_stick.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/controls/kb_scancode.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/controls/mapping_id.h"
#include "portkit/controls/os_cont_pad.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Ship;

// Each case is checked both ways: the key must print as the id, and the id must parse back to an
// equal key.
TEST(MappingId, EveryFormRoundTrips) {
    struct Case {
        MappingKey key;
        const char* id;
    };
    using S = InputSource;
    // Numbers are written in decimal, so port 0, mask 0x8000 and key 0x1D give P0-B32768-KB29.
    // Stick targets swap the B part for S and D, the stick and direction numbers, and SDL axis
    // inputs end in AD with the sign, as in AD-1.
    const Case cases[] = {
        {{.port = 0, .bitmask = 0x8000, .source = S::Keyboard, .input = 0x1D}, "P0-B32768-KB29"},
        {{.port = 3, .bitmask = 0x0002, .source = S::Keyboard, .input = 0x14B}, "P3-B2-KB331"},
        {{.port = 1, .bitmask = 0x4000, .source = S::SdlButton, .input = 10}, "P1-B16384-SDLB10"},
        {{.port = 0, .bitmask = 0x2000, .source = S::SdlAxis, .input = 4, .axisSign = 1}, "P0-B8192-SDLA4-AD1"},
        {{.port = 0, .bitmask = 0x0008, .source = S::SdlAxis, .input = 3, .axisSign = -1}, "P0-B8-SDLA3-AD-1"},
        {{.port = 2, .bitmask = 0x1000, .source = S::Mouse, .input = 2}, "P2-B4096-MB2"},
        {{.axisDirection = true, .port = 0, .stick = LEFT_STICK, .direction = UP, .source = S::Keyboard, .input = 0x11},
         "P0-S0-D2-KB17"},
        {{.axisDirection = true, .port = 1, .stick = RIGHT_STICK, .direction = DOWN, .source = S::SdlButton,
          .input = 12},
         "P1-S1-D3-SDLB12"},
        {{.axisDirection = true, .port = 0, .stick = LEFT_STICK, .direction = LEFT, .source = S::SdlAxis, .input = 0,
          .axisSign = -1},
         "P0-S0-D0-SDLA0-AD-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MappingIdFor(c.key), c.id);
        auto parsed = ParseMappingId(c.id);
        // Stops the test on a refused id, because the next check dereferences the result.
        ASSERT_TRUE(parsed.has_value()) << c.id;
        EXPECT_TRUE(*parsed == c.key) << c.id;
    }
}

TEST(MappingId, MalformedOrOutOfRangeIdsAreRefused) {
    // Many entries are one step past a limit: port 4 when 3 is accepted above, mask 65536 when the
    // mask has 16 bits, direction 4 when DOWN is 3. Others break the form: a trailing x, a plus or
    // minus where digits belong, an axis without its AD part, or a number too large for a 32-bit
    // int. A mask or an axis sign of 0 is refused too.
    const char* bad[] = {
        "",           "P0",           "P4-B1-KB29",      "P0-B0-KB29",      "P0-B65536-KB29", "P0-B1-KB",
        "P0-B1-KB0",  "P0-B1-KB-3",   "P0-B1-KB29x",     "P0-B1-SDLB21",    "P0-B1-SDLA6-AD1", "P0-B1-SDLA1-AD0",
        "P0-B1-SDLA1", "P0-S2-D0-KB1", "P0-S0-D4-KB1",   "P0-S0-KB1",       "X0-B1-KB29",     "P0-B1-MB5",
        "P-1-B1-KB1", "P0-B+1-KB1",   "P0-B1-KB99999999999",
    };
    for (const char* id : bad) EXPECT_FALSE(ParseMappingId(id).has_value()) << id;
}

TEST(MappingId, FactoryRefusesIdsOfAnotherPortOrTarget) {
    // 0x8000 is 32768, so this call matches the id in both port and mask. The next three each
    // change one thing: the port, the mask, and then the kind of target, where a stick id is given
    // to the button factory.
    EXPECT_NE(ButtonMappingFactory::CreateButtonMappingFromConfig(0, 0x8000, "P0-B32768-KB29"), nullptr);
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromConfig(1, 0x8000, "P0-B32768-KB29"), nullptr);
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromConfig(0, 0x4000, "P0-B32768-KB29"), nullptr);
    EXPECT_EQ(ButtonMappingFactory::CreateButtonMappingFromConfig(0, 0x8000, "P0-S0-D0-KB29"), nullptr);
    EXPECT_NE(AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(0, LEFT_STICK, "P0-S0-D1-KB32"),
              nullptr);
    EXPECT_EQ(AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(0, RIGHT_STICK, "P0-S0-D1-KB32"),
              nullptr);
}

// Keys that send an extended prefix in scancode set one are numbered 0x100 higher: Enter is 0x1C
// and the keypad's Enter 0x11C, left Ctrl 0x1D and right Ctrl 0x11D. Dropping that bit would make
// such pairs the same key.
TEST(KbScancode, SetOneCodesMatchSdlKeys) {
    const std::pair<int, SDL_Scancode> cases[] = {
        {0x1D, SDL_SCANCODE_LCTRL}, {0x2A, SDL_SCANCODE_LSHIFT}, {0x12, SDL_SCANCODE_E},
        {0x13, SDL_SCANCODE_R},     {0x39, SDL_SCANCODE_SPACE},  {0x1C, SDL_SCANCODE_RETURN},
        {0x14B, SDL_SCANCODE_LEFT}, {0x14D, SDL_SCANCODE_RIGHT}, {0x148, SDL_SCANCODE_UP},
        {0x150, SDL_SCANCODE_DOWN}, {0x21, SDL_SCANCODE_F},      {0x23, SDL_SCANCODE_H},
        {0x14, SDL_SCANCODE_T},     {0x22, SDL_SCANCODE_G},      {0x11, SDL_SCANCODE_W},
        {0x1E, SDL_SCANCODE_A},     {0x1F, SDL_SCANCODE_S},      {0x20, SDL_SCANCODE_D},
        {0x01, SDL_SCANCODE_ESCAPE}, {0x11C, SDL_SCANCODE_KP_ENTER}, {0x11D, SDL_SCANCODE_RCTRL},
        {0x153, SDL_SCANCODE_DELETE}, {0x58, SDL_SCANCODE_F12},  {0x0B, SDL_SCANCODE_0},
    };
    for (auto [code, sdl] : cases) {
        EXPECT_EQ(static_cast<int>(KbScancodeFromSdl(sdl)), code) << SDL_GetScancodeName(sdl);
        EXPECT_EQ(SdlScancodeFromKb(static_cast<KbScancode>(code)), sdl) << code;
    }
    EXPECT_EQ(KbScancodeFromSdl(SDL_SCANCODE_UNKNOWN), KbScancode::Unknown);
    EXPECT_EQ(SdlScancodeFromKb(static_cast<KbScancode>(0x1FF)), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(KbScancodeName(KbScancode::LeftControl), "Left Ctrl");
}

TEST(KbScancode, TableIsOneToOne) {
    std::set<int> sdlSeen;
    for (int code = 1; code < 0x200; code++) {
        SDL_Scancode sdl = SdlScancodeFromKb(static_cast<KbScancode>(code));
        if (sdl == SDL_SCANCODE_UNKNOWN) continue;
        // insert reports false when the SDL key was already seen, so two codes sharing one key
        // fail here. The next check covers the way back, which could otherwise land on a different
        // code.
        EXPECT_TRUE(sdlSeen.insert(sdl).second) << code;
        EXPECT_EQ(static_cast<int>(KbScancodeFromSdl(sdl)), code);
    }
}

TEST(DefaultMappings, EmptyTablesMeanTheBuiltInOnes) {
    ControllerDefaultMappings empty;
    EXPECT_EQ(empty.GetDefaultKeyboardKeyToButtonMappings().size(), 14u);
    EXPECT_EQ(empty.GetDefaultKeyboardKeyToButtonMappings().at(BTN_A).count(KbScancode::LeftControl), 1u);
    const auto& stick = empty.GetDefaultKeyboardKeyToAxisDirectionMappings().at(LEFT_STICK);
    // Copied into a set so the comparison does not depend on the order in which the table holds
    // its pairs.
    std::set<std::pair<Direction, KbScancode>> wasd(stick.begin(), stick.end());
    EXPECT_EQ(wasd, (std::set<std::pair<Direction, KbScancode>>{{LEFT, KbScancode::A},
                                                                 {RIGHT, KbScancode::D},
                                                                 {UP, KbScancode::W},
                                                                 {DOWN, KbScancode::S}}));
    const auto& b = empty.GetDefaultSDLButtonToButtonMappings();
    EXPECT_EQ(b.at(BTN_B).count(SDL_CONTROLLER_BUTTON_X), 1u);
    EXPECT_EQ(b.at(BTN_L).count(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 1u);

    // A table given replaces only its own kind.
    ControllerDefaultMappings given({{BTN_A, {KbScancode::Q}}});
    // The given table replaces the 14 built-in button entries rather than adding to them, while
    // the stick keys, left empty, still come from the built-in table with its four directions.
    EXPECT_EQ(given.GetDefaultKeyboardKeyToButtonMappings().size(), 1u);
    EXPECT_EQ(given.GetDefaultKeyboardKeyToAxisDirectionMappings().at(LEFT_STICK).size(), 4u);
    EXPECT_FALSE(given.GetDefaultSDLAxisDirectionToAxisDirectionMappings().empty());
}

TEST(StickShaping, DeadZoneAndSensitivity) {
    struct Case {
        float left, right, up, down;
        uint8_t deadzone, sensitivity;
        int x, y;
    };
    // Left and down come out negative. The dead zone is a percentage of the 85-unit travel, 20
    // giving 17, and what lies beyond it is stretched so that 85 still reaches 85. Fractions are
    // cut rather than rounded: 42.5 at 150% is 63.75 and gives 63. With a sensitivity of 10, plain
    // scaling would give 4; the expected 42 shows the 100% floor.
    const Case cases[] = {
        {0, 85, 0, 0, 0, 100, 85, 0},       // full right
        {85, 0, 0, 0, 20, 100, -85, 0},     // full travel stays full with a dead zone
        {0, 0, 85, 0, 50, 100, 0, 85},
        {0, 16, 0, 0, 20, 100, 0, 0},       // inside the 17-unit dead zone
        {0, 51, 0, 0, 20, 100, 42, 0},      // (51-17)/(85-17)*85 = 42.5
        {0, 42.5f, 0, 0, 0, 100, 42, 0},
        {0, 42.5f, 0, 0, 0, 150, 63, 0},    // 63.75
        {0, 42.5f, 0, 0, 0, 200, 85, 0},
        {0, 85, 0, 0, 0, 200, 85, 0},       // never beyond the range
        {0, 0, 0, 30, 0, 100, 0, -30},
        {85, 85, 0, 0, 0, 100, 0, 0},       // opposite directions cancel
        {0, 85, 85, 0, 0, 100, 85, 85},     // a keyboard diagonal keeps full lock
        {0, 0, 0, 0, 20, 200, 0, 0},
        {0, 42.5f, 0, 0, 90, 100, 0, 0},    // dead zone read as at most 50%
        {0, 42.5f, 0, 0, 0, 10, 42, 0},     // sensitivity read as at least 100%
    };
    for (const auto& c : cases) {
        auto [x, y] = StickFromDirections(c.left, c.right, c.up, c.down, c.deadzone, c.sensitivity);
        // The int casts make the two uint8_t settings print as numbers, since a stream would write
        // them as characters.
        EXPECT_EQ(x, c.x) << c.left << "," << c.right << " dz " << int(c.deadzone) << " s " << int(c.sensitivity);
        EXPECT_EQ(y, c.y) << c.up << "," << c.down;
    }
}

TEST(KeyboardMapping, KeysSetTheirButtonAndStickDirection) {
    KeyboardKeyToButtonMapping a(0, BTN_A, KbScancode::LeftControl);
    KeyboardKeyToAxisDirectionMapping up(0, LEFT_STICK, UP, KbScancode::W);
    InputSnapshot in;
    uint16_t buttons = 0;
    a.UpdatePad(buttons, in);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(up.GetNormalizedAxisDirectionValue(in), 0.0f);
    // The key set is indexed by the scancode's number. Up to here no key is down, so both mappings
    // report nothing; a held key then gives the full range, with no values between.
    in.keys.set(static_cast<size_t>(KbScancode::LeftControl));
    in.keys.set(static_cast<size_t>(KbScancode::W));
    a.UpdatePad(buttons, in);
    EXPECT_EQ(buttons, BTN_A);
    EXPECT_EQ(up.GetNormalizedAxisDirectionValue(in), MAX_AXIS_RANGE);
    EXPECT_EQ(a.GetPhysicalDeviceType(), Keyboard);
    EXPECT_EQ(a.GetPhysicalInputName(), "Left Ctrl");
}

}  // namespace

// The built-in mapping rows, the N64 pad ids, button labels and keys.
#include "port/input/pad_db.h"
#include "port/input/zp2_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds the string from the stated size, not up to a terminator, so kN64PadMappingsSize is tested
// too. Rows come back without their newline. A last row without one fails the test and is left out
// of the result.
std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::string db(kN64PadMappings, kN64PadMappingsSize);
    size_t at = 0;
    while (at < db.size()) {
        size_t end = db.find('\n', at);
        EXPECT_NE(end, std::string::npos) << "last line without a newline";
        if (end == std::string::npos) break;
        out.push_back(db.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST(N64PadMappings, EveryRowHasItsShape) {
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 41u);
    const char* required[] = {"a:",    "b:",           "dpup:",        "dpdown:",        "dpleft:", "dpright:",
                              "leftshoulder:", "lefttrigger:", "righttrigger:", "start:", "leftx:", "lefty:"};
    int linuxRows = 0;
    for (const auto& line : lines) {
        // At least 35 characters, so reading index 32 and searching from index 33 below stay
        // inside the row.
        ASSERT_GT(line.size(), 34u) << line;
        // The first character outside the set must sit at index 32, which makes the GUID exactly
        // 32 digits, in lower case: a capital letter would stop the search earlier.
        EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), 32u) << line;
        EXPECT_EQ(line[32], ',') << line;
        size_t nameEnd = line.find(',', 33);
        ASSERT_NE(nameEnd, std::string::npos) << line;
        EXPECT_GT(nameEnd, 33u) << line;
        size_t platform = line.rfind(",platform:");
        ASSERT_NE(platform, std::string::npos) << line;
        // The tail runs to the end of the row, so the comparison also demands the closing comma
        // and nothing after it.
        std::string tail = line.substr(platform);
        EXPECT_TRUE(tail == ",platform:Windows," || tail == ",platform:Linux,") << line;
        // Starts at the comma after the name and gets one more at the end, so a key can be
        // searched for with its leading comma. That keeps ",rightx:" from matching inside
        // ",+rightx:".
        std::string binds = line.substr(nameEnd, platform - nameEnd) + ",";
        for (const char* r : required) EXPECT_NE(binds.find(std::string(",") + r), std::string::npos) << r << line;
        // The right stick may be bound as four half axes or as two whole ones; a row with only
        // part of either set fails.
        bool halves = binds.find(",-rightx:") != std::string::npos && binds.find(",+rightx:") != std::string::npos &&
                      binds.find(",-righty:") != std::string::npos && binds.find(",+righty:") != std::string::npos;
        bool whole = binds.find(",rightx:") != std::string::npos && binds.find(",righty:") != std::string::npos;
        EXPECT_TRUE(halves || whole) << line;
        if (tail == ",platform:Linux,") linuxRows++;
    }
    // The tail check allows two platforms, so 20 Linux rows of 41 leave 21 for Windows, at indexes
    // 0 to 20 if they come first, as the id test below expects.
    EXPECT_EQ(linuxRows, 20);
}

TEST(N64PadMappings, TheTwoRowsGivenInFull) {
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 41u);
    // This row is pinned to index 0, while the second one may stand anywhere in the list.
    EXPECT_EQ(lines[0],
              "03000000c82d00001930000000000000,8BitDo 64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
              "dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,"
              "rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,");
    bool found = false;
    for (const auto& l : lines) {
        found |= l ==
                 "030000007e0500001920000011810000,NSO N64 Controller,+rightx:b2,+righty:b3,-rightx:b4,-righty:b10,"
                 "a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,back:b12,leftshoulder:b6,lefttrigger:b8,"
                 "leftx:a0,lefty:a1,misc1:b5,righttrigger:b7,rightshoulder:b9,start:b11,platform:Linux,";
    }
    EXPECT_TRUE(found);
}

TEST(N64PadMappings, SdlTakesEveryLinuxRow) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    for (const auto& line : Lines()) {
        if (line.find("platform:Linux") == std::string::npos) continue;
        // SDL returns 1 for a new mapping, 0 for an updated one and -1 for an error, so a GUID
        // that SDL already knows passes as well.
        EXPECT_GE(SDL_GameControllerAddMapping(line.c_str()), 0) << line << ": " << SDL_GetError();
        // Looks the mapping up by the row's own GUID. SDL allocates the returned string, so it
        // must be released with SDL_free; a null result ends the test before a string is built
        // from it.
        char* back = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(line.substr(0, 32).c_str()));
        ASSERT_NE(back, nullptr) << line;
        EXPECT_NE(std::string(back).find(line.substr(33, line.find(',', 33) - 33)), std::string::npos) << back;
        SDL_free(back);
    }
    SDL_Quit();
}

TEST(N64PadIds, OnePairPerRowThenTheSwitchPad) {
    auto ids = zp2input::N64PadIds();
    ASSERT_EQ(ids.size(), 42u);
    // The ids are stored low byte first in the GUID: in row 0 "c82d" gives 0x2DC8 and "1930" gives
    // 0x3019.
    EXPECT_EQ(ids.front(), std::make_pair(uint16_t{0x2DC8}, uint16_t{0x3019}));
    EXPECT_EQ(ids.back(), std::make_pair(uint16_t{0x057E}, uint16_t{0x2019}));
    EXPECT_EQ(ids[20], std::make_pair(uint16_t{0x1234}, uint16_t{0x0004}));  // RetroUSB, last Windows row
}

TEST(NsoLayout, HidapiByteAndGuidInPlaceOfTheStar) {
    uint8_t guid[16] = {};
    EXPECT_FALSE(zp2input::IsHidapiGuid(guid));
    // Only byte 14 decides: another letter there, or the same 'h' in byte 15, must not count.
    guid[14] = 'h';
    EXPECT_TRUE(zp2input::IsHidapiGuid(guid));
    guid[14] = 'v';
    EXPECT_FALSE(zp2input::IsHidapiGuid(guid));
    guid[14] = 0;
    guid[15] = 'h';
    EXPECT_FALSE(zp2input::IsHidapiGuid(guid));
    // Digits 28 and 29 of this GUID are "68", the code of 'h', so it is a HIDAPI GUID in text
    // form.
    std::string layout = zp2input::NsoLayoutFor("0300aaaa7e0500001920000000016800");
    EXPECT_EQ(layout.rfind("0300aaaa7e0500001920000000016800,Nintendo N64 Controller,a:b0,", 0), 0u);
    EXPECT_EQ(layout.back(), ',');
    // The one-character star gives way to 32 digits, so the text grows by 31.
    EXPECT_EQ(layout.size(), std::strlen(kNsoN64Layout) + 31);
}

TEST(GamepadButtons, LabelsKeysAndMenuButtons) {
    struct Label {
        int button;
        const char* text;
    };
    const Label labels[] = {{0, "A"},           {3, "Y"},          {4, "View"},           {5, "Home"},
                            {6, "Menu"},        {9, "LB"},         {14, "D-pad right"},   {15, "Share"},
                            {16, "Right paddle 1"}, {19, "Left paddle 2"}, {20, "Touchpad"}, {21, "Button 21"},
                            {107, "Button 107"}, {-1, ""}};
    // Numbers from 21 up fall back to "Button" and the number, while -1 gives an empty label.
    for (const Label& l : labels) EXPECT_EQ(Zp2GamepadButtonLabel(l.button), l.text) << l.button;
    EXPECT_EQ(Zp2GamepadButtonKey(-1), "");
    EXPECT_EQ(Zp2GamepadButtonKey(23), "");
    EXPECT_EQ(Zp2GamepadButtonKey(10), "rightshoulder");
    EXPECT_EQ(Zp2GamepadButtonKey(0), "a");
    EXPECT_EQ(Zp2GamepadButtonFromKey(""), -1);
    EXPECT_EQ(Zp2GamepadButtonFromKey("none"), -1);
    EXPECT_EQ(Zp2GamepadButtonFromKey("start"), 6);
    EXPECT_EQ(Zp2GamepadButtonFromKey("rightshoulder"), 10);
    EXPECT_EQ(Zp2GamepadButtonFromKey("bogus"), -1);
    // Runs from -1 to 26, past both ends of the named buttons. View (4) and Home (5) count as menu
    // buttons; the one labelled "Menu" (6) does not.
    for (int b = -1; b < 27; b++) EXPECT_EQ(Zp2GamepadButtonIsMenu(b), b == 4 || b == 5) << b;
}

TEST(MappingIdScancode, CheckedRead) {
    struct Case {
        const char* id;
        int scancode;
    };
    const Case cases[] = {{"P0-B32768-KB29", 29}, {"P0-S0-D1-KB7", 7}, {"P0-B1-KB", -1},
                          {"P0-B1-KBx", -1},      {"P0-B1-SDLB3", -1}, {"KB5-KB12", 12}};
    // The number after the last "KB" is the scancode, so "KB5-KB12" gives 12. An id with no "KB",
    // or with no digit after it, gives -1.
    for (const Case& c : cases) EXPECT_EQ(zp2input::ScancodeOfMappingId(c.id), c.scancode) << c.id;
}

}  // namespace

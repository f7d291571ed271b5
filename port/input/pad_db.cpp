/*
 * Answers questions about gamepads from tables compiled into the program, without opening a
 * device. The mapping rows and the separate HIDAPI layout are SDL mapping text: N64PadIds walks
 * the rows and has SDL decode the GUID that opens each one, and NsoLayoutFor turns the layout into
 * a row for one pad. The last two functions turn a button number into a label and a mapping id
 * into a scancode. There is no changing state, so the calls need no set order.
 */
#include "port/input/pad_db.h"

#include <SDL2/SDL_joystick.h>

#include <charconv>

// Rows the installed SDL does not know take the pattern of the same maker's
// row: the Switch Online pad's for its own rows, the 8BitDo 64's elsewhere.
const char kN64PadMappings[] =
    "03000000c82d00001930000000000000,8BitDo 64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000c82d00000290000000000000,8BitDo N64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000c82d00003038000000000000,8BitDo N64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000c82d00006928000000000000,8BitDo N64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000242e00000b20000000000000,Hyperkin Admiral N64 Controller,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000242e0000ff0b000000000000,Hyperkin N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000790000004e95000000000000,Hyperkin N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000004e3700001101000000000000,M64 Pro Controller,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000242f0000f400000000000000,Mayflash N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000242f0000f500000000000000,Mayflash N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000790000007918000000000000,Mayflash N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000008f0e00001330000000000000,Mayflash N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000f70600000100000000000000,N64 Adaptoid,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000007e0500001920000000000000,NSO N64 Controller,+rightx:b2,+righty:b3,-rightx:b4,-righty:b10,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,back:b12,leftshoulder:b6,lefttrigger:b8,leftx:a0,lefty:a1,misc1:b5,righttrigger:b7,rightshoulder:b9,start:b11,platform:Windows,\n"
    "030000009b2800003c00000000000000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000009b2800006100000000000000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000009b2800006300000000000000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "030000009b2800006400000000000000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000600e00001011000000000000,RetroFighters Brawler64 Pro,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000602500007005000000000000,RetroFighters Brawler64 Pro,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000341200000400000000000000,RetroUSB N64 RetroPort,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Windows,\n"
    "03000000c82d00001930000011010000,8BitDo 64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "05000000c82d00001930000001000000,8BitDo 64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000c82d00006928000011010000,8BitDo N64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "05000000c82d00006928000000010000,8BitDo N64,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "05000000242e00000b20000001000000,Hyperkin Admiral N64 Controller,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000242e0000ff0b000011010000,Hyperkin N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000790000004e95000010010000,Hyperkin N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "050000004e3700001101000000020000,M64 Pro Controller,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000f70600000100000000010000,N64 Adaptoid,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "030000007e0500001920000011810000,NSO N64 Controller,+rightx:b2,+righty:b3,-rightx:b4,-righty:b10,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,back:b12,leftshoulder:b6,lefttrigger:b8,leftx:a0,lefty:a1,misc1:b5,righttrigger:b7,rightshoulder:b9,start:b11,platform:Linux,\n"
    "050000007e0500001920000001000000,NSO N64 Controller,+rightx:b2,+righty:b3,-rightx:b4,-righty:b10,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,back:b12,leftshoulder:b6,lefttrigger:b8,leftx:a0,lefty:a1,misc1:b5,righttrigger:b7,rightshoulder:b9,start:b11,platform:Linux,\n"
    "050000007e0500001920000001800000,NSO N64 Controller,+rightx:b2,+righty:b3,-rightx:b4,-righty:b10,a:b0,b:b1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,back:b12,leftshoulder:b6,lefttrigger:b8,leftx:a0,lefty:a1,misc1:b5,righttrigger:b7,rightshoulder:b9,start:b11,platform:Linux,\n"
    "03000000250900000017000010010000,PS SS N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "030000009b2800003c00000001010000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "030000009b2800006100000001010000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "030000009b2800006300000001010000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "030000009b2800006400000001010000,Raphnet N64 Adapter,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000600e00001011000011010000,RetroFighters Brawler64 Pro,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000602500007005000011010000,RetroFighters Brawler64 Pro,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    "03000000341200000400000000010000,RetroUSB N64 RetroPort,a:b0,b:b1,back:b10,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,lefty:a1,righttrigger:b7,rightshoulder:b9,rightx:a3,righty:a4,start:b11,platform:Linux,\n"
    ;
// The adjacent literals above join into one array, so sizeof spans all the rows; one is taken off
// for the terminating NUL, which would otherwise count as text after the last newline. The header
// declares the array without a bound, so code that includes it cannot use sizeof and has to take
// the length from here.
const size_t kN64PadMappingsSize = sizeof kN64PadMappings - 1;

// A mapping row with a star where the GUID belongs. NsoLayoutFor steps over exactly one character,
// so the star must stay first and alone. The numbering is not that of the database rows for the
// same pad: start is b6 here and b11 there, and the right stick's negative x is b2 here but b4
// there, so bindings must not be copied from one to the other.
const char kNsoN64Layout[] =
    "*,Nintendo N64 Controller,a:b0,b:b1,-rightx:b2,-righty:b3,+rightx:b4,+righty:a5,back:b5,start:b6,"
    "rightshoulder:b7,leftshoulder:b9,righttrigger:b10,lefttrigger:a4,misc1:b11,leftx:a0,lefty:a1,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,";

namespace zp2input {

// Cuts the text at newlines and reads the pair out of the GUID at the start of each row; names and
// bindings are not looked at. A pair can occur more than once: the 8BitDo 64 has one Windows row
// and two Linux rows that all give the same one. Use the result to test for membership, not as a
// list of distinct pads.
std::vector<std::pair<uint16_t, uint16_t>> N64PadIds() {
    std::vector<std::pair<uint16_t, uint16_t>> ids;
    std::string_view db(kN64PadMappings, kN64PadMappingsSize);
    while (!db.empty()) {
        size_t end = db.find('\n');
        std::string_view line = db.substr(0, end);
        // A GUID is 16 bytes, written as 32 hex digits at the very start of a row. A shorter line,
        // such as a blank one, adds no pair and does not stop the walk.
        if (line.size() >= 32) {
            // SDL wants a NUL-terminated string, and a view into the middle of the table has no
            // NUL at its end, so the digits are copied out first.
            std::string guidText(line.substr(0, 32));
            SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(guidText.c_str());
            Uint16 vendor = 0, product = 0;
            // The ids lie low byte first in the GUID. In 030000007e0500001920000000000000 bytes 4
            // and 5 are 7e 05, giving vendor 0x057E, and bytes 8 and 9 are 19 20, giving product
            // 0x2019. The null arguments stand for the version and checksum, which are not wanted.
            SDL_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
            ids.emplace_back(vendor, product);
        }
        // Needed for text whose last row lacks a newline: end + 1 would wrap to 0, remove nothing
        // and repeat that row for ever. The present table ends in a newline, so its walk stops on
        // the empty view.
        if (end == std::string_view::npos) break;
        db.remove_prefix(end + 1);
    }
    // The table's own NSO rows already yield this pair, so it appears again here. Adding it by
    // hand keeps the pad covered even if those rows are dropped.
    ids.emplace_back(kNsoVendor, kNsoProduct);
    return ids;
}

// Taking the array by reference fixes its length at compile time, so a bare pointer or a shorter
// buffer is refused and index 14 is in range.
bool IsHidapiGuid(const uint8_t (&guid)[16]) { return guid[14] == 'h'; }

// The inner brackets move the pointer past the star before the texts are joined, so the result is
// the GUID digits followed by ",Nintendo N64 Controller,a:b0," and the rest. The GUID text is not
// checked here.
std::string NsoLayoutFor(const std::string& guidText) { return guidText + (kNsoN64Layout + 1); }

// The number indexes the table directly, so the labels must stay in the order of SDL's
// SDL_GameControllerButton values: 0 is A, 4 is back, shown as View, 6 is start, shown as Menu,
// and 11 to 14 are the D-pad. The wording does not depend on the pad attached.
std::string GamepadButtonLabel(int button) {
    static const char* const kLabels[] = {
        "A",  "B",        "X",          "Y",          "View",        "Home",  "Menu",
        "Left stick click", "Right stick click", "LB", "RB", "D-pad up", "D-pad down", "D-pad left",
        "D-pad right", "Share", "Right paddle 1", "Left paddle 1", "Right paddle 2", "Left paddle 2", "Touchpad"};
    // Must come before the table lookup: -1, SDL's value for an invalid button, would pass the
    // upper bound check below and index in front of the array.
    if (button < 0) return "";
    // The table has 21 entries, so 20 gives "Touchpad" and 21 falls through to "Button 21".
    if (button < static_cast<int>(std::size(kLabels))) return kLabels[button];
    return "Button " + std::to_string(button);
}

// Reads the digits right after the marker and ignores what follows them: an id ending in KB30
// gives 30, and so does one ending in KB30-x.
int ScancodeOfMappingId(std::string_view id) {
    size_t at = id.rfind("KB");
    if (at == std::string_view::npos) return -1;
    // at + 2 is at most the length of the id, so substr cannot throw; a marker at the very end
    // leaves an empty rest, which from_chars rejects.
    std::string_view rest = id.substr(at + 2);
    int value = -1;
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // from_chars skips no blanks, and it reports a missing number and one too large for an int
    // alike through ec, so KB, KBx and KB99999999999 all end here.
    if (r.ec != std::errc() || r.ptr == rest.data()) return -1;
    return value;
}

}  // namespace zp2input

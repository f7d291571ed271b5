// What the input layer knows about gamepads without asking a device: the
// mapping rows of N64-style USB pads, the layout of the Switch Online N64 pad
// under SDL's HIDAPI driver, and the names and labels of gamepad buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern const char kN64PadMappings[];
extern const size_t kN64PadMappingsSize;
// Set on one pad with "*" replaced by that pad's GUID.
extern const char kNsoN64Layout[];

namespace zp2input {

constexpr uint16_t kNsoVendor = 0x057E;
constexpr uint16_t kNsoProduct = 0x2019;

// The (vendor, product) pairs the database covers, in row order, then the
// Switch Online pad's.
std::vector<std::pair<uint16_t, uint16_t>> N64PadIds();

// SDL's HIDAPI driver marks its GUIDs with an 'h' in byte 14.
bool IsHidapiGuid(const uint8_t (&guid)[16]);

// The Switch Online layout bound to one pad's GUID text.
std::string NsoLayoutFor(const std::string& guidText);

std::string GamepadButtonLabel(int button);

// The decimal scancode after the last "KB" of a keyboard mapping id; -1 when
// there is none or it is no number.
int ScancodeOfMappingId(std::string_view id);

}  // namespace zp2input

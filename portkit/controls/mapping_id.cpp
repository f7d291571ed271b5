/*
 * Turns a mapping key into dash-separated text and such text back into a key. The reader eats its
 * input from the front: each helper strips what it recognised, so the checks must run in the order
 * the writer appends the parts: port, target, source. A failed step ends the parse with nullopt,
 * so a half-filled key never reaches the caller.
 */
#include "portkit/controls/mapping_id.h"

#include <SDL2/SDL_gamecontroller.h>

#include <charconv>

namespace Ship {
namespace {

// Reads "<tag><decimal>" at the front of s; the number may be negative only
// when allowed. Advances s past it.
bool TakeNumber(std::string_view& s, std::string_view tag, bool allowNegative, int64_t& out) {
    // If the tag matches but the digits fail, the tag is already gone from s, so after false a
    // caller must give up rather than try another form.
    if (s.substr(0, tag.size()) != tag) return false;
    s.remove_prefix(tag.size());
    size_t n = 0;
    if (allowNegative && n < s.size() && s[n] == '-') n++;
    size_t digits = n;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') n++;
    // Needs one to nine digits. The largest, 999999999, also fits int32_t, so later casts of the
    // number lose nothing.
    if (n == digits || n - digits > 9) return false;
    auto r = std::from_chars(s.data(), s.data() + n, out);
    if (r.ec != std::errc()) return false;
    s.remove_prefix(n);
    return true;
}

bool TakeDash(std::string_view& s) {
    if (s.empty() || s[0] != '-') return false;
    s.remove_prefix(1);
    return true;
}

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

}  // namespace

std::string MappingIdFor(const MappingKey& key) {
    std::string id = "P" + std::to_string(key.port) + "-";
    // Only the fields of the chosen target are written; after a round trip the other target's
    // fields hold their defaults.
    if (key.axisDirection) {
        id += "S" + std::to_string(static_cast<int>(key.stick)) + "-D" +
              std::to_string(static_cast<int>(key.direction));
    } else {
        id += "B" + std::to_string(key.bitmask);
    }
    switch (key.source) {
        case InputSource::Keyboard: id += "-KB" + std::to_string(key.input); break;
        case InputSource::Mouse: id += "-MB" + std::to_string(key.input); break;
        case InputSource::SdlButton: id += "-SDLB" + std::to_string(key.input); break;
        case InputSource::SdlAxis:
            // Axis 1 pushed negative gives "-SDLA1-AD-1", which is why the reader accepts a minus
            // sign for this number alone.
            id += "-SDLA" + std::to_string(key.input) + "-AD" + std::to_string(key.axisSign);
            break;
    }
    return id;
}

// For example, "P0-S1-D2-KB29" gives port 0, the right stick, up, and scancode 29.
std::optional<MappingKey> ParseMappingId(std::string_view s) {
    MappingKey key;
    int64_t v = 0;
    if (!TakeNumber(s, "P", false, v) || !InRange(v, 0, 3) || !TakeDash(s)) return std::nullopt;
    key.port = static_cast<uint8_t>(v);
    if (s.substr(0, 1) == "S") {
        key.axisDirection = true;
        if (!TakeNumber(s, "S", false, v) || !InRange(v, 0, 1) || !TakeDash(s)) return std::nullopt;
        key.stick = static_cast<StickIndex>(v);
        if (!TakeNumber(s, "D", false, v) || !InRange(v, 0, 3)) return std::nullopt;
        key.direction = static_cast<Direction>(v);
    } else {
        // A mask of 0 would name no button; masks with several bits set pass.
        if (!TakeNumber(s, "B", false, v) || !InRange(v, 1, 0xFFFF)) return std::nullopt;
        key.bitmask = static_cast<uint16_t>(v);
    }
    if (!TakeDash(s)) return std::nullopt;
    if (s.substr(0, 2) == "KB") {
        key.source = InputSource::Keyboard;
        if (!TakeNumber(s, "KB", false, v) || !InRange(v, 1, 0x1FF)) return std::nullopt;
    } else if (s.substr(0, 2) == "MB") {
        key.source = InputSource::Mouse;
        if (!TakeNumber(s, "MB", false, v) || !InRange(v, 0, static_cast<int>(MouseBtn::Forward)))
            return std::nullopt;
    } else if (s.substr(0, 4) == "SDLB") {
        key.source = InputSource::SdlButton;
        if (!TakeNumber(s, "SDLB", false, v) || !InRange(v, 0, SDL_CONTROLLER_BUTTON_MAX - 1))
            return std::nullopt;
    } else if (s.substr(0, 4) == "SDLA") {
        key.source = InputSource::SdlAxis;
        if (!TakeNumber(s, "SDLA", false, v) || !InRange(v, 0, SDL_CONTROLLER_AXIS_MAX - 1))
            return std::nullopt;
        // The sign needs its own variable because v still holds the axis number, stored in
        // key.input below.
        int64_t sign = 0;
        if (!TakeDash(s) || !TakeNumber(s, "AD", true, sign) || (sign != 1 && sign != -1))
            return std::nullopt;
        key.axisSign = static_cast<int32_t>(sign);
    } else {
        return std::nullopt;
    }
    key.input = static_cast<int32_t>(v);
    // Leftover text rejects the whole id, so "P0-B1-KB29x" gives nothing.
    if (!s.empty()) return std::nullopt;
    return key;
}

}  // namespace Ship

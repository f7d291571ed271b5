// Which gamepad drives which player: a pure function of what is connected,
// what each player remembers and who has a pad already.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zp2input {

struct PadIdentity {
    int32_t id = -1;    // SDL joystick instance id
    std::string key;    // model "/" serial or path
    std::string model;  // GUID text
    bool xbox = false;  // Xbox 360 or Xbox One
};

struct PadPlayer {
    int32_t id = -1;
    int player = -1;  // 0..3, or -1: drives nobody
    bool operator==(const PadPlayer&) const = default;
};

struct Placement {
    std::vector<PadPlayer> pairs;  // sorted by id, then player
    int players = 1;               // 1 + the highest of kb and every assigned player
};

// pads: every connected pad; remembered: each player's remembered key (only a
// text holding a "/" counts); current: the pairs from before. Pairs of pads no
// longer connected are dropped, new pads placed.
Placement PlacePads(const std::vector<PadIdentity>& pads, const std::array<std::string, 4>& remembered, int kb,
                    std::vector<PadPlayer> current);

// The identity key from the GUID text, serial and path (either may be empty).
std::string PadKey(const std::string& model, const std::string& serial, const std::string& path);

}  // namespace zp2input

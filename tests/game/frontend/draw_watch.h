// The front end's drawing and text calls as the game code made them: every
// wrapped call recorded in order (call_watch.h), with the answers the
// neighbours not yet written would give.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/call_watch.h"

namespace fetest {

// A character's width in pixels as the string width answers it (default 10).
inline std::map<uint16_t, int32_t> sWidths;
// The texts the text bank answers, by id (FrontEnd::Text when set).
inline std::map<int32_t, uint32_t> sTexts;
// Matrix slots handed out; 0 refuses them.
inline uint32_t sSlots = 0;
// The scene player: each advance moves the instance's frame by one.
inline bool sSceneAdvances = true;

// The calls of these names, in order.
std::vector<zp2test::WatchedCall> Calls(const std::vector<std::string>& names);
// Commands appended through the bounded emit.
struct Cmd {
    uint32_t w0, w1;
    bool operator==(const Cmd&) const = default;
};
std::vector<Cmd> Commands();

}  // namespace fetest

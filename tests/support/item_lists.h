// Item lists for a test: items placed in test memory with the end record
// after them, and a scripted handler that records every message it is sent
// and answers from the test's script (0 without one). Header only; the test
// links the item list code as game code.
#pragma once

#include <functional>
#include <vector>

#include "game/core/address.h"
#include "game/frontend/frontend.h"
#include "tests/support/game_core.h"

namespace itemkit {

struct Box {
    s32 x, y, w, h;
    u16 flags = 0;
    u32 handler = 0;  // 0: the scripted handler
};

struct Heard {
    s32 index, message;
    u32 argument;
    bool operator==(const Heard&) const = default;
};
inline std::vector<Heard> sHeard;
inline std::function<s32(const Heard&)> sScript;

inline s32 Scripted(u32, s32 index, s32 message, u32 argument, s32) {
    const Heard h{index, message, argument};
    sHeard.push_back(h);
    return sScript ? sScript(h) : 0;
}
inline u32 ScriptedWord() { return GameWord(reinterpret_cast<const void*>(&Scripted)); }
template <typename F>
u32 Word(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// The list's address; items at test memory offset `at`.
inline u32 List(const std::vector<Box>& boxes, u32 at = 0x20000) {
    ListItem* items = GamePtr<ListItem>(zp2test::TestWord(at));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        items[i] = {};
        items[i].handler = b.handler != 0 ? b.handler : ScriptedWord();
        items[i].x = b.x;
        items[i].y = b.y;
        items[i].width = b.w;
        items[i].height = b.h;
        items[i].flags = b.flags;
    }
    items[boxes.size()] = {};
    sHeard.clear();
    sScript = nullptr;
    return zp2test::TestWord(at);
}
inline ListItem& Item(u32 list, s32 i) { return GamePtr<ListItem>(list)[i]; }

// The messages of one number that the scripted items heard, in order.
inline std::vector<Heard> HeardOf(s32 message) {
    std::vector<Heard> out;
    for (const Heard& h : sHeard)
        if (h.message == message) out.push_back(h);
    return out;
}

}  // namespace itemkit

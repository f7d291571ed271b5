// What the racer attachments (drop shadow, contact sparks, light trails)
// share: their functions' address words, and one command at a time onto the
// deferred list in the frame's dynamic data. Private to the weapons folder.
#pragma once

#include "game/core/address.h"
#include "game/draw/emit.h"

namespace attachment {

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// Nothing is written once the dynamic data is full.
inline void Put(u32 w0, u32 w1) {
    const u32 at = EmitData(8);
    if (at == 0) return;
    GameStore32(at, w0);
    GameStore32(at + 4, w1);
}

}  // namespace attachment

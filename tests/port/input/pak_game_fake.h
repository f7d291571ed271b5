// The game's side of the pak store for plain tests: the save note's identity,
// a save-stream size the test sets, and a spy on the ghost conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "port/input/pak_store.h"

namespace zp2test {

struct GhostCall {
    const uint8_t* at;
    uint32_t length;
    int32_t direction;
};

// The identity PakGameIdentity answers (codes 0x3459 / 0x4E5A324F).
PakGameNote& FakeGameNote();
// What PakSaveStreamSize answers (0 at start, as the placeholder does).
extern uint32_t gFakeStreamSize;
extern std::vector<GhostCall> gGhostCalls;

}  // namespace zp2test

// Posting into the game's sound-effect request ring. Game threads are
// pre-empted only inside the game code section; this code lies outside it,
// so the full check, the fill and the advance of the write index are never
// split by another poster.
#pragma once

#include <cstdint>

#include "game/core/types.h"

extern "C" {
// Posts request: a start (command 1) takes the next handle and answers it;
// an update (2) or stop (3) answers its handle. 0: the ring is full, nothing posted.
// An update leaves the entry's sound id as it was.
uint32_t zp2_sound_post(const SoundRequest* request);
}

// Tests: called between the fill and the advance of the write index.
extern void (*gZp2SoundPostHook)();

// The ROM stream's reader for the game's decoders in other files.
#pragma once

#include "game/core/types.h"

// The next 32-bit big-endian word of the stream, moving on to the next chunk
// when the buffer is used up. False, and no word, when the stream has none.
bool RomStreamWord(RomStream* s, u32* word);

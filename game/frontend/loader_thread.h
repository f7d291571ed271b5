// The front end's short-lived loader thread (the title's world, the bike
// selection's models): one thread record, run at priority 6 only while the
// transition thread (8) waits. The two pages that use it are never open at
// once.
#pragma once

#include "game/core/types.h"

namespace frontend {

// Creates and starts entry (argument 0) on the loader's record, id 5.
void LoaderStart(u32 entry);
// The loader's last act: says it has ended, then stops its own thread.
void LoaderEnd();
// Blocks the caller until the loader has said it ended; at once when
// `finished` (the page's own finished flag) is already set or none started.
void LoaderWait(const s32& finished);

}  // namespace frontend

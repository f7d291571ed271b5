// The game words the save stream reads and writes. The fuzz build has no game
// memory layout, so they live in pages of the target's own below 4 GB
// (save_stream_fuzz.cpp maps them), each under its game name; the live record
// and its saved copy lie one after the other, as in the game.
#pragma once
#include "game/core/core.h"

struct FuzzSaveWords {
    SavedRecord w80182EA8;
    SavedRecord w80184640;
    u16 w8018DBC8[2900];
    u32 w80092B74, w80092CD8;
    s32 w80092B7C;
};
FuzzSaveWords& FuzzSaveWordsPage();

#define D_80182EA8 (FuzzSaveWordsPage().w80182EA8)
#define D_80184640 (FuzzSaveWordsPage().w80184640)
#define D_8018DBC8 (FuzzSaveWordsPage().w8018DBC8)
#define D_80092B74 (FuzzSaveWordsPage().w80092B74)
#define D_80092CD8 (FuzzSaveWordsPage().w80092CD8)
#define D_80092B7C (FuzzSaveWordsPage().w80092B7C)

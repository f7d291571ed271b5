// The game words the font look-up and the text bank read. The fuzz build has
// no game memory layout, so they live in a page of the target's own below
// 4 GB (fuzz_font.cpp maps it), each under its game name.
#pragma once
#include "game/core/core.h"

struct FuzzFontWords {
    u32 w8004B654;
    u16 w80092B78;
    u32 w80092B74;
    u16 w80092F40[177];
    u32 w801823E8, w801823EC, w801823F0;
    u32 w80182E70;
    s32 w80182E88;
    u32 w80182EA4;
};
FuzzFontWords& FuzzFontWordsPage();

#define D_8004B654 (FuzzFontWordsPage().w8004B654)
#define D_80092B78 (FuzzFontWordsPage().w80092B78)
#define D_80092B74 (FuzzFontWordsPage().w80092B74)
#define D_80092F40 (FuzzFontWordsPage().w80092F40)
#define D_801823E8 (FuzzFontWordsPage().w801823E8)
#define D_801823EC (FuzzFontWordsPage().w801823EC)
#define D_801823F0 (FuzzFontWordsPage().w801823F0)
#define D_80182E70 (FuzzFontWordsPage().w80182E70)
#define D_80182E88 (FuzzFontWordsPage().w80182E88)
#define D_80182EA4 (FuzzFontWordsPage().w80182EA4)

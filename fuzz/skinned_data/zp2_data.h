// The game words the skinned-model loader and skinning use. The fuzz build
// has no game memory layout, so they live in a page of the target's own
// below 4 GB (fuzz_skinned.cpp maps it), each under its game name.
#pragma once
#include "game/core/core.h"

struct FuzzSkinWords {
    u32 w8004B6F8, w8004B700, w8004B708, w8004B710, w8004B718, w8004B720, w8004B728, w8004B730, w8004B738,
        w8004B740, w8004B748, w8004B750, w8004B758, w8004B760;
    u32 w8018F270;
    u32 w8018F280[13];
    u32 w8018F2C0[4];
    u8 w8018F2D0[32];
    u32 w8018F310;
    u8 w8018F378[304], w8018F4A8[304], w8018F5D8[304];
};
FuzzSkinWords& FuzzSkinWordsPage();

#define D_8004B6F8 (FuzzSkinWordsPage().w8004B6F8)
#define D_8004B700 (FuzzSkinWordsPage().w8004B700)
#define D_8004B708 (FuzzSkinWordsPage().w8004B708)
#define D_8004B710 (FuzzSkinWordsPage().w8004B710)
#define D_8004B718 (FuzzSkinWordsPage().w8004B718)
#define D_8004B720 (FuzzSkinWordsPage().w8004B720)
#define D_8004B728 (FuzzSkinWordsPage().w8004B728)
#define D_8004B730 (FuzzSkinWordsPage().w8004B730)
#define D_8004B738 (FuzzSkinWordsPage().w8004B738)
#define D_8004B740 (FuzzSkinWordsPage().w8004B740)
#define D_8004B748 (FuzzSkinWordsPage().w8004B748)
#define D_8004B750 (FuzzSkinWordsPage().w8004B750)
#define D_8004B758 (FuzzSkinWordsPage().w8004B758)
#define D_8004B760 (FuzzSkinWordsPage().w8004B760)
#define D_8018F270 (FuzzSkinWordsPage().w8018F270)
#define D_8018F280 (FuzzSkinWordsPage().w8018F280)
#define D_8018F2C0 (FuzzSkinWordsPage().w8018F2C0)
#define D_8018F2D0 (FuzzSkinWordsPage().w8018F2D0)
#define D_8018F310 (FuzzSkinWordsPage().w8018F310)
#define D_8018F378 (FuzzSkinWordsPage().w8018F378)
#define D_8018F4A8 (FuzzSkinWordsPage().w8018F4A8)
#define D_8018F5D8 (FuzzSkinWordsPage().w8018F5D8)

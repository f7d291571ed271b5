// The game words the font look-up and the text bank read, as ordinary
// variables: the fuzz build has no game memory layout.
#pragma once
#include "game/core/core.h"

extern "C" {
extern u32 D_8004B654;
extern u16 D_80092B78;
extern u32 D_80092B74;
extern u16 D_80092F40[177];
extern u32 D_801823E8;
extern u32 D_801823EC;
extern u32 D_801823F0;
extern u32 D_80182E70;
extern s32 D_80182E88;
extern u32 D_80182EA4;
}

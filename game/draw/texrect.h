// What the 2-D drawers share: the list writes, the standard block load of a
// texture into render tile 0 and the texture rectangle on the 320 x 240
// screen, scaled to the real one.
#pragma once

#include "game/draw/draw.h"
#include "game/core/types.h"

// Appends one command at the write pointer whose address is list; on the
// frame's own list the take is bounded (emit.h).
void DrawAppend(u32 list, u32 w0, u32 w1);

// The block load of e's texture (nothing for a texel size other than 16, 8
// or 4), render tile 0 set to its format, palette and clamping.
void DrawLoadTexture(u32 list, const QuadTexture& e);

// Loads a palette of entries RGBA16 colours (256 or 16) for the
// colour-indexed textures that follow.
void DrawLoadPalette(u32 list, u32 palette, u32 entries);

// A texture rectangle of render tile 0 whose corners are given in quarter
// pixels of the 320 x 240 screen; scaleX and scaleY (16.16) are the texture's
// magnification and (s, t) its start in 10.5 texels, moved on by what the left
// and top edges clip.
void DrawTexRect(u32 list, s32 left, s32 top, s32 right, s32 bottom, s32 s, s32 t, u32 scaleX, u32 scaleY);

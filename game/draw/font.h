// The font's records as the text drawers read them, and the glyph look-up
// behind func_80063F7C for callers on the host's own stack.
#pragma once

#include "game/core/core.h"

inline u32 SetFont(const TreeVariant& v) { return v.bytes[0]; }
inline s32 SetSize(const TreeVariant& v) { return v.bytes[1]; }

inline u32 GlyphWidth(const TreeGlyph& g) { return g.bytes[0]; }
inline u32 GlyphHeight(const TreeGlyph& g) { return g.bytes[1]; }
inline u32 GlyphTop(const TreeGlyph& g) { return g.bytes[2]; }
// Bitmap rows are whole multiples of 16 texels.
inline u32 GlyphLine(const TreeGlyph& g) { return (GlyphWidth(g) + 15) & ~15u; }
// A length of the glyph at a 16.16 scale, in pixels.
inline s32 GlyphScaled(u32 length, u32 scale) { return s32((scale * length) >> 16); }
inline s32 GlyphAdvance(const TreeGlyph& g, u32 scale) { return GlyphScaled(GlyphWidth(g), scale); }

// The glyph record drawing code at the current font and size (0 for none),
// its scale and, when accent is given, the accent glyph drawn over it.
u32 FontLookup(u32 code, u32& scale, u32* accent);

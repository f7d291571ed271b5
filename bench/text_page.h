// What the text benchmarks share: a font of one range of 40 codes from 'A'
// with one set of 8 x 8 glyphs, as the load leaves it (the space has no glyph,
// so it is a gap), the glyph queue's areas, and a new frame and text block
// for each page.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

namespace textpage {

constexpr int kCharacters = 40;
constexpr u32 kFirst = 'A';

struct Font {
    TreeHeader header;
    TreeRange range;
    u32 pad;
    TreeVariant set;
    TreeGlyph glyphs[kCharacters];
    u8 bitmaps[kCharacters][64];
};

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) inline Font sFont;
alignas(16) inline u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) inline QuadTexture sTable[32];
alignas(16) inline GlyphNode sNodes[1024];
alignas(16) inline GlyphRun sRuns[64];
inline u32 sPageStart;

inline void Setup() {
    const u32 base = GameWord(&sFont);
    sFont.header = {1, 0, base + u32(offsetof(Font, range))};
    sFont.range = {u16(kFirst), kCharacters, 1, 0, base + u32(offsetof(Font, set))};
    sFont.set = {{0, 8}, kCharacters, base + u32(offsetof(Font, glyphs))};
    for (int i = 0; i < kCharacters; ++i) {
        sFont.glyphs[i] = {{8, 8, 7, 0}, GameWord(sFont.bitmaps[i])};
        std::memset(sFont.bitmaps[i], i, 64);
    }
    D_801823E8 = base;
    D_8004B654 = sizeof(Font);
    D_801821E8 = GameWord(sTable);
    D_80182408 = GameWord(sNodes);
    D_80182410 = GameWord(sRuns);
    D_80178694 = D_8017869C = 1.0f;
    D_8017CA44 = 320;
    D_80173C18 = 240;
}

// Answers the main list pointer's address.
inline u32 StartPage() {
    func_8006CF98(GameWord(sTaskBuffer), 0);
    sPageStart = D_80173CC0;
    const u32 main = GameWord(&D_80173CC0);
    func_80065224(main);
    func_800652D8(main);
    return main;
}

inline double Commands() { return double(D_80173CC0 - sPageStart) / 8; }

}  // namespace textpage

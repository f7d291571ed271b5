// Game drawing as the rest of the game calls it: the frame, text, scenes and
// models. Addresses are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// A scene player's instance; the fields read outside the player.
struct SceneInstance {
    u32 script;
    s32 frame;
    u8 pad8[4];
    s32 frameCount;
    u8 pad16[2744];
};
static_assert(sizeof(SceneInstance) == 2760);
static_assert(offsetof(SceneInstance, frame) == 4);
static_assert(offsetof(SceneInstance, frameCount) == 12);

extern "C" {
// The text bank: (re)load it (1 on success, any argument ignored), its marker
// word (0 when none is loaded), the address of 16-bit text id (0 when none).
s32 func_80061800();
u32 func_80061884();
u32 func_80061894(s32 id);

// Text: the glyph batch from the resource area; font, size, colour 0xRRGGBB
// and the output switch; the glyph entry of a character (scale stored through
// scaleOut).
void func_80063DF0();
void func_80063E2C(s32 font);
void func_80063E4C(s32 size);
void func_80063ED0(s32 spacing);
void func_80063EF4(u32 colour);
void func_80063F18(s32 on);
u32 func_80063F7C(u32 code, u32 scaleOut, u32 secondOut);

// Text blocks in a display list: begin, end, quads at a screen depth.
void func_80065224(u32 list);
void func_80065274(u32 list);
void func_80065370(u32 list, s32 depth);
// Copies a 0-terminated 16-bit text (null copies the empty one); answers the
// address of the copied terminator.
u32 func_80065618(u32 destination, u32 source);
// A 16-bit text's width in pixels at the current font and size.
s32 func_80065560(u32 text);
// Lays text out by the game's format codes; answers the vertical advance.
s32 func_80066574(u32 list, u32 format, ...);

// The sprite batch: a screen quad (corner colours 0xAABBGGRR), the flush.
void func_80060960(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 sExtent, s32 tExtent, u32 c0, u32 c1, u32 c2,
                   u32 c3);
void func_8006114C(u32 list);
// Images: begin, end, image n of a bank at quarter pixels with a 16.16 scale.
void func_80073368(u32 list);
void func_800733A8(u32 list);
void func_80074E6C(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale);

// The scene player: clear an instance, bind a script, position (restart: from
// the start), advance by frames, draw, release its elements.
void func_8009DC54(u32 instance);
void func_8009E098(u32 script, u32 instance);
void func_8009E318(u32 instance, s32 frame, s32 restart);
void func_8009E3E4(u32 instance, f32 frames);
void func_8009EDA8(u32 instance);
void func_8009EEFC(u32 instance);

// The frame: graphics task start (answers the task record), frame start, the
// race frame's display list, frame end.
u32 func_8006CE9C(u32 taskBuffer, u32 listBytes);
void func_8006CF98(u32 taskBuffer, s32 flag);
void func_8006D1EC();
void func_800701C8();

// Scenes and models: scene assets by kind, the rider animation table, skinned
// rider model n (0 to 12).
void func_8009F528(s32 kind);
void func_800AE1C8();
void func_800AE368(s32 n);

// Race set-up: the HUD palettes, the race message text (game mode 14).
void func_80102850();
void func_8010AAC8();
}

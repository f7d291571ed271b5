// The on-screen keyboard and what it serves: name entry, the controller
// layout page and the progress password.
#pragma once

#include "game/core/core.h"

// The keyboard's page, its symbol rings and the titles that choose them.
constexpr s32 kPasswordTitle = 195;
constexpr s32 kEditRoom = 15;  // characters, with the terminator 16 bytes
constexpr s32 kTitleRoom = 79;  // characters before the backdrop lights

extern "C" {
// Opens the keyboard on an 8-bit text buffer: at most maxLength characters
// (above 15: 15), callback(accepted, callbackArg) when it closes, the title's
// %1 replaced by the 16-bit text formatArg when that is non-zero.
void func_800C1408(s32 title, s32 maxLength, u32 buffer, u32 callbackArg, u32 callback, u32 formatArg);
s32 func_800C0C24(u32 inputs, u32 page, s32 message, s32 x, s32 index);
// The edit buffer as a cheat password: its bit toggled, 1; else 0.
s32 func_800C0B34();
// 8-bit texts equal with A to Z folded to lower case: 0, else -1.
s32 func_800C0ACC(u32 a, u32 b);
// The next (next non-zero) or previous variant of a character in its group.
s32 func_800C0A30(s32 character, s32 next);

// Name entry for a profile; its callback.
void func_800DFEFC(u32 profile, u32 copyTarget, u32 formatArg, s32 fromRecord);
void func_800DFDB0(s32 accepted, u32 profile);

// The controller layout page, a button assigned to an item's action, a
// button's glyph.
s32 func_800BD958(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800BD754(u32 buttons, s32 item, u32 pressed);
void func_800BD864(u32 button);

// The progress password of the live record into text (12 characters and a
// 0); a typed one merged into the live record (1), or refused (0, unchanged).
void func_800DF4C0(u32 text);
s32 func_800DF880(u32 text);

// The password entry's callback: the typed password checked and answered; the
// language page; the language's flag on a waving sheet, picture index of a
// picture resource (a handle).
void func_800CA4C0(s32 confirmed);
s32 func_800CAF98(u32 inputs, u32 page, s32 message, s32 x, s32 index);
void func_800CABA0(u32 sheet, u32 resource, s32 index);
}

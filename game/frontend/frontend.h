// The front end as the rest of the game calls it. Addresses are 32-bit
// address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// One text of the help bar and how far its showing has got.
struct HelpEntry {
    s32 text;     // a text id (>= 0) or the address of a text
    s32 owner;    // who pushed it; 0 none
    s32 lines;    // counted at the push
    s32 line;     // shown now; -1 not started
    s32 width;    // scroll width in pixels; 0 stands still
    s32 timer;    // counts down once per update
    s32 alpha;    // 0 to 255
    s32 closing;
};
static_assert(sizeof(HelpEntry) == 32);
static_assert(offsetof(HelpEntry, line) == 12);
static_assert(offsetof(HelpEntry, width) == 16);
static_assert(offsetof(HelpEntry, timer) == 20);
static_assert(offsetof(HelpEntry, alpha) == 24);
static_assert(offsetof(HelpEntry, closing) == 28);

extern "C" {
// Enters the front end (0 the title, 1 after a demo race).
void func_800C0810(s32 state);
// Changes the front-end page.
void func_800C9138(u32 page, s32 flag);
// The post-race results by game mode.
void func_800CD200(s32 flag);
// The save stream written to buffer (none: 0) and its size in bytes.
s32 func_800DD418(u32 buffer);
// The save stream: its size in bytes; its reader, handed to the pak read
// request, which calls it with the pak thread's arguments.
s32 func_800DD984();
void func_800DDC5C(...);
// The pak message and note screens' updates.
void func_800DBBB8(u32 inputs, s32 focused);
void func_800DC2A4(u32 inputs, s32 focused);

// The looping background scene behind the pages: start from an archive
// entry, stop, advance one update, draw.
void func_800D40A8(s32 entry);
void func_800D4140();
void func_800D41A0();
void func_800D422C();

// The help bar. Its text reader: point it at a text, the next character (0
// at the end), the length of the rest of the line.
void func_800D72A0(s32 text);
u32 func_800D7300();
s32 func_800D7344();
// An entry's current line laid out (drawn when draw is set): its width.
s32 func_800D73C4(u32 entry, s32 draw, s32 alpha, u32 scrollsOut);
void func_800D7C0C(u32 entry, s32 line);
// Push a text, remove texts (0 matches any), restart the oldest.
void func_800D8100(s32 text, s32 owner);
void func_800D835C(s32 text, s32 owner, s32 immediate);
void func_800D8570();
// The help-bar screen D_800E40F8's callbacks.
void func_800D7B40(u32 context);
void func_800D7BC4(u32 context);
void func_800D7C84(u32 context, s32 focused);
void func_800D7EBC(u32 context, s32 focused);

// The message box: open (unless it shows), close request, and the callbacks
// of its screen D_800E4118.
void func_800DAC0C(s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
void func_800DAD08();
void func_800DAD24(u32 context);
void func_800DAD2C(u32 context);
void func_800DAD34(u32 context, s32 focused);
void func_800DAEC4(u32 context, s32 focused);

// Model data: a heap block for an archive entry, the entry unpacked there
// with its display lists pointed at it, and a packed mesh decoded (no buffer:
// into a new resource handle, answered; else the decoded size).
u32 func_800DA858(s32 entry);
u32 func_800DA87C(s32 entry, u32 buffer);
u32 func_800DA8E8(u32 romAddress, u32 buffer);
}

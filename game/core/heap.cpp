// The game heap: one top that grows from a base towards a fixed limit, reset
// between phases, with two pools that can serve a block first. The words hold
// host addresses of game memory, so the base and limit are those of their
// symbols.
#include "game/core/address.h"
#include "game/core/core.h"
#include "port/assets/assets.h"
#include "zp2_data.h"

namespace {

// Sizes are rounded and compared in 64 bits: the console's 32-bit sums let a
// size near 2 GiB wrap round and a negative one move the top backwards.
s64 Rounded(s32 size) { return (s64(size) + 15) & ~s64(15); }

bool ArenaHolds(u32 next, u32 remaining, s64 rounded) { return next != 0 && s64(s32(remaining)) >= rounded; }

u32 TakeFrom(u32& next, u32& remaining, s64 rounded) {
    u32 block = next;
    next = u32(next + rounded);
    remaining = u32(s64(s32(remaining)) - rounded);
    return block;
}

u32 Granted(u32 block, s64 rounded) {
    zp2_heap_alloc(GamePtr(block), u32(rounded));
    return block;
}

}  // namespace

extern "C" {

void func_8004D330() { D_80090D10 = D_80090CF8; }

void func_8004D344() { D_80090CF8 = D_80090D10; }

void func_8004D358() { D_80090CF8 = D_80090CFC != 0 ? D_80090CFC : GameWord(D_801A3000); }

u32 func_8004D380() { return D_80090D08 != 0 ? D_80090D08 : D_80090CF8; }

void func_8004D3A8(u32 start, s32 size) {
    D_80090D00 = start;
    D_80090D04 = u32(size);
    if (size > 0) func_80061A9C(start, 0, u32(size));
    if (u32 m = start % 16) {
        D_80090D00 = start + (16 - m);
        D_80090D04 = u32(s64(size) - (16 - m));
    }
}

void func_8004D420() { D_80090D00 = D_80090D04 = 0; }

u32 func_8004D434(s32 size) {
    if (size < 0) return 0;
    const s64 rounded = Rounded(size);
    if (ArenaHolds(D_80090D08, D_80090D0C, rounded)) return Granted(TakeFrom(D_80090D08, D_80090D0C, rounded), rounded);
    const u32 block = D_80090CF8;
    if (u64(block) + u64(rounded) > GameWord(D_803DA400)) return 0;  // may end exactly at the limit
    D_80090CF8 = u32(block + rounded);
    return Granted(block, rounded);
}

u32 func_8004D4A8(s32 size) {
    if (size < 0) return 0;
    const s64 rounded = Rounded(size);
    if (ArenaHolds(D_80090D00, D_80090D04, rounded)) return Granted(TakeFrom(D_80090D00, D_80090D04, rounded), rounded);
    return func_8004D434(size);
}

u32 func_8004D504(u32 romAddress, s32 size) {
    const u32 block = func_8004D4A8(size);
    // The console went on to read into address 0; the host would fault.
    if (block != 0) func_8004D138(romAddress, block, u32(size));
    return block;
}

}  // extern "C"

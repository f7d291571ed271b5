// Data modules: self-contained blocks of game data whose pointers are
// offsets from their start, placed in the heap, converted, and relocated by
// their own tables; and the small loaders of size-prefixed packed blocks.
#include <cstddef>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/assets/assets.h"
#include "port/ultra/devices.h"
#include "zp2_data.h"

namespace {

constexpr u32 kOffset = 0xFFFFFF;

PackedBlockHeader& LastHeader() { return *GamePtr<PackedBlockHeader>(GameWord(D_80192880)); }
static_assert(sizeof(D_80192880) == sizeof(PackedBlockHeader));

// Reads a packed block's header; answers its unpacked size.
u32 ReadBlockHeader(u32 romAddress) {
    func_8004D138(romAddress, GameWord(D_80192880), sizeof(PackedBlockHeader));
    zp2_swap32s(D_80192880, 1);
    return LastHeader().size;
}

// A block of the header's size unpacked by the decoder; 0 when the heap has
// no room (the console unpacked into address 0, where the host would fault).
u32 UnpackBlock(u32 romAddress, u32* size, void (*decode)(u32, u32, u32)) {
    *size = ReadBlockHeader(romAddress);
    const u32 block = func_8004D4A8(s32(*size));
    if (block != 0) decode(romAddress + 4, block, *size);
    return block;
}

// The console's output limit of 0x7FFFFFFF let the stream write on past the
// block; the header's size is where the module ends.
void Lzss(u32 source, u32 destination, u32 size) { func_8005BDD0(source, destination, size); }
void Lzhuf(u32 source, u32 destination, u32 size) { func_8005BDB4(source, destination, size); }

// The relocation pairs and the segment-command slots. The tables come from
// the ROM; a pair, an offset or a slot that would lie outside the module's
// size bytes is skipped, and each walk ends at the module's end.
void Relocate(u32 header, u32 row, u32 base, u32 size) {
    const u32 relocations = GameLoad32(header + offsetof(ModuleHeader, relocations));
    const u32 segmentSlots = GameLoad32(header + offsetof(ModuleHeader, segmentSlots));
    if (relocations != 0) {
        for (u64 at = relocations & kOffset; at + sizeof(ModuleRelocation) <= size; at += sizeof(ModuleRelocation)) {
            const u32 target = GameLoad32(base + u32(at));
            const u32 mask = GameLoad32(base + u32(at) + 4);
            if (target == 0) break;
            const u32 g = target & kOffset;
            if (u64(g) + 4 > size) continue;
            const u32 w = GameLoad32(base + g);
            const u32 v = base + (w & mask & kOffset);
            GameStore32(base + g, (v & mask) | (w & ~mask));
        }
    }
    if (segmentSlots != 0) {
        const u32 command = 0xDB060000 + (GamePtr<ModuleRow>(row)->segment & 0x3FFF) * 4;
        for (u64 at = segmentSlots & kOffset; at + 4 <= size; at += 4) {
            const u32 offset = GameLoad32(base + u32(at));
            if (offset == 0) break;
            const u32 slot = offset & kOffset;
            if (u64(slot) + 8 > size) continue;
            GameStore32(base + slot, command);
            GameStore32(base + slot + 4, func_8007D688(base));
        }
    }
}

// The root offset becomes the main record's address.
void PlaceRoot(u32 header, u32 base) { GameStore32(header, base + (GameLoad32(header) & kOffset)); }

// An LZSS block converted as a module whose header is at its start.
u32 PackedModule(u32 romAddress, u32* size) {
    const u32 block = UnpackBlock(romAddress, size, Lzss);
    if (block != 0) zp2_convert_module(GamePtr(block), GamePtr(block), *size);
    return block;
}

}  // namespace

extern "C" {

u32 func_8004D550(u32 romAddress) {
    u32 size;
    return PackedModule(romAddress, &size);
}

u32 func_8004D5B4(u32 romAddress) {
    u32 size;
    return UnpackBlock(romAddress, &size, Lzhuf);
}

void func_8004D618(u32 romAddress, u32 destination) {
    func_8004D138(romAddress, destination, sizeof(PackedBlockHeader));
    zp2_swap32s(GamePtr(destination), 1);
    func_8005BDB4(romAddress + 4, destination, GameLoad32(destination));
}

void func_8004D65C(u32 header, u32 row, u32 base) { Relocate(header, row, base, GamePtr<ModuleRow>(row)->size); }

u32 func_8004D7A0(u32 row) {
    u32 size;
    const u32 base = PackedModule(GamePtr<ModuleRow>(row)->romAddress, &size);
    if (base == 0) return 0;
    Relocate(base, row, base, size);
    PlaceRoot(base, base);
    func_8007BCA8();  // whole-cache write-back
    return base;
}

u32 func_8004D808(u32 row) {
    const ModuleRow r = *GamePtr<ModuleRow>(row);
    const u32 top = D_80090CF8;
    if (u64(top) + r.size > GameWord(D_803DA400)) return 0;
    zp2_heap_alloc(GamePtr(top), r.size);
    func_8004D138(r.romAddress, top, r.size);
    const u32 header = top + (r.header & kOffset);
    zp2_convert_module(GamePtr(top), GamePtr(header), r.size);
    Relocate(header, row, top, r.size);
    PlaceRoot(header, top);
    D_80090CF8 = top + r.size;
    func_8007BCA8();  // whole-cache write-back
    return header;
}

}  // extern "C"

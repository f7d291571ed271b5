// In-place conversion of the game's assets as they are read from the ROM.
// Game code passes host addresses of game memory (below 4 GB) and lengths in
// bytes; every converter works on records at any alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A host range a converter has already turned to host order.
struct Zp2HostRange {
    void* ptr;
    size_t length;
};

// Converts the display lists in the static data of the N64 range [lo, hi);
// appends the host ranges it converted to `converted` when given. Answers the
// number of lists converted.
int Zp2ConvertStaticDls(uint32_t lo, uint32_t hi, std::vector<Zp2HostRange>* converted);

extern "C" {
// Every block the game heap hands out (block 0 is none): the byte-order
// bookkeeping forgets what the area held before.
void zp2_heap_alloc(void* block, uint32_t size);

// Builds the conversion rules for data the game reads from the ROM later.
void zp2_assets_init();
// Converts, in place, the assets that the length bytes just read from ROM
// offset to destination cover.
void zp2_convert_dma(uint32_t offset, void* destination, uint32_t length);

// Reverse the byte order of n consecutive 32-bit or 16-bit values in place.
void zp2_swap32s(void* address, uint32_t n);
void zp2_swap16s(void* address, uint32_t n);

void zp2_convert_asset(uint32_t n, void* address, uint32_t length);
void zp2_convert_pack(void* pack, uint32_t length);
void zp2_convert_module(void* module, void* header, uint32_t size);
void zp2_convert_resource(uint32_t id, void* address, uint32_t size);
void zp2_convert_track_blk(void* data, uint32_t length, uint32_t headerOffset);
void zp2_convert_anim_table(void* address, uint32_t length);
void zp2_convert_skinned(void* address, uint32_t length);

// A time-trial ghost from the N64 form to the host form.
void zp2_convert_ghost(void* record, uint32_t length);
// Direction 0: N64 form to host form; any other: host form to N64 form.
void zp2_save_ghost(void* record, uint32_t length, int32_t direction);

// A buffer the game's own loader converted (kind 1 to 4).
void zp2_heap_kind(void* address, uint32_t length, uint32_t kind);
// A host-order view of the 16-byte (flag non-zero) or 56-byte record there.
void* zp2_stray_view(void* address, uint32_t flag);

// The game's sound bank file set-up: converts and relocates the bank file at
// `file` in place; wave data offsets become ROM addresses from `sampleRom`.
void func_8007D8CC(uint32_t file, uint32_t sampleRom);
}

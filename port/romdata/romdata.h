// ROM data as the game and the renderer reach it: the loaded ROM image, the
// unpacked code regions, N64-to-host address translation, the LZHUF service
// for the game's own unpacker, and the overlay hooks.
#pragma once

#include <cstdint>

extern "C" {
// The loaded ROM image (big-endian), null while none is loaded; its size in
// bytes goes to `sizeOut` when given.
uint8_t* zp2_rom(uint32_t* sizeOut);
// The unpacked region bytes (big-endian) of the N64 range, when one region
// holds all of it; else null.
const uint8_t* zp2_image(uint32_t n64Address, uint32_t length);

// Host pointer of an N64 address (a game function's entry gives the native
// function), or null.
void* zp2_n64_to_pc(uint32_t n64Address);
// N64 address of a host pointer into game memory, or 0.
uint32_t zp2_pc_to_n64(const void* hostPointer);
// A 32-bit word in N64 terms: host addresses of game memory become N64 ones.
uint32_t zp2_n64_word(uint32_t value);

// Decodes an LZHUF block from the ROM for the game's unpacker: 1 when
// `destination` holds `size` bytes, 0 when the game must decode it itself.
int32_t zp2_unlzhuf(uint32_t romAddress, void* destination, uint32_t size);
// The game's byte-at-a-time LZHUF reader: 1 when the port serves the stream.
int32_t zp2_lzhuf_stream_begin(uint32_t romAddress);
int32_t zp2_lzhuf_stream_active();
// The next byte of the stream, 0 past its end.
int32_t zp2_lzhuf_stream_byte();

// Called before the game unpacks `size` bytes to `hostPointer`: 1 when that
// was an overlay load served here (the caller unpacks nothing).
int32_t zp2_overlay_load(void* hostPointer, uint32_t size);
// A heap block the game hands out: retires an overlay whose area it lies in.
void zp2_area_reused(void* hostPointer);
}

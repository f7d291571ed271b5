// Packed files tagged with their packing, as the archive and the packs hold
// them: unpacked through the ROM stream by the tag.
#pragma once

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/romdata.h"

// Four characters read as a big-endian word.
constexpr u32 PackingTag(const char (&t)[5]) { return u32(t[0]) << 24 | u32(t[1]) << 16 | u32(t[2]) << 8 | u32(t[3]); }

// False for a tag other than "LZSS", "LHUF" and "COPY": nothing unpacked.
inline bool UnpackTagged(u32 tag, u32 source, u32 destination, u32 size, u32 packedSize) {
    if (tag == PackingTag("LZSS")) {
        // The LZ-Huffman block says so itself when it lands in an overlay's area.
        zp2_area_reused(GamePtr(destination));
        func_8005AC70(source, destination, size, packedSize);
    } else if (tag == PackingTag("LHUF")) {
        func_8005B224(source, destination, size);
    } else if (tag == PackingTag("COPY")) {
        zp2_area_reused(GamePtr(destination));
        func_8005AB80(source, size, destination);
    } else {
        return false;
    }
    return true;
}

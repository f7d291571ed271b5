// Front-end model data without the ROM stream or the archive, so the decoder
// and the relocation can be driven from any bytes.
#pragma once

#include "game/core/types.h"

namespace packed_mesh {

// The next byte of a packed stream.
using NextByte = u32 (*)(void* source);

struct Header {
    u32 commands;  // the display list takes commands x 8 bytes
    u32 vertices;  // then vertices x 16 bytes
    u32 Size() const { return commands * 8 + vertices * 16; }
};

Header ReadHeader(NextByte next, void* source);

// Decodes the records after the header into buffer (Size() bytes): F3DEX2
// vertex loads and triangles, then G_ENDDL. A stream that would write past
// its header's counts, or reads on without an end record, is cut there and
// logged once under where (its ROM position).
void Decode(const Header& header, NextByte next, void* source, u32 buffer, u32 where);

// Points each display list named by the leading offset list of a model of
// size bytes at buffer at the model itself (segment 5); an offset whose list
// would end past the model is skipped and logged once.
void Relocate(u32 buffer, u32 size);

}  // namespace packed_mesh

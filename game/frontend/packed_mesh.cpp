// Packed meshes and relocatable models, checked against the sizes they come
// with: the console trusted both.
#include "game/frontend/packed_mesh.h"

#include "game/core/address.h"
#include "port/log/log.h"

namespace packed_mesh {

namespace {

constexpr u32 kEndList = 0xDF000000;
constexpr u32 kTri1 = 0x05000000;
constexpr u32 kTri2 = 0x06000000;
constexpr u32 kVertices = 0x01000000;
// Offset 0x14 is the fifth four-byte entry after entry 0 in the segment table.
constexpr u32 kSegment5 = 0xDB060014;

// Three five-bit vertex numbers become three bytes, each doubled as F3DEX2 expects. Vertices 1, 2,
// 3 packed as 0x0443 give 0x020406.
u32 Packed(u32 t) { return (t >> 10 & 31) << 17 | (t >> 5 & 31) << 9 | (t & 31) << 1; }

struct Writer {
    Header h;
    u32 buffer;
    u32 at = 0;      // next command, from the buffer start
    u32 vertex = 0;  // next free vertex
    // With two commands there is room at 0 but not at 8, which is kept for the end. Put does not
    // check, so callers ask here first.
    bool Room() const { return at + 16 <= h.commands * 8; }  // one command and G_ENDDL
    void Put(u32 w0, u32 w1) {
        u32* cmd = GamePtr<u32>(buffer + at);
        cmd[0] = w0;
        cmd[1] = w1;
        at += 8;
    }
};

}  // namespace

// Both counts are high byte first: 01 02 00 10 means 258 commands and 16 vertices. Decode counts
// these four bytes as already read.
Header ReadHeader(NextByte next, void* source) {
    Header h;
    h.commands = (next(source) & 0xFF) << 8;
    h.commands |= next(source) & 0xFF;
    h.vertices = (next(source) & 0xFF) << 8;
    h.vertices |= next(source) & 0xFF;
    return h;
}

void Decode(const Header& header, NextByte next, void* source, u32 buffer, u32 where) {
    Writer w{header, buffer};
    // Bytes a mesh within its counts can take, header included.
    const u32 budget = 4 + 2 * header.Size();
    u32 read = 4;
    bool held = false;
    u32 first = 0;
    // Past the budget only the end record itself may still be read.
    auto take = [&](u32& byte, bool lead = false) {
        if (read > budget) return false;
        ++read;
        byte = next(source) & 0xFF;
        return read <= budget || (lead && byte == 0xC0);
    };
    for (;;) {
        u32 lead;
        if (!take(lead, true)) break;
        if ((lead & 0x80) == 0) {
            u32 low;
            if (!take(low)) break;
            const u32 tri = (lead & 0x7F) << 8 | low;
            // Triangles wait for a partner so that two share one command.
            if (!held) {
                first = tri;
                held = true;
                continue;
            }
            if (!w.Room()) break;
            w.Put(kTri2 | Packed(first), Packed(tri));
            held = false;
            continue;
        }
        // An odd triangle must go out before the next vertex load replaces the vertices it names,
        // or before the list ends.
        if (held) {
            if (!w.Room()) break;
            w.Put(kTri1 | Packed(first), 0);
            held = false;
        }
        if (lead == 0xC0) {
            // Room has kept these eight bytes free; a header of no commands has no space even for
            // the end.
            if (header.commands > 0) w.Put(kEndList, 0);
            return;
        }
        if ((lead & 0xE0) != 0x80) continue;  // ignored codes
        // 0x80 loads one vertex, 0x9F loads 32.
        const u32 n = (lead & 0x1F) + 1;
        if (!w.Room() || w.vertex + n > header.vertices) break;
        // Vertices start after the whole command area the header declares, not after the commands
        // written so far.
        const u32 vertexAt = buffer + header.commands * 8 + w.vertex * 16;
        w.Put(kVertices | n << 12 | n << 1, vertexAt);
        bool whole = true;
        for (u32 i = 0; i < n && whole; ++i) {
            u32 b[9];
            for (u32& byte : b)
                if (!take(byte)) whole = false;
            if (!whole) break;
            u8* v = GamePtr<u8>(vertexAt + 16 * i);
            for (int k = 0; k < 3; ++k) {
                const s16 c = s16(b[2 * k] << 8 | b[2 * k + 1]);
                __builtin_memcpy(v + 2 * k, &c, 2);
            }
            __builtin_memset(v + 8, 0, 4);
            v[12] = u8(b[6]);
            v[13] = u8(b[7]);
            v[14] = u8(b[8]);
            v[15] = 0;
        }
        w.vertex += n;
        if (!whole) break;
    }
    // Every early stop lands here, so a cut list is still ended and can be run.
    if (header.commands > 0) w.Put(kEndList, 0);
    zp2_log("[zp2] packed mesh at %08X overruns its header (c %d, v %d)\n", where, int(header.commands),
            int(header.vertices));
}

void Relocate(u32 buffer, u32 size) {
    bool said = false;
    for (u32 at = 0; at + 4 <= size; at += 4) {
        const u32 word = GameLoad32(buffer + at);
        if (word == 0) return;
        const u32 offset = word & 0xFFFFFF;
        // Sixteen bytes are needed because the list's second command is overwritten below.
        if (offset + 16 > size) {
            if (!said)
                zp2_log("[zp2] model at %08X names a display list at +%06X past its %u bytes: skipped\n", buffer,
                        offset, size);
            said = true;
            continue;
        }
        // The offset is replaced by an address, so this may run only once on a freshly loaded
        // model.
        GameStore32(buffer + at, buffer + offset);
        GameStore32(buffer + offset + 8, kSegment5);
        GameStore32(buffer + offset + 12, buffer);
    }
}

}  // namespace packed_mesh

// The game's double-buffered ROM stream (one 1 KiB cartridge read in flight
// while the other buffer is read) and its stored and LZSS readers.
#include "game/core/rom_stream.h"

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

constexpr u32 kChunk = 1024;
constexpr unsigned kRing = 4096;

u8* Buffer(s32 index) { return D_80190000 + kChunk * u32(index); }

// Step 4 of the stream: take from the buffer, move on when it is used up.
// Nothing pending after the move means the stream is exhausted.
inline bool NextByte(RomStream* s, u8* out) {
    if (s->position >= s->available) {
        func_8005AA98(GameWord(s));
        if (s->position >= s->available) return false;
    }
    *out = Buffer(s->index)[s->position++];
    return true;
}

}  // namespace

bool RomStreamWord(RomStream* s, u32* word) {
    u32 w = 0;
    for (int i = 0; i < 4; ++i) {
        u8 b;
        if (!NextByte(s, &b)) return false;
        w = w << 8 | b;
    }
    *word = w;
    return true;
}

extern "C" {

void func_8005AA64(u32 stream, u32 romAddress, u32 size) {
    RomStream* s = GamePtr<RomStream>(stream);
    s->romAddress = romAddress;
    s->remaining = size;
    s->index = 0;
    s->position = 0;
    s->available = 0;
    D_8017CDF8 = 0;
    func_8005A978(stream);
}

void func_8005A978(u32 stream) {
    RomStream* s = GamePtr<RomStream>(stream);
    const u32 chunk = s->remaining < kChunk ? s->remaining : kChunk;
    s->chunk = chunk;
    if (chunk == 0) return;
    const u32 target = GameWord(Buffer(1 - s->index));
    func_8007BA98(target, kChunk);  // cache invalidate
    func_8008E518(GameWord(&D_8017EFB0), 0, 0, s->romAddress, target, (chunk + 7) & ~7u, GameWord(&D_8016DF70));
    ++D_8017CDF8;
    s->romAddress += chunk;
    s->remaining -= chunk;
}

void func_8005AA98(u32 stream) {
    RomStream* s = GamePtr<RomStream>(stream);
    if (s->chunk == 0) return;
    if (D_8017CDF8 > 0) {
        func_8007CD08(GameWord(&D_8016DF70), 0, 1);
        --D_8017CDF8;
    }
    s->position = 0;
    s->index = 1 - s->index;
    s->available = s32(s->chunk);
    if (s->remaining > 0)
        func_8005A978(stream);
    else
        s->chunk = 0;
}

void func_8005AB28() {
    while (D_8017CDF8 > 0) {
        func_8007CD08(GameWord(&D_8016DF70), 0, 1);
        --D_8017CDF8;
    }
}

void func_8005AB80(u32 romAddress, u32 size, u32 destination) {
    RomStream s;
    func_8005AA64(GameWord(&s), romAddress, size);
    while (s.chunk != 0) {
        func_8005AA98(GameWord(&s));
        func_800619B0(destination, GameWord(Buffer(s.index)), u32(s.available));
        destination += u32(s.available);
    }
    func_8005AB28();
}

void func_8005AC70(u32 romAddress, u32 destination, u32 count, u32 packedSize) {
    RomStream s;
    func_8005AA64(GameWord(&s), romAddress, packedSize);
    // The console cleared only the ring's first 4,078 bytes and left the rest
    // to whatever the stack held; a match reaching there read stale bytes.
    u8 ring[kRing] = {};
    unsigned r = kRing - 18;
    u8* out = GamePtr<u8>(destination);
    u32 written = 0;
    unsigned flags = 0;  // the high byte counts the flag bits left
    while (written < count) {
        u8 c;
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (!NextByte(&s, &c)) break;
            flags = c | 0xFF00u;
        }
        if (flags & 1) {
            if (!NextByte(&s, &c)) break;
            out[written++] = c;
            ring[r] = c;
            r = (r + 1) & (kRing - 1);
            continue;
        }
        u8 b0, b1;
        if (!NextByte(&s, &b0) || !NextByte(&s, &b1)) break;
        // An absolute ring index, not a distance back.
        const unsigned src = unsigned(b1 >> 4) << 8 | b0;
        const unsigned len = (b1 & 15u) + 3;
        for (unsigned k = 0; k < len && written < count; ++k) {
            c = ring[(src + k) & (kRing - 1)];
            out[written++] = c;
            ring[r] = c;
            r = (r + 1) & (kRing - 1);
        }
    }
    func_8005AB28();
}

void func_8005BDD0(u32 romAddress, u32 destination, u32 count) {
    func_8005AC70(romAddress, destination, count, 0x7FFFFFFF);
}

}  // extern "C"

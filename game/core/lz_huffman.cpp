// The game's LZ-Huffman decoders (the published adaptive-Huffman LZ scheme)
// reading the ROM stream: the whole-block unpacker and the byte-at-a-time
// stream. Both ask the port first, which serves them from the loaded ROM.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/rom_stream.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

namespace {

constexpr unsigned kRing = 4096;
constexpr unsigned kLookAhead = 60;
constexpr int kSymbols = 314;              // 256 literals, 58 match lengths
constexpr int kNodes = kSymbols * 2 - 1;  // 627
constexpr int kRoot = kNodes - 1;
constexpr u16 kMaxFreq = 0x8000;
constexpr u32 kUnbounded = 0x7FFFFFFF;

u16* const sFreq = D_8017CE08;
u16* const sParent = D_8017D2F8;
u16* const sChild = D_8017DA58;

void UpdateTree(int symbol) {
    if (sFreq[kRoot] == kMaxFreq) func_8005AFC4();
    int c = sParent[symbol + kNodes];
    do {
        const unsigned k = ++sFreq[c];
        int l = c + 1;
        if (k > sFreq[l]) {
            while (k > sFreq[++l]) {
            }
            --l;
            sFreq[c] = sFreq[l];
            sFreq[l] = u16(k);
            const int i = sChild[c];
            sParent[i] = u16(l);
            if (i < kNodes) sParent[i + 1] = u16(l);
            const int j = sChild[l];
            sChild[l] = u16(i);
            sParent[j] = u16(c);
            if (j < kNodes) sParent[j + 1] = u16(c);
            sChild[c] = u16(j);
            c = l;
        }
    } while ((c = sParent[c]) != 0);
}

// Bits come 32 at a time, most significant first. A stream with nothing left
// gives zero bits; the stream is unbounded, so only a run past 2 GiB gets there.
unsigned Bit() {
    if (D_8017DF4C == 0) {
        u32 word = 0;
        RomStreamWord(GamePtr<RomStream>(D_8017DF44), &word);
        D_8017DF48 = word;
        D_8017DF4C = 32;
    }
    const unsigned b = D_8017DF48 >> 31;
    D_8017DF48 <<= 1;
    --D_8017DF4C;
    return b;
}

int DecodeChar() {
    int c = sChild[kRoot];
    while (c < kNodes) c = sChild[c + int(Bit())];
    c -= kNodes;
    UpdateTree(c);
    return c;
}

// Eight bits through the position tables, then as many more as the code
// length says; the upper six bits of the 12-bit position come from the table.
unsigned DecodePosition() {
    unsigned i = 0;
    for (int b = 0; b < 8; ++b) i = i << 1 | Bit();
    const unsigned high = unsigned(D_800925D0[i]) << 6;
    for (int extra = int(D_800926D0[i]) - 2; extra > 0; --extra) i = i << 1 | Bit();
    return high | (i & 0x3F);
}

void StartDecoder(u32 stream, u32 romAddress) {
    D_8017DF44 = stream;
    func_8005AA64(stream, romAddress, kUnbounded);
    func_8005AEB4();
    D_8017DF3E = 0;
    D_8017DF40 = 0;
    D_8017DF48 = 0;
    D_8017DF4C = 0;
}

u8 NextMatchByte() {
    const u8 c = D_8017DF58[(D_8017DF50 + D_8017DF54) & (kRing - 1)];
    D_8017DF58[D_8017DF56] = c;
    D_8017DF56 = u16((D_8017DF56 + 1) & (kRing - 1));
    ++D_8017DF54;
    return c;
}

}  // namespace

extern "C" {

void func_8005AEB4() {
    for (int i = 0; i < kSymbols; ++i) {
        sFreq[i] = 1;
        sChild[i] = u16(i + kNodes);
        sParent[i + kNodes] = u16(i);
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        sFreq[j] = u16(sFreq[i] + sFreq[i + 1]);
        sChild[j] = u16(i);
        sParent[i] = sParent[i + 1] = u16(j);
    }
    sFreq[kNodes] = 0xFFFF;  // stops the reorder scan of the update
    sParent[kRoot] = 0;
}

// Halves the leaf counts and builds the tree again from the leaves in order.
void func_8005AFC4() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
        if (sChild[i] >= kNodes) {
            sFreq[j] = u16((sFreq[i] + 1) / 2);
            sChild[j] = sChild[i];
            ++j;
        }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const unsigned f = unsigned(sFreq[i]) + sFreq[i + 1];
        int k = n - 1;
        while (f < sFreq[k]) --k;
        ++k;
        for (int m = n; m > k; --m) {
            sFreq[m] = sFreq[m - 1];
            sChild[m] = sChild[m - 1];
        }
        sFreq[k] = u16(f);
        sChild[k] = u16(i);
    }
    for (int i = 0; i < kNodes; ++i) {
        const int k = sChild[i];
        if (k >= kNodes)
            sParent[k] = u16(i);
        else
            sParent[k] = sParent[k + 1] = u16(i);
    }
}

s32 func_8005B224(u32 romAddress, u32 destination, u32 size) {
    if (s32 served = zp2_overlay_load(GamePtr(destination), size)) return served;
    if (s32 served = zp2_unlzhuf(romAddress, GamePtr(destination), size)) return served;
    RomStream s;
    StartDecoder(GameWord(&s), romAddress);
    // The console cleared only the ring's first 4,036 bytes and left the rest
    // to whatever the stack held; a match reaching there read stale bytes.
    u8 ring[kRing] = {};
    unsigned r = kRing - kLookAhead;
    u8* out = GamePtr<u8>(destination);
    u32 n = 0;
    while (n < size) {
        const int c = DecodeChar();
        if (c < 256) {
            out[n++] = u8(c);
            ring[r] = u8(c);
            r = (r + 1) & (kRing - 1);
            continue;
        }
        const unsigned src = (r - DecodePosition() - 1) & (kRing - 1);
        const unsigned len = unsigned(c) - 253;
        for (unsigned k = 0; k < len && n < size; ++k) {
            const u8 b = ring[(src + k) & (kRing - 1)];
            out[n++] = b;
            ring[r] = b;
            r = (r + 1) & (kRing - 1);
        }
    }
    func_8005AB28();
    return 0;
}

s32 func_8005BDB4(u32 romAddress, u32 destination, u32 size) { return func_8005B224(romAddress, destination, size); }

void func_8005B7D8(u32 romAddress) {
    if (zp2_lzhuf_stream_begin(romAddress)) return;
    StartDecoder(GameWord(&D_8017EF98), romAddress);
    // The ring is game memory: its tail keeps what the last stream left there.
    func_80061A9C(GameWord(D_8017DF58), 0, kRing - kLookAhead);
    D_8017DF56 = u16(kRing - kLookAhead);
    D_8017DF52 = 0;
    D_8017DF54 = 0;
}

u32 func_8005B864() {
    if (zp2_lzhuf_stream_active()) return u32(zp2_lzhuf_stream_byte());
    if (D_8017DF54 < D_8017DF52) return NextMatchByte();
    const int c = DecodeChar();
    if (c < 256) {
        D_8017DF58[D_8017DF56] = u8(c);
        D_8017DF56 = u16((D_8017DF56 + 1) & (kRing - 1));
        return u32(c);
    }
    D_8017DF52 = u16(c - 253);
    D_8017DF54 = 0;
    D_8017DF50 = u16((D_8017DF56 - DecodePosition() - 1) & (kRing - 1));
    return NextMatchByte();
}

}  // extern "C"

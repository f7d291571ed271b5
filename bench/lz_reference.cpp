/*
 * Decodes two compressed formats into a byte vector: LZSS with flag bits and byte-aligned matches,
 * and LZSS whose literals and match lengths come from an adaptive Huffman tree. Both write each
 * decoded byte to the output and to a 4096-byte ring, from which later matches copy. The entry
 * points at the end choose a traced or an untraced build of the same template by whether a trace
 * was passed, so counting costs the untraced one nothing. The Huffman tree changes after every
 * symbol, so symbols must be decoded strictly in order and each exactly once.
 */
#include "bench/lz_reference.h"

#include <cstring>

namespace zp2ref {
namespace {

// A power of two, because ring places wrap by masking with N - 1.
constexpr int N = 4096;

// The ring and its write place; when traced it also tells places never
// written from written ones (untraced, the yardstick pays nothing for that).
template <bool kTraced>
struct Ring {
    // Zeroed because a match may name a place not written yet; it then reads 0.
    uint8_t text[N] = {};
    bool written[kTraced ? N : 1] = {};
    int r;
    explicit Ring(int start) : r(start) {}

    void Put(uint8_t c) {
        text[r] = c;
        if constexpr (kTraced) written[r] = true;
        r = (r + 1) & (N - 1);
    }
    // Copies length bytes from ring place i to the output and the ring, one
    // at a time, cut at the output's size.
    void Match(int i, int length, std::vector<uint8_t>& out, size_t& count, LzTrace* trace) {
        for (int k = 0; k < length; k++) {
            if (count == out.size()) {
                if constexpr (kTraced) ++trace->cutMatches;
                return;
            }
            const int at = (i + k) & (N - 1);
            if constexpr (kTraced)
                if (!written[at]) ++trace->ringReads;
            // Read only after the previous Put, since a match may run into its own output: with r
            // at 100, a match of 5 from place 99 repeats that one byte five times.
            const uint8_t c = text[at];
            out[count++] = c;
            Put(c);
        }
    }
};

template <bool kTraced>
std::vector<uint8_t> Lzss(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace) {
    constexpr int F = 18, THRESHOLD = 2;
    std::vector<uint8_t> out(outputSize);
    size_t count = 0, in = 0;
    // Writing starts at 4096 - 18 = 4078. Matches in this format name absolute ring places, so
    // another start would make them copy the wrong bytes.
    Ring<kTraced> ring(N - F);
    unsigned flags = 0;
    auto getc = [&]() -> int { return in < inputLength ? input[in++] : -1; };
    while (count < outputSize) {
        // The ones in 0xFF00 count the flags used: bit 8 is still set after seven shifts (0x1FE at
        // the least) and clear after the eighth, which loads the next flag byte.
        if (((flags >>= 1) & 256) == 0) {
            int c = getc();
            if (c < 0) break;
            flags = unsigned(c) | 0xFF00;
        }
        if (flags & 1) {
            int c = getc();
            if (c < 0) break;
            out[count++] = uint8_t(c);
            ring.Put(uint8_t(c));
        } else {
            int i = getc();
            if (i < 0) break;
            int j = getc();
            if (j < 0) break;
            // The second byte's high half gives the top four bits of the place, its low half the
            // length: 0x34, 0x52 mean place 0x534 and 2 + 2 + 1 = 5 bytes. Lengths run from 3 to
            // 18.
            i |= (j & 0xF0) << 4;
            j = (j & 0x0F) + THRESHOLD;
            ring.Match(i, j + 1, out, count, trace);
        }
    }
    // Input that ends early leaves count short, and the unfilled tail is cut off.
    out.resize(count);
    return out;
}

constexpr int F = 60, THRESHOLD = 2;
// 256 literals and 58 match lengths make 314 symbols; the tree then has 627 nodes, with the root
// last at 626.
constexpr int N_CHAR = 256 - THRESHOLD + F;
constexpr int T = N_CHAR * 2 - 1;
constexpr int R = T - 1;
constexpr unsigned MAX_FREQ = 0x8000;

constexpr uint8_t p_len[64] = {
    0x03, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
constexpr uint8_t p_code[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

template <bool kTraced>
struct Huff {
    // Kept in ascending order over the nodes, which Update relies on; the extra entry is a
    // sentinel above the root.
    unsigned freq[T + 1];
    // Entries from T up lead from a symbol to its leaf: prnt[c + T].
    int prnt[T + N_CHAR];
    // Below T, the first of two adjacent children; from T up, a leaf holding symbol son - T.
    int son[T];
    uint8_t d_code[256];
    uint8_t d_len[256];
    const uint8_t* input;
    size_t inputLength;
    size_t in = 0;
    unsigned getbuf = 0;  // the next bits, most significant first, in the low 16 bits
    int getlen = 0;
    LzTrace* trace;

    // Leaves at least 9 bits ready, enough for GetByte. Past the input's end it supplies zeros, so
    // the decoder still runs until the output is full.
    void Fill() {
        while (getlen <= 8) {
            unsigned i = in < inputLength ? input[in++] : 0;
            getbuf |= i << (8 - getlen);
            getlen += 8;
        }
    }
    int GetBit() {
        Fill();
        unsigned i = getbuf;
        getbuf = (getbuf << 1) & 0xFFFF;
        getlen--;
        return int(i >> 15) & 1;
    }
    int GetByte() {
        Fill();
        unsigned i = getbuf;
        getbuf = (getbuf << 8) & 0xFFFF;
        getlen -= 8;
        return int(i >> 8);
    }

    void StartHuff() {
        for (int i = 0; i < N_CHAR; i++) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        int i = 0, j = N_CHAR;
        while (j <= R) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
            i += 2;
            j++;
        }
        // No count can exceed this one, so the scan in Update stops here at the latest. The root's
        // parent of 0 ends Update's climb.
        freq[T] = 0xFFFF;
        prnt[R] = 0;
    }

    void Reconst() {
        if constexpr (kTraced) ++trace->rebuilds;
        int j = 0;
        for (int i = 0; i < T; i++)
            if (son[i] >= T) {
                // Rounded up, so a count of 1 stays 1 and never falls to 0. The leaves are packed
                // to the front in their old order.
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                j++;
            }
        for (int i = 0, j2 = N_CHAR; j2 < T; i += 2, j2++) {
            // Each new parent is inserted behind the last node whose count is not above its own,
            // which keeps freq sorted; son moves along with it.
            unsigned f = freq[j2] = freq[i] + freq[i + 1];
            int k;
            for (k = j2 - 1; f < freq[k]; k--) {
            }
            k++;
            size_t l = size_t(j2 - k) * sizeof(freq[0]);
            std::memmove(&freq[k + 1], &freq[k], l);
            freq[k] = f;
            std::memmove(&son[k + 1], &son[k], l);
            son[k] = i;
        }
        // The moves above left prnt stale, so it is derived afresh from son.
        for (int i = 0; i < T; i++) {
            int k = son[i];
            if (k >= T) prnt[k] = i;
            else prnt[k] = prnt[k + 1] = i;
        }
    }

    void Update(int c) {
        // The root starts at 314 and gains one per symbol, so the first rebuild comes in the
        // 32,455th update.
        if (freq[R] == MAX_FREQ) Reconst();
        c = prnt[c + T];
        do {
            unsigned k = ++freq[c];
            int l = c + 1;
            // The raised count broke the order, so the node trades places with the last one it now
            // exceeds: in 3, 3, 3, 5 the first becomes 4 and swaps with the third. Children's
            // parent links follow, two for an inner node and one for a leaf.
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                l--;
                freq[c] = freq[l];
                freq[l] = k;
                int i = son[c];
                prnt[i] = l;
                if (i < T) prnt[i + 1] = l;
                int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T) prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }

    int DecodeChar() {
        int c = son[R];
        while (c < T) {
            // Siblings are adjacent, so the bit picks one by being added to the index.
            c += GetBit();
            c = son[c];
        }
        c -= T;
        Update(c);
        return c;
    }

    int DecodePosition() {
        int i = GetByte();
        int c = d_code[i] << 6;
        // The byte already holds 8 - d_len of the six low bits, so d_len - 2 remain to be read:
        // one for a 3-bit code, six for an 8-bit code.
        int j = d_len[i] - 2;
        while (j--) i = (i << 1) + GetBit();
        return c | (i & 0x3F);
    }
};

template <bool kTraced>
std::vector<uint8_t> Lzhuf(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace) {
    Huff<kTraced> h{};
    h.input = input;
    h.inputLength = inputLength;
    h.trace = trace;
    // The 256-entry decode tables, from the 64-entry encode tables.
    for (int code = 0; code < 64; code++)
        for (int b = 0; b < 1 << (8 - p_len[code]); b++) {
            // A code of n bits fills the 2^(8 - n) entries that begin with it, so the lookup works
            // whatever bits follow: 32 entries for 3 bits, one for 8.
            h.d_code[p_code[code] + b] = uint8_t(code);
            h.d_len[p_code[code] + b] = p_len[code];
        }
    h.StartHuff();
    std::vector<uint8_t> out(outputSize);
    Ring<kTraced> ring(N - F);
    size_t count = 0;
    while (count < outputSize) {
        int c = h.DecodeChar();
        if (c < 256) {
            out[count++] = uint8_t(c);
            ring.Put(uint8_t(c));
        } else {
            // Here the position is a distance back from the write place, 0 being the newest byte.
            // The mask also wraps negatives: r = 5 with position 9 gives -5, which is place 4091.
            const int i = (ring.r - h.DecodePosition() - 1) & (N - 1);
            // Symbol 256 means 3 bytes and symbol 313 means 60.
            ring.Match(i, c - 255 + THRESHOLD, out, count, trace);
        }
    }
    return out;
}

}  // namespace

// The untraced build gets a null trace, which it never touches.
std::vector<uint8_t> UnLzss(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace) {
    return trace ? Lzss<true>(input, inputLength, outputSize, trace) : Lzss<false>(input, inputLength, outputSize, nullptr);
}

std::vector<uint8_t> UnLzhuf(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace) {
    return trace ? Lzhuf<true>(input, inputLength, outputSize, trace)
                 : Lzhuf<false>(input, inputLength, outputSize, nullptr);
}

}  // namespace zp2ref

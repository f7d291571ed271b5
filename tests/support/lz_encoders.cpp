/*
 * Packs bytes into two LZ formats for round-trip tests. Both encoders run the same greedy loop:
 * ask the matcher for a source, emit a match or a literal, then advance by exactly the bytes
 * emitted, so that the simulated ring stays in step with a decoder's. One writes whole bytes
 * grouped under flag bytes; the other sends symbols through an adaptive Huffman tree into a bit
 * writer. Neither output carries a length or an end mark, and empty input gives empty output.
 */
#include "tests/support/lz_encoders.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zp2test {
namespace {

constexpr int kRing = 4096;
int sSearchDepth = 48;

// Greedy longest-match search against a simulated decoder ring, so that every
// match the encoders emit reads exactly what the decoder will have there,
// including the initial zeros and bytes the match itself writes.
class Matcher {
public:
    // Keeps a reference to the data, which must outlive the matcher. The hash chains hold input
    // positions, newest first, with -1 as the end; the ring holds what a decoder would have.
    Matcher(const std::vector<uint8_t>& data, int firstWrite, int maxLen)
        : d_(data), r0_(firstWrite), r_(firstWrite), maxLen_(maxLen), head_(1 << 15, -1), prev_(data.size(), -1) {
        ring_.fill(0);
        written_.fill(false);
    }

    size_t pos() const { return i_; }
    int ringPos() const { return r_; }
    bool done() const { return i_ >= d_.size(); }

    // Longest match at the current position: source ring index and length (0 if under 3).
    std::pair<int, int> Find() const {
        int limit = int(std::min<size_t>(maxLen_, d_.size() - i_));
        int bestLen = 0, bestSrc = 0;
        if (limit < 3) return {0, 0};
        // Only a strictly longer match replaces the best, so on a tie the earlier candidate wins.
        auto consider = [&](int src) {
            int len = Length(src, limit);
            if (len > bestLen) {
                bestLen = len;
                bestSrc = src;
            }
        };
        consider((r_ + kRing - 1) % kRing);       // runs
        // The chains know only input positions, so the initial zeros need a probe of their own.
        // With a first write at 4078 and a maximum of 18, the first probe is slot 4097 % 4096 = 1.
        consider((r_ + maxLen_ + 1) % kRing);     // oldest bytes: the initial zeros early on
        if (i_ + 2 < d_.size()) {
            int q = head_[Hash(i_)];
            for (int depth = 0; q >= 0 && depth < sSearchDepth && bestLen < limit; ++depth, q = prev_[q]) {
                // Chains run from newest to oldest, so once one position is too far back the rest
                // are too. The bound keeps the source clear of the slots this match will
                // overwrite.
                if (i_ - size_t(q) > size_t(kRing - maxLen_)) break;
                consider(int((firstWrite() + size_t(q)) % kRing));
            }
        }
        return {bestLen >= 3 ? bestSrc : 0, bestLen >= 3 ? bestLen : 0};
    }

    bool SourceUnwritten(int src) const { return !written_[src]; }

    // Moves on by n bytes, writing them to the ring as the decoder does.
    void Advance(int n) {
        for (int k = 0; k < n; ++k) {
            ring_[r_] = d_[i_];
            written_[r_] = true;
            r_ = (r_ + 1) % kRing;
            // Positions inside a match are indexed as well, but the last two bytes of the input
            // have no three-byte hash.
            if (i_ + 2 < d_.size()) {
                uint32_t h = Hash(i_);
                prev_[i_] = head_[h];
                head_[h] = int(i_);
            }
            ++i_;
        }
    }

private:
    int firstWrite() const { return r0_; }
    uint32_t Hash(size_t at) const {
        return (uint32_t(d_[at]) * 0x9E37u ^ uint32_t(d_[at + 1]) * 0x2F1u ^ uint32_t(d_[at + 2]) * 7u) & 0x7FFF;
    }
    int Length(int src, int limit) const {
        int len = 0;
        for (; len < limit; ++len) {
            int x = (src + len) % kRing;
            int ahead = (x - r_ + kRing) % kRing;  // ring slots this match has written so far
            // A match may read slots it has just written. With the source one slot behind the
            // write position, the first byte comes from the ring and the second is the match's own
            // first byte, so one byte can extend into a long run.
            uint8_t b = ahead < len ? d_[i_ + size_t(ahead)] : ring_[x];
            if (b != d_[i_ + size_t(len)]) break;
        }
        return len;
    }

    const std::vector<uint8_t>& d_;
    size_t i_ = 0;
    int r0_;
    int r_;
    int maxLen_;
    std::array<uint8_t, kRing> ring_;
    std::array<bool, kRing> written_;
    std::vector<int> head_, prev_;
};

// ---- LZHUF's adaptive tree, as the encoder keeps it ----
constexpr int kF = 60;
constexpr int kThreshold = 2;
constexpr int kChars = 256 - kThreshold + kF;  // 314
constexpr int kT = kChars * 2 - 1;             // 627
constexpr int kRoot = kT - 1;
constexpr unsigned kMaxFreq = 0x8000;

constexpr uint8_t kEncLen[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr uint8_t kEncCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Nodes stay sorted by rising frequency and siblings are adjacent, so one child index serves both.
// A son of kT or more marks a leaf for symbol son - kT, and prnt[sym + kT] finds that leaf.
struct HuffTree {
    unsigned freq[kT + 1];
    int prnt[kT + kChars];
    int son[kT];
    size_t rebuilds = 0;

    HuffTree() {
        for (int i = 0; i < kChars; ++i) {
            freq[i] = 1;
            son[i] = i + kT;
            prnt[i + kT] = i;
        }
        for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        // A sentinel above any count the root can reach; it stops the scan in Update at the end of
        // the array.
        freq[kT] = 0xFFFF;
        // Ends the climb in Update: node 0 is never a parent.
        prnt[kRoot] = 0;
    }

    void Rebuild() {
        ++rebuilds;
        int j = 0;
        for (int i = 0; i < kT; ++i)
            if (son[i] >= kT) {
                // Rounding up keeps a count of 1 at 1, so no symbol drops to zero. Leaves are
                // packed to the front in their existing order.
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        for (int i = 0, n = kChars; n < kT; i += 2, ++n) {
            unsigned f = freq[i] + freq[i + 1];
            // Finds the parent's sorted place. Its sum is at least either child's count, so the
            // scan stops before passing them.
            int k = n - 1;
            while (f < freq[k]) --k;
            ++k;
            for (int m = n; m > k; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[k] = f;
            son[k] = i;
        }
        for (int i = 0; i < kT; ++i) {
            int k = son[i];
            if (k >= kT) prnt[k] = i;
            else prnt[k] = prnt[k + 1] = i;
        }
    }

    // Counts the symbol at its leaf and at each ancestor. A node that outgrows its neighbour swaps
    // with the last node of lower count: in a fresh tree symbol 0 rises to 2, passes the leaves of
    // count 1 and trades node 0 for node 313. The climb then goes on from the new place.
    void Update(int sym) {
        if (freq[kRoot] == kMaxFreq) Rebuild();
        int c = prnt[sym + kT];
        do {
            unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;
                int i = son[c];
                prnt[i] = l;
                if (i < kT) prnt[i + 1] = l;
                int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < kT) prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }

    // The symbol's code, root first: which child of each node leads to it.
    void Code(int sym, std::vector<int>& bits) const {
        bits.clear();
        for (int k = prnt[sym + kT]; k != kRoot; k = prnt[k]) bits.push_back(k - son[prnt[k]]);
        std::reverse(bits.begin(), bits.end());
    }
};

class BitWriter {
public:
    void Put(unsigned bit) {
        cur_ = uint8_t(cur_ << 1 | (bit & 1));
        if (++n_ == 8) {
            out_.push_back(cur_);
            cur_ = 0;
            n_ = 0;
        }
    }
    void PutBits(unsigned value, int count) {
        for (int b = count - 1; b >= 0; --b) Put(value >> b & 1);
    }
    // Pads the last byte with zero bits and moves the buffer out.
    std::vector<uint8_t> Finish() {
        while (n_) Put(0);
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    uint8_t cur_ = 0;
    int n_ = 0;
};

}  // namespace

void LzhufPositionTables(uint8_t high[256], uint8_t length[256]) {
    for (int code = 0; code < 64; ++code)
        for (int b = 0; b < 1 << (8 - kEncLen[code]); ++b) {
            // Codes are left-aligned in a byte, so each fills every entry that starts with its
            // bits: a 3-bit code covers 1 << 5 = 32 entries.
            high[kEncCode[code] + b] = uint8_t(code);
            length[kEncCode[code] + b] = kEncLen[code];
        }
}

void SetLzSearchDepth(int depth) { sSearchDepth = std::max(1, depth); }

std::vector<uint8_t> EncodeLzss(const std::vector<uint8_t>& data, LzStats* stats) {
    LzStats st;
    std::vector<uint8_t> out;
    Matcher m(data, 4078, 18);
    while (!m.done()) {
        // An index, not a pointer, because later pushes may reallocate the buffer.
        size_t flagAt = out.size();
        out.push_back(0);
        for (int item = 0; item < 8 && !m.done(); ++item) {
            auto [src, len] = m.Find();
            if (len) {
                out.push_back(uint8_t(src & 0xFF));
                // Source 0xABC with length 5 gives the bytes 0xBC and 0xA2.
                out.push_back(uint8_t((src >> 8) << 4 | (len - 3)));
                ++st.matches;
                // Must come before Advance, which may write over the source slot.
                if (m.SourceUnwritten(src)) ++st.zeroRingMatches;
                st.lastMatchLength = size_t(len);
                m.Advance(len);
            } else {
                out[flagAt] |= uint8_t(1u << item);
                out.push_back(data[m.pos()]);
                ++st.literals;
                st.lastMatchLength = 0;
                m.Advance(1);
            }
        }
    }
    if (stats) *stats = st;
    return out;
}

std::vector<uint8_t> EncodeLzhuf(const std::vector<uint8_t>& data, LzStats* stats) {
    LzStats st;
    auto tree = std::make_unique<HuffTree>();
    BitWriter w;
    std::vector<int> bits;
    Matcher m(data, kRing - kF, kF);
    auto putSymbol = [&](int sym) {
        // The code is taken before the update, since a decoder can adapt its tree only after
        // reading the symbol.
        tree->Code(sym, bits);
        for (int b : bits) w.Put(unsigned(b));
        tree->Update(sym);
    };
    while (!m.done()) {
        auto [src, len] = m.Find();
        if (len) {
            // Lengths 3 to 60 become symbols 256 to 313, just above the literals.
            putSymbol(255 - kThreshold + len);
            // The mask handles wrapping: write slot 10 and source 4090 give 15, a distance of 16
            // less one.
            unsigned pos = unsigned(m.ringPos() - src - 1) & (kRing - 1);
            unsigned hi = pos >> 6;
            // Shifts out the filler bits below the code. Position 100 has upper part 1, sent as
            // the four bits 0010, then 36 in six plain bits.
            w.PutBits(kEncCode[hi] >> (8 - kEncLen[hi]), kEncLen[hi]);
            w.PutBits(pos & 0x3F, 6);
            ++st.matches;
            if (m.SourceUnwritten(src)) ++st.zeroRingMatches;
            st.lastMatchLength = size_t(len);
            m.Advance(len);
        } else {
            putSymbol(data[m.pos()]);
            ++st.literals;
            st.lastMatchLength = 0;
            m.Advance(1);
        }
    }
    st.treeRebuilds = tree->rebuilds;
    if (stats) *stats = st;
    return w.Finish();
}

}  // namespace zp2test

#include "port/romdata/lzhuf.h"

#include <cstring>

#include "port/romdata/big_endian.h"

namespace {

// The scheme's position code: the upper six bits of a 12-bit position as a
// prefix code of 3 to 8 bits, followed by the lower six bits as they are.
constexpr uint8_t kPLen[64] = {
    0x03, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
constexpr uint8_t kPCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

}  // namespace

void UnLzhuf::StartTree() {
    for (int i = 0; i < kSymbols; ++i) {
        freq_[i] = 1;
        child_[i] = i + kNodes;
        parent_[i + kNodes] = i;
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        freq_[j] = freq_[i] + freq_[i + 1];
        child_[j] = i;
        parent_[i] = parent_[i + 1] = j;
    }
    freq_[kNodes] = 0xFFFF;  // stops the reorder scan in Update
    parent_[kRoot] = 0;
}

// Halves every leaf count and rebuilds the tree from the leaves in order.
void UnLzhuf::RebuildTree() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
        if (child_[i] >= kNodes) {
            freq_[j] = (freq_[i] + 1) / 2;
            child_[j] = child_[i];
            ++j;
        }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const uint32_t f = freq_[i] + freq_[i + 1];
        int k = n - 1;
        while (f < freq_[k]) --k;
        ++k;
        std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * size_t(n - k));
        std::memmove(&child_[k + 1], &child_[k], sizeof child_[0] * size_t(n - k));
        freq_[k] = f;
        child_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
        int k = child_[i];
        if (k >= kNodes) parent_[k] = i;
        else parent_[k] = parent_[k + 1] = i;
    }
}

void UnLzhuf::Update(int symbol) {
    if (freq_[kRoot] == kMaxFreq) RebuildTree();
    int c = parent_[symbol + kNodes];
    do {
        const uint32_t k = ++freq_[c];
        int l = c + 1;
        if (k > freq_[l]) {
            while (k > freq_[++l]) {
            }
            --l;
            freq_[c] = freq_[l];
            freq_[l] = k;
            const int i = child_[c];
            parent_[i] = l;
            if (i < kNodes) parent_[i + 1] = l;
            const int j = child_[l];
            child_[l] = i;
            parent_[j] = c;
            if (j < kNodes) parent_[j + 1] = c;
            child_[c] = j;
            c = l;
        }
    } while ((c = parent_[c]) != 0);
}

// Tops the bit buffer up to at least 57 bits. Past the input's end every bit
// reads as 0.
void UnLzhuf::Refill() {
    if (inputPos_ + 8 <= inputLength_) {
        // Whole bytes only are counted; the part of the next byte that comes
        // along is the same bits the next top-up brings again.
        bits_ |= Zp2LoadBe64(input_ + inputPos_) >> bitCount_;
        inputPos_ += size_t(63 - bitCount_) >> 3;
        bitCount_ |= 56;
        return;
    }
    while (bitCount_ <= 56) {
        const uint64_t byte = inputPos_ < inputLength_ ? input_[inputPos_++] : 0;
        bits_ |= byte << (56 - bitCount_);
        bitCount_ += 8;
    }
}

unsigned UnLzhuf::Bit() {
    if (bitCount_ == 0) Refill();
    const unsigned b = unsigned(bits_ >> 63);
    bits_ <<= 1;
    --bitCount_;
    return b;
}

// 1 to 32 bits, most significant first.
unsigned UnLzhuf::Bits(int count) {
    if (bitCount_ < count) Refill();
    const unsigned v = unsigned(bits_ >> (64 - count));
    bits_ <<= count;
    bitCount_ -= count;
    return v;
}

int UnLzhuf::DecodeSymbol() {
    Refill();
    int c = child_[kRoot];
    while (c < kNodes) c = child_[c + int(Bit())];
    c -= kNodes;
    Update(c);
    return c;
}

int UnLzhuf::DecodePosition() {
    unsigned i = Bits(8);
    const unsigned high = unsigned(posHigh_[i]) << 6;
    const int extra = posLen_[i] - 2;
    i = i << extra | Bits(extra);
    return int(high | (i & 0x3F));
}

std::vector<uint8_t> UnLzhuf::Run(const uint8_t* input, size_t inputLength, size_t outputSize) {
    // The state is cleared for every decode.
    std::memset(freq_, 0, sizeof freq_);
    std::memset(parent_, 0, sizeof parent_);
    std::memset(child_, 0, sizeof child_);
    for (int code = 0; code < 64; ++code) {
        const int span = 1 << (8 - kPLen[code]);
        for (int b = 0; b < span; ++b) {
            posHigh_[kPCode[code] + b] = uint8_t(code);
            posLen_[kPCode[code] + b] = kPLen[code];
        }
    }
    input_ = input;
    inputLength_ = input ? inputLength : 0;
    inputPos_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    StartTree();

    // The output is its own ring: a match's source lies position + 1 bytes
    // back, and ring places not yet written hold zeros. The spare bytes past
    // the end let a match be copied in whole 8-byte pieces.
    constexpr size_t kSpare = 64;
    std::vector<uint8_t> buffer(outputSize + kSpare);
    uint8_t* const out = buffer.data();
    size_t n = 0;
    while (n < outputSize) {
        const int c = DecodeSymbol();
        if (c < 256) {
            out[n++] = uint8_t(c);
            continue;
        }
        const size_t distance = size_t(DecodePosition()) + 1;
        size_t len = size_t(c - 255 + kThreshold);
        if (len > outputSize - n) len = outputSize - n;  // cut at the requested size
        uint8_t* d = out + n;
        if (distance >= 8 && distance <= n) {
            // Always all 60 bytes a match may hold, in pieces that each read
            // only bytes written before it: no branch on the length.
            for (size_t k = 0; k < 64; k += 8) std::memcpy(d + k, d + k - distance, 8);
        } else {
            for (size_t k = 0; k < len; ++k) d[k] = n + k >= distance ? out[n + k - distance] : 0;
        }
        n += len;
    }
    buffer.resize(outputSize);
    return buffer;
}

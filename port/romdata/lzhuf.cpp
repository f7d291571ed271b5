#include "port/romdata/lzhuf.h"

#include <array>
#include <cstring>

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
        child_[i] = int16_t(i + kNodes);
        parent_[i + kNodes] = int16_t(i);
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        freq_[j] = uint16_t(freq_[i] + freq_[i + 1]);
        child_[j] = int16_t(i);
        parent_[i] = parent_[i + 1] = int16_t(j);
    }
    freq_[kNodes] = 0xFFFF;  // stops the reorder scan in Update
    parent_[kRoot] = 0;
}

// Halves every leaf count and rebuilds the tree from the leaves in order.
void UnLzhuf::RebuildTree() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
        if (child_[i] >= kNodes) {
            freq_[j] = uint16_t((freq_[i] + 1) / 2);
            child_[j] = child_[i];
            ++j;
        }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        unsigned f = unsigned(freq_[i]) + freq_[i + 1];
        int k = n - 1;
        while (f < freq_[k]) --k;
        ++k;
        std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * size_t(n - k));
        std::memmove(&child_[k + 1], &child_[k], sizeof child_[0] * size_t(n - k));
        freq_[k] = uint16_t(f);
        child_[k] = int16_t(i);
    }
    for (int i = 0; i < kNodes; ++i) {
        int k = child_[i];
        if (k >= kNodes) parent_[k] = int16_t(i);
        else parent_[k] = parent_[k + 1] = int16_t(i);
    }
}

void UnLzhuf::Update(int symbol) {
    if (freq_[kRoot] == kMaxFreq) RebuildTree();
    int c = parent_[symbol + kNodes];
    do {
        unsigned k = ++freq_[c];
        int l = c + 1;
        if (k > freq_[l]) {
            while (k > freq_[++l]) {
            }
            --l;
            freq_[c] = freq_[l];
            freq_[l] = uint16_t(k);
            int i = child_[c];
            parent_[i] = int16_t(l);
            if (i < kNodes) parent_[i + 1] = int16_t(l);
            int j = child_[l];
            child_[l] = int16_t(i);
            parent_[j] = int16_t(c);
            if (j < kNodes) parent_[j + 1] = int16_t(c);
            child_[c] = int16_t(j);
            c = l;
        }
    } while ((c = parent_[c]) != 0);
}

unsigned UnLzhuf::Bit() {
    // Past the end every bit reads as 0 and the position stays.
    if (bitPos_ >= inputBits_) return 0;
    unsigned b = input_[bitPos_ >> 3] >> (7 - (bitPos_ & 7)) & 1;
    ++bitPos_;
    return b;
}

unsigned UnLzhuf::Byte() {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v = v << 1 | Bit();
    return v;
}

int UnLzhuf::DecodeSymbol() {
    int c = child_[kRoot];
    while (c < kNodes) c = child_[c + int(Bit())];
    c -= kNodes;
    Update(c);
    return c;
}

int UnLzhuf::DecodePosition() {
    unsigned i = Byte();
    unsigned high = unsigned(posHigh_[i]) << 6;
    for (int extra = posLen_[i] - 2; extra > 0; --extra) i = i << 1 | Bit();
    return int(high | (i & 0x3F));
}

std::vector<uint8_t> UnLzhuf::Run(const uint8_t* input, size_t inputLength, size_t outputSize) {
    // The state is cleared for every decode.
    std::memset(freq_, 0, sizeof freq_);
    std::memset(parent_, 0, sizeof parent_);
    std::memset(child_, 0, sizeof child_);
    for (int code = 0; code < 64; ++code) {
        int span = 1 << (8 - kPLen[code]);
        for (int b = 0; b < span; ++b) {
            posHigh_[kPCode[code] + b] = uint8_t(code);
            posLen_[kPCode[code] + b] = kPLen[code];
        }
    }
    input_ = input;
    inputBits_ = uint64_t(inputLength) * 8;
    bitPos_ = 0;
    StartTree();

    std::vector<uint8_t> out(outputSize);
    std::array<uint8_t, kRingSize> ring{};  // zeros, not the spaces of the textbook version
    unsigned r = kRingSize - kLookAhead;
    size_t n = 0;
    while (n < outputSize) {
        int c = DecodeSymbol();
        if (c < 256) {
            out[n++] = uint8_t(c);
            ring[r] = uint8_t(c);
            r = (r + 1) & (kRingSize - 1);
            continue;
        }
        unsigned src = (r - unsigned(DecodePosition()) - 1) & (kRingSize - 1);
        int len = c - 255 + kThreshold;
        for (int k = 0; k < len && n < outputSize; ++k) {
            uint8_t b = ring[(src + unsigned(k)) & (kRingSize - 1)];
            out[n++] = b;
            ring[r] = b;
            r = (r + 1) & (kRingSize - 1);
        }
    }
    return out;
}

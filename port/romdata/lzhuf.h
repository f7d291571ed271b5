// The LZHUF packing (adaptive-Huffman LZ) of the overlay regions and of the
// game's own packed blocks and streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class UnLzhuf {
public:
    // Decodes exactly `outputSize` bytes: past the input's end every bit reads
    // as 0, so the stream never comes out short.
    std::vector<uint8_t> Run(const uint8_t* input, size_t inputLength, size_t outputSize);

    static constexpr int kRingSize = 4096;
    static constexpr int kLookAhead = 60;
    static constexpr int kThreshold = 2;
    static constexpr int kSymbols = 256 - kThreshold + kLookAhead;  // 314
    static constexpr int kNodes = kSymbols * 2 - 1;                // 627
    static constexpr int kRoot = kNodes - 1;
    static constexpr unsigned kMaxFreq = 0x8000;

private:
    void StartTree();
    void RebuildTree();
    void Update(int symbol);
    int DecodeSymbol();
    int DecodePosition();
    void Refill();
    unsigned Bit();
    unsigned Bits(int count);

    // 32-bit tables: narrower ones cost a widening on every step of the walk.
    uint32_t freq_[kNodes + 1];
    int32_t parent_[kNodes + kSymbols];
    int32_t child_[kNodes];
    uint8_t posHigh_[256];
    uint8_t posLen_[256];
    const uint8_t* input_ = nullptr;
    size_t inputLength_ = 0;
    size_t inputPos_ = 0;
    uint64_t bits_ = 0;  // the next input bits, most significant first
    int bitCount_ = 0;   // how many of them are real; the rest are zeros
};

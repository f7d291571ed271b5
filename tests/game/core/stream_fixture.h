// What the ROM stream tests share: a guarded destination in test memory, the
// drained-stream check and sample data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/log/log.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace streamtest {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGuard = 0xEE;
constexpr uint32_t kMargin = 64;

// The destination in test memory, guarded on both sides.
struct Destination {
    explicit Destination(uint32_t size) : size(size) { std::memset(at - kMargin, kGuard, size + 2 * kMargin); }
    uint32_t Word() const { return GameWord(at); }
    Bytes Got(uint32_t n) const { return Bytes(at, at + n); }
    // Nothing from `written` on, nor before the start, was touched.
    bool Untouched(uint32_t written) const {
        for (uint32_t i = written; i < size + kMargin; ++i)
            if (at[i] != kGuard) return false;
        for (uint32_t i = 1; i <= kMargin; ++i)
            if (at[-int(i)] != kGuard) return false;
        return true;
    }
    uint8_t* at = GamePtr<uint8_t>(zp2test::TestWord(0x1000));
    uint32_t size;
};

// Every stream routine ends with nothing in flight and the queue empty.
inline void CheckDrained(zp2test::ChildChecks& check) {
    CHILD_CHECK_EQ(check, D_8017CDF8, 0);
    CHILD_CHECK_EQ(check, D_8016DF70.validCount, 0);
}

// n bytes of the LZ-Huffman byte stream from its start, then the drain its
// readers do.
inline Bytes ReadStream(uint32_t rom, size_t n) {
    func_8005B7D8(rom);
    Bytes got;
    for (size_t i = 0; i < n; ++i) got.push_back(uint8_t(func_8005B864()));
    func_8005AB28();
    return got;
}

// The "[zp2] " lines logged while it lives.
class LogCapture {
public:
    LogCapture() { Zp2SetLogSink(Append, &text_); }
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
    const std::string& Text() const { return text_; }

private:
    static void Append(const char* text, size_t len, void* to) { static_cast<std::string*>(to)->append(text, len); }
    std::string text_;
};

// Compressible data that starts with zeros, so the packing has matches into
// the ring's initial zeros.
inline Bytes Sample(uint32_t size, uint32_t seed) {
    Bytes b(300, 0);
    Bytes filler = zp2test::SyntheticFiller(size - 300, seed);
    b.insert(b.end(), filler.begin(), filler.end());
    return b;
}

// Bytes that hardly pack: mostly literals, so the LZ-Huffman tree soon
// reaches its count limit and is rebuilt.
inline Bytes Scrambled(uint32_t size, uint32_t seed) {
    Bytes b(size);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& v : b) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        v = uint8_t(x >> 56);
    }
    return b;
}

}  // namespace streamtest

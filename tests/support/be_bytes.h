// Builds and reads big-endian byte strings the way the ROM holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

inline void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void PutBe64(uint8_t* p, uint64_t v) {
    PutBe32(p, uint32_t(v >> 32));
    PutBe32(p + 4, uint32_t(v));
}
inline uint16_t GetBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t GetBe64(const uint8_t* p) { return uint64_t(GetBe32(p)) << 32 | GetBe32(p + 4); }

// A big-endian image in the other orders dumps come in: each pair swapped
// (.v64) or each word reversed (.n64). A trailing partial group stays as it is.
inline std::vector<uint8_t> Swapped16(std::vector<uint8_t> b) {
    for (size_t i = 0; i + 2 <= b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}
inline std::vector<uint8_t> Reversed32(std::vector<uint8_t> b) {
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
    return b;
}

// Appends big-endian values: BeBytes().U32(0x80371240).U16(7).Str("ZP2").bytes()
class BeBytes {
public:
    BeBytes& U8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    BeBytes& U16(uint16_t v) {
        Grow(2);
        PutBe16(&b_[b_.size() - 2], v);
        return *this;
    }
    BeBytes& U32(uint32_t v) {
        Grow(4);
        PutBe32(&b_[b_.size() - 4], v);
        return *this;
    }
    BeBytes& U64(uint64_t v) {
        Grow(8);
        PutBe64(&b_[b_.size() - 8], v);
        return *this;
    }
    BeBytes& F32(float f) {
        uint32_t v;
        __builtin_memcpy(&v, &f, 4);
        return U32(v);
    }
    BeBytes& Str(const std::string& s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    BeBytes& Bytes(const std::vector<uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    BeBytes& Fill(size_t n, uint8_t v = 0) {
        b_.insert(b_.end(), n, v);
        return *this;
    }
    // Pads with zeros up to a multiple of `to` bytes.
    BeBytes& Align(size_t to) { return Fill((to - b_.size() % to) % to); }

    size_t size() const { return b_.size(); }
    const std::vector<uint8_t>& bytes() const { return b_; }
    operator const std::vector<uint8_t>&() const { return b_; }

private:
    void Grow(size_t n) { b_.resize(b_.size() + n); }
    std::vector<uint8_t> b_;
};

}  // namespace zp2test

// Values in converted data at any alignment: loads and stores go through
// memcpy, since ROM records need not sit on their natural boundaries.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t Zp2Load16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t Zp2Load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Zp2Store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void Zp2Store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t Zp2LoadBe16(const void* p) { return __builtin_bswap16(Zp2Load16(p)); }
inline uint32_t Zp2LoadBe32(const void* p) { return __builtin_bswap32(Zp2Load32(p)); }
inline void Zp2Swap16At(void* p) { Zp2Store16(p, __builtin_bswap16(Zp2Load16(p))); }
inline void Zp2Swap32At(void* p) { Zp2Store32(p, __builtin_bswap32(Zp2Load32(p))); }

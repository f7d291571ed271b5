// The few ROM-data services the track-block converter and its records call,
// for builds without the game's memory (sanitized tests, fuzzing): no host
// address is game memory, and a table whose first word reads as an N64
// address is taken as 32-bit words.
#include <cstdint>
#include <cstring>

extern "C" {
uint32_t zp2_n64_word(uint32_t value) { return value; }
uint32_t zp2_pc_to_n64(const void*) { return 0; }
void zp2_area_reused(void*) {}

int32_t zp2_autotype_buffer(void* buffer, uint32_t length) {
    auto* b = static_cast<uint8_t*>(buffer);
    if (length < 16 || b[0] != 0x80) return 0;
    for (uint32_t i = 0; i + 4 <= length; i += 4) {
        uint32_t w;
        std::memcpy(&w, b + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(b + i, &w, 4);
    }
    return 1;
}
}

// The ROM-data layer's C functions as a process without game memory sees
// them: no N64 address translates, no image, no static data to tag. Plain
// tests and fuzz targets link this, so the sanitizers watch the converters'
// buffer paths alone.
#include <cstdint>

extern "C" {
void* zp2_n64_to_pc(uint32_t) { return nullptr; }
const uint8_t* zp2_image(uint32_t, uint32_t) { return nullptr; }
int32_t zp2_n64_is_raw(uint32_t) { return 0; }
int32_t zp2_n64_is_typed(uint32_t) { return 0; }
void zp2_tag_static(const void*, uint32_t, uint32_t) {}
}

// Nothing relocates: a word naming N64 memory keeps its value.
uint32_t Zp2Relocate(uint32_t) { return 0; }

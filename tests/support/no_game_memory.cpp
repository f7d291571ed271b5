// The ROM-data layer's C functions as a process without game memory sees
// them: no N64 address translates, no image, no static data to tag. Plain
// tests and fuzz targets link this, so the sanitizers watch the converters'
// buffer paths alone.
#include <cstddef>
#include <cstdint>

#include "port/romdata/tables.h"

extern "C" {
void* zp2_n64_to_pc(uint32_t) { return nullptr; }
uint32_t zp2_pc_to_n64(const void*) { return 0; }
const Zp2DataSeg zp2_data_segs[1] = {};
const uint32_t zp2_data_seg_count = 0;
const uint8_t* zp2_image(uint32_t, uint32_t) { return nullptr; }
int32_t zp2_n64_is_raw(uint32_t) { return 0; }
int32_t zp2_n64_is_typed(uint32_t) { return 0; }
void zp2_tag_static(const void*, uint32_t, uint32_t) {}
int32_t zp2_static_kind(const void*, uint32_t) { return -1; }
uint32_t zp2_static_kind_span(const void*, uint32_t, uint32_t, uint32_t*) { return 0; }
}

// The memory audit is off, and there are no big graphics buffers.
bool Zp2AuditOn() { return false; }
bool Zp2BigBufferSlotOf(uintptr_t, uintptr_t*, size_t*) { return false; }

// Nothing relocates: a word naming N64 memory keeps its value.
uint32_t Zp2Relocate(uint32_t) { return 0; }

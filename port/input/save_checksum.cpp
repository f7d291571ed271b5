// The save checksum: each byte, mixed with 8 bits of a linear-congruential
// key stream, is added at a shift that cycles through 0 to 23.
#include "port/input/save_checksum.h"

namespace {

constexpr uint32_t kStart = 31;
constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kAddend = 12345u;
constexpr int kKeyShift = 16;  // the key is bits 16 to 23 of the stream
constexpr uint32_t kLastShift = 23;

}  // namespace

extern "C" uint32_t zp2_save_checksum(const void* data, uint32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = kStart, x = 0, shift = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t key = (x >> kKeyShift) & 0xFF;
        sum += (key ^ bytes[i]) << shift;
        x = x * kMultiplier + kAddend;
        shift = shift == kLastShift ? 0 : shift + 1;
    }
    return sum;
}

// The model relocation over any bytes taken as an unpacked model of exactly
// their size.
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/game_buffer.h"
#include "game/core/address.h"
#include "game/frontend/packed_mesh.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > zp2fuzz::kGameBufferMax) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const uint32_t buffer = zp2fuzz::GameBufferEndingAtGuard(uint32_t(size));
    std::memcpy(GamePtr<void>(buffer), data, size);
    packed_mesh::Relocate(buffer, uint32_t(size));
    // A relocated list word points inside the model.
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        const uint32_t w = GameLoad32(buffer + at);
        uint32_t was;
        std::memcpy(&was, data + at, 4);
        if (was == 0) break;
        if (w != was && w == buffer + (was & 0xFFFFFF)) ZP2_FUZZ_CHECK((was & 0xFFFFFF) + 16 <= size);
    }
    return 0;
}

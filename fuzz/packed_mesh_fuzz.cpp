// The packed-mesh decoder over any bytes (zeros past the input's end, as a
// stream read on would give), into a buffer of exactly the header's size.
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/game_buffer.h"
#include "game/core/address.h"
#include "game/frontend/packed_mesh.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

u32 Next(void* source) {
    auto* in = static_cast<Input*>(source);
    return in->at < in->size ? in->data[in->at++] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zp2SetLogSink(Quiet, nullptr);
    Input in{data, size};
    const packed_mesh::Header h = packed_mesh::ReadHeader(Next, &in);
    const uint32_t buffer = zp2fuzz::GameBufferEndingAtGuard(h.Size());
    std::memset(GamePtr<void>(buffer), 0xAB, h.Size());
    packed_mesh::Decode(h, Next, &in, buffer, 0);
    // Every list with room for one command ends with G_ENDDL inside it.
    if (h.commands > 0) {
        bool ended = false;
        for (uint32_t i = 0; i < h.commands && !ended; ++i) ended = GameLoad32(buffer + 8 * i) == 0xDF000000;
        ZP2_FUZZ_CHECK(ended);
    }
    return 0;
}

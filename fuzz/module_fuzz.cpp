// The module converter over any bytes: the first two bytes are the header's
// offset from the module's start (signed, so it may lie before it), the rest
// the module, on a copy of exactly its size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/check.h"
#include "port/assets/assets.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const auto offset = int16_t(uint16_t(data[0] << 8 | data[1]));
    data += 2;
    size -= 2;
    std::vector<uint8_t> module(data, data + size);
    // The header's address made in integers: one outside the module is only
    // compared, never read.
    auto* header = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(module.data()) + uintptr_t(intptr_t(offset)));
    zp2_convert_module(module.data(), header, static_cast<uint32_t>(size));
    if (offset < 0 || uint64_t(offset) + 12 > size) ZP2_FUZZ_CHECK(size == 0 || std::memcmp(module.data(), data, size) == 0);
    return 0;
}

// Archive assets and rider files over any bytes: the first byte is the asset
// number, the rest the file. Each converter gets a copy of exactly the file's
// length, so a read or write past it is a finding.
#include <cstdint>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

template <typename Convert>
void OnCopy(const uint8_t* data, size_t size, Convert convert) {
    std::vector<uint8_t> file(data, data + size);
    convert(file.data(), static_cast<uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const uint32_t number = data[0];
    ++data;
    --size;
    OnCopy(data, size, [number](uint8_t* p, uint32_t n) { zp2_convert_asset(number, p, n); });
    OnCopy(data, size, [number](uint8_t* p, uint32_t n) { ConvertUnknown("pack resource", number, p, n); });
    OnCopy(data, size, zp2_convert_anim_table);
    OnCopy(data, size, zp2_convert_skinned);
    return 0;
}

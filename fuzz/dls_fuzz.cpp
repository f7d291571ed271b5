// The display-list finder over any bytes, as a pack or a module from the ROM
// might hold them: plain buffer mode and module mode.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz/check.h"
#include "port/assets/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto n = static_cast<uint32_t>(size);
    std::vector<uint8_t> buffer(data, data + size);
    const int32_t lists = zp2_convert_dls(buffer.data(), n);
    // Every list holds at least one command before its end command.
    ZP2_FUZZ_CHECK(lists >= 0 && uint64_t(lists) * 16 <= size);

    std::vector<uint8_t> module(data, data + size);
    std::set<uint32_t> offsets;
    std::vector<Zp2HostRange> kept;
    const int moduleLists = Zp2ConvertModuleDls(module.data(), n, &offsets, &kept);
    ZP2_FUZZ_CHECK(moduleLists >= 0 && uint64_t(moduleLists) * 16 <= size);
    ZP2_FUZZ_CHECK(offsets.size() % 2 == 0 && offsets.size() <= size / 4);
    for (uint32_t off : offsets) ZP2_FUZZ_CHECK(off % 4 == 0 && uint64_t(off) + 4 <= size);
    // Nothing outside the module is kept, and every byte that changed lies in
    // a kept span.
    std::vector<bool> inKept(size);
    for (const Zp2HostRange& r : kept) {
        const auto* p = static_cast<const uint8_t*>(r.ptr);
        ZP2_FUZZ_CHECK(p >= module.data() && r.length <= size && p + r.length <= module.data() + size);
        for (size_t i = 0; i < r.length; ++i) inKept[size_t(p - module.data()) + i] = true;
    }
    for (size_t i = 0; i < size; ++i) ZP2_FUZZ_CHECK(module[i] == data[i] || inKept[i]);
    return 0;
}

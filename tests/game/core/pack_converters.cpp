// The pack tests' conversions, which turn only their fixtures: the pack's
// entry table (what the loader reads), and every whole word of a copy.
#include <algorithm>
#include <cstdint>

#include "tests/support/call_watch.h"
#include "tests/support/pack_files.h"

extern "C" void __wrap_zp2_convert_pack(void* pack, uint32_t length) {
    zp2test::RecordCall("zp2_convert_pack", zp2test::CallArgs(pack, length));
    zp2test::PackTableToHost(static_cast<uint8_t*>(pack), length);
}

extern "C" void __wrap_zp2_convert_resource(uint32_t id, void* address, uint32_t size) {
    zp2test::RecordCall("zp2_convert_resource", zp2test::CallArgs(id, address, size));
    auto* p = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i + 4 <= size; i += 4) std::reverse(p + i, p + i + 4);
}

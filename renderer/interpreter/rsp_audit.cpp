// Under ZP2_AUDIT: memory the lists use as vertices, matrices, display lists,
// textures or palettes, checked against how the ROM fill converted it.
#include <cstdio>
#include <set>
#include <tuple>

#include "port/romdata/audit.h"
#include "renderer/interpreter/rsp_state.h"

namespace {

// What the fill may have done to bytes each use reads without harm, and the
// bits that make them wrong for it.
bool Accepted(uint32_t use, int32_t kind) {
    const uint32_t k = uint32_t(kind);
    switch (use) {
        case 0: return (k & 0x70) == 0x20 || (k & 0x7FFFFFFE) == 2;
        case 1: return (k & 0x7FFFFFB3) == 0;
        case 2: return (k & 0x70) == 0x10 || (k & 0x7FFFFFF3) == 0;
        default: return (k & 0x7FFFFF7C) == 0;
    }
}
constexpr uint32_t kWrongKinds[5] = {0xDD, 0xB3, 0xE3, 0x7C, 0x7C};

}  // namespace

extern "C" void zp2_audit_use(uint32_t use, const void* address, uint32_t size, uint32_t cmdN64) {
    if (!Zp2AuditOn() || !address || use > 4) return;
    static std::set<std::tuple<const void*, uint32_t, uint32_t>> checked;
    if (!checked.emplace(address, size, use).second) return;
    const int32_t kind = zp2_static_kind(address, size);
    if (kind <= 0 || Accepted(use, kind)) return;
    uint32_t first = 0;
    const uint32_t bytes = zp2_static_kind_span(address, size, kWrongKinds[use], &first);
    char text[128];
    std::snprintf(text, sizeof text, "converted as kinds %03X; %u of %u bytes, first at +%X", uint32_t(kind), bytes, size,
                  first);
    zp2_audit_note(use, address, cmdN64, text);
}

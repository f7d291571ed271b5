// The chase camera's two route walks (the look-ahead and the ceiling, both
// ways) over sections of any shape: links, jumps, terminators and zones from
// the input. Every section a walk reads must lie inside the array, and every
// walk must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/race/camera.h"

namespace {

struct Sections {
    std::vector<TrackSection> s;
};

const TrackSection* At(s32 i, const void* context) {
    const auto& v = static_cast<const Sections*>(context)->s;
    if (i < 0 || size_t(i) >= v.size()) return nullptr;
    return &v[size_t(i)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Head: start section, count, layout bit; then 8 bytes a section: link,
    // flags, ceiling, position x.
    Sections sections;
    const size_t n = std::min<size_t>((size - 4) / 8, 512);
    sections.s.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + 4 + 8 * i;
        TrackSection& t = sections.s[i];
        std::memset(&t, 0, sizeof t);
        std::memcpy(&t.link, p, 2);
        std::memcpy(&t.flags, p + 2, 2);
        std::memcpy(&t.clearance, p + 4, 2);
        t.position[0] = s16(p[6] | p[7] << 8);
    }
    const s32 start = s32(s8(data[0])) + (n > 0 ? s32(data[1] % (n + 2)) : 0);
    const s32 count = data[2] % 64;
    const s32 layoutBit = 1 << (data[3] % 3);
    const camera::Route route{At, &sections};
    const camera::LookAhead ahead = camera::WalkAhead(route, start, layoutBit);
    if (ahead.count < 0 || ahead.count > 24) std::abort();
    for (s32 step : {1, -1}) {
        u8 visited[32] = {};
        s32 minimum = 500;
        camera::WalkCeiling(route, start, count, step, visited, minimum);
        if (minimum > 500) std::abort();
    }
    return 0;
}

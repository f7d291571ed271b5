// The chase camera's two route walks (the look-ahead and the ceiling, both
// ways) and the computer driver's look-ahead over sections of any shape:
// links, jumps, terminators, zones, successors and branch choices from the
// input. Every section a walk reads must lie inside the array, and every walk
// must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/race/camera.h"
#include "game/race/driver_walk.h"

namespace {

struct Sections {
    std::vector<TrackSection> s;
};

const TrackSection* At(s32 i, const void* context) {
    const auto& v = static_cast<const Sections*>(context)->s;
    if (i < 0 || size_t(i) >= v.size()) return nullptr;
    return &v[size_t(i)];
}

// The driver's successor: the choice word less one (-1 a dead end, and
// anything past the array); a branch is taken when bit 0 of its flags is set.
s32 Next(s32 i, const void* context) {
    const TrackSection* t = At(i, context);
    return t != nullptr ? s32(t->choice) - 1 : -1;
}
bool Take(s32, s32 branch, const void* context) {
    const TrackSection* t = At(branch, context);
    return t != nullptr && (t->flags & 1) != 0;
}
void Frame(s32, s32 at, s32 next, Vec3& point, Vec3& side, const void* context) {
    if (At(at, context) == nullptr || At(next, context) == nullptr) std::abort();
    point = {f32(At(at, context)->position[0]), 0.0f, 0.0f};
    side = {0.0f, 0.0f, 1.0f};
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
        t.choice = u16(p[4] % (n + 3));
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
    const driver::WalkRoute walk{&sections, s32(n), At, Next, Take, Frame};
    const f32 length = 10.0f + f32(data[2]) * 64.0f;
    const driver::Ahead a = driver::WalkAhead(walk, start - 1, start, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, length);
    if (a.sections < 0 || a.sections > s32(n)) std::abort();
    return 0;
}

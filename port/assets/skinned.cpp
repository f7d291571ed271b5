// Skinned rider models: display lists on segment 5 (the file itself), eight
// header offsets naming the blocks, and the skeleton with its bones. The
// header stays big-endian: the model loader turns and relocates it.
#include <algorithm>
#include <set>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/log/log.h"

namespace {

constexpr uint32_t kHeaderWords = 8;
constexpr uint32_t kHeaderBytes = 4 * kHeaderWords;
constexpr uint32_t kSkeletonHeader = 80;
constexpr uint32_t kBone = 80;

// A record layout: runs of values of one width (1 for bytes that stay).
struct Run {
    uint8_t width;
    uint8_t count;
};
constexpr Run kSkeletonLayout[] = {{1, 4}, {2, 2}, {1, 8}, {2, 8}, {2, 2}, {4, 3}, {1, 32}};
constexpr Run kBoneLayout[] = {{2, 1}, {1, 6}, {2, 8}, {2, 2}, {4, 3}, {2, 8}, {2, 2}, {4, 3}, {2, 4}};

template <size_t N>
void ConvertRecord(uint8_t* p, const Run (&layout)[N]) {
    for (const Run& r : layout) {
        if (r.width == 2) zp2_swap16s(p, r.count);
        if (r.width == 4) zp2_swap32s(p, r.count);
        p += r.width * r.count;
    }
}

}  // namespace

extern "C" void zp2_convert_skinned(void* address, uint32_t length) {
    auto* p = static_cast<uint8_t*>(address);
    zp2_convert_dls_seg(p, length, 5);
    if (length < kHeaderBytes) return;
    uint32_t o[kHeaderWords];
    for (uint32_t i = 0; i < kHeaderWords; ++i) {
        o[i] = Zp2LoadBe32(p + 4 * i) & 0xFFFFFF;
        if (o[i] >= length) {
            zp2_log("[zp2] skinned model: offset %d (%X) outside the file (%X)\n", int(i), o[i], length);
            return;
        }
    }
    // A block runs to the nearest header offset above its start, or to the
    // file's end.
    const std::set<uint32_t> starts(o, o + kHeaderWords);
    auto extent = [&](uint32_t at) {
        const auto next = starts.upper_bound(at);
        return (next == starts.end() ? length : *next) - at;
    };
    // Two offsets may name one place (an empty block beside a full one):
    // each start is converted once.
    std::set<uint32_t> done;
    if (uint64_t{o[1]} + 4 <= length && done.insert(o[1]).second) zp2_swap32s(p + o[1], 1);
    for (uint32_t i : {2u, 3u, 4u, 7u})
        if (done.insert(o[i]).second) zp2_swap16s(p + o[i], extent(o[i]) / 2);

    uint8_t* skeleton = p + o[6];
    const uint32_t room = extent(o[6]);
    const uint32_t bones = room >= 6 ? Zp2LoadBe16(skeleton + 4) : 0;
    if (room < kSkeletonHeader + uint64_t{kBone} * bones) {
        zp2_log("[zp2] skeleton: %u bones do not fit in %u bytes\n", bones, room);
        return;
    }
    if (!done.insert(o[6]).second) return;
    ConvertRecord(skeleton, kSkeletonLayout);
    for (uint32_t j = 0; j < bones; ++j) ConvertRecord(skeleton + kSkeletonHeader + kBone * j, kBoneLayout);
}

// Tagging on the game threads and the hand-over of a finished frame. One
// lock guards it all; the hand-off lock may be held when it is taken, and no
// other lock is taken while it is held.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "port/interp/interp.h"
#include "port/interp/tags.h"

using namespace zp2interp;

namespace {

std::mutex sLock;

// The frame being built and the last frame handed over, not yet taken.
Tags sBuilding;
Tags sSubmitted;

// How many tags each key (or identity) has produced in the frame being built.
std::unordered_map<uint32_t, uint32_t> sCallerCount;
std::unordered_map<IdKey, uint32_t, IdHash> sIdCount;
std::unordered_map<uint32_t, uint32_t> sVCount;  // vertex and trail blocks alike
std::unordered_map<uint32_t, uint32_t> sLCount;

// The identity zp2_mtx_id gave for the next matrix; id 0 means none.
uint64_t sNextId;
uint64_t sNextView;
float sNextFar;

// A matrix just above the caller's stack position is a temporary the display
// list never loads.
bool OnStack(const void* p, uintptr_t stack) {
    const uintptr_t a = uintptr_t(p);
    return a >= stack && a - stack < 0x100000;
}

void TagBlock(const void* vertices, int32_t count, uint32_t key, uint8_t trail) {
    std::lock_guard lock(sLock);
    const uint32_t n = sVCount[key]++;
    sBuilding.vertices.push_back({vertices, count, Tag(key, n), trail});
}

}  // namespace

extern "C" {

__attribute__((noinline)) void zp2_mtx_tag_src(const void* matrix, uint32_t key, const void* source) {
    const uintptr_t stack = uintptr_t(__builtin_frame_address(0));
    if (OnStack(matrix, stack)) return;
    const bool sourced = source && !OnStack(source, stack);
    std::lock_guard lock(sLock);
    uint64_t id = sNextId, idView = sNextView;
    float far = sNextFar;
    sNextId = 0;
    if (id == 0 && sourced) {
        id = uint64_t(uintptr_t(source));
        idView = uint64_t(int64_t(DrawnView()) + 1);
        far = 1500.0f;
    }
    if (id != 0) {
        const uint32_t n = sIdCount[IdKey{id, idView, key}]++;
        sBuilding.matrices.push_back({matrix, Tag(key, n), id, idView, far});
    } else {
        const uint32_t n = sCallerCount[key]++;
        sBuilding.matrices.push_back({matrix, Tag(key, n), 0, 0, 0.0f});
    }
}

void zp2_mtx_tag(const void* matrix, uint32_t key) { zp2_mtx_tag_src(matrix, key, nullptr); }

void zp2_mtx_id(uint64_t id, uint64_t view, int32_t far) {
    std::lock_guard lock(sLock);
    sNextId = id;
    sNextView = view;
    sNextFar = float(far);
}

void zp2_vtx_tag(const void* vertices, int32_t count, uint32_t key) { TagBlock(vertices, count, key, 0); }

void zp2_trail_tag(const void* vertices, int32_t count, const void* key) {
    TagBlock(vertices, count, uint32_t(uintptr_t(key)), 1);
}

void zp2_lookat_tag(const void* record, uint32_t key) {
    std::lock_guard lock(sLock);
    const uint32_t n = sLCount[key]++;
    sBuilding.lookats.push_back({record, Tag(key, n)});
}

void zp2_interp_submit() {
    std::lock_guard lock(sLock);
    // A frame the main thread has not taken yet is dropped; its storage
    // becomes the next frame's.
    std::swap(sBuilding, sSubmitted);
    sBuilding.matrices.clear();
    sBuilding.vertices.clear();
    sBuilding.lookats.clear();
    sCallerCount.clear();
    sIdCount.clear();
    sVCount.clear();
    sLCount.clear();
    sNextId = 0;
}

}  // extern "C"

namespace zp2interp {

void Take(Tags& out) {
    out.matrices.clear();
    out.vertices.clear();
    out.lookats.clear();
    std::lock_guard lock(sLock);
    std::swap(out, sSubmitted);
}

}  // namespace zp2interp

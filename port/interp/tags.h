// The tag records one game frame hands over, and the main thread's taking of
// them. Private to frame interpolation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp2interp {

// A tag: the key (32 bits) in the upper half, the occurrence in the lower.
inline uint64_t Tag(uint32_t key, uint32_t occurrence) { return uint64_t(key) << 32 | occurrence; }
inline uint32_t TagKey(uint64_t tag) { return uint32_t(tag >> 32); }
inline uint32_t TagOccurrence(uint64_t tag) { return uint32_t(tag); }

// One tagged fixed-point matrix.
struct Rec {
    const void* matrix;
    uint64_t tag;
    uint64_t id;  // object identity, 0 when none
    uint64_t view;
    float far;  // smallest snap radius; 0 without an identity
};

// One tagged vertex block.
struct VRec {
    const void* vertices;
    int32_t count;
    uint64_t tag;
    uint8_t trail;  // a light trail, whose count may change
};

// One tagged look-at lighting record.
struct LRec {
    const void* record;
    uint64_t tag;
};

struct IdKey {
    uint64_t id;
    uint64_t view;
    uint32_t key;
    bool operator==(const IdKey&) const = default;
};

struct IdHash {
    size_t operator()(const IdKey& k) const { return size_t(k.id * 31 + uint64_t(k.key) * 7 + k.view * 17); }
};

// One game frame's tags, in the order they were made.
struct Tags {
    std::vector<Rec> matrices;
    std::vector<VRec> vertices;
    std::vector<LRec> lookats;
};

// Moves the last frame handed over into out (whose old lists are cleared and
// kept for reuse); the submitted lists are left empty.
void Take(Tags& out);

// The number of the view being drawn (the game's own word).
int32_t DrawnView();

}  // namespace zp2interp

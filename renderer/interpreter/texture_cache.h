// The texture cache and what the import keeps between runs: which back-end
// texture holds which TMEM contents, the content hashes that tell a texture
// rewritten in place, the hash memo of each interpolation slot and the alpha
// records the CPU depth cut-outs read. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/interpreter/rdp_state.h"
#include "renderer/tex_alpha.h"

namespace Fast {

class GfxRenderingAPI;

enum : uint8_t { G_IM_FMT_RGBA = 0, G_IM_FMT_YUV = 1, G_IM_FMT_CI = 2, G_IM_FMT_IA = 3, G_IM_FMT_I = 4 };
enum : uint8_t { G_IM_SIZ_4b = 0, G_IM_SIZ_8b = 1, G_IM_SIZ_16b = 2, G_IM_SIZ_32b = 3 };
// The kit's texture resource types the raw import decodes through the palette importers.
enum : uint32_t { kRawTexPalette4 = 3, kRawTexPalette8 = 4 };

constexpr size_t kTextureCacheSize = 1024;
constexpr int kRenderingTextureSlots = 6;  // two units, their masks, their blend textures

struct TextureCacheKey {
    const uint8_t* texture_addr = nullptr;
    const uint8_t* palette_addrs[2] = {};
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint8_t palette_index = 0;
    uint32_t size_bytes = 0;  // unscaled
    bool operator==(const TextureCacheKey&) const = default;
};

struct TextureCacheHasher {
    size_t operator()(const TextureCacheKey& key) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(key.texture_addr);
        return a ^ (a >> 5);
    }
};

struct TextureCacheValue;
using TextureCacheNode = std::pair<const TextureCacheKey, TextureCacheValue>;

struct TextureCacheValue {
    uint32_t texture_id = 0;
    // What the sampler was last given (kept and compared by triangle submission).
    uint8_t cms = 0;
    uint8_t cmt = 0;
    bool linear_filter = false;
    uint64_t hash = 0;  // of the bytes last uploaded
    std::shared_ptr<const Zp2TexAlpha> alpha;  // null: every texel opaque
    std::list<TextureCacheNode*>::iterator lru_location;
};

using TextureCacheMap = std::unordered_map<TextureCacheKey, TextureCacheValue, TextureCacheHasher>;

struct GfxTextureCache {
    TextureCacheMap map;
    std::list<TextureCacheNode*> lru;  // least recently used first
    std::vector<uint32_t> free_texture_ids;
};

struct Zp2HashMemoKey {
    const uint8_t* addr = nullptr;
    uint32_t size = 0;  // unscaled
    bool operator==(const Zp2HashMemoKey&) const = default;
};
struct Zp2HashMemoHash {
    size_t operator()(const Zp2HashMemoKey& key) const {
        return reinterpret_cast<uintptr_t>(key.addr) ^ uint32_t(key.size * 0x9E3779B1u);
    }
};
// Content hashes by {address, size}, in open-addressed storage that clear()
// keeps: a record run empties its slot's memo every game frame, and once the
// storage has grown to a frame's textures no run allocates for it again.
class Zp2HashMemo {
public:
    using value_type = std::pair<Zp2HashMemoKey, uint64_t>;
    using iterator = value_type*;

    iterator end() { return nullptr; }
    iterator find(const Zp2HashMemoKey& key) {
        if (size_ == 0) return end();
        for (size_t i = Start(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (marks_[i] != generation_) return end();
            if (slots_[i].first == key) return &slots_[i];
        }
    }
    // Like the map's: a key already present keeps its hash.
    std::pair<iterator, bool> emplace(const Zp2HashMemoKey& key, uint64_t hash) {
        if (iterator known = find(key)) return {known, false};
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Start(key);
        while (marks_[i] == generation_) i = (i + 1) & (slots_.size() - 1);
        marks_[i] = generation_;
        slots_[i] = {key, hash};
        ++size_;
        return {&slots_[i], true};
    }
    void clear() {
        size_ = 0;
        if (++generation_ == 0) {  // the marks wrapped: none may look current
            std::fill(marks_.begin(), marks_.end(), 0);
            generation_ = 1;
        }
    }
    size_t size() const { return size_; }

private:
    size_t Start(const Zp2HashMemoKey& key) const {
        return size_t((uint64_t(Zp2HashMemoHash{}(key)) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    void Grow() {
        std::vector<value_type> old;
        std::vector<uint32_t> oldMarks;
        old.swap(slots_);
        oldMarks.swap(marks_);
        const uint32_t was = generation_;
        slots_.assign(std::max<size_t>(64, old.size() * 2), {});
        marks_.assign(slots_.size(), 0);
        generation_ = 1;
        size_ = 0;
        for (size_t i = 0; i < old.size(); ++i)
            if (oldMarks[i] == was) emplace(old[i].first, old[i].second);
    }
    std::vector<value_type> slots_;
    std::vector<uint32_t> marks_;  // a slot is in use when its mark is the generation
    uint32_t generation_ = 1;
    size_t size_ = 0;
};

// Content hashes by interpolation slot: a record run empties its slot's memo,
// and the replays of that slot find its hashes.
extern Zp2HashMemo sZp2HashMemo[2];
// Per texture unit: the alpha record a record-only import found or made.
extern std::shared_ptr<const Zp2TexAlpha> sZp2RecAlpha[2];
// Per texture unit: its texture is a frame buffer, which has no alpha record.
extern bool sZp2TexFromFb[2];
// Of both palette halves; valid while sZp2PalDirty is set.
extern uint64_t sZp2PalHash;
// Every byte the content hash has read, for tests and benchmarks.
extern uint64_t sZp2TexHashedBytes;

// The content hash, fed in chunks that hash as one stream.
class Zp2TexHasher {
public:
    static constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t kPaletteSeed = 0xC2B2AE3D27D4EB4Full;
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    static uint64_t Step(uint64_t h, uint64_t word) {
        h = (h ^ word) * kPrime;
        return h ^ (h >> 29);
    }

    explicit Zp2TexHasher(uint64_t seed = kSeed) : mH(seed) {}
    void Feed(const uint8_t* p, size_t n);
    // Bytes short of a word, then the length folded in.
    uint64_t Finish() const;
    uint64_t Finish(uint64_t length) const;

private:
    uint64_t mH;
    uint64_t mLength = 0;
    uint8_t mPending[8] = {};
    size_t mPendingCount = 0;
};
uint64_t Zp2TexHash(const uint8_t* p, size_t n);

// The size a TMEM slot's texture is uploaded at through a tile, and where
// its rows lie; triangle submission scales texture coordinates by the same.
struct Zp2TexSize {
    uint32_t line = 0;     // bytes of one natural row
    uint32_t width0 = 0;   // natural size in texels
    uint32_t height0 = 0;
    uint32_t width = 0;    // uploaded size
    uint32_t height = 0;
    uint32_t pitch = 0;    // bytes from one source row to the next
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
};
Zp2TexSize Zp2UploadSize(const TileDescriptor& tile, const LoadedTexture& slot, bool ci);

// Uploads to the texture selected on the current unit (unless the import
// only records alpha) and keeps the texels' alpha record where the import says.
void Zp2UploadTexture(GfxRenderingAPI* api, const uint8_t* rgba, uint32_t width, uint32_t height);

}  // namespace Fast

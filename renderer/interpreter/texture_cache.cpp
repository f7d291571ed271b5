// The texture cache: entries by TMEM contents, a recency list, and back-end
// texture names that are recycled, never deleted.
#include <algorithm>
#include <cstring>

#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

// Maps texture keys to back-end texture names, hashes texture bytes and works out the size a
// texture is uploaded at. The map owns the entries, while the recency list and mRenderingTextures
// hold bare pointers to them, so an entry that leaves the map has to leave both of these too. That
// works because unordered_map keeps its elements in place when it rehashes. Names of removed
// entries wait in free_texture_ids for the next miss.
Zp2HashMemo sZp2HashMemo[2];
std::shared_ptr<const Zp2TexAlpha> sZp2RecAlpha[2];
bool sZp2TexFromFb[2] = {};
uint64_t sZp2PalHash = 0;
uint64_t sZp2TexHashedBytes = 0;

namespace {

uint64_t LoadWord(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;  // little-endian on the host
}

// Texels from the first to the last coordinate (10.2); a reversed pair spans none.
uint32_t TileExtent(float first, float last) {
    // Both ends count, hence the extra 4, one texel in quarter units: 0 to 124 spans 32 texels.
    const float n = (last - first + 4) / 4;
    return n > 0 ? uint32_t(n) : 0;
}

}  // namespace

void Zp2TexHasher::Feed(const uint8_t* p, size_t n) {
    mLength += n;
    // Completes the word left over from the previous chunk first, so 5 bytes and then 11 hash like
    // 16 at once.
    if (mPendingCount) {
        const size_t take = std::min(n, 8 - mPendingCount);
        std::memcpy(mPending + mPendingCount, p, take);
        mPendingCount += take;
        p += take;
        n -= take;
        if (mPendingCount < 8) return;
        mH = Step(mH, LoadWord(mPending));
        mPendingCount = 0;
    }
    uint64_t h = mH;
    for (; n >= 8; p += 8, n -= 8) h = Step(h, LoadWord(p));
    mH = h;
    // Fewer than 8 bytes remain and mPending has been used up, so they fit from its start.
    std::memcpy(mPending, p, n);
    mPendingCount = n;
}

uint64_t Zp2TexHasher::Finish(uint64_t length) const {
    uint64_t h = mH;
    // Works on a copy of the state, so feeding can go on after a Finish.
    for (size_t i = 0; i < mPendingCount; i++) h = (h ^ mPending[i]) * kPrime;
    return h ^ (h >> 32) ^ length;
}

uint64_t Zp2TexHasher::Finish() const { return Finish(mLength); }

uint64_t Zp2TexHash(const uint8_t* p, size_t n) {
    Zp2TexHasher hasher;
    hasher.Feed(p, n);
    return hasher.Finish();
}

Zp2TexSize Zp2UploadSize(const TileDescriptor& tile, const LoadedTexture& slot, bool ci) {
    Zp2TexSize r;
    const uint32_t S = slot.size_bytes, F = slot.full_image_line_size_bytes, N = slot.line_size_bytes;
    // A 32-bit texel is split over the two halves of TMEM, so the tile's line counts only half its
    // bytes.
    const uint32_t T = tile.siz == G_IM_SIZ_32b ? tile.line_size_bytes * 2 : tile.line_size_bytes;
    uint32_t L = N;
    // A load whose line is its whole size says nothing of the rows, so the tile's line decides.
    // With S, F and N all 2048 and T 64, a 16-bit texture comes out 32 by 32.
    if ((N == S && (S == 0 || F == S)) || N == 0) L = T;
    const float h = slot.raw_tex_metadata.h_byte_scale;
    if (ci && h != 1.0f) L = uint32_t(float(L) * h);
    r.line = L;
    switch (tile.siz) {
        case G_IM_SIZ_4b: r.width0 = L * 2; break;
        case G_IM_SIZ_8b: r.width0 = L; break;
        case G_IM_SIZ_16b: r.width0 = L / 2; break;
        default: r.width0 = L / 4; break;
    }
    r.height0 = L ? S / L : 0;
    r.tileWidth = TileExtent(tile.uls, tile.lrs);
    r.tileHeight = TileExtent(tile.ult, tile.lrt);
    const uint64_t natural = uint64_t(r.width0) * r.height0, area = uint64_t(r.tileWidth) * r.tileHeight;
    // The load carried a few texels more than the tile shows.
    const bool band = area > 0 && natural > area && 8 * natural < 13 * area;
    // Clamped axes (bit 2) are cut to the tile, and so is a load less than 13/8 of its area. A 32
    // by 33 load under a 32 by 32 tile loses its last row; an unclamped 64 by 32 one stays whole.
    r.width = r.tileWidth > 0 && ((tile.cms & 2) || band) ? std::min(r.width0, r.tileWidth) : r.width0;
    r.height = r.tileHeight > 0 && ((tile.cmt & 2) || band) ? std::min(r.height0, r.tileHeight) : r.height0;
    // Rows lie an image line apart where the load took part of each image row
    // (a rectangle load); the size of the load equalling the image line tells nothing.
    uint32_t pitch = F != N ? F : L;
    // Rounded down so that each row starts on a whole texel.
    if (tile.siz == G_IM_SIZ_16b) pitch &= ~1u;
    else if (tile.siz == G_IM_SIZ_32b) pitch &= ~3u;
    r.pitch = pitch;
    return r;
}

// True means the entry was there already. False means a new entry has been made and selected but
// nothing uploaded, and a recycled name still holds its former texels.
bool Interpreter::TextureCacheLookup(int unit, const TextureCacheKey& key) {
    GfxTextureCache& cache = mTextureCache;
    TextureCacheNode*& slot = mRenderingTextures[unit];
    const auto found = cache.map.find(key);
    if (found != cache.map.end()) {
        TextureCacheNode* node = &*found;
        mRapi->SelectTexture(unit, node->second.texture_id);
        slot = node;
        // Moves the list node without invalidating its iterator, so lru_location stays correct.
        cache.lru.splice(cache.lru.end(), cache.lru, node->second.lru_location);
        return true;
    }
    // Evicting before the insert keeps the map within its limit, and the name freed here is the
    // one taken again just below.
    if (cache.map.size() >= kTextureCacheSize) {
        TextureCacheNode* oldest = cache.lru.front();
        cache.free_texture_ids.push_back(oldest->second.texture_id);
        for (TextureCacheNode*& s : mRenderingTextures)
            if (s == oldest) s = nullptr;
        cache.lru.pop_front();
        const TextureCacheKey evicted = oldest->first;  // not a reference into the node erased
        cache.map.erase(evicted);
    }
    uint32_t id;
    if (cache.free_texture_ids.empty()) {
        id = mRapi->NewTexture();
    } else {
        id = cache.free_texture_ids.back();
        cache.free_texture_ids.pop_back();
    }
    TextureCacheValue value;
    value.texture_id = id;
    TextureCacheNode* node = &*cache.map.emplace(key, std::move(value)).first;
    node->second.lru_location = cache.lru.insert(cache.lru.end(), node);
    mRapi->SelectTexture(unit, id);
    // A recycled name keeps its former sampler settings; these match the defaults of the new
    // value.
    mRapi->SetSamplerParameters(unit, false, 0, 0);
    slot = node;
    return false;
}

// Drops every entry at this address, whatever its format, size or palette, hence the walk over the
// whole map.
void Interpreter::TextureCacheDelete(const uint8_t* addr) {
    MarkTriangleStateStale();
    GfxTextureCache& cache = mTextureCache;
    for (auto it = cache.map.begin(); it != cache.map.end();) {
        if (it->first.texture_addr != addr) {
            ++it;
            continue;
        }
        TextureCacheNode* node = &*it;
        cache.free_texture_ids.push_back(node->second.texture_id);
        for (TextureCacheNode*& s : mRenderingTextures)
            if (s == node) s = nullptr;
        // Must come before the map erase, since lru_location lives in the entry.
        cache.lru.erase(node->second.lru_location);
        it = cache.map.erase(it);
    }
}

void Interpreter::TextureCacheClear() {
    MarkTriangleStateStale();
    GfxTextureCache& cache = mTextureCache;
    // The names are saved first, because clearing the map would lose them.
    for (const TextureCacheNode& node : cache.map) cache.free_texture_ids.push_back(node.second.texture_id);
    cache.map.clear();
    cache.lru.clear();
    for (TextureCacheNode*& s : mRenderingTextures) s = nullptr;
    // Room for a full cache, so filling it causes no rehash.
    cache.map.reserve(kTextureCacheSize);
}

}  // namespace Fast

// Importing a texture: its bytes found through the tile and TMEM slot, the
// cache and the content hash deciding whether it must be decoded, the N64
// texel formats decoded into RGBA8 and uploaded with their alpha record.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "port/romdata/romdata.h"
#include "portkit/core/resource_manager.h"
#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {

// Where the alpha record of the import under way goes; at most one is set.
TextureCacheValue* sZp2UpNode = nullptr;
// When set, the import produces only an alpha record: Zp2UploadTexture skips the back end and
// writes through this pointer. The other target keeps the record in a cache entry beside a real
// upload.
std::shared_ptr<const Zp2TexAlpha>* sZp2AlphaOnly = nullptr;

// However an import ends, its alpha target ends with it.
struct AlphaTargetScope {
    // The destructor runs on every way out of ImportTexture, refusals included. A pointer left
    // behind would make a later upload write its alpha into a target that belongs to another
    // texture.
    ~AlphaTargetScope() {
        sZp2UpNode = nullptr;
        sZp2AlphaOnly = nullptr;
    }
};

// True while a run merely gathers data for the depth record. Imports then leave the batch and the
// back end alone and produce alpha records at most.
bool RecordOnly() { return gZp2VtxSnap == 1 && !sZp2RecFull; }

// Widens five bits to eight with the division rounded down: 31 gives 255, 16 gives 131, 0 gives 0.
// The argument must already be masked to 0..31, or the byte cast would cut the result.
uint8_t Scale5(uint32_t x) { return uint8_t(x * 255 / 31); }

// Five bits each of red, green and blue from the top, then one alpha bit. 0xF801 has red 31 and
// alpha 1, so it comes out as 255, 0, 0, 255. The caller assembles c from big-endian bytes.
void PutRgba16(uint16_t c, uint8_t* out) {
    out[0] = Scale5(c >> 11);
    out[1] = Scale5((c >> 6) & 31);
    out[2] = Scale5((c >> 1) & 31);
    out[3] = c & 1 ? 255 : 0;
}

void PutGrey(uint8_t i, uint8_t a, uint8_t* out) {
    out[0] = out[1] = out[2] = i;
    out[3] = a;
}

// Two texels share a byte, the left one in the high half. For a byte 0xA5, x = 0 gives 10 and x =
// 1 gives 5.
uint8_t Nibble(const uint8_t* row, uint32_t x) { return x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4; }

// A palette entry, big-endian: IA16 under an IA16 TLUT, else RGBA16.
void PutPaletteEntry(const uint8_t* palette, uint32_t e, uint32_t tlut, uint8_t* out) {
    // Entries are two bytes wide, so e is scaled by 2. An IA16 entry is intensity followed by
    // alpha and needs no unpacking.
    if (tlut == 0xC000) PutGrey(palette[e * 2], palette[e * 2 + 1], out);
    else PutRgba16(uint16_t(palette[e * 2] << 8 | palette[e * 2 + 1]), out);
}

// The natural rows of a texture that lie whole inside its address's memory.
uint32_t RowsInMemory(const uint8_t* addr, uint32_t rows, uint32_t line, uint32_t pitch) {
    // Zero rows must leave here, because rows - 1 below would wrap to a huge span.
    if (!addr || rows == 0) return 0;
    // The last row needs only its line, not a full pitch, so a texture that ends right at the end
    // of its memory still counts whole.
    const size_t span = size_t(rows - 1) * pitch + line;
    const size_t room = BoundedLength(addr, span);
    if (room >= span) return rows;
    if (room < line) return 0;
    // One row fits because room is at least line; each further row costs a pitch. With 32 rows of
    // 64 bytes packed and 1000 bytes of room, (1000 - 64) / 64 + 1 gives 15 rows, or 960 bytes.
    return pitch ? uint32_t(std::min<size_t>(rows, (room - line) / pitch + 1)) : rows;
}

// Hashes the texel rows alone. When the pitch differs from the line, the bytes between rows are
// left out, so a change there does not cause a new decode. With packed rows one Feed covers
// everything. The caller must pass a row count already limited by RowsInMemory.
uint64_t HashRows(const uint8_t* addr, uint32_t rows, uint32_t line, uint32_t pitch) {
    Zp2TexHasher hasher;
    if (pitch == line) {
        hasher.Feed(addr, size_t(rows) * line);
    } else {
        for (uint32_t y = 0; y < rows; y++) hasher.Feed(addr + size_t(y) * pitch, line);
    }
    sZp2TexHashedBytes += uint64_t(rows) * line;
    return hasher.Finish();
}

// Folds 8-byte words into a running hash. The words are copied out with memcpy because palette
// memory need not be aligned for a 64-bit read.
uint64_t FoldWords(uint64_t h, const uint8_t* p, size_t words) {
    for (size_t i = 0; i < words; i++) {
        uint64_t w;
        std::memcpy(&w, p + i * 8, 8);
        h = Zp2TexHasher::Step(h, w);
    }
    return h;
}

// A missing half folds nothing: the importer then refuses the texture.
uint64_t WithPalette(uint64_t hash, const RdpState& rdp, const TileDescriptor& tile) {
    if (tile.siz == G_IM_SIZ_4b) {
        const uint8_t* half = rdp.palettes[(tile.palette >> 3) & 1];
        uint64_t h = hash;
        // A CI4 texture sees one slice of 16 two-byte entries, which is 32 bytes or four words.
        // Folding just that slice keeps changes to other slices from forcing a new decode.
        if (half) h = FoldWords(h, half + (tile.palette & 7) * 32, 4);
        hash = h ^ (h >> 32) ^ 0x20;
    } else {
        // The flag works the other way round from its name: false means the hash must be rebuilt,
        // true means sZp2PalHash is current. Code that changes a palette has to leave it false, or
        // CI textures go on matching the old colours.
        if (!sZp2PalDirty) {
            uint64_t h = Zp2TexHasher::kPaletteSeed;
            for (const uint8_t* half : rdp.palettes)
                if (half) h = FoldWords(h, half, 32);
            sZp2PalHash = h ^ (h >> 32) ^ 0x200;
            sZp2PalDirty = true;
        }
        hash = (sZp2PalHash ^ hash) * Zp2TexHasher::kPrime;
        hash ^= hash >> 29;
    }
    // The TLUT mode goes into the hash too, since the same palette bytes decode to different
    // colours as IA16 and as RGBA16. Bits 14 and 15 land on bits 54 and 55.
    return hash ^ (uint64_t(rdp.other_mode_h & 0xC000) << 40);
}

// "tex_log.txt" when ZP2_TEXLOG is set, opened at the first import.
FILE* TexLog() {
    // The static makes the environment check and the open happen once. Null means logging is off,
    // or that the file could not be opened, and ImportTexture tests for it before printing.
    static FILE* const file = std::getenv("ZP2_TEXLOG") ? std::fopen("tex_log.txt", "w") : nullptr;
    return file;
}

// Time since the first call, so the first logged import reads about zero. The steady clock keeps
// the numbers from jumping when the system time is set.
double TexLogMilliseconds() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point first = Clock::now();
    return std::chrono::duration<double, std::milli>(Clock::now() - first).count();
}

// ZP2_TEXDUMP: the N64 addresses lo and hi of the CI8 textures written out.
struct TexDumpRange {
    bool on = false;
    uint32_t lo = 0, hi = 0;
};
const TexDumpRange& TexDump() {
    static const TexDumpRange range = [] {
        TexDumpRange r;
        const char* v = std::getenv("ZP2_TEXDUMP");
        // The text is eight hex digits, one separator and more hex digits, so at least ten
        // characters. The length check also keeps v + 9 inside the string. A shorter value leaves
        // the dump off.
        if (!v || std::strlen(v) < 10) return r;
        r.on = true;
        r.lo = uint32_t(std::strtoul(std::string(v, 8).c_str(), nullptr, 16));
        r.hi = uint32_t(std::strtoul(v + 9, nullptr, 16));
        return r;
    }();
    return range;
}

}  // namespace

// Hands decoded RGBA8 to the back end and extracts its alpha for whichever target ImportTexture
// has set. The rows must be packed, width * 4 bytes each. Without a target it is a plain upload.
void Zp2UploadTexture(GfxRenderingAPI* api, const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (!sZp2AlphaOnly) api->UploadTexture(rgba, width, height);
    if (!sZp2UpNode && !sZp2AlphaOnly) return;
    const size_t texels = size_t(width) * height;
    std::shared_ptr<const Zp2TexAlpha> record;
    // Looks for the first texel that is not fully opaque. If there is none, the record stays null,
    // so a null record stands for an opaque texture and costs no memory.
    size_t i = 0;
    while (i < texels && rgba[i * 4 + 3] == 255) i++;
    if (i < texels) {
        auto alpha = std::make_shared<Zp2TexAlpha>();
        alpha->width = width;
        alpha->height = height;
        alpha->alpha.resize(texels);
        for (size_t t = 0; t < texels; t++) alpha->alpha[t] = rgba[t * 4 + 3];
        record = std::move(alpha);
    }
    if (sZp2UpNode) sZp2UpNode->alpha = std::move(record);
    else *sZp2AlphaOnly = std::move(record);
}

// Makes the shared decode buffer on first use and returns the same one afterwards. mTexUploadSide
// is set here as well, so importers must call this before they compare a size with it. The result
// is never null, because a failed mapping ends the program. Its content lasts until the next
// decode.
uint8_t* Interpreter::TexUploadBuffer() {
    if (!mTexUploadBuffer) {
        const int max = mRapi->GetMaxTextureSize();
        // The side is held to 1..8192 whatever the back end reports. At the top end that maps 8192
        // * 8192 * 4 bytes, or 256 MiB of address space.
        const uint32_t side = uint32_t(std::clamp(max, 1, 8192));
        // Pages no import reaches are never touched.
        void* p = mmap(nullptr, size_t(side) * side * 4, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            spdlog::critical("out of memory for the texture upload buffer");
            std::abort();
        }
        mTexUploadBuffer = static_cast<uint8_t*>(p);
        mTexUploadSide = side;
    }
    return mTexUploadBuffer;
}

// The upload size with its height cut to the rows found in memory, so a decode loop bounded by it
// does not run past the source. It depends on mTexSource, which ImportTexture fills in before it
// calls an importer.
Zp2TexSize Interpreter::ImportSize(int tile, bool ci) const {
    Zp2TexSize size = Zp2UploadSize(mRdp.mState.texture_tile[tile & 7], mRdp.mState.loaded_texture[mTexSource.tmem], ci);
    size.height = std::min(size.height, mTexSource.rows);
    return size;
}

// The loop shared by the N64 formats: it checks the source, walks the rows by pitch and lets
// texel(row, x, out) write four bytes for each texel. The result is packed in the upload buffer
// and then uploaded. A refused or empty texture returns before the upload, so its alpha target
// gets no new record.
template <typename Texel>
void Interpreter::DecodeTexels(int tile, const char* importer, bool ci, Texel texel) {
    const uint8_t* src = mTexSource.addr;
    if (!src) {
        spdlog::error("{}: null texture address for tile {}", importer, tile);
        return;
    }
    const Zp2TexSize size = ImportSize(tile, ci);
    // The texture has natural rows but not one of them lies whole in memory. That is an error
    // worth reporting, unlike a size of zero, which returns silently below.
    if (size.height0 > 0 && mTexSource.rows == 0) {
        if (FirstRefusal(src))
            spdlog::error("{}: the texture for tile {} at {:08X} has no whole row inside its memory", importer, tile,
                          zp2_pc_to_n64(src));
        return;
    }
    if (size.width == 0 || size.height == 0) return;
    uint8_t* out = TexUploadBuffer();
    // The product is taken in 64 bits so that large sizes cannot wrap round and slip under the
    // limit.
    if (uint64_t(size.width) * size.height > uint64_t(mTexUploadSide) * mTexUploadSide) {
        if (FirstRefusal(src))
            spdlog::error("{}: {}x{} texels for tile {} exceed the upload buffer", importer, size.width, size.height,
                          tile);
        return;
    }
    uint8_t* o = out;
    for (uint32_t y = 0; y < size.height; y++) {
        const uint8_t* row = src + size_t(y) * size.pitch;
        for (uint32_t x = 0; x < size.width; x++, o += 4) texel(row, x, o);
    }
    Zp2UploadTexture(mRapi, out, size.width, size.height);
}

void Interpreter::ImportTextureRgba16(int tile, bool) {
    DecodeTexels(tile, "ImportTextureRgba16", false, [](const uint8_t* row, uint32_t x, uint8_t* out) {
        PutRgba16(uint16_t(row[x * 2] << 8 | row[x * 2 + 1]), out);
    });
}

// The source bytes already stand in the order R, G, B, A, so a texel is copied unchanged. It is
// the one N64 decoder here with four bytes per texel.
void Interpreter::ImportTextureRgba32(int tile, bool) {
    DecodeTexels(tile, "ImportTextureRgba32", false,
                 [](const uint8_t* row, uint32_t x, uint8_t* out) { std::memcpy(out, row + x * 4, 4); });
}

// Three bits of intensity and one of alpha. The nibble 1011 has intensity 5, giving 180, and alpha
// 255; the highest intensity, 7, gives 252.
void Interpreter::ImportTextureIA4(int tile, bool) {
    DecodeTexels(tile, "ImportTextureIA4", false, [](const uint8_t* row, uint32_t x, uint8_t* out) {
        const uint8_t n = Nibble(row, x);
        PutGrey(uint8_t(((n >> 1) & 7) * 36), n & 1 ? 255 : 0, out);
    });
}

// High nibble intensity, low nibble alpha. Multiplying by 17 repeats the nibble in both halves of
// the byte, so 0xF8 gives intensity 255 and alpha 136.
void Interpreter::ImportTextureIA8(int tile, bool) {
    DecodeTexels(tile, "ImportTextureIA8", false, [](const uint8_t* row, uint32_t x, uint8_t* out) {
        PutGrey(uint8_t((row[x] >> 4) * 17), uint8_t((row[x] & 15) * 17), out);
    });
}

void Interpreter::ImportTextureIA16(int tile, bool) {
    DecodeTexels(tile, "ImportTextureIA16", false,
                 [](const uint8_t* row, uint32_t x, uint8_t* out) { PutGrey(row[x * 2], row[x * 2 + 1], out); });
}

// An intensity texture has no alpha of its own, so the intensity serves as alpha too. Dark texels
// therefore count as see-through in the alpha record.
void Interpreter::ImportTextureI4(int tile, bool) {
    DecodeTexels(tile, "ImportTextureI4", false, [](const uint8_t* row, uint32_t x, uint8_t* out) {
        const uint8_t i = uint8_t(Nibble(row, x) * 17);
        PutGrey(i, i, out);
    });
}

void Interpreter::ImportTextureI8(int tile, bool) {
    DecodeTexels(tile, "ImportTextureI8", false,
                 [](const uint8_t* row, uint32_t x, uint8_t* out) { PutGrey(row[x], row[x], out); });
}

// The tile's palette number picks 16 colours: bit 3 the half, the low three bits the slice of 32
// bytes. Number 10 means half 1, slice 2, byte offset 64. Without that half nothing is decoded or
// uploaded.
void Interpreter::ImportTextureCi4(int tile, bool) {
    const RdpState& rdp = mRdp.mState;
    const uint8_t number = rdp.texture_tile[tile & 7].palette;
    const int half = (number >> 3) & 1;
    const uint8_t* palette = rdp.palettes[half];
    if (!palette) {
        spdlog::warn("CI4: null palette slot {} for palIdx={}", half, number);
        return;
    }
    const uint8_t* slice = palette + (number & 7) * 32;
    const uint32_t tlut = rdp.other_mode_h & 0xC000;
    DecodeTexels(tile, "ImportTextureCi4", true, [slice, tlut](const uint8_t* row, uint32_t x, uint8_t* out) {
        PutPaletteEntry(slice, Nibble(row, x), tlut, out);
    });
}

void Interpreter::ImportTextureCi8(int tile, bool) {
    const RdpState& rdp = mRdp.mState;
    const uint8_t* pal0 = rdp.palettes[0];
    const uint8_t* pal1 = rdp.palettes[1];
    // A texel may index either half, so both must be present before decoding starts.
    if (!pal0 || !pal1) {
        spdlog::warn("CI8: null palette (pal0={}, pal1={})", static_cast<const void*>(pal0),
                     static_cast<const void*>(pal1));
        return;
    }
    const uint32_t tlut = rdp.other_mode_h & 0xC000;
    DecodeTexels(tile, "ImportTextureCi8", true, [pal0, pal1, tlut](const uint8_t* row, uint32_t x, uint8_t* out) {
        const uint8_t b = row[x];
        // Values 0..127 read the first half and 128..255 the second, each counted from its own
        // start. Texel 200 reads entry 72 of pal1.
        PutPaletteEntry(b < 128 ? pal0 : pal1, b & 127, tlut, out);
    });
    const TexDumpRange& dump = TexDump();
    if (!dump.on || !mTexSource.addr) return;
    const uint32_t a = zp2_pc_to_n64(mTexSource.addr);
    if (a < dump.lo || a >= dump.hi) return;
    // DecodeTexels does not report whether it decoded, so its size checks are repeated before the
    // buffer is read. After a successful decode the buffer still holds this texture's pixels.
    const Zp2TexSize size = ImportSize(tile, true);
    if (size.width == 0 || size.height == 0 || !mTexUploadBuffer) return;
    if (uint64_t(size.width) * size.height > uint64_t(mTexUploadSide) * mTexUploadSide) return;
    char name[64];
    std::snprintf(name, sizeof name, "tex\\%08X_%ux%u.rgba", a, size.width, size.height);
    // The file is bare RGBA8 without a header, and its size can be read from the name alone. If it
    // cannot be opened, the dump is skipped and the import is unaffected.
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(mTexUploadBuffer, 4, size_t(size.width) * size.height, f);
        std::fclose(f);
    }
}

// For slots flagged as images: the source is already packed RGBA8 and goes up straight from its
// own memory. The size comes from the slot's metadata, not from the tile.
void Interpreter::ImportTextureImg(int tile, bool) {
    const uint8_t* src = mTexSource.addr;
    if (!src) {
        spdlog::error("ImportTextureImg: null texture address for tile {}", tile);
        return;
    }
    const RawTexMetadata& meta = mRdp.mState.loaded_texture[mTexSource.tmem].raw_tex_metadata;
    const uint32_t width = meta.width, height = meta.height;
    if (width == 0 || height == 0) return;
    // Called for its side effect: mTexUploadSide must be set before the comparison below, although
    // no pixel is copied into the buffer.
    TexUploadBuffer();
    const size_t bytes = size_t(width) * height * 4;
    if (uint64_t(width) * height > uint64_t(mTexUploadSide) * mTexUploadSide || BoundedLength(src, bytes) < bytes) {
        if (FirstRefusal(src))
            spdlog::error("ImportTextureImg: {}x{} texels for tile {} do not fit", width, height, tile);
        return;
    }
    Zp2UploadTexture(mRapi, src, width, height);
}

void Interpreter::ImportTextureRaw(int tile, bool importReplacement) {
    const uint8_t* src = mTexSource.addr;
    if (!src) {
        spdlog::error("ImportTextureRaw: null texture address for tile {}", tile);
        return;
    }
    const RawTexMetadata& meta = mRdp.mState.loaded_texture[mTexSource.tmem].raw_tex_metadata;
    // Raw palette textures go to the CI decoders, which take their size from the tile. This has to
    // come before the metadata size is used as a count of RGBA8 texels.
    if (meta.type == kRawTexPalette4) return ImportTextureCi4(tile, importReplacement);
    if (meta.type == kRawTexPalette8) return ImportTextureCi8(tile, importReplacement);
    const uint32_t width = meta.width, height = meta.height;
    if (width == 0 || height == 0) return;
    uint8_t* out = TexUploadBuffer();
    const size_t bytes = size_t(width) * height * 4;
    if (uint64_t(width) * height > uint64_t(mTexUploadSide) * mTexUploadSide || BoundedLength(src, bytes) < bytes) {
        if (FirstRefusal(src))
            spdlog::error("ImportTextureRaw: {}x{} texels for tile {} do not fit", width, height, tile);
        return;
    }
    for (uint32_t y = 0; y < height; y++) std::memcpy(out + size_t(y) * width * 4, src + size_t(y) * width * 4, width * 4);
    Zp2UploadTexture(mRapi, out, width, height);
}

// Builds the mask texture for a unit: black, with alpha 255 where the mask byte is nonzero and 0
// elsewhere. It returns quietly when the slot has no resource or no mask is registered for its
// path.
void Interpreter::ImportTextureMask(int unit, int tile) {
    const TileDescriptor& td = mRdp.mState.texture_tile[tile & 7];
    const LoadedTexture& slot = mRdp.mState.loaded_texture[td.tmem_index];
    if (!slot.raw_tex_metadata.resource) return;
    const auto found = mRdp.mBlendedTextures.find(std::string(GetBaseTexturePath(slot.raw_tex_metadata.resource->path)));
    if (found == mRdp.mBlendedTextures.end() || !found->second.mask) return;
    const uint8_t* mask = found->second.mask;
    TextureCacheKey key;
    // The key holds the mask's address alone and no content hash is compared, so a mask once
    // cached is not decoded again while its entry lives.
    key.texture_addr = mask;
    if (TextureCacheLookup(unit, key)) return;
    const uint32_t line = td.line_size_bytes;
    // A tile without a line has no rows to divide the slot into.
    if (line == 0) return;
    uint32_t width;
    // Turns the line's bytes into texels by texel size. A 64-byte line is 128 texels at 4 bits, 64
    // at 8, 32 at 16 and 16 at 32; the height is the slot's bytes divided by the line.
    switch (td.siz) {
        case G_IM_SIZ_4b: width = line * 2; break;
        case G_IM_SIZ_8b: width = line; break;
        case G_IM_SIZ_16b: width = line / 2; break;
        default: width = line / 4; break;
    }
    const uint32_t height = slot.size_bytes / line;
    if (width == 0 || height == 0) return;
    uint8_t* out = TexUploadBuffer();
    if (uint64_t(width) * height > uint64_t(mTexUploadSide) * mTexUploadSide) {
        if (FirstRefusal(mask))
            spdlog::error("ImportTextureMask: {}x{} texels for tile {} exceed the upload buffer", width, height, tile);
        return;
    }
    const size_t texels = size_t(width) * height;
    for (size_t i = 0; i < texels; i++) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
        out[i * 4 + 3] = mask[i] ? 255 : 0;
    }
    // Uploaded directly rather than through Zp2UploadTexture, because a mask leaves no alpha
    // record.
    mRapi->UploadTexture(out, width, height);
}

// Brings the tile's texture to the given unit. It settles format and slot, takes a framebuffer if
// the address is one, then builds the cache key and content hash, and decodes only when the cache
// has no matching entry. With importReplacement the pixels come from mBlendedTextures instead of
// the slot.
void Interpreter::ImportTexture(int unit, int tile, bool importReplacement) {
    FILE* const log = TexLog();
    RdpState& rdp = mRdp.mState;
    const TileDescriptor& td = rdp.texture_tile[tile & 7];
    uint8_t fmt = td.fmt;
    const uint8_t siz = td.siz;
    const uint32_t tlut = rdp.other_mode_h & 0xC000;
    // RGBA has no 4-bit or 8-bit form here. Such a tile is read as colour-indexed while a TLUT
    // mode is set and as intensity otherwise. RefreshDrawState makes the same choice when it works
    // out the size.
    if (fmt == G_IM_FMT_RGBA && siz < G_IM_SIZ_16b) fmt = tlut ? G_IM_FMT_CI : G_IM_FMT_I;

    uint8_t tmem = td.tmem_index & 1;
    const uint8_t* addr = rdp.loaded_texture[tmem].addr;
    if (!importReplacement && addr) {
        // An address that belongs to a rendered framebuffer is bound as it is, since its picture
        // lives in the back end and not in N64 memory. Queued triangles are drawn first because
        // the selection changes the bound texture.
        const auto fb = mFbTextures.find(addr);
        if (fb != mFbTextures.end()) {
            if (!RecordOnly()) {
                Flush();
                mRapi->SelectTextureFb(fb->second);
            }
            if (unit < 2) sZp2TexFromFb[unit] = true;
            rdp.textures_changed[tmem] = false;
            return;
        }
    }
    if (!addr) {
        // With the tile's own slot empty, the other one is used, and tmem follows it so that the
        // slot's size, flags and metadata match the address.
        const uint8_t other = tmem ^ 1;
        if (!rdp.loaded_texture[other].addr) {
            spdlog::warn("ImportTexture: null texture address for tile {} (both TMEM slots empty)", tile);
            return;
        }
        spdlog::warn("ImportTexture: tile {} TMEM slot {} empty, falling back to slot {}", tile, tmem, other);
        tmem = other;
        addr = rdp.loaded_texture[tmem].addr;
    }
    const LoadedTexture& slot = rdp.loaded_texture[tmem];
    // A replacement missing from the map leaves no address: the importer says so.
    if (importReplacement && slot.raw_tex_metadata.resource) {
        const auto found = mRdp.mBlendedTextures.find(std::string(GetBaseTexturePath(slot.raw_tex_metadata.resource->path)));
        addr = found != mRdp.mBlendedTextures.end() ? found->second.replacement : nullptr;
    }

    TextureCacheKey key;
    key.texture_addr = addr;
    key.fmt = fmt;
    key.siz = siz;
    key.palette_index = td.palette;
    key.size_bytes = slot.orig_size_bytes;
    if (fmt == G_IM_FMT_CI) {
        if (siz == G_IM_SIZ_4b) {
            // Only the half a CI4 tile reads goes into the key. Loading a new palette into the
            // other half then still finds the same entry.
            const int half = td.palette >= 8 ? 1 : 0;
            key.palette_addrs[half] = rdp.palette_sources[half];
        } else {
            key.palette_addrs[0] = rdp.palette_sources[0];
            key.palette_addrs[1] = rdp.palette_sources[1];
        }
    }

    const Zp2TexSize size = Zp2UploadSize(td, slot, fmt == G_IM_FMT_CI);
    // The importers read their source from here, not from parameters, so it must be filled in
    // before any of them runs. A null address gives zero rows.
    mTexSource = {tmem, addr, RowsInMemory(addr, size.height0, size.line, size.pitch)};

    uint64_t hash = 0;
    if (!importReplacement) {
        Zp2HashMemo& memo = sZp2HashMemo[gZp2Slot & 1];
        const Zp2HashMemoKey memoKey{addr, slot.orig_size_bytes};
        // While gZp2VtxSnap is nonzero, the texel hash is remembered by address and size, so
        // repeated imports do not read the same bytes again. With it zero the lookup is skipped
        // and the bytes are hashed every time.
        const auto known = gZp2VtxSnap != 0 ? memo.find(memoKey) : memo.end();
        if (known != memo.end()) {
            hash = known->second;
        } else {
            hash = HashRows(addr, mTexSource.rows, size.line, size.pitch);
            if (gZp2VtxSnap != 0) memo.emplace(memoKey, hash);
        }
        // Folded in after the memo, which therefore holds texel hashes alone. One set of texels
        // can then be used with several palettes without being hashed again.
        if (fmt == G_IM_FMT_CI) hash = WithPalette(hash, rdp, td);
    }
    if (unit < 2) sZp2TexFromFb[unit] = false;

    AlphaTargetScope scope;
    const bool recordOnly = RecordOnly();
    if (recordOnly) {
        // The depth record reads units 0 and 1 alone, so masks and replacements have nothing to
        // add to it.
        if (unit > 1 || importReplacement) return;
        sZp2RecAlpha[unit].reset();
        // The map is searched directly, without TextureCacheLookup, so a record-only run does not
        // touch the unit's rendering texture. If the content matches, the alpha record is shared
        // rather than decoded again.
        const auto cached = mTextureCache.map.find(key);
        if (cached != mTextureCache.map.end() && cached->second.hash == hash) {
            sZp2RecAlpha[unit] = cached->second.alpha;
            return;
        }
    } else {
        const bool found = TextureCacheLookup(unit, key);
        // The lookup leaves the unit's entry in mRenderingTextures on a miss as well as on a hit,
        // which is why it can be read here without a test.
        TextureCacheValue& entry = mRenderingTextures[unit]->second;
        if (found && (importReplacement || entry.hash == hash)) return;
        // Stored before decoding, so a texture the importer refuses is not tried again on every
        // import; it takes a change in its bytes or palette to bring it back here.
        entry.hash = hash;
    }

    if (log && !recordOnly) {
        // Tile corners are in quarter texels and inclusive, hence the + 4. Corners 0 and 124 print
        // as 32 texels.
        std::fprintf(log, "%9.1f i%d tile%d %08X fmt%u siz%u bytes%u tile %dx%d line%u tmem%u first%u\n",
                     TexLogMilliseconds(), unit, tile, zp2_pc_to_n64(addr), fmt, siz, slot.orig_size_bytes,
                     int((td.lrs - td.uls + 4) / 4), int((td.lrt - td.ult + 4) / 4), td.line_size_bytes, td.tmem,
                     rdp.first_tile_index);
        std::fflush(log);
    }
    // Without a line or any loaded bytes there is nothing to decode. This leaves before an alpha
    // target is set.
    if (td.line_size_bytes == 0 || slot.size_bytes == 0) return;
    if (recordOnly) {
        sZp2AlphaOnly = &sZp2RecAlpha[unit];
    } else if (unit < 2 && !importReplacement) {
        sZp2UpNode = &mRenderingTextures[unit]->second;
        // The old record is dropped first. If the importer then refuses the new content, the entry
        // does not keep the alpha of the previous one.
        sZp2UpNode->alpha.reset();
    }

    // The load flags come before the format, because image and raw slots hold pixels that the
    // tile's format does not describe.
    if (slot.tex_flags & TEX_FLAG_LOAD_AS_IMG) return ImportTextureImg(tile, importReplacement);
    if (slot.tex_flags & TEX_FLAG_LOAD_AS_RAW) return ImportTextureRaw(tile, importReplacement);
    switch (fmt) {
        case G_IM_FMT_RGBA:
            if (siz == G_IM_SIZ_16b) return ImportTextureRgba16(tile, importReplacement);
            if (siz == G_IM_SIZ_32b) return ImportTextureRgba32(tile, importReplacement);
            spdlog::error("RGBA Texture that isn't 16 or 32 bit. Size = {}", siz);
            return;
        case G_IM_FMT_YUV: spdlog::error("YUV Textures not supported"); return;
        case G_IM_FMT_CI:
            if (siz == G_IM_SIZ_4b) return ImportTextureCi4(tile, importReplacement);
            if (siz == G_IM_SIZ_8b) return ImportTextureCi8(tile, importReplacement);
            // At 16 and 32 bits there is no index to look up, so the texels are decoded as direct
            // colour.
            if (siz == G_IM_SIZ_16b) return ImportTextureRgba16(tile, importReplacement);
            if (siz == G_IM_SIZ_32b) return ImportTextureRgba32(tile, importReplacement);
            spdlog::error("CI Texture with unexpected size = {}", siz);
            return;
        case G_IM_FMT_IA:
            if (siz == G_IM_SIZ_4b) return ImportTextureIA4(tile, importReplacement);
            if (siz == G_IM_SIZ_8b) return ImportTextureIA8(tile, importReplacement);
            if (siz == G_IM_SIZ_16b) return ImportTextureIA16(tile, importReplacement);
            spdlog::error("IA Texture that isn't 4, 8, or 16 bit. Size = {}", siz);
            return;
        case G_IM_FMT_I:
            if (siz == G_IM_SIZ_4b) return ImportTextureI4(tile, importReplacement);
            if (siz == G_IM_SIZ_8b) return ImportTextureI8(tile, importReplacement);
            spdlog::error("I Texture that isn't 4 or 8 bit. Size = {}", siz);
            return;
        default: spdlog::error("Invalid texture format. Fmt = {}", fmt); return;
    }
}

}  // namespace Fast

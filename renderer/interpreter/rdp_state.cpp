/*
 * Models the loading side of the RDP: image, tile and mode commands store their values in mState,
 * and load commands combine them. An image command supplies the address and texel size, a tile
 * command chooses the TMEM place, and a later load turns both into a slot record or a palette
 * copy. The order therefore matters: a load uses whatever image and tile were set last. Changes to
 * tiles and slots raise textures_changed flags, so that consumers know which textures to look at
 * again.
 */
#include "renderer/interpreter/rdp_state.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "portkit/core/resource_manager.h"
#include "renderer/zp2_hooks.h"

namespace Fast {

bool sZp2PalDirty = false;

namespace {

// Where a palette whose entries are already in host order is turned back to
// the console's big-endian order before it enters TMEM.
uint8_t sZp2SwappedTlut[512];

// With mask 0 there is no power of two to wrap at, so plain wrap (0) becomes clamp (2). Mirror, or
// a nonzero mask, passes through as given.
uint8_t ClampWhenUnmasked(uint32_t mode, uint32_t mask) { return uint8_t(mode == 0 && mask == 0 ? 2 : mode); }

// The bits of one half of the other-mode word that [shift, shift + count) covers.
uint64_t OtherModeMask(int32_t shift, uint32_t count, OtherModeHalf half) {
    // The range is cut to the half in 64-bit arithmetic, so a negative shift or huge count cannot
    // overflow. Shift 30 with count 4 gives bits 30-31 for L and bits 32-33 for H.
    const int64_t lo = half == OtherModeHalf::L ? 0 : 32;
    const int64_t from = std::max<int64_t>(shift, lo);
    const int64_t to = std::min<int64_t>(int64_t(shift) + count, lo + 32);
    if (from >= to) return 0;
    // At most the 32 bits of one half.
    return ((uint64_t(1) << (to - from)) - 1) << from;
}

uint32_t BytesOf(uint8_t siz, uint32_t texels) {
    switch (siz) {
        // Two 4-bit texels share a byte; an odd count still takes the last byte.
        case 0: return (texels + 1) / 2;
        // Sizes 0 to 3 double the texel width from 4 bits; 8-bit and unlisted values fall to the
        // default of one byte per texel.
        case 2: return texels * 2;
        case 3: return texels * 4;
        default: return texels;
    }
}

}  // namespace

void Rdp::GfxDpSetTextureImage(uint32_t, uint32_t size, uint32_t width, const char*, uint32_t texFlags,
                               const RawTexMetadata& rawTexMetadata, const void* addr) {
    // Nothing is read here. The metadata copy shares ownership of its resource, which stays alive
    // until another image is set.
    TextureToLoad& t = mState.texture_to_load;
    t.addr = static_cast<const uint8_t*>(addr);
    t.siz = uint8_t(size);
    t.width = width;
    t.tex_flags = texFlags;
    t.raw_tex_metadata = rawTexMetadata;
}

void Rdp::GfxDpSetTile(uint8_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint32_t palette,
                       uint32_t cmt, uint32_t maskt, uint32_t shiftt, uint32_t cms, uint32_t masks, uint32_t shifts) {
    // The index is masked to stay inside the eight descriptors; the load commands mask it the same
    // way.
    TileDescriptor& t = mState.texture_tile[tile & 7];
    t.palette = uint8_t(palette);
    t.fmt = fmt;
    t.siz = uint8_t(siz);
    t.cms = ClampWhenUnmasked(cms, masks);
    t.cmt = ClampWhenUnmasked(cmt, maskt);
    t.shifts = uint8_t(shifts);
    t.shiftt = uint8_t(shiftt);
    t.masks = uint8_t(masks);
    t.maskt = uint8_t(maskt);
    // The command counts a line in 64-bit words: 8 words are 64 bytes.
    t.line_size_bytes = line * 8;
    t.tmem = uint16_t(tmem);
    // TMEM is reduced to two slots: address 0 is slot 0 and any other address is slot 1. Loads
    // through this tile write the slot chosen here.
    t.tmem_index = tmem != 0 ? 1 : 0;
    // The descriptor may now refer to either slot, so both are flagged.
    mState.textures_changed[0] = mState.textures_changed[1] = true;
}

void Rdp::GfxDpSetTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = mState.texture_tile[tile & 7];
    // Kept in 10.2 units, not whole texels: the last column of a 32-texel tile is 31 * 4 = 124.
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    mState.textures_changed[0] = mState.textures_changed[1] = true;
}

void Rdp::GfxDpLoadTlut(uint8_t tile, uint32_t high) {
    const uint8_t* const addr = mState.texture_to_load.addr;
    // The console would copy from address 0; there is nothing to load.
    if (!addr) return;
    // high is the index of the last entry, each two bytes long: 15 gives 32 bytes and 255 gives
    // 512.
    const size_t n = size_t(high) * 2 + 2;
    const uint32_t t = mState.texture_tile[tile & 7].tmem;
    const uint8_t* src = addr;
    // The hook is optional. Entries it reports as host order are swapped into the static buffer,
    // whose contents are copied into the palette buffers before another load can reuse it.
    if (gZp2IsNative16 && n <= sizeof(sZp2SwappedTlut) && gZp2IsNative16(addr)) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            sZp2SwappedTlut[i] = addr[i + 1];
            sZp2SwappedTlut[i + 1] = addr[i];
        }
        src = sZp2SwappedTlut;
    }
    // Below word 256 the load is outside the palette half, so the pointers go straight to game
    // memory. Returning here also keeps the unsigned subtraction below from wrapping.
    if (t < 256) {
        mState.palettes[1] = addr;
        mState.palette_sources[1] = addr;
        return;
    }
    sZp2PalDirty = false;
    // Each palette entry takes one 64-bit TMEM word but two bytes in the buffers. Word 272 is
    // entry 16, at byte 32; word 384 gives 256, the start of the second half.
    const size_t off = size_t(t) * 2 - 512;
    // The test on at guards 256 - at, which would wrap. A 64-byte load at byte 224 copies 32
    // bytes. The source recorded is the game's address, not the swap buffer.
    auto copyInto = [&](int half, size_t at) {
        // A load that runs past the end of its half stops there.
        if (at < 256) std::memcpy(mState.palette_buffers[half] + at, src, std::min(n, 256 - at));
        mState.palettes[half] = mState.palette_buffers[half];
        mState.palette_sources[half] = addr;
    };
    // A full 256-entry load spans both halves, which copyInto could not do as it stops at the end
    // of one.
    if (high == 255 && off == 0) {
        std::memcpy(mState.palette_buffers[0], src, 256);
        std::memcpy(mState.palette_buffers[1], src + 256, 256);
        mState.palettes[0] = mState.palette_buffers[0];
        mState.palettes[1] = mState.palette_buffers[1];
        mState.palette_sources[0] = addr;
        mState.palette_sources[1] = addr + 256;
    } else if (off <= 255) {
        copyInto(0, off);
    } else {
        copyInto(1, size_t(t) * 2 - 768);
    }
}

void Rdp::Fill(LoadedTexture& slot, const uint8_t* addr, uint32_t unscaledSize, uint32_t size, uint32_t fullLine,
               uint32_t line) const {
    const TextureToLoad& img = mState.texture_to_load;
    slot.addr = addr;
    slot.orig_size_bytes = unscaledSize;
    slot.size_bytes = size;
    slot.full_image_line_size_bytes = fullLine;
    slot.line_size_bytes = line;
    slot.tex_flags = img.tex_flags;
    slot.raw_tex_metadata = img.raw_tex_metadata;
    // Must come after the metadata is stored, because the lookup reads the resource path from the
    // slot.
    DetectMaskedAndBlended(slot);
}

void Rdp::DetectMaskedAndBlended(LoadedTexture& slot) const {
    std::string_view name;
    if (slot.raw_tex_metadata.resource) name = GetBaseTexturePath(slot.raw_tex_metadata.resource->path);
    const auto it = mBlendedTextures.find(std::string(name));
    // An entry in the map is enough for masking; blending also needs a replacement image.
    slot.masked = it != mBlendedTextures.end();
    slot.blended = slot.masked && it->second.replacement != nullptr;
}

void Rdp::GfxDpLoadBlock(uint8_t tile, uint32_t, uint32_t, uint32_t lrs, uint32_t) {
    const TextureToLoad& img = mState.texture_to_load;
    const uint8_t slotIndex = mState.texture_tile[tile & 7].tmem_index;
    LoadedTexture& slot = mState.loaded_texture[slotIndex];
    // Raised before the null check, so that emptying the slot also counts as a change.
    mState.textures_changed[slotIndex] = true;
    if (!img.addr) {
        slot = LoadedTexture{};
        return;
    }
    // lrs is the last texel's index: 1023 means 1024 texels, or 2048 bytes at 16 bits.
    const uint32_t texels = lrs + 1;
    const uint32_t bytes = BytesOf(img.siz, texels);
    const float h = img.raw_tex_metadata.h_byte_scale;
    const float v = img.raw_tex_metadata.v_pixel_scale;
    // Unscaled sizes skip the float path, since a float holds whole numbers exactly only up to
    // 2^24. Otherwise each scale step truncates to whole bytes.
    const uint32_t size = h == 1.0f && v == 1.0f ? bytes : uint32_t(v * float(uint32_t(h * float(bytes))));
    // A block is one flat run, so its line defaults to the whole size. The image width is used
    // only if its rows divide the size evenly: 32 texels of 16 bits make 64-byte rows, and 2048
    // bytes hold 32 of them.
    uint32_t line = size;
    const uint32_t w = img.width;
    if (w >= 2) {
        const uint32_t row = BytesOf(img.siz, w);
        if (row != 0 && row < size && size % row == 0) line = row;
    }
    Fill(slot, img.addr, bytes, size, line, line);
}

void Rdp::GfxDpLoadTile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    const TextureToLoad& img = mState.texture_to_load;
    TileDescriptor& td = mState.texture_tile[tile & 7];
    const uint8_t slotIndex = td.tmem_index;
    LoadedTexture& slot = mState.loaded_texture[slotIndex];
    // The load also sets the tile's own rectangle, as a tile size command would.
    td.uls = float(uls);
    td.ult = float(ult);
    td.lrs = float(lrs);
    td.lrt = float(lrt);
    mState.textures_changed[slotIndex] = true;
    if (!img.addr) {
        slot = LoadedTexture{};
        return;
    }
    // Shift from texels to bytes: 2 for 32-bit, 1 for 16-bit, 0 for the rest.
    const uint32_t k = img.siz == 3 ? 2 : img.siz == 2 ? 1 : 0;
    const uint32_t x0 = (uls >> 2) << k;
    const uint32_t y0 = ult >> 2;
    // A reversed rectangle spans nothing; on the console its negative row
    // count made a size of about 4 GB that the import would read.
    const bool reversed = lrs < uls || lrt < ult;
    // Both edges are inclusive, hence the + 1. From 0 to 124 at 16 bits is 32 texels, or 64 bytes.
    uint32_t row = reversed ? 0 : (((lrs - uls) >> 2) + 1) << k;
    const uint32_t rows = reversed ? 0 : ((lrt - ult) >> 2) + 1;
    uint32_t line = img.width << k;
    const float h = img.raw_tex_metadata.h_byte_scale;
    const float v = img.raw_tex_metadata.v_pixel_scale;
    const uint32_t unscaled = rows * row;
    uint32_t offset;
    uint32_t size;
    if (h == 1.0f && v == 1.0f) {
        offset = y0 * line + x0;
        size = rows * row;
    } else {
        // Needs the unscaled line, so line is scaled only afterwards. With both scales 2, row 8 of
        // a 64-byte line starts at 8 * 2 * 64 * 2 = 2048.
        offset = uint32_t((float(y0) * v * float(line) + float(x0)) * h);
        size = uint32_t(float(rows * row) * (v * h));
        line = uint32_t(float(line) * h);
        row = uint32_t(float(row) * h);
    }
    Fill(slot, img.addr + offset, unscaled, size, line, row);
}

void Rdp::GfxDpSetCombineMode(uint32_t rgb, uint32_t alpha, uint32_t rgbCyc2, uint32_t alphaCyc2) {
    // The fields are ORed without masking, so each must fit its width (16 bits for colour, 12 for
    // alpha) or it spills into the next. Widening comes before the shifts, which would otherwise
    // lose high bits.
    mState.combine_mode = uint64_t(rgb) | uint64_t(alpha) << 16 | uint64_t(rgbCyc2) << 28 | uint64_t(alphaCyc2) << 44;
}

void Rdp::GfxDpSetEnvColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { mState.env_color = {r, g, b, a}; }
void Rdp::GfxDpSetFogColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { mState.fog_color = {r, g, b, a}; }
void Rdp::GfxDpSetBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { mState.blend_color = {r, g, b, a}; }
void Rdp::GfxDpSetGrayscaleColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mState.grayscale_color = {r, g, b, a};
}

void Rdp::GfxDpSetPrimColor(uint8_t, uint8_t lodFraction, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mState.prim_lod_fraction = lodFraction;
    mState.prim_color = {r, g, b, a};
}

void Rdp::GfxDpSetFillColor(uint32_t word) {
    mState.fill_word = word;
    const uint16_t c = uint16_t(word);
    // Stretches five bits to eight: 31 becomes 255 and 16 becomes 131. The low half of the word is
    // read as 5-5-5-1, so 0xF801 is opaque red.
    auto channel = [c](int at) { return uint8_t(((c >> at) & 0x1F) * 255 / 31); };
    mState.fill_color = {channel(11), channel(6), channel(1), uint8_t(c & 1 ? 255 : 0)};
}

void Rdp::GfxDpSetZImage(void* addr) { mState.z_buf_address = addr; }

void Rdp::GfxDpSetColorImage(uint32_t, uint32_t, uint32_t, void* addr) { mState.color_image_address = addr; }

void Rdp::GfxSpSetOtherMode(int32_t shift, uint32_t count, uint64_t mode, OtherModeHalf half) {
    // The console's decoding can name bits outside the half, or shift by a
    // negative or too large amount; only the named half's own bits change.
    const uint64_t halfBits = half == OtherModeHalf::L ? 0xFFFFFFFFull : 0xFFFFFFFF00000000ull;
    uint64_t word = uint64_t(mState.other_mode_h) << 32 | mState.other_mode_l;
    // mode must already be shifted into place: it is cut to the half, not to the cleared range.
    word = (word & ~OtherModeMask(shift, count, half)) | (mode & halfBits);
    mState.other_mode_l = uint32_t(word);
    mState.other_mode_h = uint32_t(word >> 32);
}

void Rdp::GfxDpSetOtherMode(uint32_t h, uint32_t l) {
    mState.other_mode_h = h;
    mState.other_mode_l = l;
}

}  // namespace Fast

// The interpreter's model of the RDP: the image about to be loaded, the two
// TMEM slots and the palette half, the tile descriptors, other modes, combine
// mode, constant colours and the image addresses. A load copies nothing: it
// records where in game memory the texels lie and how far they reach, and the
// texture import reads them from there when a triangle needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Ship {
struct File;
}

namespace Fast {

// Set while the palette hash the texture import keeps is still valid; every
// load into the palette half of TMEM clears it.
extern bool sZp2PalDirty;

// A rectangle in window pixels, y counted from the bottom.
struct XYWidthHeight {
    int16_t x = 0;
    int16_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// What a kit resource texture adds to a load; the game's own textures keep the defaults.
struct RawTexMetadata {
    uint16_t width = 0;
    uint16_t height = 0;
    float h_byte_scale = 1.0f;
    float v_pixel_scale = 1.0f;
    std::shared_ptr<Ship::File> resource;
    uint32_t type = 0;
};

enum TexFlags : uint32_t { TEX_FLAG_LOAD_AS_RAW = 1 << 0, TEX_FLAG_LOAD_AS_IMG = 1 << 1 };

struct TextureToLoad {
    const uint8_t* addr = nullptr;
    uint8_t siz = 0;  // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint32_t width = 0;  // texels
    uint32_t tex_flags = 0;
    RawTexMetadata raw_tex_metadata;
};

// One TMEM slot; a null address is an empty slot.
struct LoadedTexture {
    const uint8_t* addr = nullptr;
    uint32_t orig_size_bytes = 0;  // unscaled
    uint32_t size_bytes = 0;
    uint32_t full_image_line_size_bytes = 0;
    uint32_t line_size_bytes = 0;
    uint32_t tex_flags = 0;
    RawTexMetadata raw_tex_metadata;
    uint8_t masked = 0;
    uint8_t blended = 0;
};

struct TileDescriptor {
    uint8_t fmt = 0;  // 0 RGBA, 1 YUV, 2 CI, 3 IA, 4 I
    uint8_t siz = 0;
    uint8_t cms = 0;  // bit 0 mirror, bit 1 clamp
    uint8_t cmt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    float uls = 0, ult = 0, lrs = 0, lrt = 0;  // 10.2 texel units
    uint16_t tmem = 0;  // 64-bit words
    uint32_t line_size_bytes = 0;
    uint8_t palette = 0;
    uint8_t tmem_index = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
};

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct RGB {
    uint8_t r = 0, g = 0, b = 0;
};

// Bit layout of the combine mode: cycle 0 colour in bits 0-15 (a 0-3, b 4-7,
// c 8-12, d 13-15), cycle 0 alpha in 16-27 (3 bits each), cycle 1 colour from
// bit 28 and cycle 1 alpha from bit 44 in the same arrangement.
struct RdpState {
    const uint8_t* palettes[2] = {};
    const uint8_t* palette_sources[2] = {};
    uint8_t palette_buffers[2][256] = {};  // big-endian entries, as on the console
    TextureToLoad texture_to_load;
    LoadedTexture loaded_texture[2];
    TileDescriptor texture_tile[8];
    bool textures_changed[2] = {};
    uint8_t first_tile_index = 0;
    // L then H: one 64-bit word with L in the low half.
    uint32_t other_mode_l = 0;
    uint32_t other_mode_h = 0;
    uint64_t combine_mode = 0;
    bool grayscale = false;
    uint8_t prim_lod_fraction = 0;
    uint16_t prim_depth = 0;
    RGBA env_color, prim_color, fog_color, blend_color, fill_color, grayscale_color;
    uint32_t fill_word = 0;
    RGB key_center, key_scale;
    int16_t convert_k[6] = {};
    XYWidthHeight viewport, scissor;
    bool viewport_or_scissor_changed = false;
    void* z_buf_address = nullptr;
    void* color_image_address = nullptr;
};

// Written by the kit's G_REGBLENDEDTEX: a resource texture drawn with a mask,
// and with a replacement image blended over it when one is given.
struct BlendedTexture {
    const uint8_t* mask = nullptr;
    const uint8_t* replacement = nullptr;
};
using BlendedTextureMap = std::unordered_map<std::string, BlendedTexture>;

// A resource path as the blended-texture map names it: without a leading "alt/".
inline std::string_view GetBaseTexturePath(std::string_view path) {
    if (path.starts_with("alt/")) path.remove_prefix(4);
    return path;
}

// Which half of the other-mode word a G_SETOTHERMODE command names.
enum class OtherModeHalf { L, H };

// The RDP state with the operations the display-list commands reach. The
// interpreter owns one; main thread only.
class Rdp {
public:
    void GfxDpSetTextureImage(uint32_t format, uint32_t size, uint32_t width, const char* name, uint32_t texFlags,
                              const RawTexMetadata& rawTexMetadata, const void* addr);
    void GfxDpSetTile(uint8_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint32_t palette,
                      uint32_t cmt, uint32_t maskt, uint32_t shiftt, uint32_t cms, uint32_t masks, uint32_t shifts);
    void GfxDpSetTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void GfxDpLoadTlut(uint8_t tile, uint32_t high);
    void GfxDpLoadBlock(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt);
    void GfxDpLoadTile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
    void GfxDpSetCombineMode(uint32_t rgb, uint32_t alpha, uint32_t rgbCyc2, uint32_t alphaCyc2);
    void GfxDpSetEnvColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetFogColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetGrayscaleColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetPrimColor(uint8_t minLevel, uint8_t lodFraction, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetFillColor(uint32_t word);
    void GfxDpSetZImage(void* addr);
    void GfxDpSetColorImage(uint32_t format, uint32_t size, uint32_t width, void* addr);
    // On the other modes as one 64-bit word (L low): the count bits from shift
    // are replaced by mode. shift and mode are positions in the whole word
    // (an H command adds 32); only the named half changes.
    void GfxSpSetOtherMode(int32_t shift, uint32_t count, uint64_t mode, OtherModeHalf half);
    void GfxDpSetOtherMode(uint32_t h, uint32_t l);

    RdpState mState;
    BlendedTextureMap mBlendedTextures;

private:
    // A slot load: where the texels lie and how far they reach, with the image's flags.
    void Fill(LoadedTexture& slot, const uint8_t* addr, uint32_t unscaledSize, uint32_t size, uint32_t fullLine,
              uint32_t line) const;
    void DetectMaskedAndBlended(LoadedTexture& slot) const;
};

}  // namespace Fast

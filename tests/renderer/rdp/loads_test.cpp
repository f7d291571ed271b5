// Tile descriptors, block and rectangle loads into the TMEM slots, and
// palette loads into the palette half of TMEM.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/rdp_state.h"
#include "renderer/zp2_hooks.h"

namespace {

using Fast::LoadedTexture;
using Fast::Rdp;
using Fast::RawTexMetadata;

// Byte i is (i * 7 + 1) mod 256. As 7 is odd, 256 neighbouring bytes all differ, so a copy from a
// slightly wrong offset cannot compare equal. The pattern repeats after 256 bytes: offsets 0 and
// 256 both hold 1, so a test that must tell those two apart has to compare addresses.
std::vector<uint8_t> Image(size_t size) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; i++) b[i] = uint8_t(i * 7 + 1);
    return b;
}

// A kit resource's scales (both 1.0 for the game's own textures) and width.
RawTexMetadata Scaled(float h, float v, uint16_t width = 0) {
    // The resource pointer stays empty here, so a texture built from this is not looked up by path
    // in the blended-texture map.
    RawTexMetadata meta;
    meta.h_byte_scale = h;
    meta.v_pixel_scale = v;
    meta.width = width;
    return meta;
}

// The image has to be set before a load command, which takes its address, texel size, row width
// and scales from this record. A test that skips this call loads from a null address.
void SetImage(Rdp& rdp, uint32_t siz, uint32_t width, const void* addr, RawTexMetadata meta = {}) {
    rdp.GfxDpSetTextureImage(0, siz, width, nullptr, 0, meta, addr);
}
// A tile of the given size code at a TMEM word address; everything else 0.
void SetTile(Rdp& rdp, uint8_t tile, uint32_t siz, uint32_t tmem) {
    // Argument order is format, size, line, TMEM address, tile, palette, then mode, mask and shift
    // for t, and the same three for s. Setting a tile also marks both texture slots as changed, so
    // a test of a load's own marking must clear the flags after this call.
    rdp.GfxDpSetTile(0, siz, 0, tmem, tile, 0, 0, 0, 0, 0, 0, 0);
}

// Wrapping needs a mask to give the repeat length. With mode 0 and mask 0 there is none, so the
// stored mode becomes 2. The other modes keep their value even without a mask, as {1, 0, 1} shows.
TEST(TileDescriptor, UnmaskedWrapIsStoredAsClamp) {
    struct Case {
        uint32_t mode, mask;
        uint8_t stored;
    } cases[] = {{0, 0, 2}, {0, 5, 0}, {1, 0, 1}, {1, 5, 1}, {2, 0, 2}, {3, 4, 3}};
    for (const Case& c : cases) {
        Rdp rdp;
        // The case drives the t axis while s keeps mode 0 with mask 5, a pair that must stay 0. A
        // change applied to the wrong axis would show up there.
        rdp.GfxDpSetTile(2, 1, 4, 0, 3, 7, c.mode, c.mask, 6, 0, 5, 9);
        EXPECT_EQ(rdp.mState.texture_tile[3].cmt, c.stored) << "cmt " << c.mode << " maskt " << c.mask;
        EXPECT_EQ(rdp.mState.texture_tile[3].cms, 0);  // cms 0 with masks 5
        // The same pair now goes to the s axis, with t holding the legal wrap.
        rdp.GfxDpSetTile(2, 1, 4, 0, 3, 7, 0, 5, 6, c.mode, c.mask, 9);
        EXPECT_EQ(rdp.mState.texture_tile[3].cms, c.stored) << "cms " << c.mode << " masks " << c.mask;
        EXPECT_EQ(rdp.mState.texture_tile[3].cmt, 0);
    }
}

TEST(TileDescriptor, StoresLineInBytesAndTheSlotTheAddressFalls) {
    Rdp rdp;
    // Neighbouring arguments have different values (mask 6, shift 5, mode 1, mask 8, shift 9), so
    // two swapped fields cannot pass unnoticed.
    rdp.GfxDpSetTile(2, 1, 4, 0, 3, 7, 0, 6, 5, 1, 8, 9);
    // A reference, so the checks after the second command below see the new values without
    // fetching the tile again.
    const Fast::TileDescriptor& t = rdp.mState.texture_tile[3];
    EXPECT_EQ(t.fmt, 2);
    EXPECT_EQ(t.siz, 1);
    // The line is given in 64-bit TMEM words: 4 * 8 = 32 bytes.
    EXPECT_EQ(t.line_size_bytes, 32u);
    EXPECT_EQ(t.palette, 7);
    EXPECT_EQ(t.maskt, 6);
    EXPECT_EQ(t.shiftt, 5);
    EXPECT_EQ(t.masks, 8);
    EXPECT_EQ(t.shifts, 9);
    EXPECT_EQ(t.tmem, 0);
    EXPECT_EQ(t.tmem_index, 0);
    EXPECT_TRUE(rdp.mState.textures_changed[0] && rdp.mState.textures_changed[1]);
    // Address 1 is the smallest that leaves slot 0. The load tests use 256 for the same slot 1.
    rdp.GfxDpSetTile(2, 1, 4, 1, 3, 7, 0, 6, 5, 1, 8, 9);
    EXPECT_EQ(t.tmem, 1);
    EXPECT_EQ(t.tmem_index, 1);
    // The other seven descriptors must keep the zero line they started with.
    for (int i = 0; i < 8; i++) {
        if (i == 3) continue;
        EXPECT_EQ(rdp.mState.texture_tile[i].line_size_bytes, 0u) << i;
    }
}

// Corners keep the command's own quarter-texel units and are not divided by 4 here. 0xFFF, the
// largest 12-bit coordinate, comes back as 4095.0 and not as 1023.75.
TEST(TileDescriptor, SizeIsStoredAsFloatsAndMarksBothSlots) {
    Rdp rdp;
    rdp.GfxDpSetTileSize(5, 8, 4, 0xFFF, 19);
    const Fast::TileDescriptor& t = rdp.mState.texture_tile[5];
    EXPECT_EQ(t.uls, 8.0f);
    EXPECT_EQ(t.ult, 4.0f);
    EXPECT_EQ(t.lrs, 4095.0f);
    EXPECT_EQ(t.lrt, 19.0f);
    EXPECT_TRUE(rdp.mState.textures_changed[0] && rdp.mState.textures_changed[1]);
}

TEST(TextureImage, IsRememberedForTheNextLoad) {
    Rdp rdp;
    std::vector<uint8_t> img = Image(16);
    // Size 3, width 77 and metadata width 12 are all different, because the command's width and
    // the resource's width are separate fields that must not overwrite one another.
    rdp.GfxDpSetTextureImage(4, 3, 77, "name", 2, Scaled(2.0f, 1.0f, 12), img.data());
    const Fast::TextureToLoad& t = rdp.mState.texture_to_load;
    EXPECT_EQ(t.addr, img.data());
    EXPECT_EQ(t.siz, 3);
    EXPECT_EQ(t.width, 77u);
    EXPECT_EQ(t.tex_flags, 2u);
    EXPECT_EQ(t.raw_tex_metadata.width, 12);
    EXPECT_EQ(t.raw_tex_metadata.h_byte_scale, 2.0f);
}

// A block load covers lrs + 1 texels, rounded up to whole bytes. Its line is one image row if the
// width is at least 2 and the row divides the load evenly; otherwise the whole load counts as one
// line. For 11 texels of 4 bits that is 6 bytes, and a width of 5 gives 3-byte rows, which divide
// it.
TEST(BlockLoad, SizeAndLineFollowTheTexelSizeAndImageWidth) {
    struct Case {
        uint32_t siz, width, lrs;
        uint32_t bytes, line;
    } cases[] = {
        {2, 32, 2047, 4096, 64},  // 2,048 16-bit texels of a 32-wide image
        {2, 1, 2047, 4096, 4096},  // a width below 2 says nothing of rows
        {2, 3, 49, 100, 100},  // rows of 6 bytes do not divide 100
        {2, 64, 15, 32, 32},  // a row longer than the load
        {2, 16, 15, 32, 32},  // a row exactly the load
        {1, 16, 255, 256, 16},
        {3, 8, 63, 256, 32},
        {0, 16, 63, 32, 8},  // 4-bit: half a byte per texel
        {0, 3, 2, 2, 2},  // an odd count takes the last byte; rows of 2 bytes equal it
        {0, 5, 10, 6, 3},  // rows of (5 + 1) / 2 bytes
    };
    for (const Case& c : cases) {
        Rdp rdp;
        std::vector<uint8_t> img = Image(c.bytes);
        SetImage(rdp, c.siz, c.width, img.data());
        SetTile(rdp, 7, c.siz, 0);
        // SetTile has just raised this flag, so it is lowered again to prove that the load raises
        // it by itself.
        rdp.mState.textures_changed[0] = false;
        rdp.GfxDpLoadBlock(7, 0, 0, c.lrs, 0);
        const LoadedTexture& s = rdp.mState.loaded_texture[0];
        SCOPED_TRACE(testing::Message() << "siz " << c.siz << " width " << c.width << " lrs " << c.lrs);
        EXPECT_EQ(s.addr, img.data());
        EXPECT_EQ(s.orig_size_bytes, c.bytes);
        EXPECT_EQ(s.size_bytes, c.bytes);
        EXPECT_EQ(s.line_size_bytes, c.line);
        EXPECT_EQ(s.full_image_line_size_bytes, c.line);
        EXPECT_TRUE(rdp.mState.textures_changed[0]);
        // TMEM address 0 belongs to slot 0, so slot 1 must still be empty.
        EXPECT_EQ(rdp.mState.loaded_texture[1].addr, nullptr);
    }
}

TEST(BlockLoad, GoesToTheTilesSlotWithTheImagesFlagsAndScales) {
    Rdp rdp;
    std::vector<uint8_t> img = Image(64);
    // Width 1 leaves the row length unknown, so the line below equals the scaled size of the whole
    // load.
    rdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 3, Scaled(1.5f, 0.5f, 9), img.data());
    SetTile(rdp, 1, 2, 256);
    // Both flags are cleared after SetTile, which marks both slots. The load must then mark its
    // own slot and leave the other alone.
    rdp.mState.textures_changed[0] = rdp.mState.textures_changed[1] = false;
    rdp.GfxDpLoadBlock(1, 0, 0, 32, 0);  // 33 texels, 66 bytes
    const LoadedTexture& s = rdp.mState.loaded_texture[1];
    // The original size keeps the unscaled 33 * 2 bytes, while size_bytes carries both scales.
    EXPECT_EQ(s.orig_size_bytes, 66u);
    EXPECT_EQ(s.size_bytes, 49u);  // trunc(0.5 * trunc(1.5 * 66))
    EXPECT_EQ(s.line_size_bytes, 49u);
    EXPECT_EQ(s.tex_flags, 3u);
    EXPECT_EQ(s.raw_tex_metadata.width, 9);
    EXPECT_TRUE(rdp.mState.textures_changed[1]);
    EXPECT_FALSE(rdp.mState.textures_changed[0]);
    EXPECT_EQ(rdp.mState.loaded_texture[0].addr, nullptr);
}

TEST(TileLoad, RectangleGivesOffsetRowAndSize) {
    struct Case {
        // Corners are in quarter texels and inclusive. 8..39 means texels 2..9, since 39 / 4
        // rounds down to 9, which makes 8 texels a row; 4..19 means rows 1..4.
        uint32_t siz, width, uls, ult, lrs, lrt;
        float h, v;
        // The offset is first row * full row + first texel * texel size: 1 * 128 + 2 * 2 = 132.
        // fullLine is the stride between image rows, line the part of a row inside the rectangle.
        // A horizontal scale of 2 doubles both terms to 264; a vertical scale of 0.5 halves the
        // row term alone, 64 + 4 = 68.
        uint32_t offset, unscaled, size, fullLine, line;
    } cases[] = {
        // texels 2..9 by 1..4 of a 64-wide 16-bit image
        {2, 64, 8, 4, 39, 19, 1.0f, 1.0f, 132, 64, 64, 128, 16},
        {3, 64, 8, 4, 39, 19, 1.0f, 1.0f, 264, 128, 128, 256, 32},
        {1, 64, 8, 4, 39, 19, 1.0f, 1.0f, 66, 32, 32, 64, 8},
        {2, 64, 0, 0, 0, 0, 1.0f, 1.0f, 0, 2, 2, 128, 2},  // one texel
        {2, 64, 8, 4, 39, 19, 2.0f, 1.0f, 264, 64, 128, 256, 32},  // scaled kit texture
        {2, 64, 8, 4, 39, 19, 1.0f, 0.5f, 68, 64, 32, 128, 16},
        // reversed rectangles span nothing
        {2, 64, 40, 4, 8, 19, 1.0f, 1.0f, 148, 0, 0, 128, 0},
        {2, 64, 8, 20, 39, 4, 1.0f, 1.0f, 644, 0, 0, 128, 0},
    };
    for (const Case& c : cases) {
        Rdp rdp;
        std::vector<uint8_t> img = Image(4096);
        SetImage(rdp, c.siz, c.width, img.data(), Scaled(c.h, c.v));
        SetTile(rdp, 2, c.siz, 0);
        rdp.mState.textures_changed[0] = false;
        rdp.GfxDpLoadTile(2, c.uls, c.ult, c.lrs, c.lrt);
        const LoadedTexture& s = rdp.mState.loaded_texture[0];
        SCOPED_TRACE(testing::Message() << "siz " << c.siz << " (" << c.uls << ", " << c.ult << ")-(" << c.lrs << ", "
                                        << c.lrt << ") scales " << c.h << " " << c.v);
        // A reversed rectangle still gets the address of its upper left corner, 5 * 128 + 4 = 644
        // in the last case, although its size is 0.
        EXPECT_EQ(s.addr - img.data(), ptrdiff_t(c.offset));
        EXPECT_EQ(s.orig_size_bytes, c.unscaled);
        EXPECT_EQ(s.size_bytes, c.size);
        EXPECT_EQ(s.full_image_line_size_bytes, c.fullLine);
        EXPECT_EQ(s.line_size_bytes, c.line);
        EXPECT_TRUE(rdp.mState.textures_changed[0]);
        // A rectangle load also writes its corners into the tile descriptor, in the same unscaled
        // quarter-texel units as the command.
        const Fast::TileDescriptor& t = rdp.mState.texture_tile[2];
        EXPECT_EQ(t.uls, float(c.uls));
        EXPECT_EQ(t.ult, float(c.ult));
        EXPECT_EQ(t.lrs, float(c.lrs));
        EXPECT_EQ(t.lrt, float(c.lrt));
    }
}

// No image command is issued, so the load sees a null address. It must then empty the slot, or
// later drawing would go on using the texture of an earlier load.
TEST(Loads, WithNoImageLeaveTheSlotEmpty) {
    for (bool block : {true, false}) {
        Rdp rdp;
        SetTile(rdp, 0, 2, 256);
        LoadedTexture& s = rdp.mState.loaded_texture[1];
        // The slot starts out filled with a real address and sizes. With a slot that was empty
        // from the start, a load that returned early would pass as well.
        static const uint8_t stale[4] = {};
        s.addr = stale;
        s.orig_size_bytes = s.size_bytes = s.line_size_bytes = s.full_image_line_size_bytes = 64;
        s.masked = s.blended = 1;
        rdp.mState.textures_changed[1] = false;
        if (block) rdp.GfxDpLoadBlock(0, 0, 0, 31, 0);
        else rdp.GfxDpLoadTile(0, 8, 4, 39, 19);
        SCOPED_TRACE(block ? "block" : "tile");
        EXPECT_EQ(s.addr, nullptr);
        EXPECT_EQ(s.orig_size_bytes, 0u);
        EXPECT_EQ(s.size_bytes, 0u);
        EXPECT_EQ(s.line_size_bytes, 0u);
        EXPECT_EQ(s.masked, 0);
        // Emptying the slot is a change too, so it has to be marked like any other load.
        EXPECT_TRUE(rdp.mState.textures_changed[1]);
    }
}

// The map is keyed by the path without its "alt/" prefix. One prefix is removed before the lookup,
// so "alt/textures/sky" matches while "alt/alt/textures/sky" does not. An entry makes the texture
// masked; blended also needs a replacement in that entry.
TEST(Loads, MarkTexturesOfTheBlendedMapMaskedAndBlended) {
    static const uint8_t mask[4] = {}, replacement[4] = {};
    struct Case {
        const char* path;  // null: not a kit resource
        const uint8_t* replacement;
        uint8_t masked, blended;
    } cases[] = {
        {"textures/sky", replacement, 1, 1},
        {"alt/textures/sky", replacement, 1, 1},
        {"textures/sky", nullptr, 1, 0},
        {"textures/sea", replacement, 0, 0},
        {"alt/alt/textures/sky", replacement, 0, 0},
        {nullptr, replacement, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool block : {true, false}) {
            Rdp rdp;
            rdp.mBlendedTextures["textures/sky"] = {mask, c.replacement};
            std::vector<uint8_t> img = Image(64);
            RawTexMetadata meta;
            // A null path leaves the resource pointer empty, which must not match even though the
            // map has an entry.
            if (c.path) meta.resource = std::make_shared<Ship::File>(Ship::File{c.path, {}});
            SetImage(rdp, 2, 4, img.data(), meta);
            SetTile(rdp, 0, 2, 0);
            LoadedTexture& s = rdp.mState.loaded_texture[0];
            // The masked flag starts as the opposite of what is expected, so the load has to write
            // it in both directions and cannot just leave it.
            s.masked = s.blended = 1 - c.masked;
            // Both forms load 32 bytes: 16 texels of 16 bits as a block, or texels 0..3 by 0..3 as
            // a rectangle.
            if (block) rdp.GfxDpLoadBlock(0, 0, 0, 15, 0);
            else rdp.GfxDpLoadTile(0, 0, 0, 12, 12);
            SCOPED_TRACE(testing::Message() << (c.path ? c.path : "(none)") << (block ? " block" : " tile"));
            EXPECT_EQ(s.masked, c.masked);
            EXPECT_EQ(s.blended, c.blended);
        }
    }
}

// Palette loads. The palette buffers are compared whole: a stray write into
// a neighbouring field stays inside the record, where the sanitizer is blind.
class PaletteLoad : public testing::Test {
protected:
    // 0xEE marks bytes that no load has touched. The dirty flag starts raised because a load that
    // copies entries into the buffers lowers it, so its state afterwards tells whether a copy
    // happened. One test calls this again for each of its cases.
    void SetUp() override {
        std::memset(rdp.mState.palette_buffers, 0xEE, sizeof rdp.mState.palette_buffers);
        Fast::sZp2PalDirty = true;
    }
    // The hook is a global pointer, so one left in place would swap entries in the tests that run
    // after this one.
    void TearDown() override { Fast::gZp2IsNative16 = nullptr; }
    // tmem is a word address, and the palette half begins at word 256. The command takes the count
    // minus one, so entries must be at least 1. src must outlive the checks, as the state keeps
    // pointers into it.
    void Load(uint32_t tmem, uint32_t entries, const std::vector<uint8_t>& src) {
        SetImage(rdp, 2, 1, src.data());
        SetTile(rdp, 6, 0, tmem);
        rdp.GfxDpLoadTlut(6, entries - 1);
    }
    // The bytes of a half, with the expected run [at, at + n) from src.
    static std::vector<uint8_t> Expect(const std::vector<uint8_t>& src, size_t from, size_t at, size_t n) {
        // Starts from the same 0xEE filler as SetUp, so comparing a whole half also proves that
        // nothing outside the run was written.
        std::vector<uint8_t> e(256, 0xEE);
        std::memcpy(e.data() + at, src.data() + from, n);
        return e;
    }
    // Copies the half into a vector, so that comparisons go by content and a failure prints the
    // bytes.
    std::vector<uint8_t> Half(int h) const {
        return {rdp.mState.palette_buffers[h], rdp.mState.palette_buffers[h] + 256};
    }
    Rdp rdp;
};

// 256 entries of 2 bytes make 512 bytes, split evenly over the two 256-byte halves.
TEST_F(PaletteLoad, FullPaletteAtTheStartFillsBothHalves) {
    std::vector<uint8_t> src = Image(512);
    Load(256, 256, src);
    EXPECT_EQ(Half(0), Expect(src, 0, 0, 256));
    EXPECT_EQ(Half(1), Expect(src, 256, 0, 256));
    EXPECT_EQ(rdp.mState.palettes[0], rdp.mState.palette_buffers[0]);
    EXPECT_EQ(rdp.mState.palettes[1], rdp.mState.palette_buffers[1]);
    EXPECT_EQ(rdp.mState.palette_sources[0], src.data());
    // The second half has its own source, 256 bytes into the image, where its entries begin.
    EXPECT_EQ(rdp.mState.palette_sources[1], src.data() + 256);
    EXPECT_FALSE(Fast::sZp2PalDirty);
}

TEST_F(PaletteLoad, PartialLoadsLandInTheirHalfAndStopAtItsEnd) {
    struct Case {
        // Each palette word holds one 2-byte entry, so the byte position is (tmem - 256) * 2, and
        // each half spans 256 bytes. TMEM 320 gives byte 128 of half 0; TMEM 480 gives 448, which
        // is byte 192 of half 1. TMEM 383 gives 254, so only 2 of the 8 bytes requested fit.
        uint32_t tmem, entries;
        int half;
        size_t at, n;
    } cases[] = {
        {320, 16, 0, 128, 32},
        {384, 16, 1, 0, 32},
        {256, 16, 0, 0, 32},
        {256, 255, 0, 0, 256},  // not the full-palette form: clipped to half 0
        {480, 64, 1, 192, 64},  // 128 bytes from byte 192: clipped
        {500, 1024, 1, 232, 24},  // the largest count the command holds
        {383, 4, 0, 254, 2},
    };
    for (const Case& c : cases) {
        // The fixture's state is shared by all cases of the loop, so the filler and the dirty flag
        // are renewed, and the pointers cleared, before each load.
        SetUp();
        rdp.mState.palettes[0] = rdp.mState.palettes[1] = nullptr;
        rdp.mState.palette_sources[0] = rdp.mState.palette_sources[1] = nullptr;
        // Only the bytes copied exist: a longer read fails under the sanitizer.
        std::vector<uint8_t> src = Image(c.n);
        Load(c.tmem, c.entries, src);
        SCOPED_TRACE(testing::Message() << c.entries << " entries at TMEM " << c.tmem);
        EXPECT_EQ(Half(c.half), Expect(src, 0, c.at, c.n));
        EXPECT_EQ(Half(1 - c.half), std::vector<uint8_t>(256, 0xEE));
        EXPECT_EQ(rdp.mState.palettes[c.half], rdp.mState.palette_buffers[c.half]);
        EXPECT_EQ(rdp.mState.palette_sources[c.half], src.data());
        EXPECT_EQ(rdp.mState.palettes[1 - c.half], nullptr);
        EXPECT_EQ(rdp.mState.palette_sources[1 - c.half], nullptr);
        // The fields on either side of the buffers.
        EXPECT_EQ(rdp.mState.texture_to_load.addr, src.data());
        EXPECT_EQ(rdp.mState.texture_to_load.siz, 2);
        EXPECT_EQ(rdp.mState.texture_to_load.width, 1u);
        EXPECT_EQ(rdp.mState.loaded_texture[0].addr, nullptr);
        EXPECT_FALSE(Fast::sZp2PalDirty);
    }
}

// TMEM 128 lies below word 256, so nothing is copied. Half 1 points straight at the game's image
// instead, and the dirty flag stays raised. The image must stay alive for as long as that pointer
// is used.
TEST_F(PaletteLoad, BelowThePaletteHalfPointsHalfOneAtTheImage) {
    std::vector<uint8_t> src = Image(32);
    Load(128, 16, src);
    EXPECT_EQ(rdp.mState.palettes[1], src.data());
    EXPECT_EQ(rdp.mState.palette_sources[1], src.data());
    EXPECT_EQ(rdp.mState.palettes[0], nullptr);
    EXPECT_EQ(Half(0), std::vector<uint8_t>(256, 0xEE));
    EXPECT_EQ(Half(1), std::vector<uint8_t>(256, 0xEE));
    EXPECT_TRUE(Fast::sZp2PalDirty);
}

TEST_F(PaletteLoad, HostOrderEntriesAreStoredBigEndian) {
    // The entries 0x1234 and 0x5678 as a little-endian host keeps them, low byte first.
    const std::vector<uint8_t> src = {0x34, 0x12, 0x78, 0x56};
    // A lambda that converts to a plain function pointer cannot capture, so the address it was
    // asked about goes into a static. The reset below clears what an earlier run in the same
    // process may have left.
    static const void* asked;
    asked = nullptr;
    Fast::gZp2IsNative16 = [](const void* p) {
        asked = p;
        return true;
    };
    Load(256, 2, src);
    EXPECT_EQ(asked, src.data());
    EXPECT_EQ(rdp.mState.palette_buffers[0][0], 0x12);
    EXPECT_EQ(rdp.mState.palette_buffers[0][1], 0x34);
    EXPECT_EQ(rdp.mState.palette_buffers[0][2], 0x56);
    EXPECT_EQ(rdp.mState.palette_buffers[0][3], 0x78);
    EXPECT_EQ(rdp.mState.palette_sources[0], src.data());  // the key names game memory, not the copy

    // The same bytes with the hook answering no: they must be copied as they are, over the swapped
    // ones.
    Fast::gZp2IsNative16 = [](const void*) { return false; };
    Load(256, 2, src);
    EXPECT_EQ(rdp.mState.palette_buffers[0][0], 0x34);
    EXPECT_EQ(rdp.mState.palette_buffers[0][1], 0x12);
}

TEST_F(PaletteLoad, HostOrderFullPaletteIsSwappedAcrossBothHalves) {
    std::vector<uint8_t> src = Image(512);
    Fast::gZp2IsNative16 = [](const void*) { return true; };
    Load(256, 256, src);
    EXPECT_EQ(rdp.mState.palette_buffers[0][0], src[1]);
    EXPECT_EQ(rdp.mState.palette_buffers[0][1], src[0]);
    // Entry 255 is bytes 510 and 511 of the source, so the swap has to run on to the end of the
    // second half.
    EXPECT_EQ(rdp.mState.palette_buffers[1][254], src[511]);
    EXPECT_EQ(rdp.mState.palette_buffers[1][255], src[510]);
}

TEST_F(PaletteLoad, WithNoImageNothingChanges) {
    SetTile(rdp, 6, 0, 256);
    // A full-palette load with a null address. It must return before touching buffers, pointers or
    // the dirty flag.
    rdp.GfxDpLoadTlut(6, 255);
    EXPECT_EQ(Half(0), std::vector<uint8_t>(256, 0xEE));
    EXPECT_EQ(Half(1), std::vector<uint8_t>(256, 0xEE));
    EXPECT_EQ(rdp.mState.palettes[0], nullptr);
    EXPECT_EQ(rdp.mState.palettes[1], nullptr);
    EXPECT_EQ(rdp.mState.palette_sources[1], nullptr);
    EXPECT_TRUE(Fast::sZp2PalDirty);
}

}  // namespace

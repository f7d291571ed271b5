// Textures that reach past their memory or lack what they need, and kit
// resource textures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "tests/renderer/textures/texture_fixture.h"

namespace {

using zp2test::Texel;
using zp2test::TextureFixture;
using Bytes = std::vector<uint8_t>;

// Each search resumes one character after the last match, so overlapping matches count as well.
// The tests use it to check how many times a warning was logged.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST_F(TextureFixture, APaletteTextureWithoutItsPaletteWarnsAndUploadsNothing) {
    Tlut(0x8000);
    // One byte more than the 16 texels, so that texels + 1 below is still a full texture at a
    // different address.
    uint8_t texels[17] = {};
    Block(2, 1, 8, 2, texels);
    Import();  // no palette loaded at all
    EXPECT_NE(log->Text().find("CI8: null palette (pal0="), std::string::npos) << log->Text();
    // Only half 0 loaded: 16 entries at TMEM 256.
    uint8_t entries[32] = {0xF8, 0x01};
    // The first entry is 0xF801: red 31, green and blue 0, alpha bit 1, which is opaque red.
    in.mRdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, entries);
    in.mRdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
    // 16 entries are 32 bytes, all inside half 0, so half 1 still has no palette.
    in.mRdp.GfxDpLoadTlut(7, 15);
    Block(2, 1, 8, 2, texels + 1);  // a new key
    Import();
    // A 4-bit palette is 16 entries or 32 bytes, so palette 9 starts at byte 288, in the half that
    // was not loaded.
    Block(2, 0, 16, 2, texels, 0, 0, 9);
    Import();
    EXPECT_NE(log->Text().find("CI4: null palette slot 1 for palIdx=9"), std::string::npos) << log->Text();
    EXPECT_TRUE(rec.uploads.empty());
    // One warning for each of the two 8-bit imports. The 4-bit one logs its own text and is not
    // counted here.
    EXPECT_EQ(Occurrences(log->Text(), "CI8: null palette"), 2u);
    // Palette 0 lies in the half that was loaded.
    Block(2, 0, 16, 2, texels, 0, 0, 0);
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    // All texels are index 0, so the first one shows the red entry.
    EXPECT_EQ(Texel(rec.uploads[0], 0, 0), (Bytes{255, 0, 0, 255}));
}

TEST_F(TextureFixture, ARectangleLoadAtTheScratchAreasEndReadsOnlyTheRowsInside) {
    // An image 1,024 texels wide (2,048-byte rows) three rows before the end.
    const uint8_t* image = Fast::ScratchArea() + Fast::kScratchSize - 3 * 2048;
    // Asks for 8 rows of 8 texels, of which three fit before the end of the area. The upload
    // shrinks to those three rows, and hashing covers 8 * 2 = 16 bytes of each.
    Rect(0, 2, 1024, image, 0, 0, 7, 7);
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(rec.uploads[0].width, 8u);
    EXPECT_EQ(rec.uploads[0].height, 3u);
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 3u * 16);

    // A first row that already crosses the end: nothing, and one error however often.
    Rect(0, 2, 1024, Fast::ScratchArea() + Fast::kScratchSize - 8, 0, 0, 7, 7);
    Import();
    // Clearing the cache makes the second import start afresh, so the single log line does not
    // come from a cache hit.
    in.TextureCacheClear();
    Import();
    EXPECT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(Occurrences(log->Text(), "has no whole row inside its memory"), 1u) << log->Text();
}

TEST_F(TextureFixture, ARewriteOfALowerRowOfARectangleLoadIsUploadedAgain) {
    struct Case {
        const char* name;
        uint32_t imageWidth;
    } cases[] = {
        {"image rows of 64 bytes", 32},
        // The rows of the load together are as long as one image row.
        {"image rows as long as the load", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 8 x 8 texels from the image's corner.
        std::vector<uint8_t> image(c.imageWidth * 2 * 8, 0x01);
        Rect(0, 2, c.imageWidth, image.data(), 0, 0, 7, 7);
        // The counter and the upload list carry over between cases, so both are reset to make the
        // totals below belong to one case.
        Fast::sZp2TexHashedBytes = 0;
        rec.uploads.clear();
        Import();
        ASSERT_EQ(rec.uploads.size(), 1u);
        EXPECT_EQ(rec.uploads[0].width, 8u);
        EXPECT_EQ(rec.uploads[0].height, 8u);
        // Row 5 begins at 5 * the image's row length, not 5 * the 16 bytes the rectangle shows.
        // 0xF8 fills the red bits of that texel, which decodes to 255.
        image[5 * c.imageWidth * 2] = 0xF8;  // texel (0, 5)
        image[c.imageWidth * 2 - 1] = 0xFF;  // outside the rectangle
        Import();
        ASSERT_EQ(rec.uploads.size(), 2u);
        EXPECT_EQ(Texel(rec.uploads[1], 0, 5)[0], 255);
        EXPECT_EQ(Texel(rec.uploads[1], 0, 4)[0], 0);
        // Two imports, each hashing 8 rows of 16 bytes: 256 bytes, whichever image width the case
        // uses.
        EXPECT_EQ(Fast::sZp2TexHashedBytes, 2u * 8 * 16);
        // Only what the rectangle shows counts.
        image[c.imageWidth * 2 - 2] = 0xFF;
        // The changed byte lies at the end of the first image row, past the 16 bytes shown, so the
        // hash is the same and no third upload follows.
        Import();
        EXPECT_EQ(rec.uploads.size(), 2u);
    }
}

// A kit resource texture in a test buffer, named as the blended-texture map names it.
struct ResourceShape {
    // The "alt/" prefix is dropped for the lookup, so this file matches the map key
    // "textures/flag".
    std::shared_ptr<Ship::File> file = std::make_shared<Ship::File>(Ship::File{"alt/textures/flag", {}});
    Fast::RawTexMetadata Meta(uint16_t width, uint16_t height, uint32_t type = 0) const {
        Fast::RawTexMetadata meta;
        meta.width = width;
        meta.height = height;
        meta.resource = file;
        meta.type = type;
        return meta;
    }
};

// A block load of `bytes` bytes at addr with the image's flags and metadata; tile line `line` words.
void ResourceLoad(Fast::Rdp& rdp, uint8_t fmt, uint8_t siz, const void* addr, uint32_t bytes, uint32_t flags,
                  const Fast::RawTexMetadata& meta, uint32_t line) {
    // The image is always declared with 1-byte texels, so `bytes - 1` is the last texel whatever
    // size the tile uses. Width 1 gives no row length for the load.
    rdp.GfxDpSetTextureImage(fmt, 1, 1, nullptr, flags, meta, addr);
    rdp.GfxDpSetTile(fmt, siz, line, 0, 0, 0, 0, 5, 0, 0, 5, 0);
    rdp.GfxDpLoadBlock(0, 0, 0, bytes - 1, 0);
    // A corner of 4 quarter texels makes the tile 2 x 2. The 8-texel rows that some tests expect
    // come from the line or the metadata, not from this size.
    rdp.GfxDpSetTileSize(0, 0, 0, 4, 4);
}

TEST_F(TextureFixture, AMaskUploadsItsCoverageAndATileWithoutALineUploadsNone) {
    ResourceShape res;
    // Any nonzero byte counts as covered: 1, 9 and 7 all become alpha 255, zero becomes alpha 0,
    // and the colour stays black.
    const uint8_t mask[16] = {1, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    in.mRdp.mBlendedTextures["textures/flag"] = {mask, nullptr};
    uint8_t texels[16] = {};
    ResourceLoad(in.mRdp, 4, 1, texels, 16, 0, res.Meta(8, 2), 0);
    EXPECT_TRUE(in.mRdp.mState.loaded_texture[0].masked);
    // With a line of 0 there is no row length to derive a width from, so the import gives up
    // before an upload.
    in.ImportTextureMask(2, 0);
    EXPECT_TRUE(rec.uploads.empty());

    // The cache is emptied so that the failed attempt cannot answer for the second one.
    in.TextureCacheClear();
    ResourceLoad(in.mRdp, 4, 1, texels, 16, 0, res.Meta(8, 2), 1);  // 8 bytes: 8 texels a row
    in.ImportTextureMask(2, 0);
    ASSERT_EQ(rec.uploads.size(), 1u);
    const auto& up = rec.uploads[0];
    EXPECT_EQ(up.width, 8u);
    EXPECT_EQ(up.height, 2u);
    EXPECT_EQ(Texel(up, 0, 0), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(Texel(up, 1, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Texel(up, 3, 0), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(Texel(up, 7, 1), (Bytes{0, 0, 0, 255}));
    // The entry is keyed by the mask's address and not by the texture's own, so mask and texture
    // can be cached side by side.
    EXPECT_EQ(in.mRenderingTextures[2]->first.texture_addr, mask);
    EXPECT_EQ(in.mRenderingTextures[2]->second.alpha, nullptr);
    // A repeat finds that entry in the cache and uploads nothing more.
    in.ImportTextureMask(2, 0);
    EXPECT_EQ(rec.uploads.size(), 1u);
}

TEST_F(TextureFixture, ResourceTexturesDecodeFromTheirMetadata) {
    ResourceShape res;
    // Four RGBA8 texels, 2 x 2, with every byte different, so a change in channel or row order
    // would show.
    const uint8_t rgba[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* name;
        uint32_t flags, type;
    } cases[] = {
        {"image", Fast::TEX_FLAG_LOAD_AS_IMG, 0},
        {"raw RGBA8 rows", Fast::TEX_FLAG_LOAD_AS_RAW, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.TextureCacheClear();
        ResourceLoad(in.mRdp, 0, 3, rgba, 16, c.flags, res.Meta(2, 2, c.type), 1);
        rec.uploads.clear();
        Import();
        ASSERT_EQ(rec.uploads.size(), 1u);
        EXPECT_EQ(rec.uploads[0].width, 2u);
        EXPECT_EQ(rec.uploads[0].height, 2u);
        EXPECT_EQ(rec.uploads[0].rgba, Bytes(rgba, rgba + 16));
        ASSERT_NE(Entry()->alpha, nullptr);  // alpha bytes 4, 8, 12, 16
        EXPECT_EQ(Entry()->alpha->alpha, (Bytes{4, 8, 12, 16}));
    }
    // A palette resource goes through the palette importer.
    uint8_t pal[512] = {};
    // Entry 3 sits at bytes 6 and 7 and is set to opaque red. The first index below is 3, so texel
    // (0, 0) must come out red.
    pal[2 * 3] = 0xF8, pal[2 * 3 + 1] = 0x01;
    Palette(pal);
    Tlut(0x8000);
    const uint8_t indices[16] = {3};
    in.TextureCacheClear();
    ResourceLoad(in.mRdp, 2, 1, indices, 16, Fast::TEX_FLAG_LOAD_AS_RAW, res.Meta(8, 2, Fast::kRawTexPalette8), 1);
    rec.uploads.clear();
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(rec.uploads[0].width, 8u);
    EXPECT_EQ(Texel(rec.uploads[0], 0, 0), (Bytes{255, 0, 0, 255}));
    // Metadata no upload buffer holds.
    in.TextureCacheClear();
    // These dimensions would need 65535 * 65535 * 4 bytes, about 17 GB, while the load holds 16.
    // The import has to refuse them before it reads or allocates for them.
    ResourceLoad(in.mRdp, 0, 3, rgba, 16, Fast::TEX_FLAG_LOAD_AS_IMG, res.Meta(65535, 65535), 1);
    rec.uploads.clear();
    Import();
    EXPECT_TRUE(rec.uploads.empty());
    EXPECT_NE(log->Text().find("ImportTextureImg: 65535x65535 texels for tile 0 do not fit"), std::string::npos);
}

TEST_F(TextureFixture, AReplacementImportsTheBlendedImageOnceAndAMissingOneHasNoAddress) {
    ResourceShape res;
    const uint8_t own[16] = {};
    const uint8_t blended[16] = {9, 9, 9, 255, 8, 8, 8, 255, 7, 7, 7, 255, 6, 6, 6, 255};
    in.mRdp.mBlendedTextures["textures/flag"] = {own, blended};
    ResourceLoad(in.mRdp, 0, 3, own, 16, 0, res.Meta(2, 2), 1);
    EXPECT_TRUE(in.mRdp.mState.loaded_texture[0].blended);
    // The last argument asks for the replacement, so the texels come from the map entry and not
    // from the loaded address.
    in.ImportTexture(4, 0, true);
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(rec.uploads[0].rgba, Bytes(blended, blended + 16));
    EXPECT_EQ(in.mRenderingTextures[4]->first.texture_addr, blended);
    EXPECT_EQ(in.mRenderingTextures[4]->second.alpha, nullptr);  // no alpha target past unit 1
    in.ImportTexture(4, 0, true);
    EXPECT_EQ(rec.uploads.size(), 1u);
    // The replacement is found again by its key without hashing its bytes.
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 0u);

    // The slot still says blended, but its map entry is gone, so the lookup yields no address. The
    // import must log that and stop, without a further upload.
    in.mRdp.mBlendedTextures.clear();
    in.ImportTexture(4, 0, true);
    EXPECT_EQ(rec.uploads.size(), 1u);
    EXPECT_NE(log->Text().find("ImportTextureRgba32: null texture address for tile 0"), std::string::npos)
        << log->Text();
}

}  // namespace

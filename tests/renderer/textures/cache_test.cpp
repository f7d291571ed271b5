// The cache: hits, rewrites, eviction, deletes and clears, palette changes,
// alpha records, frame-buffer textures, the empty-slot fallback, and the
// record-only and replay passes of frame interpolation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "tests/renderer/textures/texture_fixture.h"

namespace {

using zp2test::Texel;
using zp2test::TextureFixture;
using Bytes = std::vector<uint8_t>;

// A 4 x 2 RGBA16 texture of opaque texels.
struct Small {
    uint8_t bytes[16];
    explicit Small(uint8_t seed = 1) {
        for (int i = 0; i < 16; i += 2) {
            bytes[i] = uint8_t(seed + i);
            bytes[i + 1] = 1;
        }
    }
};

TEST_F(TextureFixture, AnUnchangedTextureIsOnlySelectedAgain) {
    Small t;
    Block(0, 2, 4, 2, t.bytes);
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(Count("SetSamplerParameters 0 0 0 0"), 1u);
    rec.calls->clear();
    Import();
    EXPECT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(*rec.calls, (std::vector<std::string>{"SelectTexture 0 " + std::to_string(rec.uploads[0].texture)}));
}

TEST_F(TextureFixture, ATextureRewrittenInPlaceIsUploadedAgainIntoTheSameTexture) {
    Small t;
    Block(0, 2, 4, 2, t.bytes);
    Import();
    t.bytes[14] = 0xF8;  // the last texel
    Import();
    ASSERT_EQ(rec.uploads.size(), 2u);
    EXPECT_EQ(rec.uploads[1].texture, rec.uploads[0].texture);
    EXPECT_EQ(Texel(rec.uploads[1], 3, 1)[0], 255);
    EXPECT_EQ(rec.nextTexture, 2);  // one name asked for
}

TEST_F(TextureFixture, TheTexture1025thEvictsTheLeastRecentAndTakesItsName) {
    std::vector<Small> textures(1025);
    std::vector<uint32_t> names;
    for (size_t i = 0; i < 1024; i++) {
        // Texture 1 is the one on slot 1.
        const int unit = i == 1 ? 1 : 0;
        Block(0, 2, 4, 2, textures[i].bytes, unit, unit ? 256 : 0);
        Import(unit, unit);
        names.push_back(rec.uploads.back().texture);
    }
    // Texture 0 used again: texture 1 is now the least recent.
    Block(0, 2, 4, 2, textures[0].bytes);
    Import();
    EXPECT_EQ(rec.uploads.size(), 1024u);
    ASSERT_NE(in.mRenderingTextures[1], nullptr);

    Block(0, 2, 4, 2, textures[1024].bytes);
    Import();
    EXPECT_EQ(rec.uploads.back().texture, names[1]);
    EXPECT_EQ(rec.nextTexture, 1025);  // no new name
    EXPECT_EQ(in.mTextureCache.map.size(), 1024u);
    EXPECT_EQ(in.mRenderingTextures[1], nullptr);
    // Texture 1 comes back as a new entry, evicting texture 2.
    Block(0, 2, 4, 2, textures[1].bytes);
    Import();
    EXPECT_EQ(rec.uploads.size(), 1026u);
    EXPECT_EQ(rec.uploads.back().texture, names[2]);
    // Texture 0 stayed.
    Block(0, 2, 4, 2, textures[0].bytes);
    Import();
    EXPECT_EQ(rec.uploads.size(), 1026u);
}

TEST_F(TextureFixture, DeleteAndClearForgetEntriesAndRecycleTheirNames) {
    Small a(1), b(40);
    Block(0, 2, 4, 2, a.bytes);
    Import();
    Block(0, 2, 4, 2, b.bytes, 1, 256);
    Import(1, 1);
    const uint32_t nameA = rec.uploads[0].texture;
    in.TextureCacheDelete(a.bytes);
    EXPECT_EQ(in.mRenderingTextures[0], nullptr);
    ASSERT_NE(in.mRenderingTextures[1], nullptr);
    EXPECT_EQ(in.mTextureCache.map.size(), 1u);
    Block(0, 2, 4, 2, a.bytes);
    Import();
    EXPECT_EQ(rec.uploads.size(), 3u);
    EXPECT_EQ(rec.uploads.back().texture, nameA);

    auto shared = std::shared_ptr<Fast::Interpreter>(&in, [](Fast::Interpreter*) {});
    Fast::GfxSetInstance(shared);
    gfx_texture_cache_clear();
    Fast::GfxSetInstance(nullptr);
    EXPECT_TRUE(in.mTextureCache.map.empty());
    EXPECT_TRUE(in.mTextureCache.lru.empty());
    EXPECT_EQ(in.mRenderingTextures[0], nullptr);
    EXPECT_EQ(in.mRenderingTextures[1], nullptr);
    EXPECT_EQ(in.mTextureCache.free_texture_ids.size(), 2u);
    Import();
    Block(0, 2, 4, 2, b.bytes, 1, 256);
    Import(1, 1);
    EXPECT_EQ(rec.uploads.size(), 5u);
    EXPECT_EQ(rec.nextTexture, 3);  // both names came from the free list
    const std::set<uint32_t> names{rec.uploads[3].texture, rec.uploads[4].texture};
    EXPECT_EQ(names, (std::set<uint32_t>{1, 2}));
}

TEST_F(TextureFixture, ANewPaletteReimportsAnEightBitPaletteTexture) {
    uint8_t pal[512] = {};
    pal[0] = 0xF8, pal[1] = 0x01;
    Palette(pal);
    Tlut(0x8000);
    uint8_t texels[16] = {};
    Block(2, 1, 8, 2, texels);
    Import();
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(Texel(rec.uploads[0], 0, 0), (Bytes{255, 0, 0, 255}));
    pal[0] = 0x07, pal[1] = 0xC1;
    Palette(pal);  // same address, new entries
    Import();
    ASSERT_EQ(rec.uploads.size(), 2u);
    EXPECT_EQ(Texel(rec.uploads[1], 0, 0), (Bytes{0, 255, 0, 255}));
    // The palette hash was kept between the first two imports, made again after the load.
    EXPECT_TRUE(Fast::sZp2PalDirty);
    // It is made once per palette load: TMEM changed behind the loads' back goes unseen.
    in.mRdp.mState.palette_buffers[0][0] = 0xF8;
    Import();
    EXPECT_EQ(rec.uploads.size(), 2u);
}

TEST_F(TextureFixture, OnlyATextureWithATexelBelowFullAlphaHasAnAlphaRecord) {
    uint8_t texels[2 * 2 * 4];
    std::memset(texels, 0xFF, sizeof texels);
    Block(0, 3, 2, 2, texels);
    Import();
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->alpha, nullptr);
    texels[2 * 4 + 3] = 254;  // (0, 1)
    Import();
    ASSERT_NE(Entry()->alpha, nullptr);
    EXPECT_EQ(Entry()->alpha->width, 2u);
    EXPECT_EQ(Entry()->alpha->height, 2u);
    EXPECT_EQ(Entry()->alpha->alpha, (Bytes{255, 255, 254, 255}));
    // Opaque again: the old record goes.
    texels[2 * 4 + 3] = 255;
    Import();
    EXPECT_EQ(Entry()->alpha, nullptr);
}

TEST_F(TextureFixture, AFrameBufferTextureBindsThatFrameBuffer) {
    Small t;
    Block(0, 2, 4, 2, t.bytes);
    in.mFbTextures[t.bytes] = 7;
    in.mRdp.mState.textures_changed[0] = true;
    Import();
    EXPECT_EQ(*rec.calls, (std::vector<std::string>{"SelectTextureFb 7"}));
    EXPECT_TRUE(Fast::sZp2TexFromFb[0]);
    EXPECT_FALSE(in.mRdp.mState.textures_changed[0]);
    EXPECT_TRUE(in.mTextureCache.map.empty());
    // A record-only pass binds nothing but still marks the unit.
    Fast::sZp2TexFromFb[0] = false;
    rec.calls->clear();
    Fast::gZp2VtxSnap = 1;
    Import();
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_TRUE(Fast::sZp2TexFromFb[0]);
    // An ordinary texture on the unit clears the mark.
    Fast::gZp2VtxSnap = 0;
    in.mFbTextures.clear();
    Import();
    EXPECT_FALSE(Fast::sZp2TexFromFb[0]);
}

TEST_F(TextureFixture, AnEmptySlotFallsBackToTheOther) {
    Small t(9);
    Block(0, 2, 4, 2, t.bytes, 1, 256);  // slot 1
    in.mRdp.mState.loaded_texture[0] = {};
    Import(0, 1);  // tile 1: slot 1
    in.mRdp.GfxDpSetTile(0, 2, 1, 0, 0, 0, 0, 5, 0, 0, 5, 0);  // tile 0 on slot 0
    in.mRdp.GfxDpSetTileSize(0, 0, 0, 12, 4);
    Import(0, 0);
    EXPECT_NE(log->Text().find("ImportTexture: tile 0 TMEM slot 0 empty, falling back to slot 1"), std::string::npos);
    ASSERT_EQ(rec.uploads.size(), 1u);  // the same texture: selected, not uploaded
    EXPECT_EQ(in.mRenderingTextures[0]->first.texture_addr, t.bytes);

    in.mRdp.mState.loaded_texture[1] = {};
    rec.calls->clear();
    Import(0, 0);
    EXPECT_NE(log->Text().find("ImportTexture: null texture address for tile 0 (both TMEM slots empty)"),
              std::string::npos);
    EXPECT_TRUE(rec.calls->empty());
}

TEST_F(TextureFixture, ARecordOnlyPassUploadsNothingAndKeepsTheAlphaRecord) {
    uint8_t texels[2 * 2 * 4];
    std::memset(texels, 0xFF, sizeof texels);
    texels[3] = 0;
    Block(0, 3, 2, 2, texels);
    Fast::gZp2VtxSnap = 1;
    Import();
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_TRUE(in.mTextureCache.map.empty());
    ASSERT_NE(Fast::sZp2RecAlpha[0], nullptr);
    EXPECT_EQ(Fast::sZp2RecAlpha[0]->alpha, (Bytes{0, 255, 255, 255}));
    // Units past 1 record nothing.
    Import(2, 0);
    EXPECT_TRUE(rec.calls->empty());

    // A cached texture with the same hash lends its record without a decode.
    Fast::gZp2VtxSnap = 0;
    Import();
    Fast::gZp2VtxSnap = 1;
    Fast::sZp2RecAlpha[0].reset();
    rec.calls->clear();
    Import();
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_EQ(Fast::sZp2RecAlpha[0], Entry()->alpha);
    // One that changed since is decoded for its alpha alone.
    texels[3] = 255;
    texels[7] = 7;
    Fast::sZp2HashMemo[0].clear();
    Import();
    EXPECT_TRUE(rec.calls->empty());
    ASSERT_NE(Fast::sZp2RecAlpha[0], nullptr);
    EXPECT_NE(Fast::sZp2RecAlpha[0], Entry()->alpha);
    EXPECT_EQ(Fast::sZp2RecAlpha[0]->alpha, (Bytes{255, 7, 255, 255}));
    // An opaque one leaves the record empty.
    texels[7] = 255;
    Fast::sZp2HashMemo[0].clear();
    Import();
    EXPECT_EQ(Fast::sZp2RecAlpha[0], nullptr);
}

TEST_F(TextureFixture, WithRecFullARecordRunUploadsLikeAPlainOne) {
    Small t;
    Block(0, 2, 4, 2, t.bytes);
    Fast::gZp2VtxSnap = 1;
    Fast::sZp2RecFull = true;
    Import();
    EXPECT_EQ(rec.uploads.size(), 1u);
}

TEST_F(TextureFixture, ReplayingARecordedSlotHashesNothing) {
    Small a(1), b(50);
    auto frame = [&] {
        Block(0, 2, 4, 2, a.bytes);
        Import();
        Block(0, 2, 4, 2, b.bytes);
        Import();
    };
    frame();  // plain: each import hashes
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 32u);
    frame();
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 64u);
    Fast::gZp2VtxSnap = 1;
    Fast::gZp2Slot = 1;
    frame();
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 96u);
    EXPECT_EQ(Fast::sZp2HashMemo[1].size(), 2u);
    Fast::gZp2VtxSnap = 2;
    frame();
    frame();
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 96u);
    // The other slot's memo is its own.
    Fast::gZp2Slot = 0;
    frame();
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 128u);
    // Emptied for a new recording, the slot hashes again, and sees the rewrite.
    Fast::gZp2Slot = 1;
    a.bytes[0] = 0xF8;
    Fast::sZp2HashMemo[1].clear();
    frame();
    EXPECT_EQ(Fast::sZp2TexHashedBytes, 160u);
    EXPECT_EQ(rec.uploads.size(), 3u);
}

}  // namespace

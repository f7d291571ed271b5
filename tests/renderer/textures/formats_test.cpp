// Every texel format to RGBA, the unsupported combinations, the content hash
// and the upload size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/renderer/textures/texture_fixture.h"

namespace {

using zp2test::Texel;
using zp2test::TextureFixture;
using zp2test::Wrap;
using Bytes = std::vector<uint8_t>;

// 256 big-endian palette entries; entry e is e * 0x0101 but for those a case names.
struct PaletteShape {
    uint8_t bytes[512];
    PaletteShape() {
        for (int e = 0; e < 256; e++) bytes[e * 2] = bytes[e * 2 + 1] = uint8_t(e);
    }
    // Stores the high byte first, as the palette load expects: Set(5, 0x33CC) puts 0x33 at byte 10
    // and 0xCC at byte 11.
    void Set(int e, uint16_t v) {
        bytes[e * 2] = uint8_t(v >> 8);
        bytes[e * 2 + 1] = uint8_t(v);
    }
};

// One texture to decode. The tlut value goes to the other mode command: 0x8000 selects RGBA16
// palette entries, 0xC000 IA16 entries, and 0 no palette.
struct FormatCase {
    const char* name;
    uint8_t fmt, siz;
    uint32_t tlut;
    Bytes texels;  // the first bytes of row 0; the rest are 0
    std::vector<Bytes> want;  // the first texels' R, G, B, A
};

TEST_F(TextureFixture, EveryFormatDecodesToRgba) {
    PaletteShape pal;
    pal.Set(200, 0xF801);       // CI8 byte 200: half 1 entry 72
    pal.Set(128 + 16 + 3, 0x07C1);  // CI4 palette 9 texel 3: half 1 entry 19
    // Entry 5 is read both ways. As IA16 it is intensity 0x33 = 51 and alpha 0xCC = 204; as RGBA16
    // its channels are 6, 15, 6 with alpha 0, which gives 49, 123, 49, 0.
    pal.Set(5, 0x33CC);
    // Channels widen by integer arithmetic that rounds down. Five bits go through v * 255 / 31, so
    // the 16s in 0x8421 become 131. Four bits are multiplied by 17, so 9 becomes 153. IA4 has
    // three bits of intensity times 36 and one of alpha: 0xB6 is 5 with alpha set, then 3 without,
    // giving 180 and 108.
    const FormatCase cases[] = {
        {"RGBA16 red", 0, 2, 0, {0xF8, 0x01}, {{255, 0, 0, 255}}},
        {"RGBA16 green", 0, 2, 0, {0x07, 0xC0}, {{0, 255, 0, 0}}},
        {"RGBA16 blue", 0, 2, 0, {0x00, 0x3E}, {{0, 0, 255, 0}}},
        {"RGBA16 grey", 0, 2, 0, {0x84, 0x21}, {{131, 131, 131, 255}}},
        {"RGBA32", 0, 3, 0, {0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4}, {{0x12, 0x34, 0x56, 0x78}, {1, 2, 3, 4}}},
        {"IA4", 3, 0, 0, {0xB6}, {{180, 180, 180, 255}, {108, 108, 108, 0}}},
        {"IA8", 3, 1, 0, {0xA5}, {{170, 170, 170, 85}}},
        {"IA16", 3, 2, 0, {0x80, 0x40}, {{128, 128, 128, 64}}},
        {"I4", 4, 0, 0, {0x9F}, {{153, 153, 153, 153}, {255, 255, 255, 255}}},
        {"I8", 4, 1, 0, {0x7E}, {{126, 126, 126, 126}}},
        {"CI8 upper half", 2, 1, 0x8000, {200}, {{255, 0, 0, 255}}},
        {"CI8 IA16 entries", 2, 1, 0xC000, {5}, {{51, 51, 51, 204}}},
        {"CI16 reads as RGBA16", 2, 2, 0, {0xF8, 0x01}, {{255, 0, 0, 255}}},
        {"RGBA8 with a TLUT is CI", 0, 1, 0x8000, {200}, {{255, 0, 0, 255}}},
        {"RGBA8 without one is I", 0, 1, 0, {200}, {{200, 200, 200, 200}}},
        {"RGBA8 with other mode bits but no TLUT is I", 0, 1, 0x3FFF, {200}, {{200, 200, 200, 200}}},
        {"RGBA4 with a TLUT is CI", 0, 0, 0x8000, {0x50}, {{49, 123, 49, 0}}},
        {"RGBA4 without one is I", 0, 0, 0, {0x9F}, {{153, 153, 153, 153}, {255, 255, 255, 255}}},
    };
    Palette(pal.bytes);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows of eight bytes: the natural line divides the load.
        Bytes image(16, 0);
        std::memcpy(image.data(), c.texels.data(), c.texels.size());
        Tlut(c.tlut);
        const uint32_t width = c.siz == 0 ? 16 : c.siz == 1 ? 8 : c.siz == 2 ? 4 : 2;
        Block(c.fmt, c.siz, width, 2, image.data());
        // The recorder keeps the uploads of the earlier cases, so each case checks that it added
        // exactly one.
        const size_t before = rec.uploads.size();
        Import();
        ASSERT_EQ(rec.uploads.size(), before + 1);
        const auto& up = rec.uploads.back();
        EXPECT_EQ(up.width, width);
        EXPECT_EQ(up.height, 2u);
        for (size_t x = 0; x < c.want.size(); x++) EXPECT_EQ(Texel(up, uint32_t(x), 0), c.want[x]) << "texel " << x;
    }
}

// Palette 9 starts at entry 9 * 16 = 144, which is entry 16 of the upper half. Texel value 3
// therefore reads entry 147, the green one, and value 0 reads entry 144.
TEST_F(TextureFixture, Ci4ReadsItsPalettesSixteenEntriesAndKeysOnThatHalfOnly) {
    PaletteShape pal;
    pal.Set(128 + 16 + 3, 0x07C1);
    pal.Set(3, 0xF801);  // what palette 0 would give
    Palette(pal.bytes);
    Tlut(0x8000);
    Bytes image(16, 0);
    image[0] = 0x30;  // texels 3, 0
    Block(2, 0, 16, 2, image.data(), 0, 0, 9);
    Import();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_EQ(Texel(rec.uploads[0], 0, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Texel(rec.uploads[0], 1, 0), (Bytes{148, 16, 65, 0}));  // entry 16 of half 1: 0x9090
    const Fast::TextureCacheKey& key = in.mRenderingTextures[0]->first;
    // The half this texture doesn't use stays null in the key, so loading another palette there
    // can't make the same texture look like a new one. Half 1 begins at entry 128, hence byte 256.
    EXPECT_EQ(key.palette_addrs[0], nullptr);
    EXPECT_EQ(key.palette_addrs[1], pal.bytes + 256);
    EXPECT_EQ(key.palette_index, 9);
}

TEST_F(TextureFixture, UnsupportedCombinationsSayWhyAndUploadNothing) {
    struct Case {
        uint8_t fmt, siz;
        const char* text;
    } cases[] = {
        {0, 4, "RGBA Texture that isn't 16 or 32 bit. Size = 4"},
        {1, 2, "YUV Textures not supported"},
        {2, 4, "CI Texture with unexpected size = 4"},
        {3, 3, "IA Texture that isn't 4, 8, or 16 bit. Size = 3"},
        {4, 2, "I Texture that isn't 4 or 8 bit. Size = 2"},
        {4, 3, "I Texture that isn't 4 or 8 bit. Size = 3"},
        {5, 2, "Invalid texture format. Fmt = 5"},
    };
    PaletteShape pal;
    Palette(pal.bytes);
    Bytes image(64, 0x11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Block would pass the case's format to the image as well. Here the image stays 16 bits
        // per texel, so every case loads the same 16 * 2 = 32 bytes and only the tile's format and
        // size vary.
        in.mRdp.GfxDpSetTextureImage(0, 2, 4, nullptr, 0, {}, image.data());
        in.mRdp.GfxDpSetTile(c.fmt, c.siz, 1, 0, 0, 0, 0, 5, 0, 0, 5, 0);
        in.mRdp.GfxDpLoadBlock(0, 0, 0, 15, 0);
        in.mRdp.GfxDpSetTileSize(0, 0, 0, 12, 12);
        Import();
        // The log keeps growing over the loop. The search still proves this case's message,
        // because no two cases expect the same text.
        EXPECT_NE(log->Text().find(c.text), std::string::npos) << log->Text();
    }
    EXPECT_TRUE(rec.uploads.empty());
}

// The fixed results pin the algorithm itself: a change to the hash fails here even if it stays
// consistent with itself.
TEST(TextureHash, KnownAnswers) {
    const uint8_t eleven[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(Fast::Zp2TexHash(eleven, 11), 0x48C2DAB347DA1CD9ull);
    EXPECT_EQ(Fast::Zp2TexHash(eleven, 3), 0xC90BC85AFAE5B5A2ull);
    // Fed in chunks across word boundaries, the same stream.
    Fast::Zp2TexHasher chunked;
    // The chunks of 3, 6 and 2 bytes make up the same eleven, so the hasher must carry unfinished
    // bytes from one Feed to the next.
    chunked.Feed(eleven, 3);
    chunked.Feed(eleven + 3, 6);
    chunked.Feed(eleven + 9, 2);
    EXPECT_EQ(chunked.Finish(), 0x48C2DAB347DA1CD9ull);
}

TEST_F(TextureFixture, PaletteTexturesHashTheirPaletteAndTlutType) {
    const uint8_t zeros[512] = {};
    Palette(zeros);
    Tlut(0x8000);
    uint8_t texels[16];
    for (int i = 0; i < 16; i++) texels[i] = uint8_t(i);
    Block(2, 1, 8, 2, texels);
    Import();
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->hash, 0x404F99D4245D1CB2ull);
    // The same 16 bytes, now read as 32 four-bit texels, must be stored under a different hash.
    Block(2, 0, 16, 2, texels);
    Import();
    EXPECT_EQ(Entry()->hash, 0xCE6B2E3D0B134DBCull);
}

// The size loaded, the part of it the tile shows, and the size the upload should have.
struct SizeCase {
    const char* name;
    uint32_t width, height, tileW, tileH;
    Wrap wrap;
    uint32_t wantW, wantH;
};

TEST_F(TextureFixture, UploadSizeFollowsAClampedTileOrOneTheLoadBarelyExceeds) {
    // The limit is strict: 13/8 of 32 is 52, so a load 40 high is cut to the tile's 32 while one
    // 52 high is kept whole. The wrapping 16 x 16 tile keeps its 32 x 32 load, since 32 is above
    // 13/8 of 16, which is 26. Clamping cuts to the tile regardless of that ratio.
    const SizeCase cases[] = {
        {"clamped 16 x 16 tile", 32, 32, 16, 16, Wrap::Clamp, 16, 16},
        {"wrapping 16 x 16 tile", 32, 32, 16, 16, Wrap::Repeat, 32, 32},
        {"32 x 40 under 13/8 of the tile", 32, 40, 32, 32, Wrap::Repeat, 32, 32},
        {"32 x 52 exactly 13/8", 32, 52, 32, 32, Wrap::Repeat, 32, 52},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image(size_t(c.width) * c.height * 2);
        // Both bytes of a texel are odd, so the alpha bit is set in each one.
        for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i / 2 * 2 + 1);  // texel i: bytes 2i+1, 2i+1
        Block(0, 2, c.width, c.height, image.data(), 0, 0, 0, c.wrap, c.tileW, c.tileH);
        const Fast::Zp2TexSize size =
            Fast::Zp2UploadSize(in.mRdp.mState.texture_tile[0], in.mRdp.mState.loaded_texture[0], false);
        EXPECT_EQ(size.width, c.wantW);
        EXPECT_EQ(size.height, c.wantH);
        // The pitch follows the loaded width even when the upload is narrower: 64 bytes a row for
        // the clamped tile as well, though it uploads only 32 of them.
        EXPECT_EQ(size.pitch, c.width * 2);
        Import();
        ASSERT_FALSE(rec.uploads.empty());
        const auto& up = rec.uploads.back();
        ASSERT_EQ(up.width, c.wantW);
        ASSERT_EQ(up.height, c.wantH);
        // Row 1 starts one image row in.
        const uint8_t b = image[c.width * 2];
        // Byte 64 of the image holds 65, whose top five bits are 8, and 8 * 255 / 31 is 65.
        // Stepping by the clamped tile's own 32 bytes would find 33 there and give 32 instead.
        const uint8_t v = uint8_t(b >> 3) * 255 / 31;
        EXPECT_EQ(Texel(up, 0, 1)[0], v);
    }
}

}  // namespace

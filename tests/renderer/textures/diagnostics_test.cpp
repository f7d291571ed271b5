// The import log and the palette-texture dump. Each switch is read once, at
// the first import: every case runs in a child of a process that never imported.
#include <gtest/gtest.h>

#include <string>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_gfx.h"

namespace {

// The child gets its own work directory and environment, so the switches hold for this case alone
// and its files can be read back once it exits. Unit 1 and tile 3 have different numbers, so a log
// line that swapped them would not match.
TEST(TextureDiagnostics, TheImportLogHasALinePerImportAndTheDumpWritesPaletteTexturesInRange) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.workDir = dir.path();
    options.env = {{"ZP2_TEXLOG", "1"}, {"ZP2_TEXDUMP", "00000000-00000001"}};
    const zp2test::ChildResult r = zp2test::RunInChild(
        [] {
            zp2test::RecordingRenderingAPI rec;
            Fast::Interpreter in;
            in.mRapi = &rec;
            uint8_t pal[512] = {};
            in.mRdp.GfxDpSetOtherMode(0x8000, 0);
            in.mRdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, pal);
            in.mRdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
            in.mRdp.GfxDpLoadTlut(7, 255);
            uint8_t texels[32] = {};
            in.mRdp.GfxDpSetTextureImage(2, 1, 8, nullptr, 0, {}, texels);
            in.mRdp.GfxDpSetTile(2, 1, 1, 0, 3, 0, 0, 5, 0, 0, 5, 0);
            in.mRdp.GfxDpLoadBlock(3, 0, 0, 31, 0);
            // Tile sizes give the last texel in quarter texels: 28 / 4 + 1 = 8 wide and 12 / 4 + 1
            // = 4 high, which is the 32 one-byte texels loaded.
            in.mRdp.GfxDpSetTileSize(3, 0, 0, 28, 12);
            in.ImportTexture(1, 3, false);
            Fast::gZp2VtxSnap = 1;  // a record-only pass is not logged
            // With a byte changed, the cached entry's hash no longer matches, so the record-only
            // pass can't borrow its alpha record and has to decode.
            texels[0] = 1;
            in.ImportTexture(1, 3, false);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = dir.Read("tex_log.txt");
    // Outside game memory the N64 address is 0.
    const std::string tail = " i1 tile3 00000000 fmt2 siz1 bytes32 tile 8x4 line8 tmem0 first0\n";
    // The exact length leaves room for one line, so this also shows that the record-only pass
    // added none. The first nine characters are not compared, apart from the point at index 7.
    ASSERT_EQ(text.size(), 9 + tail.size()) << text;
    EXPECT_EQ(text.substr(9), tail);
    EXPECT_EQ(text[7], '.');
    // Address 0 lies in [0, 1): its 8 x 4 texels, twice (the record pass decodes too).
    EXPECT_EQ(dir.Read("tex\\00000000_8x4.rgba").size(), 8u * 4 * 4);
}

// The range has a lower end but no upper one. That must switch the dump off without disturbing the
// import.
TEST(TextureDiagnostics, AShortDumpValueDumpsNothing) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.workDir = dir.path();
    options.env = {{"ZP2_TEXDUMP", "00000000-"}};
    const zp2test::ChildResult r = zp2test::RunInChild(
        [] {
            zp2test::RecordingRenderingAPI rec;
            Fast::Interpreter in;
            in.mRapi = &rec;
            uint8_t pal[512] = {};
            in.mRdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, pal);
            in.mRdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
            in.mRdp.GfxDpLoadTlut(7, 255);
            uint8_t texels[32] = {};
            in.mRdp.GfxDpSetOtherMode(0x8000, 0);
            in.mRdp.GfxDpSetTextureImage(2, 1, 8, nullptr, 0, {}, texels);
            in.mRdp.GfxDpSetTile(2, 1, 1, 0, 0, 0, 0, 5, 0, 0, 5, 0);
            in.mRdp.GfxDpLoadBlock(0, 0, 0, 31, 0);
            in.mRdp.GfxDpSetTileSize(0, 0, 0, 28, 12);
            in.ImportTexture(0, 0, false);
            // Without this check the empty dump below could pass merely because nothing was
            // imported.
            return rec.uploads.size() == 1 ? 0 : 2;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.Read("tex\\00000000_8x4.rgba"), "");
    // This child's options set no ZP2_TEXLOG, so the import must leave no log text either.
    EXPECT_EQ(dir.Read("tex_log.txt"), "");
}

}  // namespace

// The track-block diagnostics: the dump of each file before conversion and
// the stray log. Both switches are read once, so each case runs in a child
// whose first call reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/track_block.h"

namespace {

using zp2test::ChildOptions;
using zp2test::RunInChild;
using zp2test::TempDir;

// Runs the track-block converter and the stray-view call on blocks placed in test memory, then
// compares the files they leave with bytes the parent process still holds. Conversion works in
// place on a copy, so the source vectors keep the big-endian bytes that the expected texts are
// built from. The environment must be set through the child's options, and the parent reads the
// result only after the child has exited.
uint8_t* Game(uint32_t offset) { return GamePtr<uint8_t>(zp2test::TestWord(offset)); }

// Copies the whole vector with no bounds check, so the caller must pick an offset with enough room
// behind it.
uint8_t* Place(const std::vector<uint8_t>& bytes, uint32_t at) {
    std::memcpy(Game(at), bytes.data(), bytes.size());
    return Game(at);
}

// The 1,024-byte block converted at test memory 0x1000, and 30 bytes of
// 16-bit values at 0x5000 recorded as the loader's own.
uint8_t* ConvertWithABuffer(const std::vector<uint8_t>& block) {
    uint8_t* d = Place(block, 0x1000);
    zp2_convert_track_blk(d, 1024, 0);
    zp2_heap_kind(Game(0x5000), 30, 2);
    return d;
}

// Two uppercase digits a byte, no separators; the third char of the buffer holds the terminator
// snprintf writes.
std::string Hex(const std::vector<uint8_t>& b, uint32_t at, uint32_t n) {
    std::string out;
    char two[3];
    for (uint32_t i = 0; i < n; ++i) std::snprintf(two, sizeof two, "%02X", b[at + i]), out += two;
    return out;
}

TEST(TrackBlockDiagnostics, EachFileIsDumpedAnewBeforeItIsConverted) {
    TempDir dir;
    ChildOptions options;
    options.env = {{"ZP2_DUMP_TRACK", dir.File("track.bin")}};
    const std::vector<uint8_t> big = zp2test::TrackBlock(0x200, 0x88).Field(64, 0x10).bytes();
    const std::vector<uint8_t> small = zp2test::SmallTrackBlock().bytes();
    auto r = RunInChild(
        [&] {
            zp2_convert_track_blk(Place(big, 0x1000), 0x200, 0x88);
            zp2_convert_track_blk(Place(small, 0x2000), 0x180, 0);  // the header and 8 bytes
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The explicit length keeps the zero bytes, which would otherwise end the literal at once.
    // This word is the header offset, 0, ahead of the file's bytes. Only the second conversion is
    // expected, so the dump of the first must have been replaced.
    std::string want("\x00\x00\x00\x00", 4);
    want.append(reinterpret_cast<const char*>(small.data()), 0x180);
    EXPECT_EQ(dir.Read("track.bin"), want);

    r = RunInChild(
        [&] {
            zp2_convert_track_blk(Place(big, 0x1000), 0x200, 0x88);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The header offset comes low byte first: 0x88 is written as 88 00 00 00.
    want = std::string("\x88\x00\x00\x00", 4) + std::string(reinterpret_cast<const char*>(big.data()), big.size());
    EXPECT_EQ(dir.Read("track.bin"), want);

    // A header outside the file is refused before anything is written.
    r = RunInChild(
        [&] {
            // The previous child left its dump here, so it has to go first or the check below
            // would find the old file.
            std::remove(dir.File("track.bin").c_str());
            // The header takes 0x178 bytes: 0x88 + 0x178 = 0x200 just fits, while 0x89 ends one
            // byte past the file.
            zp2_convert_track_blk(Place(big, 0x1000), 0x200, 0x89);
            return std::fopen(dir.File("track.bin").c_str(), "rb") ? 1 : 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TrackBlockDiagnostics, TheStrayLogHasTablesKindsAndEachViewOnce) {
    TempDir dir;
    ChildOptions options;
    options.env = {{"ZP2_STRAY_LOG", dir.File("stray.txt")}};
    const std::vector<uint8_t> be = zp2test::SmallTrackBlock().bytes();
    auto r = RunInChild(
        [&] {
            uint8_t* d = ConvertWithABuffer(be);
            zp2_heap_kind(Game(0x6000), 30, 7);  // no kind: no line
            zp2_stray_view(d + 0x234, 0);
            zp2_stray_view(d + 0x1A8, 0);  // a direct answer is no stray
            zp2_stray_view(d + 0x234, 0);
            zp2_stray_view(d + 0x234, 1);
            // Still a repeat, although a view of the other kind came in between.
            zp2_stray_view(d + 0x234, 0);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Test memory starts at 80400000, so block offset 0x234 at 0x1000 reads 80401234. The same
    // address gets one line per view kind, with 56 bytes for kind 0 and 16 for kind 1.
    EXPECT_EQ(dir.Read("stray.txt"), "table 804011A8 168\n"
                                     "kind 2 80405000 30\n"
                                     "stray 0 80401234 " + Hex(be, 0x234, 56) + "\n" +
                                         "stray 1 80401234 " + Hex(be, 0x234, 16) + "\n");
}

TEST(TrackBlockDiagnostics, WithoutTheSwitchesNothingIsWritten) {
    TempDir dir;
    ChildOptions options;
    options.workDir = dir.path();
    // Keeps switches set in the parent's own environment from reaching the child.
    options.unsetEnv = {"ZP2_STRAY_LOG", "ZP2_DUMP_TRACK"};
    const std::vector<uint8_t> be = zp2test::SmallTrackBlock().bytes();
    auto r = RunInChild(
        [&] {
            zp2_stray_view(ConvertWithABuffer(be) + 0x234, 0);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The child ran in this directory, so a file created under a relative name would show up here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace

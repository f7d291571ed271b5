// The game's test cartridge image: made the same way every time from its
// seed, written by its tool, and the real program started on it with --rom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/boot_rom.h"
#include "tests/support/child_process.h"
#include "tests/support/game_rom.h"
#include "tests/support/synthetic_rom.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> Image(uint32_t seed) {
    zp2test::TempDir dir;
    return ReadBytes(zp2test::WriteGameRom(dir.File("zp2.z64"), seed));
}

bool SameRange(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from, size_t to) {
    return std::equal(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(to), b.begin() + std::ptrdiff_t(from));
}

TEST(GameRom, TheSeedMovesOnlyTheCodeRegionsFiller) {
    const std::vector<uint8_t> one = Image(1), again = Image(1), two = Image(2);
    ASSERT_EQ(one.size(), size_t(zp2test::kSyntheticRomSize));
    ASSERT_EQ(two.size(), one.size());
    EXPECT_TRUE(one == again);
    // The header and the files the game reads by ROM offset are the seed's
    // neither; the packed code regions are.
    EXPECT_TRUE(SameRange(one, two, 0, 64));
    EXPECT_TRUE(SameRange(one, two, zp2test::kBootArchiveRom, one.size()));
    EXPECT_FALSE(SameRange(one, two, zp2test::kSyntheticRegions[1].romOffset, zp2test::kSyntheticRegions[2].romOffset));
    EXPECT_FALSE(SameRange(one, two, zp2test::kSyntheticRegions[4].romOffset, zp2test::kBootArchiveRom));
    // Region 0 is stored plain: the words the game reads there are written
    // over the filler, the rest is the seed's.
    EXPECT_FALSE(SameRange(one, two, zp2test::kSyntheticRegions[0].romOffset,
                           zp2test::kSyntheticRegions[0].romOffset + zp2test::kSyntheticRegions[0].size));
}

// What the image holds where the game looks for it: each file where its word
// points, and none written over by another.
TEST(GameRom, TheGameFindsItsFilesThroughTheWordsItReads) {
    const zp2test::SyntheticRom rom = zp2test::GameRom(5);
    const std::vector<uint8_t>& plain = rom.Region(0);
    const auto word = [&plain](uint32_t n64) {
        const uint32_t at = n64 - zp2test::kSyntheticRegions[0].n64;
        return uint32_t(plain[at]) << 24 | uint32_t(plain[at + 1]) << 16 | uint32_t(plain[at + 2]) << 8 | plain[at + 3];
    };
    const std::vector<uint8_t> image = rom.Build();
    // A pack's packing tag is its header's fourth word.
    const auto tagAt = [&image](uint32_t romOffset) {
        return std::string(image.begin() + romOffset + 12, image.begin() + romOffset + 16);
    };
    EXPECT_EQ(word(0x8004B658), zp2test::kBootArchiveRom);
    EXPECT_EQ(word(0x8004B650), zp2test::kBootTreeRom);
    EXPECT_EQ(word(0x8004B6F0), zp2test::kCommonPackRom);
    EXPECT_EQ(word(0x8004B6C8), zp2test::kTrackPackRom);
    EXPECT_EQ(word(0x8004B7A0), zp2test::kModuleRom);
    EXPECT_EQ(word(0x8004B9C8 + 4 * uint32_t(zp2test::kGameRomTrack)), zp2test::kGameRomTrackFile);
    EXPECT_EQ(word(0x8004B6F8), zp2test::kGameRomRiders);
    EXPECT_EQ(word(0x8004B730), zp2test::kGameRomBikes[0]);
    EXPECT_EQ(word(0x8004B758), zp2test::kGameRomBikes[1]);
    EXPECT_EQ(tagAt(zp2test::kGameRomRiders), "LZSS");
    EXPECT_EQ(tagAt(zp2test::kGameRomBikes[0]), "LZSS");
    EXPECT_EQ(tagAt(zp2test::kGameRomBikes[1]), "LHUF");
    EXPECT_EQ(tagAt(zp2test::kCommonPackRom), "COPY");
    EXPECT_EQ(tagAt(zp2test::kTrackPackRom), "LZSS");
    // The track's block file: its first piece record starts after the 80-byte header.
    EXPECT_EQ(image[zp2test::kGameRomTrackFile + 7], 80);
}

TEST(GameRom, TheToolWritesTheImageOfItsSeed) {
    struct Case {
        std::vector<std::string> args;  // after the path
        int exitCode;
        uint32_t seed;  // of the image written
    } cases[] = {
        {{}, 0, 1},
        {{"7"}, 0, 7},
        {{"0x10"}, 0, 16},
        {{"seven"}, 2, 0},
        {{"7x"}, 2, 0},
        {{"4294967296"}, 2, 0},
        {{"7", "8"}, 2, 0},
    };
    for (const Case& c : cases) {
        zp2test::TempDir dir;
        std::vector<std::string> argv = {ZP2_GAME_ROM_TOOL, dir.File("roms/game.z64")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::string what = c.args.empty() ? "no seed" : c.args[0];
        const zp2test::ChildResult r = zp2test::RunProgram(argv);
        ASSERT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
        if (c.exitCode != 0) {
            EXPECT_FALSE(fs::exists(dir.File("roms/game.z64"))) << what;
            EXPECT_FALSE(r.err.empty()) << what;
            continue;
        }
        EXPECT_EQ(r.out, dir.File("roms/game.z64") + "\n") << what;
        EXPECT_TRUE(ReadBytes(dir.File("roms/game.z64")) == Image(c.seed)) << what;
    }
}

// The program as a player starts it on the image, in its test mode's idle
// run, which ends the run by itself after a count of retraces; on seeds
// whose code regions differ.
TEST(GameRom, TheProgramStartsOnItAndRunsWithoutAFault) {
    for (const uint32_t seed : {1u, 2u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        zp2test::TempDir dir, roms;
        const std::string rom = zp2test::WriteGameRom(roms.File("game.z64"), seed);
        zp2test::ChildOptions options;
        options.env = {{"TARVOLAUNCHER_DATA", dir.path()},
                       {"ZP2_STARTUP_LOG", "1"},
                       {"ZP2_REPLAY", "idle:600"},
                       {"ZP2_FINGERPRINT", dir.File("fingerprint.txt")},
                       {"SDL_AUDIODRIVER", "dummy"}};  // the test machines have no audio device
        options.fixedAddresses = true;
        options.timeoutSeconds = 300;  // only bounds a hung program
        const zp2test::ChildResult r = zp2test::RunProgram({ZP2_BRACKENMOOR, "--rom", rom}, options);
        const std::string log = r.err + "\n--- logs/zp2.log\n" + dir.Read("logs/zp2.log");
        ASSERT_FALSE(r.timedOut) << log;
        EXPECT_EQ(r.exitCode, 0) << log;
        EXPECT_NE(log.find("[zp2] ROM from the command line: " + rom + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("[zp2] startup: game started"), std::string::npos) << log;
        EXPECT_NE(log.find("[zp2] test mode: idle replay finished after "), std::string::npos) << log;
        EXPECT_EQ(log.find("[zp2] CRASH"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
        EXPECT_EQ(log.find("[zp2] unimplemented N64 library call"), std::string::npos) << log;
        // What the image holds is what the game loads.
        EXPECT_NE(log.find("[zp2] asset 78: text, 256 strings"), std::string::npos) << log;
        EXPECT_EQ(log.find("is not in the text bank"), std::string::npos) << log;
        EXPECT_NE(log.find("[zp2] animation table: 1 entries, 1 animations converted"), std::string::npos) << log;
        EXPECT_EQ(log.find("rider animations: "), std::string::npos) << log;
        EXPECT_EQ(log.find("skinned model 0: "), std::string::npos) << log;
        // The installed copy is the image itself.
        EXPECT_TRUE(ReadBytes(dir.File("rom/zp2.z64")) == ReadBytes(rom));
    }
}

}  // namespace

// The pak image survives its writer being killed at any moment: after every
// kill it is the whole last saved image or the whole one being saved, and a
// left-over temporary file is never taken for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "port/input/pak_store.h"
#include "tests/port/input/pak_test_kit.h"
#include "tests/support/sudden_death.h"

namespace {

constexpr int kKills = 200;

// Each version's notes: their count, sizes and bytes change with it.
PakTable Version(uint32_t v) {
    PakTable t;
    for (uint32_t i = 0; i <= v % 5; ++i) {
        const int slot = int((v + i * 3) % 16);
        t[slot] = zp2test::MakeNote(v, uint16_t(i + 1), 256 * (1 + (v * 7 + i) % 20), uint8_t(v));
    }
    return t;
}

// The version an image holds, from its first used note's game code.
bool VersionOf(const PakTable& t, uint32_t& v) {
    for (const PakNote& n : t)
        if (n.used) {
            v = n.game;
            return true;
        }
    return false;
}

TEST(PakCrashConsistency, EveryKillLeavesAWholeImage) {
    zp2test::TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    {
        gPak = Version(0);
        gPakLoaded = true;
        ASSERT_TRUE(PakSave());
    }
    zp2test::KillDelays delays(20261219);
    int leftTmp = 0, inFlight = 0;
    uint32_t onDisk = 0;
    for (int round = 0; round < kKills; ++round) {
        const zp2test::KillResult r = zp2test::RunAndKill(
            [&](const auto& report) {
                gPakLoaded = false;
                PakLoad();
                uint32_t v = 0;
                if (!VersionOf(gPak, v)) _exit(4);
                report(v);
                for (;;) {
                    gPak = Version(++v);
                    if (!PakSave()) _exit(3);
                    if (v % 4 == 0) PakBackup();
                    report(v);
                }
            },
            delays.NextMicros());
        ASSERT_TRUE(r.killed) << "round " << round << ": the writer ended by itself, code " << r.exitCode;
        ASSERT_FALSE(r.reports.empty()) << "round " << round;
        // Each writer starts from what the loader took: the image, never a .tmp.
        ASSERT_EQ(r.reports.front(), onDisk) << "round " << round;
        const uint32_t saved = r.reports.back();

        const zp2test::PakBytes disk = zp2test::FileBytes("saves/zp2.mpk");
        PakTable t;
        ASSERT_TRUE(PakParse(disk, t, nullptr)) << "round " << round << ": " << disk.size() << " bytes";
        uint32_t v = 0;
        ASSERT_TRUE(VersionOf(t, v)) << "round " << round;
        ASSERT_TRUE(v == saved || v == saved + 1) << "round " << round << ": version " << v << " after " << saved;
        ASSERT_EQ(disk, PakImage(Version(v))) << "round " << round;
        onDisk = v;
        inFlight += v == saved + 1;
        leftTmp += std::filesystem::exists("saves/zp2.mpk.tmp");
    }
    // Nothing was ever found damaged and kept aside.
    EXPECT_TRUE(zp2test::BackupNames("kept-").empty());
    // A kill between a dated copy and its pruning leaves one over, and a kill
    // during a copy its temporary file: the next backup clears both.
    EXPECT_LE(zp2test::BackupNames("zp2-").size(), 7u);
    gPakLoaded = false;
    PakLoad();
    ASSERT_TRUE(PakBackup());
    EXPECT_LE(zp2test::BackupNames("zp2-").size(), 5u);
    std::printf("pak: %d kills, %d with a .tmp left over, %d just after a rename\n", kKills, leftTmp, inFlight);
}

}  // namespace

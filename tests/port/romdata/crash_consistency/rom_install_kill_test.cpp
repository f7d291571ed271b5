// The game's copy of the ROM survives the install being killed at any
// moment: after every kill "rom/zp2.z64" is the whole earlier copy or the
// whole new one, and it still passes the check.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port/romdata/rom_intake.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/sudden_death.h"

namespace {

// Every install writes 12 MiB and flushes it: fewer rounds than for the small
// configuration file keep the test short.
constexpr int kKills = 100;

using Bytes = std::vector<uint8_t>;

// A supported image (size and checksum words) whose every word tells which
// one it is, so a mixed or cut copy shows.
Bytes Image(uint32_t tag) {
    Bytes b(kZp2RomSize);
    for (size_t i = 64; i + 4 <= b.size(); i += 4) zp2test::PutBe32(&b[i], tag ^ uint32_t(i));
    zp2test::PutBe32(&b[0], 0x80371240);
    zp2test::PutBe32(&b[kZp2RomCheck1Offset], kZp2RomCheck1);
    zp2test::PutBe32(&b[kZp2RomCheck2Offset], kZp2RomCheck2);
    return b;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(RomInstallCrashConsistency, EveryKillLeavesAWholeCopy) {
    zp2test::TempDir dir;
    const Bytes a = Image(0xA5A5A5A5), b = Image(0x5A5A5A5A);
    // The player's files: one byte-swapped, one as the cartridge holds it.
    dir.Write("a.v64", zp2test::Swapped16(a));
    dir.Write("b.z64", b);
    ASSERT_EQ(mkdir(dir.File("rom").c_str(), 0755), 0);
    dir.Write(kRomCopy, a);
    const std::string copy = dir.File(kRomCopy);
    const std::string aText(a.begin(), a.end()), bText(b.begin(), b.end());

    // Install k (from 1) puts b when k is odd, a when even; 0 is the first copy.
    const auto expected = [&](uint32_t k) -> const std::string& { return k % 2 ? bText : aText; };
    zp2test::KillDelays delays(14);
    int leftTmp = 0, inFlight = 0;
    uint32_t start = 0;
    for (int round = 0; round < kKills; ++round) {
        const zp2test::KillResult r = zp2test::RunAndKill(
            [&](const auto& report) {
                if (chdir(dir.path().c_str()) != 0) _exit(4);
                uint32_t k = start;
                report(k);
                for (;;) {
                    ++k;
                    if (!Zp2InstallRom(k % 2 ? "b.z64" : "a.v64").empty()) _exit(3);
                    report(k);
                }
            },
            delays.NextMicros());
        ASSERT_TRUE(r.killed) << "round " << round << ": the install ended by itself, code " << r.exitCode;
        ASSERT_FALSE(r.reports.empty()) << "round " << round;
        const uint32_t done = r.reports.back();

        const std::string onDisk = dir.Read(kRomCopy);
        ASSERT_EQ(onDisk.size(), kZp2RomSize) << "round " << round << ": the copy is cut or gone";
        const bool old = onDisk == expected(done), fresh = onDisk == expected(done + 1);
        ASSERT_TRUE(old || fresh) << "round " << round << ": the copy is mixed";
        inFlight += fresh;
        // The next round continues the alternation from the copy on disk.
        start = fresh ? done + 1 : done;
        // A left-over ".tmp" is no candidate and never stands in for the copy.
        leftTmp += Exists(copy + ".tmp");
        EXPECT_EQ(Zp2CheckRom(copy), "") << "round " << round;
    }
    std::printf("ROM copy: %d kills, %d with a .tmp left over, %d just after a rename\n", kKills, leftTmp, inFlight);
}

}  // namespace

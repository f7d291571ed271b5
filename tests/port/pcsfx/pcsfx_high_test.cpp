// A program linked anywhere (here a position-independent one, loaded above
// 4 GB) cannot hand the game 32-bit addresses of its pool: it says so and
// leaves the recordings off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/pcsfx/pcsfx.h"
#include "tests/support/child_process.h"
#include "tests/support/effect_bank.h"
#include "tests/support/log_capture.h"
#include "tests/support/rom_bytes.h"
#include "tests/support/wav_files.h"

extern "C" int zp2_test_mode() { return 0; }

namespace {

TEST(PcSfxHigh, MemoryAbove4GbLeavesTheRecordingsOff) {
    const zp2test::ChildResult r = zp2test::RunInChild([] {
        zp2test::LowArena arena(8u << 20);
        std::vector<int16_t> n64(3344);
        for (size_t k = 0; k < n64.size(); ++k) n64[k] = int16_t(4000 * std::sin(double(k) * 0.04));
        zp2test::EffectBankShape bank(arena, {{10, n64}});
        zp2test::TestRom() = bank.rom;
        zp2test::TempDir top;
        for (int n = 11; n <= 22; ++n) top.Write("Music/track" + std::to_string(n) + ".ogg", "");
        top.Write("wavs/mslockon.wav", zp2test::MonoWav(std::vector<int16_t>(3341, 5)));
        Zp2PcMusicFind(top.path());
        zp2test::LogCapture log;
        zp2_pcsfx_bank(bank.file);
        Zp2PcSfxSet(true);
        Zp2PcSfxSet(false);
        Zp2PcSfxSet(true);
        CHILD_EXPECT(log.Text() == "[zp2] PC sound effects: this program's memory is not below 4 GB; left off\n");
        CHILD_EXPECT_EQ(bank.At(10)->waveTable, zp2test::LowArena::Addr(bank.Own(10)));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

// The executor's statistics line, in children started before any list ran
// here (the switch is read once, on the first list).
#include <gtest/gtest.h>

#include "audiolib/host_audio.h"
#include "tests/support/audio_list.h"
#include "tests/support/child_process.h"

extern "C" int zp2_pcm_voice_muted(uint32_t) { return 0; }

namespace {

// Unknown opcodes 129 and up are skipped, but count in the slot of their low four bits.
int RunTasks() {
    zp2test::AudioList busy;
    busy.Raw(0x81000000, 0);
    for (int k = 0; k < 2; ++k) busy.Raw(0x83000000, 0);
    for (int k = 0; k < 3; ++k) busy.Raw(0x85000000, 0);
    for (int k = 0; k < 4; ++k) busy.Raw(0x84000000, 0);
    for (int k = 0; k < 5; ++k) busy.Raw(0x8C000000, 0);
    for (int k = 0; k < 6; ++k) busy.Raw(0x86000000, 0);
    busy.SetBuffer(0, 0, 0).LoadSwapped16(0);  // 128 counts in slot 0, not with the loads
    gAudioDbgStarts = 7;
    gAudioDbgPlayers = 9;
    for (int t = 0; t < 300; ++t) busy.Run();
    zp2test::AudioList one;
    one.Raw(0x81000000, 0);
    for (int t = 0; t < 150; ++t) one.Run();
    gAudioDbgStarts = 8;
    for (int t = 0; t < 149; ++t) zp2_audio_run_task(nullptr, 0);
    zp2_audio_run_task(nullptr, -3);  // counts as a task, runs nothing
    return 0;
}

TEST(AudioExecStats, EveryThreeHundredthTaskWritesItsLineAndClearsTheCounts) {
    zp2test::ChildOptions options;
    options.env = {{"ZP2_AUDIO_STATS", "1"}};
    zp2test::ChildResult r = zp2test::RunInChild(RunTasks, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "[zp2] audio tasks 300: 23 cmds; adpcm 300 env 600 res 900 load 1200 mix 1500 save 1800; "
              "voice starts 7, players 9\n"
              "[zp2] audio tasks 600: -3 cmds; adpcm 150 env 0 res 0 load 0 mix 0 save 0; voice starts 8, players 9\n");
}

TEST(AudioExecStats, NothingWithoutTheSwitch) {
    zp2test::ChildOptions options;
    options.unsetEnv = {"ZP2_AUDIO_STATS"};
    zp2test::ChildResult r = zp2test::RunInChild(RunTasks, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace

// The audio-frame placeholder: an empty audio task whose SP done comes back.
#include <gtest/gtest.h>

#include "game/core/address.h"
#include "game/sound/sound.h"
#include "port/ultra/retrace.h"
#include "port/ultra/ultra64.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"

namespace {

TEST(AudioPlaceholder, AnAudioFrameIsAnEmptyAudioTaskAndItsSpDone) {
    auto r = zp2test::RunInChild([] {
        zp2test::GameCore core;
        const u32 queue = zp2test::TestWord(0), slots = zp2test::TestWord(0x40), got = zp2test::TestWord(0x80);
        func_8007BCD8(queue, slots, 4);
        func_8007CF98(4, queue, 0x33);
        const uint32_t before = gAudioTasks.load();
        func_8005C538(0);
        CHILD_EXPECT_EQ(gAudioTasks.load(), before + 1);
        CHILD_EXPECT_EQ(func_8007CD08(queue, got, 0), 0);
        CHILD_EXPECT_EQ(*GamePtr<u32>(got), 0x33u);
        CHILD_EXPECT_EQ(func_8007CD08(queue, got, 0), -1);  // only the SP done: no graphics task
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

// The frame placeholders the scheduler runs on until the frame's drawing code
// exists: where the lists go in a task buffer, the end of a frame and the
// graphics task that carries it.
#include <gtest/gtest.h>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/ultra/gfx_handoff.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

TEST(FramePlaceholders, AFrameIsLaidOutEndedAndHandedOverFromItsTaskBuffer) {
    auto r = zp2test::RunInChild([] {
        zp2test::GameCore core;
        const u32 buffer = zp2test::TestWord(0x10000);
        func_8006CF98(buffer, 0);
        CHILD_EXPECT_EQ(D_8017C8A8, buffer + 64);
        CHILD_EXPECT_EQ(D_80173CC0, buffer + 64);
        // The dynamic area: the 59,232 bytes before the scheduler's frame-buffer word.
        CHILD_EXPECT_EQ(D_80173C10, buffer + 128320 - 59232);
        CHILD_EXPECT_EQ(D_80178690, buffer + 128320 - 59232);

        D_80091E70 = 0;
        func_800701C8();
        const auto cmds = zp2test::AppendedCommands(buffer + 64);
        CHILD_EXPECT_EQ(cmds.size(), 2u);
        CHILD_EXPECT(cmds[0] == (zp2test::DlCommand{0xE9000000, 0}));
        CHILD_EXPECT(cmds[1] == (zp2test::DlCommand{0xDF000000, 0}));
        CHILD_EXPECT_EQ(D_80091E70, 1);
        func_800701C8();
        CHILD_EXPECT_EQ(D_80091E70, 0);

        CHILD_EXPECT_EQ(func_8006CE9C(buffer, 32), buffer);
        const u32* task = GamePtr<u32>(buffer);
        CHILD_EXPECT_EQ(task[kSpTaskType / 4], kSpTaskGfx);
        CHILD_EXPECT_EQ(task[kSpTaskData / 4], buffer + 64);
        CHILD_EXPECT_EQ(task[kSpTaskSize / 4], 32u);
        CHILD_EXPECT_EQ(GameWord(zp2_take_gfx(0)), buffer + 64);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

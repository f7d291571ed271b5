// ZP2_MUSIC_TEST: every N seconds of mixed music the player presses Next. The
// switch is read once, at the first mix, so this runs in a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "port/pcmusic/pcmusic.h"
#include "tests/port/pcmusic/player_rig.h"

TEST(PcMusicTestSwitch, PressesNextEveryNSeconds) {
    setenv("ZP2_MUSIC_TEST", "1.5", 1);
    zp2test::PlayerRig rig;
    rig.Play(8);  // mode 0: each Next asks the game for a song
    std::vector<size_t> asked;
    for (int half = 1; half <= 6; ++half) {
        rig.Mix(11025, 22050, 11025);  // half a second
        asked.push_back(zp2test::gAskedSongs.size());
    }
    EXPECT_EQ(asked, (std::vector<size_t>{0, 0, 1, 1, 1, 2}));
}

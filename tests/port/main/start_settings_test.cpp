/*
 * Checks two start-up choices against tables of cases: the windowed-fullscreen default and the
 * music mode, sample rate and PC effects. The first test writes a configuration file for each row,
 * loads it, applies the default and reads the variable back. The second passes plain values and
 * compares the returned struct, so it needs no files.
 */
#include "port/main/start_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "tests/support/child_process.h"

TEST(StartSettings, WindowedFullscreenDefaultsToOneAndAStoredValueStays) {
    struct Case {
        const char* stored;  // the configuration file's text
        int want;
    } cases[] = {
        {"{}", 1},
        {R"({"CVars": {"gSdlWindowedFullscreen": 0}})", 0},
        {R"({"CVars": {"gSdlWindowedFullscreen": 1}})", 1},
        {R"({"CVars": {"gSdlWindowedFullscreen": -3}})", 1},  // negative counts as missing
    };
    for (auto c : cases) {
        zp2test::TempDir dir;
        dir.Write("zp2.cfg.json", c.stored);
        auto config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
        Ship::ConsoleVariable cvars(config);
        Zp2DefaultWindowedFullscreen(cvars);
        // No row wants -9, so a variable left unset would show up as a failure.
        EXPECT_EQ(cvars.GetInteger("gSdlWindowedFullscreen", -9), c.want) << c.stored;
    }
}

TEST(StartSettings, MusicModeRateAndPcEffects) {
    struct Case {
        // The first four fields are the arguments and the last three the expected result. In the
        // last row mode 1 has 0 tracks, so it becomes mode 0 at 22050, while the effects stay on.
        int music, tracks, pcSfx;
        bool env;
        int mode, rate;
        bool sfx;
    } cases[] = {
        {0, 0, 0, false, 0, 22050, false},  // the game's own music
        {2, 24, 0, false, 2, 44100, false},  // a PC mode with its tracks
        {3, 0, 0, false, 0, 22050, false},  // tracks missing: the game's music at its rate
        {0, 5, 1, false, 0, 22050, true},   // PC effects from the setting
        {0, 0, 0, true, 0, 22050, true},    // or from ZP2_PCSFX
        {1, 0, 1, true, 0, 22050, true},
    };
    for (auto c : cases) {
        Zp2AudioStart a = Zp2ChooseAudioStart(c.music, c.tracks, c.pcSfx, c.env);
        EXPECT_EQ(a.musicMode, c.mode) << c.music << " with " << c.tracks << " tracks";
        EXPECT_EQ(a.sampleRate, c.rate) << c.music << " with " << c.tracks << " tracks";
        EXPECT_EQ(a.pcSfx, c.sfx) << c.pcSfx << " " << c.env;
    }
}

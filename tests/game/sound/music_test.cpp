// Music control as scripted frames: the state machine run once per frame on
// the real start-up, the sequence player's state answered by the test.
#include <gtest/gtest.h>

#include "game/core/core.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

// Runs the music state machine frame by frame and checks it through its globals and the recorded
// calls to the sequence player. A test asks for a song or for silence, Frames steps func_8005C9B4,
// and D_80092800 moves from 0 idle to 1 fading in, 2 playing, 3 fading out and 4 waiting for the
// player to stop. The player's state is whatever the test puts in gPlayerState, so a song ends
// only when the test says so. Tests that run frames call StartUp first.
ZP2_WATCH(void, func_8007EAA8, (uint32_t player, int32_t volume), (player, volume))
ZP2_WATCH(void, func_8007E5E8, (uint32_t player), (player))
ZP2_WATCH(void, func_8007EAE8, (uint32_t player), (player))

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCalls;

// The body returns its number of failed checks, which becomes the exit code, so anything but 0
// fails the test and prints the child's error output.
void InChild(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The ROM has to be installed before func_8005C0BC runs the real start-up on it. The recorded
// calls are cleared last, so that counts in a test begin at zero.
void StartUp(const zp2test::SyntheticRom& rom = audiotest::AudioRom()) {
    audiotest::Install(rom);
    D_80182EA8.musicVolume = 0x10000;
    func_8005C0BC();
    audiotest::gPlayerState = 1;  // playing, until a test says otherwise
    zp2test::ClearWatchedCalls();
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) func_8005C9B4();
}

size_t Plays() { return WatchedCalls("func_8007E5E8").size(); }
size_t Stops() { return WatchedCalls("func_8007EAE8").size(); }
size_t Volumes() { return WatchedCalls("func_8007EAA8").size(); }
// The recorded argument is wider than the 32-bit volume, so it is narrowed first to keep its sign.
// At least one volume call must have been recorded.
int64_t LastVolume() { return int64_t(int32_t(WatchedCalls("func_8007EAA8").back().args[1])); }

// Song s playing at the full position.
void Playing(s32 song) {
    func_8005C8EC(120, 0);
    func_8005C88C(song);
    Frames(2);
}

TEST(MusicFades, StepsFromLengths) {
    InChild([] {
        ChildChecks check;
        const struct {
            // The step is 0x10000 / frames, rounded down: 65,536 / 120 = 546. Lengths below 1 give
            // the whole range in one step, and a length that would round to 0 gives 1, so a fade
            // always moves.
            s32 frames, step;
        } cases[] = {{0, 0x10000}, {1, 0x10000}, {-5, 0x10000}, {2, 0x8000}, {3, 21845}, {120, 546}, {0x20000, 1}};
        for (const auto& c : cases) {
            check.Case(std::to_string(c.frames) + " frames");
            func_8005C8EC(c.frames, c.frames);
            CHILD_CHECK_EQ(check, D_80092818, c.step);
            CHILD_CHECK_EQ(check, D_8009281C, c.step);
        }
        return check.Failures();
    });
}

TEST(Music, ASongStartsFadesInAndA120FrameFadeOutEndsOnFrame121) {
    InChild([] {
        ChildChecks check;
        StartUp();
        check.Case("start");
        func_8005C8EC(120, 0);
        func_8005C88C(0);
        Frames(1);
        CHILD_CHECK_EQ(check, D_80092800, 1);
        CHILD_CHECK_EQ(check, Plays(), 1);
        const auto reads = zp2test::DmaTransfers();
        CHILD_CHECK_EQ(check, reads.back().cartAddress, zp2test::kSyntheticMusicTableRom + 0x100);
        // The read length is the song's size rounded up to a multiple of 8.
        CHILD_CHECK_EQ(check, reads.back().length, (audiotest::kSongSize + 7) & ~7u);
        CHILD_CHECK_EQ(check, reads.back().destination, D_801808EC);
        CHILD_CHECK_EQ(check, reads.back().block, GameWord(&D_8017F358));
        CHILD_CHECK_EQ(check, reads.back().queue, GameWord(&D_8017EFE8));
        CHILD_CHECK_EQ(check, LastVolume(), 0);
        CHILD_CHECK_EQ(check, D_80092808, 256);
        Frames(1);
        CHILD_CHECK_EQ(check, D_80092800, 2);
        CHILD_CHECK_EQ(check, D_80092814, 0x10000);
        // The wait before the song's end is looked at, loaded when the fade-in completes.
        CHILD_CHECK_EQ(check, D_80092820, 42);
        // Full position, music volume and level come to three quarters of 32,767, rounded down.
        CHILD_CHECK_EQ(check, LastVolume(), 24575);

        check.Case("fade out");
        func_8005C88C(-1);
        CHILD_CHECK_EQ(check, D_80092800, 3);
        // 120 steps of 546 take off 65,520 and leave 16, so the song is still sounding; the next
        // step stops at 0 and sends the stop.
        Frames(120);
        CHILD_CHECK_EQ(check, D_80092814, 16);
        CHILD_CHECK_EQ(check, Stops(), 0);
        Frames(1);
        CHILD_CHECK_EQ(check, Stops(), 1);
        CHILD_CHECK_EQ(check, D_80092800, 4);
        CHILD_CHECK_EQ(check, D_80092814, 0);
        CHILD_CHECK_EQ(check, LastVolume(), 0);

        check.Case("waits for the player, then stays idle");
        // The player still answers 1, so state 4 holds. Once it answers 0 the machine goes idle,
        // and with silence asked for nothing starts again.
        Frames(3);
        CHILD_CHECK_EQ(check, D_80092800, 4);
        audiotest::gPlayerState = 0;
        Frames(5);
        CHILD_CHECK_EQ(check, D_80092800, 0);
        CHILD_CHECK_EQ(check, Plays(), 1);
        return check.Failures();
    });
}

TEST(Music, SilenceAskedDuringAFadeInFadesOutFromThere) {
    InChild([] {
        ChildChecks check;
        StartUp();
        func_8005C8EC(120, 4);
        func_8005C88C(0);
        Frames(3);  // start, then two steps of 0x4000
        CHILD_CHECK_EQ(check, D_80092814, 0x8000);
        func_8005C8B8();
        CHILD_CHECK_EQ(check, D_80092810, -1);
        Frames(1);
        // The fade-out begins at the position the fade-in had reached, not at 0x10000, and its
        // first step falls in the same frame as the change of state.
        CHILD_CHECK_EQ(check, D_80092814, 0x8000 - 546);
        CHILD_CHECK_EQ(check, D_80092800, 3);
        audiotest::gPlayerState = 0;
        // From 32,222, 59 steps of 546 leave 8, the 60th ends at 0 and sends the stop, and the
        // 61st frame finds the player stopped.
        Frames(61);  // 59 more steps reach 0, then the stop is seen
        CHILD_CHECK_EQ(check, Stops(), 1);
        CHILD_CHECK_EQ(check, D_80092800, 0);
        CHILD_CHECK_EQ(check, Plays(), 1);
        return check.Failures();
    });
}

// A start fades in from nothing, whatever position was left; a fade that
// lands on 0xFFFF is not yet full.
TEST(Music, AFadeInStartsFromNothingAndEndsAboveFFFF) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // A leftover position that the start has to clear.
        D_80092814 = 0x8000;
        func_8005C8EC(120, 3);  // 21,845 a frame: three steps make 0xFFFF
        func_8005C88C(0);
        Frames(1);
        CHILD_CHECK_EQ(check, D_80092814, 0);
        CHILD_CHECK_EQ(check, LastVolume(), 0);
        Frames(3);
        CHILD_CHECK_EQ(check, D_80092814, 0xFFFF);
        CHILD_CHECK_EQ(check, D_80092800, 1);
        // One more step would pass the top, so the position is held at 0x10000, and that is what
        // ends the fade-in.
        Frames(1);
        CHILD_CHECK_EQ(check, D_80092814, 0x10000);
        CHILD_CHECK_EQ(check, D_80092800, 2);
        return check.Failures();
    });
}

// Asking for the song already playing is not ignored: it goes through fade-out, stop and a new
// read like any other request. The second play counted here is the restart, the first came from
// Playing.
TEST(Music, ThePlayingSongAskedAgainFadesOutAndRestarts) {
    InChild([] {
        ChildChecks check;
        StartUp();
        Playing(0);
        func_8005C8EC(0, 0);
        func_8005C88C(0);
        Frames(1);
        CHILD_CHECK_EQ(check, Stops(), 1);
        audiotest::gPlayerState = 0;
        Frames(2);  // stopped seen, then the song read and started again
        CHILD_CHECK_EQ(check, Plays(), 2);
        CHILD_CHECK_EQ(check, D_80092800, 1);
        return check.Failures();
    });
}

// Song 17 plays once; any other restarts when it has ended, after the wait.
TEST(Music, AnEndedSongRestartsAfterTheWaitButSong17) {
    // 18 rows, so that song 17 has an entry in the table.
    std::vector<audiotest::MusicRow> rows(18, {audiotest::kSongOffset, audiotest::kSongSize});
    for (s32 song : {0, 17}) {
        SCOPED_TRACE(song);
        InChild([&] {
            ChildChecks check;
            StartUp(audiotest::AudioRom(rows));
            Playing(song);
            audiotest::gPlayerState = 0;
            // The wait of 42 drops by one a frame. The stopped player isn't acted on until it has
            // reached 0, hence the one further frame below.
            Frames(42);
            CHILD_CHECK_EQ(check, D_80092800, 2);
            CHILD_CHECK_EQ(check, D_80092820, 0);
            Frames(1);
            CHILD_CHECK_EQ(check, D_80092800, song == 17 ? 2 : 0);
            // From idle, frame 1 starts the song again, frame 2 completes the fade-in, 42 frames
            // wait and frame 45 sees the end. Frame 46 starts it once more, making three plays
            // within the 50.
            Frames(50);  // a restart every 45 frames: start, fade-in, the wait, the end seen
            CHILD_CHECK_EQ(check, Plays(), song == 17 ? 1 : 3);
            return check.Failures();
        });
    }
}

TEST(Music, VolumeChangesApplyAtTheNextFrame) {
    InChild([] {
        ChildChecks check;
        StartUp();
        Playing(0);
        const size_t before = Volumes();
        Frames(3);
        CHILD_CHECK_EQ(check, Volumes(), before);  // nothing changed
        const struct {
            const char* what;
            s32 volume, level, want;
        } cases[] = {{"full", 0x10000, 256, 24575}, {"music volume 0xC000", 0xC000, 256, 18431},
                     {"level 128", 0x10000, 128, 12287}, {"volume 0", 0, 256, 0}, {"above full", 0x20000, 256, 32767}};
        // The expected volume is 32,767 x 0.75 x volume x level / 256, held to 32,767: 0xC000
        // gives 18,431, and 0x20000 would give 49,150. Each change is sent once, in the next
        // frame. The first row sends too, although its values match those in force.
        for (const auto& c : cases) {
            check.Case(c.what);
            func_8005C8D4(c.volume);
            D_80092808 = c.level;
            const size_t n = Volumes();
            Frames(1);
            CHILD_CHECK_EQ(check, Volumes(), n + 1);
            CHILD_CHECK_EQ(check, LastVolume(), c.want);
            Frames(1);
            CHILD_CHECK_EQ(check, Volumes(), n + 1);
        }
        check.Case("a level change alone");
        D_80092808 = 200;
        Frames(1);
        // Holds the level last applied; a difference from D_80092808 is enough to send the volume
        // again without a call to func_8005C8D4.
        CHILD_CHECK_EQ(check, D_8009280C, 200);
        return check.Failures();
    });
}

TEST(Music, SongsTheTableCannotGiveStartNothing) {
    constexpr u32 kSong = audiotest::kSongOffset;
    // The limit is 14,336 bytes: row 1 just fits and row 2 is a byte too long. Row 3's 14,330
    // rounds up to 14,336 and still plays. Songs 4, 100 and -2 have no row.
    const std::vector<audiotest::MusicRow> rows = {{kSong, audiotest::kSongSize}, {kSong, 14336}, {kSong, 14337}, {kSong, 14330}};
    const struct {
        s32 song;
        bool plays;
    } cases[] = {{4, false}, {100, false}, {-2, false}, {2, false}, {1, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        InChild([&] {
            ChildChecks check;
            zp2test::LogCapture log;
            StartUp(audiotest::AudioRom(rows));
            func_8005C88C(c.song);
            Frames(3);
            const std::string line = "[zp2] music: song " + std::to_string(c.song) + " cannot be played from the ROM's music table\n";
            CHILD_CHECK_EQ(check, Plays(), c.plays ? 1 : 0);
            CHILD_CHECK_EQ(check, D_80092800, c.plays ? 2 : 0);
            CHILD_CHECK_EQ(check, log.Text().find(line) != std::string::npos, !c.plays);
            // First and last match agree, so the message appears once at most, though three frames
            // have run with the same request.
            CHILD_CHECK_EQ(check, log.Text().find(line), log.Text().rfind(line));
            if (c.plays) CHILD_CHECK_EQ(check, zp2test::DmaTransfers().back().length, 14336);
            return check.Failures();
        });
    }
}

}  // namespace

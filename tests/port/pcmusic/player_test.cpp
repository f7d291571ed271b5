// The PC music player on fake tracks: the mix's arithmetic, the loop's
// cross-fade, the game's hooks and the music keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"
#include "tests/port/pcmusic/player_rig.h"
#include "tests/support/log_capture.h"

namespace {

using zp2test::FakeTrack;
using zp2test::PlayerRig;
using Samples = std::vector<int16_t>;

// A track of two constant channels.
FakeTrack Constant(int16_t l, int16_t r, int32_t rate = 44100, int32_t length = 44100) {
    FakeTrack t;
    t.rate = rate;
    t.length = length;
    // The position is ignored and each channel keeps its value, so a mixed sample shows directly
    // which track it came from and at what weight.
    t.sample = [l, r](int64_t, int ch) { return ch == 0 ? l : r; };
    return t;
}

// Song 12 plays PC track 7 in mode 1 (no alternative, looping).
constexpr int kSong = 12;
constexpr int kTrack = 7;

// The level is volume / 12288 * 0.7 * percent / 100, and the scaled sample is added to what the
// buffer holds. At a source of 44,100 or 48,000 Hz and an output of 22,050, two source frames make
// one: (1000 + 3000) / 2 * 0.7 = 1400. Other pairs tested play frame for frame.
TEST(PcMusicMix, Arithmetic) {
    struct Case {
        const char* name;
        int32_t sourceRate;
        std::function<int16_t(int64_t, int)> sample;
        // 12288 stands for 1.0, so 24575 gives 24575 / 12288 * 0.7 = 1.39994, and 10000 becomes
        // 13999.
        int32_t volume;
        int percent;
        int32_t outRate;
        // Interleaved left and right. With 32500 already there, adding 700 would pass 32767 and is
        // held at that limit.
        Samples before;  // two frames already in the buffer
        Samples after;
    } cases[] = {
        {"44,100 Hz into 22,050 averages pairs",
         44100, [](int64_t p, int ch) { return int16_t((p % 2 ? 3000 : 1000) * (ch ? -1 : 1)); }, 12288, 100, 22050,
         {0, 0, 0, 0}, {1400, -1400, 1400, -1400}},
        {"48,000 Hz into 22,050 averages pairs too",
         48000, [](int64_t p, int) { return int16_t(p % 2 ? 3000 : 1000); }, 12288, 100, 22050, {0, 0, 0, 0},
         {1400, 1400, 1400, 1400}},
        {"22,050 Hz into 44,100 plays one to one",
         22050, [](int64_t p, int ch) { return int16_t((p % 2 ? 2000 : 1000) * (ch ? -1 : 1)); }, 12288, 100, 44100,
         {0, 0, 0, 0}, {700, -700, 1400, -1400}},
        {"44,100 Hz into 44,100 one to one", 44100, [](int64_t, int) { return int16_t(1000); }, 12288, 100, 44100,
         {5, -5, 0, 0}, {705, 695, 700, 700}},
        {"full game volume: level 1.39994", 44100, [](int64_t, int) { return int16_t(10000); }, 24575, 100, 44100,
         {0, 0, 0, 0}, {13999, 13999, 13999, 13999}},
        {"the setting at 50 % halves it", 44100, [](int64_t, int) { return int16_t(1000); }, 12288, 50, 44100,
         {0, 0, 0, 0}, {350, 350, 350, 350}},
        {"results truncate toward zero", 44100, [](int64_t, int ch) { return int16_t(ch ? -1001 : 1001); }, 12288,
         100, 44100, {0, 0, 0, 0}, {700, -700, 700, -700}},
        {"limited to 16 bits", 44100, [](int64_t, int ch) { return int16_t(ch ? -1000 : 1000); }, 12288, 100, 44100,
         {32500, -32500, 32767, -32768}, {32767, -32768, 32767, -32768}},
        {"a negative game volume adds nothing", 44100, [](int64_t, int) { return int16_t(1000); }, -5, 100, 44100,
         {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        FakeTrack t;
        t.rate = c.sourceRate;
        t.sample = c.sample;
        rig.Track(kTrack, t);
        Zp2PcMusicSet(1, c.percent);
        zp2_pcm_vol(c.volume);
        rig.Play(kSong);
        // If the track had not started, the buffer would stay as it was and the failure would look
        // like wrong arithmetic.
        ASSERT_TRUE(zp2_pcm_muted());
        Samples out = c.before;
        rig.MixInto(out, c.outRate);
        EXPECT_EQ(out, c.after);
    }
}

// The count is in output frames: three seconds at 22,050 Hz are 66,150. The fake tracks last one
// second, so the count must also carry on when a track repeats.
TEST(PcMusicMix, LevelIsLoggedOnceAfterThreeSeconds) {
    PlayerRig rig;
    Zp2PcMusicSet(1, 80);
    zp2_pcm_vol(12288);
    rig.Play(kSong);
    zp2test::LogCapture log;
    // One frame short of three seconds must log nothing.
    rig.Mix(3 * 22050 - 1, 22050, 1000);
    EXPECT_EQ(log.Text(), "");
    rig.Mix(10, 22050);
    EXPECT_EQ(log.Text(),
              "[zp2] PC music: level 0.560 (the game's music volume 1.000, held 0.000, setting 80%)\n");
    // Five more seconds of the same song add no second level line.
    rig.Mix(5 * 22050, 22050);
    EXPECT_EQ(std::count(log.Text().begin(), log.Text().end(), '\n'), 1);
    // A new track counts its own three seconds.
    rig.Play(9);
    rig.Mix(3 * 22050 - 1, 22050, 1000);
    // The second line is the start of tune 9, not a level.
    EXPECT_EQ(std::count(log.Text().begin(), log.Text().end(), '\n'), 2) << log.Text();
    // Exactly frame 66,150 of the new song brings its level line.
    rig.Mix(1, 22050);
    EXPECT_EQ(std::count(log.Text().begin(), log.Text().end(), '\n'), 3) << log.Text();
}

// Next in mode 0 leaves a request that the mix carries out. The mix gives up the lock to call the
// game, and the hook changes the mode in that gap. The mix then goes on with a track that ends in
// the same block, so it must open a file, and FakeOpen records whether the lock was held again by
// then.
TEST(PcMusicMix, TheMixHoldsTheLockAgainAfterAskingTheGame) {
    PlayerRig rig;
    rig.Track(15, Constant(1000, 1000, 44100, 100));  // song 8's track in mode 1: ends within a block
    rig.Play(8);
    ASSERT_EQ(Zp2PcMusicNext(), 1);
    // While the game is asked, the options window switches to the PC mode.
    zp2test::gWhileAsked = [] { Zp2PcMusicSet(1, 100); };
    rig.Mix(736);
    ASSERT_EQ(zp2test::gAskedSongs.size(), 1u);
    // The 736 frames could hold the 100-frame track seven times, yet one reopening is expected: a
    // track that runs out ends the block, and the rest stays zero.
    EXPECT_EQ(rig.opens[PlayerRig::Path(15)], 2) << "opened by the mode change, again at its end";
    EXPECT_EQ(zp2test::gOpensWithoutLock, 0);
}

// When the song that is playing starts again, the track is not reopened and its gain is kept, so
// the game's fade-in cannot make it dip.
TEST(PcMusicMix, SameSongRestartHoldsTheGainUntilTheFadeInPassesIt) {
    PlayerRig rig;
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    rig.Play(kSong);
    EXPECT_EQ(rig.Mix(1)[0], 700);
    // The game's song ended and starts again, fading in from silence.
    rig.Play(kSong);
    // Volumes 0 and 6144 would give 0 and 350 but the held gain keeps 700. At 12288 the game has
    // caught up and the hold ends, so the second 6144 does give 350.
    const struct {
        int32_t volume;
        int16_t adds;
    } steps[] = {{0, 700}, {6144, 700}, {12288, 700}, {6144, 350}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.volume);
        zp2_pcm_vol(s.volume);
        EXPECT_EQ(rig.Mix(1)[0], s.adds);
    }
    EXPECT_EQ(rig.opens[PlayerRig::Path(kTrack)], 1) << "the track plays on";
    // A stop and a start again is a new start at the game's level.
    zp2_pcm_stop();
    // After a stop nothing is held, so volume 0 is silent at once and the file is opened a second
    // time.
    rig.Play(kSong);
    zp2_pcm_vol(0);
    EXPECT_EQ(rig.Mix(1)[0], 0);
    EXPECT_EQ(rig.opens[PlayerRig::Path(kTrack)], 2);
}

// Zp2PcMusicPause returns 1 when it pauses and 0 when it lets the music play again; a paused track
// stays muted towards the game but adds nothing.
TEST(PcMusicMix, NothingAddedWhilePausedOrWithoutTrack) {
    PlayerRig rig;
    zp2_pcm_vol(12288);
    EXPECT_EQ(rig.Mix(10), Samples(20, 0)) << "nothing started";
    Zp2PcMusicSet(1, 100);
    rig.Play(16);  // a song with a PC track, not a race song
    EXPECT_EQ(rig.Mix(1)[0], 700);
    EXPECT_EQ(Zp2PcMusicPause(), 1);
    EXPECT_EQ(rig.Mix(10), Samples(20, 0));
    EXPECT_EQ(Zp2PcMusicPause(), 0);
    EXPECT_EQ(rig.Mix(1)[0], 700);
    rig.Play(2);  // no PC track: the game's song is heard
    EXPECT_FALSE(zp2_pcm_muted());
    EXPECT_EQ(rig.Mix(10), Samples(20, 0));
}

// Song 9 plays PC track 2 with track 10 as its alternative: A and B are told
// apart by their channels (A left, B right).
struct FadeRig : PlayerRig {
    // Both tracks must be replaced before Play opens one of them, and the seed must be set right
    // before Play, since a draw in between would change the pick.
    explicit FadeRig(int32_t lengthA, FakeTrack b = Constant(0, 10000, 44100, 10 * 44100)) {
        Track(2, Constant(10000, 0, 44100, lengthA));
        Track(10, std::move(b));
        Zp2PcMusicSet(1, 100);
        zp2_pcm_vol(12288);
        // The first pick goes to the alternative with this seed; start on A.
        Zp2PcMusicSeed(2);
        Play(9);
    }
};

// A has 441,000 frames and the fade takes the last 132,300, so it starts after f = 308,700. A is
// weighed with the cosine and B with the sine of an angle that grows from 0 to a quarter circle.
TEST(PcMusicFade, WeightsAcrossTheLastThreeSeconds) {
    FadeRig rig(10 * 44100);
    ASSERT_EQ(Zp2PcMusicNow(), "PC track 2");
    // Ten seconds of A and two more of B. B has then read five of its ten seconds, still short of
    // its own fade.
    const Samples out = rig.Mix(10 * 44100 + 2 * 44100);
    const auto at = [&](int64_t i) { return std::make_pair(out[2 * size_t(i)], out[2 * size_t(i) + 1]); };
    const auto weighed = [](int64_t l) {
        // At frame 374,850 the fraction is 66,150 / 132,300 = 0.5, the angle 45 degrees and both
        // samples 0.7071 * 7000 = 4949. At 309,700 the angle is 0.01187, giving 6999 and 83.
        const double a = std::min(double(l - 308700) / 132300, 1.0) * (M_PI / 2);
        return std::make_pair(int16_t(std::cos(a) * 10000 * 0.7), int16_t(std::sin(a) * 10000 * 0.7));
    };
    EXPECT_EQ(at(308699), std::make_pair(int16_t(7000), int16_t(0)));
    EXPECT_EQ(at(308700), std::make_pair(int16_t(7000), int16_t(0))) << "the fade starts after f";
    for (int64_t l : {308701, 309700, 330000, 374850, 400000, 440999}) EXPECT_EQ(at(l), weighed(l)) << l;
    EXPECT_EQ(at(309700), std::make_pair(int16_t(6999), int16_t(83)));
    EXPECT_EQ(at(374850), std::make_pair(int16_t(4949), int16_t(4949))) << "both at 0.7071";
    EXPECT_EQ(at(441000), std::make_pair(int16_t(0), int16_t(7000))) << "B plays on";
    EXPECT_EQ(Zp2PcMusicNow(), "PC track 10");
    // The decoder opened for the fade takes over as the playing track and is not opened again.
    EXPECT_EQ(rig.opens[PlayerRig::Path(10)], 1);
}

// 9 s at 44,100 Hz are 396,900 frames, and a track must be longer than that to fade.
TEST(PcMusicFade, OnlyLoopsLongerThanNineSeconds) {
    struct Case {
        const char* name;
        int32_t length;
        bool fades;
    } cases[] = {{"exactly 9 s restarts", 396900, false}, {"one sample longer fades", 396901, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadeRig rig(c.length);
        rig.Mix(c.length - 1000);
        // The longer track started its fade at 396,901 - 132,300 = 264,601, so B is already open
        // here; without a fade B is opened only at the end.
        EXPECT_EQ(rig.opens[PlayerRig::Path(10)], c.fades ? 1 : 0);
        const Samples out = rig.Mix(1000);
        // At the last frame of a fade the cosine is so small that the sample is cut to 0; without
        // a fade A is still at its full 7000.
        EXPECT_EQ(out[2 * 999], c.fades ? 0 : 7000) << "A's last sample";
        // Either way the alternative follows.
        EXPECT_EQ(rig.Mix(1)[1], 7000);
        EXPECT_EQ(Zp2PcMusicNow(), "PC track 10");
    }
}

TEST(PcMusicFade, OnceTracksDoNotFade) {
    PlayerRig rig;
    rig.Track(2, Constant(10000, 0, 44100, 10 * 44100));
    {
        std::lock_guard lock(Zp2PcMusicLock());
        // Set before Play, so the song starts as a once-track. At ten seconds it would be long
        // enough to fade, and only this flag prevents it.
        Zp2PcMusicSetsLocked().table[9].loops = 0;
    }
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    Zp2PcMusicSeed(2);
    rig.Play(9);
    const Samples out = rig.Mix(10 * 44100);
    // The last frame is at full level, and with the end of the track the game's song is audible
    // again, with the alternative never opened.
    EXPECT_EQ(out[2 * 440999], 7000);
    EXPECT_EQ(rig.opens[PlayerRig::Path(10)], 0);
    EXPECT_FALSE(zp2_pcm_muted());
}

TEST(PcMusicFade, ANextTrackThatWillNotOpenIsTriedOnce) {
    FadeRig rig(10 * 44100);
    {
        std::lock_guard lock(Zp2PcMusicLock());
        // No fake is known under this path, so FakeOpen answers with error 6. A is open already
        // and is not affected.
        Zp2PcMusicSetsLocked().files[0][10] = "/gone/track10.ogg";
    }
    zp2test::LogCapture log;
    const Samples out = rig.Mix(10 * 44100 - 1);
    const std::string line = "[zp2] PC music: cannot open /gone/track10.ogg (stb_vorbis error 6)\n";
    ASSERT_NE(log.Text().find(line), std::string::npos) << log.Text();
    // Equal positions from both ends mean one occurrence. The fade spans some 180 blocks of 736
    // frames, and each could have tried the open again.
    EXPECT_EQ(log.Text().find(line), log.Text().rfind(line)) << "once";
    EXPECT_EQ(out[2 * 440998], 7000) << "no fade without the next track";
    // The very last frame of A ends the replacement; the player does not fall back to repeating A.
    rig.Mix(1);
    EXPECT_FALSE(zp2_pcm_muted()) << "nor a loop: the game's song is heard";
}

// Fade lengths count in each track's own samples, so at 22,050 Hz three seconds are 66,150 of
// them.
TEST(PcMusicFade, BTakesOverWithItsPositionAndRate) {
    // B at 22,050 Hz, 10 s: its own fade starts at 154,350 of its samples, and
    // it has read 132,300 of them during A's fade.
    FadeRig rig(10 * 44100, Constant(0, 10000, 22050, 10 * 22050));
    // B plays frame for frame at this output rate, so it stands at sample 132,300 when A ends.
    rig.Mix(10 * 44100);
    ASSERT_EQ(Zp2PcMusicNow(), "PC track 10");
    // B's fade starts 154,350 - 132,300 = 22,050 frames into this mix; the extra 1,001 make index
    // 23,050 the last one, 1,000 samples into the fade.
    const Samples out = rig.Mix(22050 + 1001);
    EXPECT_EQ(out[2 * 22050], 0);
    EXPECT_EQ(out[2 * 22050 + 1], 7000) << "B's fade starts after its own f";
    EXPECT_EQ(out[2 * 23050], int16_t(std::sin(1000.0 / 66150 * M_PI / 2) * 10000 * 0.7)) << "A again, fading in";
    // A's first decoder ended with the first fade, so its return needs a second open.
    EXPECT_EQ(rig.opens[PlayerRig::Path(2)], 2);
}

TEST(PcMusicFade, ShortReadFillsZerosAndEndsTheTrack) {
    struct Case {
        const char* name;
        bool loops;
    } cases[] = {{"a looping track starts again", true}, {"a once-track gives the game's song back", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        FakeTrack t = Constant(1000, 1000, 44100, 44100);
        // The header promises 44,100 frames but only 30,000 come.
        t.decodable = 30000;
        rig.Track(kTrack, t);
        {
            std::lock_guard lock(Zp2PcMusicLock());
            Zp2PcMusicSetsLocked().table[kSong].loops = c.loops;
        }
        Zp2PcMusicSet(1, 100);
        zp2_pcm_vol(12288);
        rig.Play(kSong);
        // Mixed as one block, so the data runs out inside it: the last 100 frames must be zeros,
        // and the restart waits for the next mix.
        const Samples out = rig.Mix(30100, 44100, 30100);
        EXPECT_EQ(out[2 * 29999], 700);
        EXPECT_EQ(out[2 * 30000], 0);
        EXPECT_EQ(out[2 * 30099], 0);
        // A looping track is back at its first sample here, opened a second time; a once-track
        // adds nothing and unmutes the game.
        EXPECT_EQ(rig.Mix(1)[0], c.loops ? 700 : 0);
        EXPECT_EQ(bool(zp2_pcm_muted()), c.loops);
        EXPECT_EQ(rig.opens[PlayerRig::Path(kTrack)], c.loops ? 2 : 1);
    }
}

TEST(PcMusicFade, ATrackThatCannotReopenGivesTheSongBack) {
    PlayerRig rig;
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    rig.Play(kSong);
    // The open decoder plays on to its end; only the attempt to start again finds no file.
    rig.NoFile(kTrack);  // gone before it loops
    rig.Mix(44100);
    EXPECT_FALSE(zp2_pcm_muted());
    EXPECT_EQ(rig.Mix(1)[0], 0);
}

// One scripted call and what it must answer.
enum class Op { Mode, Play, Stop, Next, Previous, Pause, Muted, Now, Voice, MusicVoice, VoiceMuted, Mix, Asked, Starts };
// What arg, expect and text mean depends on the operation: arg goes in, expect is the number that
// must come back, and text is the name compared by Now.
struct Step {
    Op op;
    int arg = 0;
    int expect = 0;
    const char* text = "";
};

void RunSteps(PlayerRig& rig, const std::vector<Step>& steps) {
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        switch (s.op) {
            case Op::Mode: Zp2PcMusicSet(s.arg, 100); break;
            case Op::Play: rig.Play(s.arg); break;
            case Op::Stop: zp2_pcm_stop(); break;
            case Op::Next: EXPECT_EQ(Zp2PcMusicNext(), s.expect); break;
            case Op::Previous: EXPECT_EQ(Zp2PcMusicPrevious(), s.expect); break;
            case Op::Pause: EXPECT_EQ(Zp2PcMusicPause(), s.expect); break;
            case Op::Muted: EXPECT_EQ(zp2_pcm_muted(), s.expect); break;
            case Op::Now: EXPECT_EQ(Zp2PcMusicNow(), s.text); break;
            case Op::Voice: zp2_pcm_voice(uint32_t(s.arg), 0); break;
            case Op::MusicVoice: zp2_pcm_voice(uint32_t(s.arg), 1); break;
            case Op::VoiceMuted: EXPECT_EQ(zp2_pcm_voice_muted(uint32_t(s.arg)), s.expect); break;
            case Op::Mix: rig.Mix(s.arg); break;
            case Op::Asked:
                // A negative arg expects that the game was asked for nothing, any other exactly
                // one request. The list is then cleared, so a later step sees only newer requests.
                EXPECT_EQ(zp2test::gAskedSongs, s.arg < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{s.arg});
                zp2test::gAskedSongs.clear();
                break;
            case Op::Starts: EXPECT_EQ(Zp2PcMusicStarts(), s.expect); break;
        }
    }
}

// Each script runs on a fresh rig with seed 1, and drawn names such as ZP1 track 5 or N64 track 13
// follow from that seed and the number of draws before them. Starts counts neither repetitions of
// a track nor the start of a song the player itself asked for, but a mode change does count.
TEST(PcMusicHooks, Scripts) {
    // Pause works on the song, so the same song starting again stays paused and another one clears
    // it. In mode 0 it mutes the voices marked as music; effects and unknown voices such as 0x300
    // are still heard.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"mode 1 alternates main and alternative on each repetition (1 s tracks)",
         {{Op::Mode, 1}, {Op::Play, 9}, {Op::Now, 0, 0, "PC track 10"}, {Op::Mix, 44100},
          {Op::Now, 0, 0, "PC track 2"}, {Op::Mix, 44100}, {Op::Now, 0, 0, "PC track 10"}, {Op::Starts, 0, 1}}},
        {"mode 2 replaces race songs only",
         {{Op::Mode, 2}, {Op::Play, 16}, {Op::Muted, 0, 0}, {Op::Now, 0, 0, ""}, {Op::Play, 9}, {Op::Muted, 0, 1},
          {Op::Now, 0, 0, "ZP1 track 5"}, {Op::Play, 22}, {Op::Muted, 0, 0}}},
        {"mode 5 replaces race songs only",
         {{Op::Mode, 5}, {Op::Play, 2}, {Op::Muted, 0, 0}, {Op::Play, 20}, {Op::Muted, 0, 1}}},
        {"pause in mode 0 without a track mutes the music voices only",
         {{Op::MusicVoice, 0x100}, {Op::Voice, 0x200}, {Op::Play, 8}, {Op::VoiceMuted, 0x100, 0},
          {Op::Pause, 0, 1}, {Op::Muted, 0, 1}, {Op::VoiceMuted, 0x100, 1}, {Op::VoiceMuted, 0x200, 0},
          {Op::VoiceMuted, 0x300, 0}, {Op::Pause, 0, 0}, {Op::VoiceMuted, 0x100, 0}, {Op::Muted, 0, 0}}},
        {"a paused game song stays paused when it restarts",
         {{Op::Play, 8}, {Op::Pause, 0, 1}, {Op::Play, 8}, {Op::Muted, 0, 1}, {Op::Play, 9}, {Op::Muted, 0, 0}}},
        {"in a mode of race tracks too, for other songs",
         {{Op::Mode, 2}, {Op::Play, 2}, {Op::Pause, 0, 1}, {Op::Play, 2}, {Op::Muted, 0, 1}}},
        {"a voice started again as an effect is no longer muted",
         {{Op::MusicVoice, 0x100}, {Op::Play, 8}, {Op::Pause, 0, 1}, {Op::Voice, 0x100}, {Op::VoiceMuted, 0x100, 0}}},
        {"next in a menu does nothing",
         {{Op::Play, 2}, {Op::Next, 0, 0}, {Op::Previous, 0, 0}, {Op::Mode, 1}, {Op::Play, 16}, {Op::Muted, 0, 1},
          {Op::Next, 0, 0}, {Op::Now, 0, 0, "PC track 12"}}},
        {"pause with nothing playing",
         {{Op::Pause, 0, -1}, {Op::Play, 2}, {Op::Stop}, {Op::Pause, 0, -1}, {Op::Mode, 1}, {Op::Pause, 0, -1}}},
        {"next in mode 0 asks the game for a race song at the next mix",
         {{Op::Play, 8}, {Op::Starts, 0, 1}, {Op::Now, 0, 0, "N64 track 8"}, {Op::Next, 0, 1},
          {Op::Now, 0, 0, "N64 track 13"}, {Op::Asked, -1}, {Op::Mix, 10}, {Op::Asked, 13}, {Op::Mix, 10},
          {Op::Asked, -1}, {Op::Play, 13}, {Op::Starts, 0, 1}, {Op::Now, 0, 0, "N64 track 13"}}},
        {"a mode change restarts the current song's replacement",
         {{Op::Play, 12}, {Op::Muted, 0, 0}, {Op::Starts, 0, 1}, {Op::Mode, 1}, {Op::Muted, 0, 1},
          {Op::Now, 0, 0, "PC track 7"}, {Op::Starts, 0, 2}, {Op::Mode, 0}, {Op::Muted, 0, 0},
          {Op::Now, 0, 0, "N64 track 12"}, {Op::Starts, 0, 3}, {Op::Previous, 0, 1}, {Op::Now, 0, 0, "N64 track 12"}}},
        {"a PC mode names nothing without a track",
         {{Op::Mode, 1}, {Op::Play, 2}, {Op::Now, 0, 0, ""}, {Op::Stop}, {Op::Now, 0, 0, ""}}},
        {"the same N64 song playing again stays N64",
         {{Op::Play, 8}, {Op::Stop}, {Op::Now, 0, 0, ""}, {Op::Play, 8}, {Op::Now, 0, 0, "N64 track 8"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        zp2_pcm_vol(12288);
        RunSteps(rig, c.steps);
        // Covers each request of the script, since the flag is only cleared when a rig is built.
        EXPECT_FALSE(zp2test::gAskedWithLockHeld);
    }
}

// The whole text is compared, so an extra, missing or reordered line fails as well.
TEST(PcMusicHooks, LogLines) {
    PlayerRig rig;
    zp2test::LogCapture log;
    rig.Play(8);
    Zp2PcMusicNext();
    // The request noted by Next goes out in this mix; without it the list read in the next line
    // would be empty.
    rig.Mix(1);
    // Starting the very song that was asked for is logged with "(asked for)".
    rig.Play(zp2test::gAskedSongs.at(0));
    Zp2PcMusicPause();
    Zp2PcMusicPause();
    Zp2PcMusicSet(1, 100);
    rig.Play(kSong);
    Zp2PcMusicSet(2, 100);
    rig.Play(9);
    Zp2PcMusicNext();
    EXPECT_EQ(log.Text(),
              "[zp2] music: N64 tune 8 \n"
              "[zp2] music: next: N64 tune 13 \n"
              "[zp2] music: N64 tune 13  (asked for)\n"
              "[zp2] music: paused\n"
              "[zp2] music: playing again\n"
              "[zp2] PC music: tune 13 -> PC track 11 \n"  // the new mode restarts the song
              "[zp2] PC music: tune 12 -> PC track 07 \n"
              "[zp2] PC music: tune 12 -> ZP1 track 03 \n"
              "[zp2] PC music: tune 9 -> ZP1 track 02 \n"
              "[zp2] PC music: next: ZP1 track 11 \n");
}

// Previous and Next move through a list of the tracks played, and new tracks are drawn only beyond
// its newest entry.
TEST(PcMusicKeys, PreviousThenNextReplayTheHistory) {
    PlayerRig rig;
    Zp2PcMusicSet(2, 100);
    rig.Play(9);
    // Entry 0 is the track Play drew; four presses of Next make five entries.
    std::vector<std::string> seen = {Zp2PcMusicNow()};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Zp2PcMusicNext(), 1);
        seen.push_back(Zp2PcMusicNow());
        EXPECT_NE(seen.back(), seen[seen.size() - 2]) << "next never plays the same again";
    }
    for (int i = 3; i >= 0; --i) {
        ASSERT_EQ(Zp2PcMusicPrevious(), 1);
        EXPECT_EQ(Zp2PcMusicNow(), seen[size_t(i)]);
    }
    ASSERT_EQ(Zp2PcMusicPrevious(), 1);
    EXPECT_EQ(Zp2PcMusicNow(), seen[0]) << "at the oldest entry it plays again";
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(Zp2PcMusicNext(), 1);
        EXPECT_EQ(Zp2PcMusicNow(), seen[size_t(i)]);
    }
    // Past the newest entry a new track is drawn and kept.
    ASSERT_EQ(Zp2PcMusicNext(), 1);
    const std::string fresh = Zp2PcMusicNow();
    // Stepping back from the fresh track lands on the old newest entry, which shows that the fresh
    // one was added behind it.
    ASSERT_EQ(Zp2PcMusicPrevious(), 1);
    EXPECT_EQ(Zp2PcMusicNow(), seen[4]);
    ASSERT_EQ(Zp2PcMusicNext(), 1);
    EXPECT_EQ(Zp2PcMusicNow(), fresh);
}

TEST(PcMusicKeys, HistoryKeepsTheNewest64) {
    PlayerRig rig;
    rig.Play(8);
    std::vector<std::string> seen = {Zp2PcMusicNow()};
    // The names change with each press although nothing is mixed, so no audio frame is needed to
    // fill the history.
    for (int i = 0; i < 70; ++i) {
        ASSERT_EQ(Zp2PcMusicNext(), 1);
        seen.push_back(Zp2PcMusicNow());
    }
    // 71 codes; the 64 newest are seen[7..70].
    for (int i = 69; i >= 7; --i) {
        // The current entry is seen[70], and 63 steps back reach seen[7], the oldest of the 64
        // that are kept.
        ASSERT_EQ(Zp2PcMusicPrevious(), 1);
        ASSERT_EQ(Zp2PcMusicNow(), seen[size_t(i)]) << i;
    }
    // The dropped seen[6] must not come back; the oldest kept entry plays again.
    ASSERT_EQ(Zp2PcMusicPrevious(), 1);
    EXPECT_EQ(Zp2PcMusicNow(), seen[7]);
}

TEST(PcMusicKeys, BagRefillsNeverRepeatTheLastDraw) {
    PlayerRig rig;
    Zp2PcMusicSet(2, 100);
    std::vector<std::string> drawn;
    for (int i = 0; i < 400; ++i) {
        // Two race songs take turns, because the same song again would keep its track and draw
        // nothing.
        rig.Play(i % 2 ? 9 : 8);
        drawn.push_back(Zp2PcMusicNow());
    }
    // This covers the borders too, where one bag's last draw meets the next bag's first.
    for (size_t i = 1; i < drawn.size(); ++i) ASSERT_NE(drawn[i], drawn[i - 1]) << i;
    // Each bag hands out every track once.
    for (size_t b = 0; b + 8 <= drawn.size(); b += 8) {
        // A set drops duplicates, so size 8 means that the eight draws differ. The 400 draws make
        // 50 bags.
        std::set<std::string> bag(drawn.begin() + ptrdiff_t(b), drawn.begin() + ptrdiff_t(b + 8));
        EXPECT_EQ(bag.size(), 8u) << b;
    }
}

TEST(PcMusicKeys, NextWithOneTrackToDrawFails) {
    PlayerRig rig;
    // Of the eight ZP1 tracks only number 11 keeps its file.
    for (int t : {2, 3, 4, 5, 6, 7, 8}) rig.NoFile(100 + t);
    Zp2PcMusicSet(2, 100);
    rig.Play(9);
    EXPECT_EQ(Zp2PcMusicNow(), "ZP1 track 11");
    // A different track is needed and there is none, so the key returns 0 and the playing track
    // goes on.
    EXPECT_EQ(Zp2PcMusicNext(), 0);
    EXPECT_EQ(Zp2PcMusicNow(), "ZP1 track 11");
}

TEST(PcMusicKeys, ATrackThatWillNotOpenStopsTheReplacement) {
    PlayerRig rig;
    Zp2PcMusicSet(2, 100);
    rig.Play(9);
    ASSERT_TRUE(zp2_pcm_muted());
    for (int t : {2, 3, 4, 5, 6, 7, 8, 11}) rig.Track(100 + t, {});
    {
        std::lock_guard lock(Zp2PcMusicLock());
        // With the whole ZP1 set pointing to an unknown path, the result does not depend on which
        // track is drawn.
        for (int t : {2, 3, 4, 5, 6, 7, 8, 11}) Zp2PcMusicSetsLocked().files[1][size_t(t)] = "/gone/x.ogg";
    }
    zp2test::LogCapture log;
    // Unlike a key with nothing to draw, a failed open gives up the playing track, so the game's
    // song is heard again.
    EXPECT_EQ(Zp2PcMusicNext(), 0);
    EXPECT_FALSE(zp2_pcm_muted());
    // One line means one attempt: the player does not go on to the other tracks.
    EXPECT_EQ(log.Text(), "[zp2] PC music: cannot open /gone/x.ogg (stb_vorbis error 6)\n");
}

TEST(PcMusicVoices, TheTableHolds64States) {
    PlayerRig rig;
    // Voices 0x1000 to 0x13F0 in steps of 0x10 fill the 64 places.
    for (uint32_t v = 0; v < 64; ++v) zp2_pcm_voice(0x1000 + 0x10 * v, 1);
    zp2_pcm_voice(0x9000, 1);
    rig.Play(8);
    // In mode 0 a pause mutes the voices recorded as music, which makes the table's contents
    // visible.
    ASSERT_EQ(Zp2PcMusicPause(), 1);
    EXPECT_EQ(zp2_pcm_voice_muted(0x1000), 1);
    EXPECT_EQ(zp2_pcm_voice_muted(0x1000 + 0x10 * 63), 1);
    EXPECT_EQ(zp2_pcm_voice_muted(0x9000), 0) << "the 65th is not recorded";
    // The table is full, but this voice has its place already, so its entry is updated in place.
    zp2_pcm_voice(0x1000, 0);
    EXPECT_EQ(zp2_pcm_voice_muted(0x1000), 0) << "a recorded state still changes";
}

// One thread mixes while this one presses keys and switches modes. Each track has its own constant
// sample, so a mixed value outside the known set would show a mix that caught the player half
// changed.
TEST(PcMusicKeys, KeysFromAHostThreadWhileTheGameMixes) {
    PlayerRig rig;
    // The longest track has 16 * 4,410 = 70,560 frames, far below nine seconds, so no fade can
    // produce values between the constants.
    for (int t = 1; t <= 16; ++t) rig.Track(t, Constant(int16_t(100 * t), int16_t(100 * t), 44100, 4410 * t));
    for (int t : {2, 3, 4, 5, 6, 7, 8, 11}) rig.Track(100 + t, Constant(int16_t(t), int16_t(t), 44100, 3000 * t));
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    rig.Play(9);
    // Written in the same steps as the player's level, so that rounding before the cut to 16 bits
    // gives the same values.
    const double level = 100 * (1.0 * 0.7) / 100;
    // 0 is allowed for pauses, for the rest of a block after a track's end and for times without a
    // track.
    std::set<int16_t> allowed = {0};
    for (int t = 1; t <= 16; ++t) allowed.insert(int16_t(100 * t * level));
    for (int t : {2, 3, 4, 5, 6, 7, 8, 11}) allowed.insert(int16_t(t * level));
    // Written by the mixing thread and read here only after the join.
    std::atomic<bool> stray{false};
    std::thread game([&] {
        Samples block(2 * 736);
        for (int b = 0; b < 10000; ++b) {
            // The mix adds to the buffer, so leftovers of the last block would turn into sums
            // outside the set.
            std::fill(block.begin(), block.end(), 0);
            zp2_pcm_mix(block.data(), 736, 44100);
            for (int16_t s : block)
                if (!allowed.count(s)) stray = true;
        }
    });
    int pauses = 0;
    for (int i = 0; i < 3000; ++i) {
        switch (i % 6) {
            case 0: Zp2PcMusicNext(); break;
            case 1: Zp2PcMusicPrevious(); break;
            // Counts the presses that found something to pause or resume; -1 means there was
            // nothing.
            case 2: pauses += Zp2PcMusicPause() >= 0; break;
            // This case comes at i = 3, 9, 15 and so on, so modes 2 and 1 take turns.
            case 3: Zp2PcMusicSet(i % 12 == 3 ? 2 : 1, 100); break;
            case 4: (void)Zp2PcMusicNow(); break;
            case 5: Zp2PcMusicNext(); break;
        }
    }
    // The mixing thread uses the rig's tracks and the locals above by reference, so it must end
    // before they are checked or destroyed.
    game.join();
    EXPECT_FALSE(stray);
    // Whole afterwards: a track plays or the game's song is heard, and the keys still work.
    const bool muted = zp2_pcm_muted();
    const std::string now = Zp2PcMusicNow();
    EXPECT_EQ(muted, !now.empty()) << now;
    // Song 8 has a replacement in both modes used above and is a race song, so Next must work on
    // it.
    rig.Play(8);
    EXPECT_TRUE(zp2_pcm_muted());
    EXPECT_EQ(Zp2PcMusicNext(), 1);
    // Makes sure that pausing really was part of the run.
    EXPECT_GT(pauses, 0);
}

}  // namespace

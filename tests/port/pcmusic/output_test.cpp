// A started track reaches what the output path queues, linked like the game:
// the requested song read from the game's word, the music request wrapped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "port/audioout/audioout.h"
#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"
#include "tests/support/call_watch.h"
#include "tests/support/ogg_files.h"
#include "tests/support/recording_audio.h"
#include "zp2_data.h"

// The linker's wrap option sends the game's calls of func_8005C88C here, so a request is only
// recorded and no song starts in the game.
extern "C" void __wrap_func_8005C88C(int32_t song) { zp2test::RecordCall("func_8005C88C", zp2test::CallArgs(song)); }

namespace {

namespace fs = std::filesystem;

// Encodes a two-second tone, keeps its reference decoding and registers the file as PC track 7 for
// the life of the object.
struct TrackFile {
    TrackFile() {
        file = zp2test::EncodeOgg(zp2test::ToneSamples(2 * 44100, 2, 44100), 2, 44100);
        ref = zp2test::DecodeOggReference(file);
        // The process id keeps test programs that run at the same time from sharing a file.
        path = fs::temp_directory_path() / ("zp2-output-" + std::to_string(getpid()) + ".ogg");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the player can open it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        Zp2PcMusicReset();
        std::lock_guard lock(Zp2PcMusicLock());
        Zp2PcMusicSetsLocked().files[0][7] = path.string();
    }
    ~TrackFile() {
        // The player is reset before its file is removed, and the output rate goes back to false
        // for the next test.
        Zp2PcMusicReset();
        gAudioRate = false;
        fs::remove(path);
    }
    zp2test::OggBytes file;
    zp2test::OggReference ref;
    fs::path path;
};

TEST(PcMusicOutput, AStartedTrackIsAddedToWhatIsQueued) {
    TrackFile track;
    ASSERT_TRUE(track.ref.ok);
    for (bool fullRate : {true, false}) {
        SCOPED_TRACE(fullRate ? "44,100 Hz" : "22,050 Hz");
        // Each rate starts the track afresh, so both runs compare against the reference from its
        // first sample.
        Zp2PcMusicReset();
        gAudioRate = fullRate;
        zp2test::RecordingAudioPlayer sink;
        Zp2PcMusicSet(1, 100);
        zp2_pcm_vol(12288);
        D_80092810 = 12;  // song 12 plays PC track 7
        zp2_pcm_play();
        ASSERT_TRUE(zp2_pcm_muted());
        // 368 frames of silence from the game, so whatever reaches the queue is the track alone.
        const std::vector<int16_t> game(2 * 368, 0);
        zp2_audio_play(game.data(), uint32_t(2 * game.size()));
        ASSERT_EQ(sink.buffers.size(), 1u);
        const std::vector<int16_t>& out = sink.buffers[0];
        // At full rate the 368 frames become 736, which is 1,472 samples; at half rate they stay
        // 736 samples.
        ASSERT_EQ(out.size(), fullRate ? 4 * 368u : 2 * 368u);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const size_t frame = i / 2, ch = i % 2;
            // At 22,050 Hz one output frame is the mean of two source frames: the left sample of
            // frame 1 comes from stereo[4] and stereo[6].
            const double s = fullRate ? track.ref.stereo[i]
                                      : (track.ref.stereo[4 * frame + ch] + track.ref.stereo[4 * frame + 2 + ch]) / 2.0;
            worst = std::max(worst, std::abs(out[i] - int(s * 0.7)));
        }
        EXPECT_LE(worst, 2);
    }
}

TEST(PcMusicOutput, AKeyInMode0AsksTheGameFromTheMix) {
    TrackFile track;
    zp2test::ClearWatchedCalls();
    zp2test::RecordingAudioPlayer sink;
    D_80092810 = 8;
    zp2_pcm_play();
    // The key only notes the request and returns 1; the call to the game is made by the next audio
    // frame.
    ASSERT_EQ(Zp2PcMusicNext(), 1);
    EXPECT_TRUE(zp2test::WatchedCalls("func_8005C88C").empty()) << "only from the audio frame";
    const std::vector<int16_t> game(2 * 368, 0);
    zp2_audio_play(game.data(), uint32_t(2 * game.size()));
    const auto calls = zp2test::WatchedCalls("func_8005C88C");
    ASSERT_EQ(calls.size(), 1u);
    // The name shown is already the requested song, though the game has not started it yet.
    EXPECT_EQ("N64 track " + std::to_string(calls[0].args.at(0)), Zp2PcMusicNow());
}

}  // namespace

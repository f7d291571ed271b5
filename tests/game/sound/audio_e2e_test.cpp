// The driver end to end: start-up from the synthetic ROM, then 600 audio
// frames and builds as the scheduler pairs them, the kit's looping one-note
// song asked for, the output caught by the recording player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/core/core.h"
#include "game/sound/sound.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/recording_audio.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;

constexpr int kFrames = 600, kStop = 300;

// Crossings of zero upwards in buffers [from, to), both channels summed.
double ToneHz(const zp2test::RecordingAudioPlayer& out, size_t from, size_t to) {
    std::vector<int16_t> left;  // (left + right) / 2
    for (size_t b = from; b < to; ++b)
        for (size_t k = 0; k + 1 < out.buffers[b].size(); k += 2)
            left.push_back(int16_t((out.buffers[b][k] + out.buffers[b][k + 1]) / 2));
    size_t first = 0, last = 0, ups = 0;
    for (size_t k = 1; k < left.size(); ++k) {
        if (left[k - 1] < 0 && left[k] >= 0) {
            if (ups == 0) first = k;
            last = k;
            ++ups;
        }
    }
    return ups < 2 ? 0.0 : 22050.0 * double(ups - 1) / double(last - first);
}

TEST(AudioEndToEnd, ASongPlaysItsNoteThenFadesToSilence) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::RecordingAudioPlayer out;
        audiotest::Install(audiotest::AudioRom());
        D_80182EA8.musicVolume = 0x10000;
        func_8005C0BC();
        func_8005C538(0);
        func_8005C688();
        func_8005C88C(0);
        // The player drains 367.5 frames a retrace from a lead of 1,100.
        double drained = 0;
        for (int f = 0; f < kFrames; ++f) {
            if (f == kStop) func_8005C8B8();
            drained += 367.5;
            out.alsoQueued = 1100 - int32_t(drained);
            func_8005C538(0);
            func_8005C688();
        }
        check.Case("every buffer holds 352 to 432 frames");
        CHILD_CHECK_EQ(check, out.buffers.size(), kFrames - 1);  // the first was empty
        for (const auto& b : out.buffers) {
            CHILD_CHECK(check, b.size() / 2 >= 352);
            CHILD_CHECK(check, b.size() / 2 <= 432);
        }
        check.Case("the note's tone");
        const double hz = ToneHz(out, 50, 250);
        CHILD_CHECK(check, std::abs(hz - 22050.0 / zp2test::kSyntheticTonePeriod) < 5.0);
        // The note: 12,000 × sin at velocity 80, decay level 110, music at full
        // volume: voice volume 25,885, squared 20,447, centre pan weights
        // 23,169 and 23,452, so gains 14,457 and 14,633 on the sine's top
        // sample 11,976: 5,283 left and 5,348 right once decayed, and 7,043
        // and 7,129 as each note starts. The echo adds a few tens at most.
        check.Case("the note's level");
        int peak = 0, settled[2] = {32767, 32767};
        for (size_t b = 50; b < 250; ++b) {
            int top[2] = {0, 0};
            for (size_t k = 0; k < out.buffers[b].size(); ++k)
                top[k % 2] = std::max(top[k % 2], std::abs(int(out.buffers[b][k])));
            for (int s = 0; s < 2; ++s) settled[s] = std::min(settled[s], top[s]), peak = std::max(peak, top[s]);
        }
        CHILD_CHECK(check, settled[0] >= 5283 && settled[0] <= 5283 + 60);
        CHILD_CHECK(check, settled[1] >= 5348 && settled[1] <= 5348 + 60);
        CHILD_CHECK(check, peak >= 6900);  // a note's start, before its first blocks of decay
        CHILD_CHECK(check, peak <= 2 * 7129 + 120);  // at most a released note under the next
        check.Case("after the stop and its fade, silence");
        CHILD_CHECK_EQ(check, D_80092800, 0);
        for (size_t b = kStop + 200; b < out.buffers.size(); ++b)
            for (int16_t v : out.buffers[b]) CHILD_CHECK_EQ(check, v, 0);
        std::printf("tone %.1f Hz, peak %d, settled %d %d\n", hz, peak, settled[0], settled[1]);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

}  // namespace

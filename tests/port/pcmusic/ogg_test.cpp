// The soundtrack decoder on files encoded here, against libvorbis's own
// decoder, and the player on them: broken files leave the game's song.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/ogg_stream.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"
#include "tests/port/pcmusic/player_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/ogg_files.h"

namespace {

using zp2test::OggBytes;

// Writes a file into the folder and gives its path.
std::string Put(const zp2test::TempDir& folder, const std::string& name, const OggBytes& bytes) {
    folder.Write(name, bytes);
    return folder.File(name);
}

struct Shape {
    const char* name;
    int rate;
    int channels;
    double seconds;
};
const Shape kShapes[] = {
    {"44.1 kHz stereo, 12 s", 44100, 2, 12},
    {"22.05 kHz mono, 5 s", 22050, 1, 5},
    {"48 kHz stereo, 2 s", 48000, 2, 2},
};

OggBytes Encoded(const Shape& s) {
    // A frame is one sample per channel, so the first shape gives 44,100 * 12 = 529,200 frames.
    const int frames = int(s.rate * s.seconds);
    return zp2test::EncodeOgg(zp2test::ToneSamples(frames, s.channels, s.rate), s.channels, s.rate);
}

// The same bytes are opened once from disk and once from memory, and both decoders must agree with
// the reference in rate, length and samples.
TEST(PcMusicOgg, DecodesLikeTheReference) {
    zp2test::TempDir folder;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const OggBytes file = Encoded(s);
        const zp2test::OggReference ref = zp2test::DecodeOggReference(file);
        ASSERT_TRUE(ref.ok);
        ASSERT_EQ(ref.length, int64_t(s.rate * s.seconds));
        int error = -1;
        std::unique_ptr<PcmDecoder> fromFile = Zp2OpenOggFile(Put(folder, "t.ogg", file), &error);
        std::unique_ptr<PcmDecoder> fromMemory = Zp2OpenOggMemory(file.data(), file.size(), &error);
        for (PcmDecoder* d : {fromFile.get(), fromMemory.get()}) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Rate(), ref.rate);
            EXPECT_EQ(d->Length(), ref.length);
            // Decode writes interleaved left and right samples for mono files too, so a block of
            // 700 frames needs 1,400 values.
            std::vector<int16_t> all, block(2 * 700);
            // The loop runs until Decode gives no more frames and does not stop at the declared
            // length, so the size check below also catches a decoder that ends early or runs on.
            for (int32_t got; (got = d->Decode(block.data(), 700)) > 0;) {
                ASSERT_LE(got, 700);
                all.insert(all.end(), block.begin(), block.begin() + 2 * got);
            }
            ASSERT_EQ(all.size(), ref.stereo.size());
            int worst = 0;
            // The two decoders may round differently, so each sample may be off by up to 2.
            for (size_t i = 0; i < all.size(); ++i) worst = std::max(worst, std::abs(all[i] - ref.stereo[i]));
            EXPECT_LE(worst, 2);
            if (s.channels == 1) {
                for (size_t i = 0; i < all.size(); i += 2) ASSERT_EQ(all[i], all[i + 1]) << "mono on both sides";
            }
        }
    }
}

// Each broken file is put behind PC track 7 and started through the player as song 12. The open
// must fail with one kind of error or the other, the game's song must stay audible and the mix
// must add nothing.
TEST(PcMusicOgg, BrokenFilesDoNotOpen) {
    zp2test::TempDir folder;
    const OggBytes good = Encoded(kShapes[0]);
    const std::string text = "track01.ogg is not what it says\n";
    // The lengths sit just past the 32-bit limits: 2^31 is one more than INT32_MAX, and 2^32 +
    // 1,000 would look like a plausible 1,000 if cut to 32 bits.
    const struct {
        const char* name;
        OggBytes bytes;
        bool errorIsZero;  // opened, but its header is unusable
    } cases[] = {
        {"truncated", OggBytes(good.begin(), good.begin() + 300), false},
        {"text", OggBytes(text.begin(), text.end()), false},
        {"empty", {}, false},
        // A size read from the file is never simply asked of the system.
        {"a vendor string of 4 GiB", zp2test::WithOggVendorLength(good, 0xFFFFFF00u), false},
        {"a vendor string of 64 MiB", zp2test::WithOggVendorLength(good, 64u << 20), false},
        {"rate 4,000,000", zp2test::WithOggRate(good, 4000000), true},
        {"rate 192,001", zp2test::WithOggRate(good, 192001), true},
        {"length 2^31", zp2test::WithOggLastGranule(good, int64_t(1) << 31), true},
        {"length 2^32 + 1,000", zp2test::WithOggLastGranule(good, (int64_t(1) << 32) + 1000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zp2test::PlayerRig rig;
        // The rig installs its fake opener; null brings back the one that reads real files.
        Zp2PcMusicSetOpener(nullptr);
        const std::string path = Put(folder, std::string(c.name) + ".ogg", c.bytes);
        {
            std::lock_guard lock(Zp2PcMusicLock());
            Zp2PcMusicSetsLocked().files[0][7] = path;
        }
        Zp2PcMusicSet(1, 100);
        zp2_pcm_vol(12288);
        // Capturing starts just before Play, so the failure must be the first line logged.
        zp2test::LogCapture log;
        rig.Play(12);
        EXPECT_FALSE(zp2_pcm_muted()) << "the game's song stays audible";
        EXPECT_EQ(Zp2PcMusicNow(), "");
        const std::string start = "[zp2] PC music: cannot open " + path + " (stb_vorbis error ";
        // Searching backwards from position 0 can only match at the very start of the text.
        ASSERT_EQ(log.Text().rfind(start, 0), 0u) << log.Text();
        // The number follows the prefix directly. It is 0 where stb_vorbis opened the file and the
        // player's own check of rate or length refused it.
        const int error = std::atoi(log.Text().c_str() + start.size());
        EXPECT_EQ(error == 0, c.errorIsZero) << error;
        EXPECT_EQ(rig.Mix(10), std::vector<int16_t>(20, 0));
    }
    // The checks leave the largest usable rate and length alone.
    int error = -1;
    // 192,000 is accepted where 192,001 was refused above, which fixes the limit exactly.
    const OggBytes at192 = zp2test::WithOggRate(good, 192000);
    EXPECT_NE(Zp2OpenOggMemory(at192.data(), at192.size(), &error), nullptr);
    const OggBytes longest = zp2test::WithOggLastGranule(good, INT32_MAX);
    std::unique_ptr<PcmDecoder> d = Zp2OpenOggMemory(longest.data(), longest.size(), &error);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Length(), INT32_MAX);
}

TEST(PcMusicOgg, MixesTheFilesSamples) {
    zp2test::TempDir folder;
    const OggBytes file = Encoded(kShapes[0]);
    const zp2test::OggReference ref = zp2test::DecodeOggReference(file);
    zp2test::PlayerRig rig;
    // Without this the fake opener of the rig would be asked for the path and would not know it.
    Zp2PcMusicSetOpener(nullptr);
    {
        std::lock_guard lock(Zp2PcMusicLock());
        Zp2PcMusicSetsLocked().files[0][7] = Put(folder, "track07.ogg", file);
    }
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    rig.Play(12);
    ASSERT_TRUE(zp2_pcm_muted());
    // Rates match at 44,100 Hz, so output sample i comes from source sample i with no averaging.
    const std::vector<int16_t> out = rig.Mix(3000);
    int worst = 0;
    // Game volume 12288 and a setting of 100 give level 0.7, and the product is cut toward zero as
    // in the mix.
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - int(ref.stereo[i] * 0.7)));
    EXPECT_LE(worst, 2);
    // Two silent signals would pass the comparison above, so the output must also be clearly loud.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 5000);
}

}  // namespace

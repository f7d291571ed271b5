// The recordings' reader over the bytes of a file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/pcsfx/wav.h"
#include "tests/support/wav_files.h"

namespace {

using zp2test::DataChunk;
using zp2test::FmtChunk;
using zp2test::WavChunk;
using zp2test::WavFile;

// Feeds the wav reader files built in memory and checks both its answer and the samples it hands
// back. The files are put together from chunks by the support helpers, then cut or patched where a
// case needs a broken one. A table of cases covers formats, chunk order and declared sizes; a
// second test is about chunks that run past the end. These twelve samples, with both 16-bit
// extremes among them, are the expected result of an accepted file that is neither cut nor empty.
const std::vector<int16_t> kSamples = {1, -2, 300, -32768, 32767, 0, 7, -7, 11, 12, 13, 14};

// Drops bytes from the end but leaves the sizes declared in the headers, so the last chunk claims
// more than is there. bytes must not exceed the file's size, or the subtraction wraps.
std::vector<uint8_t> CutShort(std::vector<uint8_t> file, size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

TEST(PcSfxWav, ReadsOnlyMonoSixteenBitPcmWithItsFormatFirst) {
    WavChunk list{"LIST", {'I', 'N', 'F', 'O', 'a', 'b', 'c'}};  // odd: one byte of padding follows
    // In 32-bit arithmetic, adding this size would step 16 bytes back instead of forward, so it
    // must not be added to a position unchecked.
    WavChunk huge{"junk", {}, 0xFFFFFFF0};
    WavChunk longList{"LIST", std::vector<uint8_t>(20, 3)};  // as long as a format: not read as one
    // Says PCM and one channel but ends before the field for the bits per sample.
    WavChunk shortFmt{"fmt ", {1, 0, 1, 0}};
    WavChunk fmt15 = FmtChunk();  // its bits' low byte last, the padding after it
    fmt15.body.resize(15);
    // One byte less than the 44 that a format and an empty data chunk take, with only the two tags
    // filled in.
    std::vector<uint8_t> bare43(43, 0);
    for (int k = 0; k < 4; ++k) bare43[size_t(k)] = uint8_t("RIFF"[k]), bare43[size_t(8 + k)] = uint8_t("WAVE"[k]);
    std::vector<uint8_t> notRiff = zp2test::MonoWav(kSamples);
    notRiff[0] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
        // The length the output must have, which is 0 for a refused file. Cutting 5 of the 24 data
        // bytes leaves 19, so 9 whole samples remain and the odd byte is dropped.
        size_t samples;
    } cases[] = {
        {"mono 16-bit", zp2test::MonoWav(kSamples), true, kSamples.size()},
        {"stereo", WavFile({FmtChunk(1, 2, 16), DataChunk(kSamples)}), false, 0},
        {"8-bit", WavFile({FmtChunk(1, 1, 8), DataChunk(kSamples)}), false, 0},
        {"float", WavFile({FmtChunk(3, 1, 32), DataChunk(kSamples)}), false, 0},
        {"IMA ADPCM", WavFile({FmtChunk(0x11, 1, 4), DataChunk(kSamples)}), false, 0},
        {"LIST before data", WavFile({FmtChunk(), list, DataChunk(kSamples)}), true, kSamples.size()},
        {"LIST before fmt", WavFile({list, FmtChunk(), DataChunk(kSamples)}), true, kSamples.size()},
        {"long LIST before data", WavFile({FmtChunk(), longList, DataChunk(kSamples)}), true, kSamples.size()},
        {"data before fmt", WavFile({DataChunk(kSamples), FmtChunk()}), false, 0},
        {"fmt too short to count", WavFile({shortFmt, DataChunk(kSamples)}), false, 0},
        {"fmt one byte short of counting", WavFile({fmt15, DataChunk(kSamples)}), false, 0},
        {"data cut short", CutShort(zp2test::MonoWav(kSamples), 5), true, kSamples.size() - 3},
        {"chunk of 0xFFFFFFF0 bytes", WavFile({FmtChunk(), huge, DataChunk(kSamples)}), false, 0},
        {"data of 0xFFFFFFF0 bytes", WavFile({FmtChunk(), WavChunk{"data", DataChunk(kSamples).body, 0xFFFFFFF0}}), true,
         kSamples.size()},
        {"no data chunk", WavFile({FmtChunk(), list, list}), false, 0},
        {"not RIFF", notRiff, false, 0},
        {"43 bytes", bare43, false, 0},
        {"44 bytes: a format and an empty data chunk", zp2test::MonoWav({}), true, 0},
    };
    for (const Case& c : cases) {
        // Starts with a stray value, so a refused file passes only if the reader empties the
        // output.
        std::vector<int16_t> got = {99};
        EXPECT_EQ(Zp2ReadWav(c.file.data(), c.file.size(), got), c.ok) << c.name;
        // Stops the test on a wrong length, as the loop below would otherwise index past kSamples.
        ASSERT_EQ(got.size(), c.samples) << c.name;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], kSamples[k]) << c.name << " sample " << k;
    }
}

// A chunk other than data that declares more bytes than the file holds is
// refused; the file sits in a buffer of exactly its size, so under the
// sanitizers a look past it (the format's fields among them) stops the test.
TEST(PcSfxWav, AChunkRunningPastTheEndIsRefusedWithoutReadingPastIt) {
    WavChunk info{"LIST", std::vector<uint8_t>(16, 3)};
    std::vector<uint8_t> swallowed = zp2test::MonoWav(kSamples);
    // Puts an empty LIST header right after the 12 bytes of RIFF, size and WAVE, so its size field
    // is at byte 16 and its body starts at byte 20.
    swallowed.insert(swallowed.begin() + 12, {'L', 'I', 'S', 'T', 0, 0, 0, 0});
    // The file is now 68 + 8 = 76 bytes, so 56 follow the header and the chunk claims 57.
    const uint32_t cover = uint32_t(swallowed.size() - 20 + 1);  // the rest of the file and one byte more
    // Chunk sizes are stored low byte first.
    for (int k = 0; k < 4; ++k) swallowed[size_t(16 + k)] = uint8_t(cover >> (8 * k));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
    } cases[] = {
        {"format with 8 of its 16 bytes", CutShort(WavFile({info, FmtChunk()}), 8), false},
        {"format with 15 of its 16 bytes", CutShort(WavFile({info, FmtChunk()}), 1), false},
        {"list over the data and one byte more", swallowed, false},
        {"list that ends where the data starts", WavFile({FmtChunk(), info, DataChunk(kSamples)}), true},
    };
    for (const Case& c : cases) {
        // Shrinking a vector keeps its capacity, so a read past the end of a shortened file could
        // go unnoticed in the vector itself.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.file.size()]);
        std::memcpy(exact.get(), c.file.data(), c.file.size());
        std::vector<int16_t> got = {99};
        EXPECT_EQ(Zp2ReadWav(exact.get(), c.file.size(), got), c.ok) << c.name;
        EXPECT_EQ(got, c.ok ? kSamples : std::vector<int16_t>{}) << c.name;
    }
}

}  // namespace

// The test kit's sound banks: records linked as the bank set-up leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/audio_bank.h"

namespace {

// Records refer to each other by 32-bit words, which works because the arena lies below 4 GB.
template <typename T>
T* At(uint32_t word) {
    return AudioPtr<T>(word);
}

TEST(AudioBankKit, BanksInstrumentsSoundsAndWaveTablesAreLinkedByAddress) {
    zp2test::LowArena arena(1 << 20);
    zp2test::AudioBank bank(arena);
    std::vector<int16_t> samples(100);
    // A ramp from -9,000 to 20,700, inside the 16-bit range.
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = int16_t(300 * int(k) - 9000);
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(samples);
    WaveTable* adpcm = bank.Adpcm(enc, zp2test::Loop{20, 90, -1});
    WaveTable* raw = bank.Raw({0x1234, -2}, zp2test::Loop{0, 2, 3});
    Envelope* env = bank.NewEnvelope(1000, 2000, 3000, 127, 100);
    KeyMap* keys = bank.NewKeyMap(10, 90, 60, -5);
    Sound* a = bank.NewSound(env, keys, adpcm, 30, 120);
    Sound* b = bank.NewSound(env, keys, raw);
    Instrument* inst = bank.NewInstrument({a, b}, 100, 70, 9, 300);
    Instrument* drums = bank.NewInstrument({b});
    SoundBank* sb = bank.NewBank({inst, drums}, drums, 32000);

    EXPECT_EQ(sb->instrumentCount, 2);
    EXPECT_EQ(sb->sampleRate, 32000);
    EXPECT_EQ(sb->percussion, AudioWord(drums));
    // The address list follows the record directly, so one past the record is its first word; an
    // instrument's sounds are laid out the same way.
    const auto* instruments = reinterpret_cast<const uint32_t*>(sb + 1);
    EXPECT_EQ(instruments[0], AudioWord(inst));
    EXPECT_EQ(instruments[1], AudioWord(drums));
    EXPECT_EQ(inst->volume, 100);
    EXPECT_EQ(inst->pan, 70);
    EXPECT_EQ(inst->priority, 9);
    EXPECT_EQ(inst->bendRange, 300);
    ASSERT_EQ(inst->soundCount, 2);
    const auto* sounds = reinterpret_cast<const uint32_t*>(inst + 1);
    EXPECT_EQ(sounds[1], AudioWord(b));
    Sound* s = At<Sound>(sounds[0]);
    EXPECT_EQ(s->samplePan, 30);
    EXPECT_EQ(s->sampleVolume, 120);
    EXPECT_EQ(At<Envelope>(s->envelope)->releaseTime, 3000);
    EXPECT_EQ(At<KeyMap>(s->keyMap)->keyBase, 60);
    EXPECT_EQ(At<KeyMap>(s->keyMap)->detune, -5);
    EXPECT_EQ(At<KeyMap>(s->keyMap)->velocityMax, 127);

    WaveTable* w = At<WaveTable>(s->waveTable);
    EXPECT_EQ(w->type, kWaveAdpcm);
    EXPECT_EQ(w->length, int32_t(enc.bytes.size()));
    EXPECT_EQ(std::memcmp(AudioPtr(w->base), enc.bytes.data(), enc.bytes.size()), 0);
    const auto* book = At<AdpcmBook>(w->book);
    EXPECT_EQ(book->order, 2);
    EXPECT_EQ(book->predictors, zp2test::kAdpcmTestPredictors);
    // The codebook holds 16-bit words, hence twice its size in bytes.
    EXPECT_EQ(std::memcmp(book + 1, zp2test::AdpcmTestCodebook().data(), 2 * zp2test::AdpcmTestCodebook().size()), 0);
    const auto* loop = At<AdpcmLoop>(w->loop);
    EXPECT_EQ(loop->start, 20u);
    EXPECT_EQ(loop->end, 90u);
    EXPECT_EQ(loop->count, -1);
    // The loop start 20 lies in the second frame, samples 16 to 31, so the state is that whole
    // frame as decoded: 16 samples, 32 bytes.
    EXPECT_EQ(std::memcmp(loop->state, &enc.decoded[16], 32), 0) << "the frame holding the loop start";

    EXPECT_EQ(raw->type, kWaveRaw16);
    EXPECT_EQ(raw->length, 4);
    const auto* bytes = AudioPtr<uint8_t>(raw->base);
    // 0x1234 gives 12 34 and -2 gives FF FE, whatever the host's byte order.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFE})) << "big-endian";
    EXPECT_EQ(At<RawLoop>(raw->loop)->count, 3);
    EXPECT_EQ(raw->book, 0u);
}

TEST(AudioBankKit, TheSampleReadAnswersTheAddressOrAMisalignedCopy) {
    zp2test::LowArena arena(1 << 16);
    auto* data = arena.New<uint8_t>(64);
    for (int k = 0; k < 64; ++k) data[k] = uint8_t(k * 3);
    uint32_t* field = arena.New<uint32_t>();  // below 4 GB, unlike the stack
    // The set-up call returns the read routine's address and leaves the state word through the
    // pointer it is given; both then go into the reads below.
    const uint32_t read = Zp2AudioCall<AudioDmaNew>(zp2test::TestDmaNew(), AudioWord(field));
    const uint32_t state = *field;
    EXPECT_EQ(state, zp2test::kTestSampleState);
    // -1 asks for the address itself; 0, 3 and 7 ask for a copy whose address has that remainder
    // modulo 8.
    for (int misalign : {-1, 0, 3, 7}) {
        SCOPED_TRACE(misalign);
        // Also empties the log, so each round finds just its own read.
        zp2test::TestSampleReads().Reset(misalign);
        // An offset of 5 bytes shows that the logged address is the one asked for, not a rounded
        // one.
        const uint32_t got = Zp2AudioCall<AudioSampleRead>(read, AudioWord(data + 5), 40, state);
        if (misalign < 0)
            EXPECT_EQ(got, AudioWord(data + 5));
        else
            EXPECT_EQ(got % 8, uint32_t(misalign));
        EXPECT_EQ(std::memcmp(AudioPtr(got), data + 5, 40), 0);
        ASSERT_EQ(zp2test::TestSampleReads().reads.size(), 1u);
        EXPECT_EQ(zp2test::TestSampleReads().reads[0].address, AudioWord(data + 5));
        EXPECT_EQ(zp2test::TestSampleReads().reads[0].length, 40);
        EXPECT_EQ(zp2test::TestSampleReads().reads[0].state, zp2test::kTestSampleState);
    }
    // The read log is shared between tests, so it goes back to its default.
    zp2test::TestSampleReads().Reset();
}

}  // namespace

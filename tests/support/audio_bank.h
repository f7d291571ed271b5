// Sound banks for audio library tests: host-order records as the bank set-up
// leaves them (wave tables, books, loops, sounds, envelopes, key maps,
// instruments, banks) written into a LowArena, and a sample-read routine for
// the load filter. For fixed-layout tests: routines stored in records must be
// code addresses below 4 GB.
//
//   zp2test::AudioBank bank(arena);
//   AdpcmEncoded enc = zp2test::EncodeAdpcm(samples);
//   WaveTable* w = bank.Adpcm(enc, zp2test::Loop{40, 300, -1});
//   alLoadNew(filter, zp2test::TestDmaNew(), heap);
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audiolib/synth.h"
#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_list.h"

namespace zp2test {

struct Loop {
    uint32_t start;
    uint32_t end;
    int32_t count;  // -1: for ever
};

class AudioBank {
public:
    explicit AudioBank(LowArena& arena) : arena_(arena) {}

    // The test encoder's codebook (order 2, kAdpcmTestPredictors entries), made once.
    AdpcmBook* Book();
    // An ADPCM table of the encoded frames, with a loop whose 16-sample state
    // is the encoder's reconstruction of the frame holding the loop start.
    WaveTable* Adpcm(const AdpcmEncoded& encoded, std::optional<Loop> loop = {});
    // A raw 16-bit table of the samples, stored big-endian; at `data` when
    // given (room for 2 bytes a sample), else in the arena.
    WaveTable* Raw(const std::vector<int16_t>& samples, std::optional<Loop> loop = {}, uint8_t* data = nullptr);

    Envelope* NewEnvelope(int32_t attack, int32_t decay, int32_t release, uint8_t attackVolume, uint8_t decayVolume);
    KeyMap* NewKeyMap(uint8_t keyMin, uint8_t keyMax, uint8_t keyBase, int8_t detune = 0, uint8_t velocityMin = 0,
                      uint8_t velocityMax = 127);
    Sound* NewSound(Envelope* envelope, KeyMap* keyMap, WaveTable* wave, uint8_t pan = 64, uint8_t volume = 127);
    Instrument* NewInstrument(const std::vector<Sound*>& sounds, uint8_t volume = 127, uint8_t pan = 64,
                              uint8_t priority = 5, int16_t bendRange = 200);
    SoundBank* NewBank(const std::vector<Instrument*>& instruments, Instrument* percussion = nullptr,
                       int32_t sampleRate = 22050);

private:
    LowArena& arena_;
    AdpcmBook* book_ = nullptr;
};

// The sample reads the load filter made through the kit's routine, and how
// it answers them: the address itself, or (misalign 0..7) a copy of the
// bytes at an address that many bytes past an 8-byte boundary. Copies live
// until Reset, so a list can be run after it was written.
struct SampleReads {
    struct Read {
        uint32_t address;
        int32_t length;
        uint32_t state;
    };
    std::vector<Read> reads;
    int misalign = -1;
    void Reset(int misalignment = -1);
};
SampleReads& TestSampleReads();

// A DMA-new routine (code address word) whose sample reads are TestSampleReads().
uint32_t TestDmaNew();
// The state word it stores.
constexpr uint32_t kTestSampleState = 0x5A3D0A7E;

}  // namespace zp2test

/*
 * Builds sound bank records in an arena and answers the load filter's sample reads. The builder
 * methods link records by 32-bit address words, so a caller works from the leaves up: wave table,
 * envelope and key map first, then sound, instrument and bank. They lean on the arena's memory
 * starting zeroed, since a wave table without a loop just leaves that word alone. The read routine
 * logs requests in one shared record, which a test clears with Reset before it counts on the
 * contents.
 */
#include "tests/support/audio_bank.h"

#include <cstring>
#include <memory>

namespace zp2test {

namespace {

uint32_t W(const void* p) { return LowArena::Addr(p); }

// Created by the first read that needs a copy and dropped by Reset, so addresses handed out
// earlier stop being valid at that point.
std::unique_ptr<LowArena> sCopies;

uint32_t ReadSamples(uint32_t address, int32_t length, uint32_t state) {
    SampleReads& r = TestSampleReads();
    r.reads.push_back({address, length, state});
    if (r.misalign < 0) return address;
    if (!sCopies) sCopies = std::make_unique<LowArena>(16u << 20);
    // Room before and after: the loads take whole 8-byte words around the bytes.
    auto* block = static_cast<uint8_t*>(sCopies->Take(size_t(length > 0 ? length : 0) + 32));
    // The arena hands out 16-byte aligned blocks, so misalign 3 puts the bytes at block + 11,
    // three past an 8-byte boundary. Of the 32 spare bytes, at least 8 lie before the data and at
    // least 17 after it.
    uint8_t* at = block + 8 + r.misalign;
    if (length > 0) std::memcpy(at, AudioPtr<uint8_t>(address), size_t(length));
    return W(at);
}

// Stores the state word through the caller's address, then returns the read routine's address
// word; later reads log whatever state they are passed.
uint32_t NewDma(uint32_t stateField) {
    *AudioPtr<uint32_t>(stateField) = kTestSampleState;
    return AudioRoutineWord(ReadSamples);
}

}  // namespace

SampleReads& TestSampleReads() {
    static SampleReads reads;
    return reads;
}

void SampleReads::Reset(int misalignment) {
    reads.clear();
    misalign = misalignment;
    sCopies.reset();
}

uint32_t TestDmaNew() { return AudioRoutineWord(NewDma); }

AdpcmBook* AudioBank::Book() {
    if (book_) return book_;
    const std::vector<int16_t>& coefficients = AdpcmTestCodebook();
    // The coefficients follow the header directly in the same block, so both are taken as one
    // piece.
    book_ = static_cast<AdpcmBook*>(arena_.Take(sizeof(AdpcmBook) + 2 * coefficients.size()));
    book_->order = 2;
    book_->predictors = kAdpcmTestPredictors;
    std::memcpy(book_ + 1, coefficients.data(), 2 * coefficients.size());
    return book_;
}

WaveTable* AudioBank::Adpcm(const AdpcmEncoded& encoded, std::optional<Loop> loop) {
    auto* data = arena_.New<uint8_t>(encoded.bytes.size() + 16);
    std::memcpy(data, encoded.bytes.data(), encoded.bytes.size());
    auto* w = arena_.New<WaveTable>();
    w->base = W(data);
    w->length = int32_t(encoded.bytes.size());
    w->type = kWaveAdpcm;
    w->book = W(Book());
    if (loop) {
        auto* l = arena_.New<AdpcmLoop>();
        l->start = loop->start;
        l->end = loop->end;
        l->count = loop->count;
        // The state is a whole 16-sample frame, so the start is rounded down: loop start 40 gives
        // from = 32 and copies decoded samples 32 to 47. Entries past the end of the decoded
        // samples stay zero.
        const size_t from = (loop->start >> 4) * 16;
        for (size_t k = 0; k < 16 && from + k < encoded.decoded.size(); ++k) l->state[k] = encoded.decoded[from + k];
        w->loop = W(l);
    }
    return w;
}

WaveTable* AudioBank::Raw(const std::vector<int16_t>& samples, std::optional<Loop> loop, uint8_t* data) {
    // A buffer passed in must itself lie at a 32-bit address, because only the low word of its
    // pointer is stored.
    if (!data) data = arena_.New<uint8_t>(2 * samples.size() + 16);
    for (size_t k = 0; k < samples.size(); ++k) {
        // High byte first whatever the host order: sample 0x1234 is stored as 0x12, 0x34.
        data[2 * k] = uint8_t(uint16_t(samples[k]) >> 8);
        data[2 * k + 1] = uint8_t(samples[k]);
    }
    auto* w = arena_.New<WaveTable>();
    w->base = W(data);
    w->length = int32_t(2 * samples.size());
    w->type = kWaveRaw16;
    if (loop) {
        auto* l = arena_.New<RawLoop>();
        *l = {loop->start, loop->end, loop->count};
        w->loop = W(l);
    }
    return w;
}

Envelope* AudioBank::NewEnvelope(int32_t attack, int32_t decay, int32_t release, uint8_t attackVolume,
                                 uint8_t decayVolume) {
    auto* e = arena_.New<Envelope>();
    *e = {attack, decay, release, attackVolume, decayVolume, {}};
    return e;
}

// The record puts the velocity range before the key range, the reverse of the parameter order.
KeyMap* AudioBank::NewKeyMap(uint8_t keyMin, uint8_t keyMax, uint8_t keyBase, int8_t detune, uint8_t velocityMin,
                             uint8_t velocityMax) {
    auto* k = arena_.New<KeyMap>();
    *k = {velocityMin, velocityMax, keyMin, keyMax, keyBase, detune};
    return k;
}

// A null envelope, key map or wave becomes address word 0.
Sound* AudioBank::NewSound(Envelope* envelope, KeyMap* keyMap, WaveTable* wave, uint8_t pan, uint8_t volume) {
    auto* s = arena_.New<Sound>();
    *s = {W(envelope), W(keyMap), W(wave), pan, volume, 0, 0};
    return s;
}

Instrument* AudioBank::NewInstrument(const std::vector<Sound*>& sounds, uint8_t volume, uint8_t pan,
                                     uint8_t priority, int16_t bendRange) {
    auto* i = static_cast<Instrument*>(arena_.Take(sizeof(Instrument) + 4 * sounds.size()));
    *i = {};
    i->volume = volume;
    i->pan = pan;
    i->priority = priority;
    i->bendRange = bendRange;
    i->soundCount = int16_t(sounds.size());
    // Sound addresses start right after the fixed record, which is why the block was taken with 4
    // extra bytes a sound. Their order is the vector's order.
    auto* table = reinterpret_cast<uint32_t*>(i + 1);
    for (size_t k = 0; k < sounds.size(); ++k) table[k] = W(sounds[k]);
    return i;
}

SoundBank* AudioBank::NewBank(const std::vector<Instrument*>& instruments, Instrument* percussion,
                              int32_t sampleRate) {
    auto* b = static_cast<SoundBank*>(arena_.Take(sizeof(SoundBank) + 4 * instruments.size()));
    *b = {};
    b->instrumentCount = int16_t(instruments.size());
    b->sampleRate = sampleRate;
    // Word 0 stands for no percussion instrument.
    b->percussion = percussion ? W(percussion) : 0;
    auto* table = reinterpret_cast<uint32_t*>(b + 1);
    for (size_t k = 0; k < instruments.size(); ++k) table[k] = W(instruments[k]);
    return b;
}

}  // namespace zp2test

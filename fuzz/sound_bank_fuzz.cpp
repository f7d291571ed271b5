// Sound bank files over any bytes, in game memory that ends at an
// inaccessible page: the bank set-up converts and relocates what lies in game
// memory and follows nothing else; then each wave table it reached is set on
// a voice's sample loader as the synthesizer does, with its book and loop.
// The converter's own source is part of this unit so that each input starts
// from an empty converted-structure set.
#include "port/assets/sound_bank.cpp"

#include <algorithm>
#include <cstring>

#include "audiolib/synth.h"
#include "fuzz/check.h"
#include "fuzz/low_arena.h"
#include "port/log/log.h"

// The span's first bytes are the voice's own state (its loop state), as the
// synthesizer's heap gives it; game memory is the rest.
constexpr uint32_t kVoiceRoom = 64;

extern "C" {
const Zp2DataSeg zp2_data_segs[1] = {
    {0x80200000u, 0x80200000u + uint32_t(zp2fuzz::kArenaSize) - kVoiceRoom, zp2fuzz::kArenaBase + kVoiceRoom}};
const uint32_t zp2_data_seg_count = 1;
}
void zp2_pcsfx_bank(void*) {}
bool zp2_pcsfx_has(uint32_t) { return false; }
// The rest of the synthesizer, which setting a wave table does not reach.
uint32_t alGlobals = 0;
AudioCommand* Zp2AudioPut(AudioCommand* at, uint32_t, uint32_t) { return at; }

namespace {

void Quiet(const char*, size_t, void*) {}

bool Inside(uint32_t address, uint64_t length) {
    const uint64_t start = zp2fuzz::kArenaBase + kVoiceRoom;
    return address >= start && address - start + length <= zp2fuzz::kArenaSize - kVoiceRoom;
}

// After the set-up every address it stored lies wholly in game memory; the
// sample loader reads the wave table, its book and its loop.
void LoadWaveTable(uint32_t wave) {
    // A raw table has no book word.
    ZP2_FUZZ_CHECK(Inside(wave, 16));
    const auto* w = AudioPtr<WaveTable>(wave);
    if (w->type == kWaveAdpcm) ZP2_FUZZ_CHECK(Inside(wave, sizeof(WaveTable)));
    if (w->loop) ZP2_FUZZ_CHECK(Inside(w->loop, w->type == kWaveAdpcm ? sizeof(AdpcmLoop) : sizeof(RawLoop)));
    if (w->type == kWaveAdpcm && w->book) ZP2_FUZZ_CHECK(Inside(w->book, sizeof(AdpcmBook)));
    LoadFilter filter{};
    filter.loopState = uint32_t(zp2fuzz::kArenaBase);
    alLoadParam(&filter, kFilterSetWaveTable, wave);
    alLoadParam(&filter, kFilterReset, 0);
}

void WalkInstrument(uint32_t at) {
    if (!at) return;
    ZP2_FUZZ_CHECK(Inside(at, 16));
    const uint8_t* p = At(at);
    const uint64_t sounds = Count16(Zp2Load16(p + 14));
    ZP2_FUZZ_CHECK(Inside(at, 16 + 4 * sounds));
    for (uint64_t k = 0; k < sounds; ++k) {
        const uint32_t sound = Zp2Load32(p + 16 + 4 * k);
        if (!sound) continue;
        ZP2_FUZZ_CHECK(Inside(sound, 12));
        if (const uint32_t wave = Zp2Load32(At(sound) + 8)) LoadWaveTable(wave);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zp2SetLogSink(Quiet, nullptr);
    sConverted.clear();
    size = std::min<size_t>(size, zp2fuzz::kArenaSize - kVoiceRoom);
    uint8_t* file = zp2fuzz::PlaceAtEnd(data, size);
    const uint32_t address = AudioWord(file);
    func_8007D8CC(address, 0x00100000);
    if (size < 4 || Zp2Load16(file) != 0x4231) return 0;
    const uint64_t banks = Count16(Zp2Load16(file + 2));
    if (!Inside(address, 4 + 4 * banks)) return 0;
    for (uint64_t i = 0; i < banks; ++i) {
        const uint32_t bank = Zp2Load32(file + 4 + 4 * i);
        if (!bank) continue;
        ZP2_FUZZ_CHECK(Inside(bank, 12));
        WalkInstrument(Zp2Load32(At(bank) + 8));
        const uint64_t instruments = Count16(Zp2Load16(At(bank)));
        ZP2_FUZZ_CHECK(Inside(bank, 12 + 4 * instruments));
        for (uint64_t k = 0; k < instruments; ++k) WalkInstrument(Zp2Load32(At(bank) + 12 + 4 * k));
    }
    return 0;
}

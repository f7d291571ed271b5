// The effect bank as the bank set-up hands it to the PC effects: a bank file
// whose first bank's first instrument has 140 sounds, each with an ADPCM wave
// table (the kit's encoder and codebook) whose samples lie in a ROM image.
//   zp2test::EffectBankShape bank(arena, {{10, samples}});
//   install bank.rom, then zp2_pcsfx_bank(bank.file)
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "audiolib/synth.h"
#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_bank.h"

namespace zp2test {

constexpr int kEffectSounds = 140;
constexpr uint32_t kEffectRomBase = 0x10000000;  // cartridge addresses of the samples

struct EffectBankShape {
    // samples by sound id; every other sound gets one frame of silence.
    EffectBankShape(LowArena& arena, const std::map<int, std::vector<int16_t>>& samples, int soundCount = kEffectSounds)
        : rom(0x1000, 0) {
        AudioBank bank(arena);
        Envelope* envelope = bank.NewEnvelope(1000, 1000, 1000, 127, 127);
        KeyMap* keyMap = bank.NewKeyMap(0, 127, 60);
        std::vector<Sound*> list;
        for (int id = 0; id < soundCount; ++id) {
            const auto given = samples.find(id);
            AdpcmEncoded enc = EncodeAdpcm(given != samples.end() ? given->second : std::vector<int16_t>(16));
            WaveTable* w = bank.Adpcm(enc);
            w->base = kEffectRomBase + uint32_t(rom.size());
            rom.insert(rom.end(), enc.bytes.begin(), enc.bytes.end());
            rom.resize((rom.size() + 15) / 16 * 16);
            list.push_back(bank.NewSound(envelope, keyMap, w));
            own[id] = w;
            decoded[id] = enc.decoded;
        }
        for (int id = 0; id < kEffectSounds; ++id) sounds[id] = id < soundCount ? LowArena::Addr(list[size_t(id)]) : 0;
        SoundBank* b = bank.NewBank({bank.NewInstrument(list)});
        file = static_cast<uint8_t*>(arena.Take(8));
        const uint16_t head[2] = {0x4231, 1};
        std::memcpy(file, head, 4);
        const uint32_t first = LowArena::Addr(b);
        std::memcpy(file + 4, &first, 4);
    }
    Sound* At(int id) const { return AudioPtr<Sound>(sounds[id]); }
    // The sound's own table, as built.
    WaveTable* Own(int id) const { return own[id]; }

    std::vector<uint8_t> rom;
    std::map<int, std::vector<int16_t>> decoded;  // what the N64 plays, by sound id
    uint32_t sounds[kEffectSounds] = {};
    WaveTable* own[kEffectSounds] = {};
    uint8_t* file = nullptr;
};

}  // namespace zp2test

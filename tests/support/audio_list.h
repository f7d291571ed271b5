// Audio command lists for tests: memory with 32-bit addresses, a builder of
// commands, a decoder of lists into named commands, and the data memory
// written and read back through the executor's own load and save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audiolib/host_audio.h"

namespace zp2test {

// Zeroed memory below 2 GB, handed out in 16-byte aligned pieces, so every
// address fits in a command's 32-bit word. Fine under AddressSanitizer.
class LowArena {
public:
    explicit LowArena(size_t bytes = 8u << 20);
    ~LowArena();
    LowArena(const LowArena&) = delete;
    LowArena& operator=(const LowArena&) = delete;

    template <typename T>
    T* New(size_t count = 1) {
        return static_cast<T*>(Take(count * sizeof(T)));
    }
    void* Take(size_t bytes);
    static uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
};

// Builds a list command by command, in the format the library writes.
class AudioList {
public:
    AudioList& DecodeAdpcm(uint8_t flags, uint32_t state) { return Op(kAudioDecodeAdpcm, flags, 0, state); }
    AudioList& Clear(uint32_t address, uint16_t bytes) { return Raw(Op24(kAudioClearBuffer, address), bytes); }
    AudioList& EnvelopeMix(uint8_t flags, uint32_t state) { return Op(kAudioEnvelopeMix, flags, 0, state); }
    AudioList& Load(uint32_t memory) { return Op(kAudioLoadBuffer, 0, 0, memory); }
    AudioList& LoadSwapped16(uint32_t memory) { return Op(kAudioLoadSwapped16, 0, 0, memory); }
    AudioList& Resample(uint8_t flags, uint16_t pitch, uint32_t state) { return Op(kAudioResample, flags, pitch, state); }
    AudioList& Save(uint32_t memory) { return Op(kAudioSaveBuffer, 0, 0, memory); }
    AudioList& Segment() { return Op(kAudioSegment, 0, 0, 0); }
    AudioList& SetBuffer(uint16_t in, uint16_t out, uint16_t bytes) {
        return Op(kAudioSetBuffer, 0, in, uint32_t(out) << 16 | bytes);
    }
    AudioList& SetAuxBuffer(uint16_t dryRight, uint16_t wetLeft, uint16_t wetRight) {
        return Op(kAudioSetBuffer, kAudioAux, dryRight, uint32_t(wetLeft) << 16 | wetRight);
    }
    AudioList& SetVolume(bool left, int16_t volume) {
        return Op(kAudioSetVolume, uint8_t(kAudioVolume | (left ? kAudioLeft : 0)), uint16_t(volume), 0);
    }
    AudioList& SetTarget(bool left, int16_t target, int32_t rate) {
        return Op(kAudioSetVolume, left ? kAudioLeft : 0, uint16_t(target), uint32_t(rate));
    }
    AudioList& SetDryWet(int16_t dry, int16_t wet) {
        return Op(kAudioSetVolume, kAudioAux, uint16_t(dry), uint16_t(wet));
    }
    AudioList& Move(uint32_t from, uint16_t to, uint16_t bytes) {
        return Raw(Op24(kAudioMoveData, from), uint32_t(to) << 16 | bytes);
    }
    AudioList& LoadCodebook(uint32_t bytes, uint32_t memory) { return Raw(Op24(kAudioLoadCodebook, bytes), memory); }
    AudioList& Mix(int16_t gain, uint16_t in, uint16_t out) {
        return Op(kAudioMix, 0, uint16_t(gain), uint32_t(in) << 16 | out);
    }
    AudioList& Interleave(uint16_t left, uint16_t right) {
        return Op(kAudioInterleave, 0, 0, uint32_t(left) << 16 | right);
    }
    AudioList& PoleFilter(uint8_t flags, int16_t gain, uint32_t state) {
        return Op(kAudioPoleFilter, flags, uint16_t(gain), state);
    }
    AudioList& SetLoop(uint32_t memory) { return Op(kAudioSetLoop, 0, 0, memory); }
    AudioList& Raw(uint32_t w0, uint32_t w1) {
        commands_.push_back({w0, w1});
        return *this;
    }

    const std::vector<AudioCommand>& Commands() const { return commands_; }
    // Runs the list through zp2_audio_run_task.
    void Run() const;

private:
    AudioList& Op(uint8_t op, uint8_t flags, uint16_t field, uint32_t w1) {
        return Raw(uint32_t(op) << 24 | uint32_t(flags) << 16 | field, w1);
    }
    static uint32_t Op24(uint8_t op, uint32_t field) { return uint32_t(op) << 24 | (field & 0xFFFFFF); }
    std::vector<AudioCommand> commands_;
};

// One command as its name, its flags by name and its fields.
struct NamedAudioCommand {
    std::string name;       // "SetBuffer", "EnvelopeMix", ... or "Unknown"
    std::string flags;      // "first|aux", empty without flags
    std::vector<int64_t> args;
    std::string text;       // all of it on one line, e.g. "Mix gain=-16384 in=0x140 out=0x440"
};
std::vector<NamedAudioCommand> DecodeAudioList(const AudioCommand* commands, size_t count);
inline std::vector<NamedAudioCommand> DecodeAudioList(const std::vector<AudioCommand>& list) {
    return DecodeAudioList(list.data(), list.size());
}

// The data memory as the executor holds it, written with LoadBuffer and read
// with SaveBuffer (each leaves the buffer settings changed).
void PokeDmem(uint16_t address, const std::vector<int16_t>& samples);
std::vector<int16_t> PeekDmem(uint16_t address, uint16_t samples);
// Bytes, for ranges that run into the slack.
std::vector<uint8_t> PeekDmemBytes(uint16_t address, uint16_t bytes);

}  // namespace zp2test

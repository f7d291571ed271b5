// The commands the voice filters write, each through Zp2AudioPut.
#pragma once

#include "audiolib/synth.h"

namespace zp2audio {

// The data-memory buffers of the dry and wet signals (n samples each).
constexpr int32_t kMainLeft = 0x440, kMainRight = 0x580, kAuxLeft = 0x6C0, kAuxRight = 0x800;

// The masks keep a negative value in its own field: -1 becomes 0xFFFF instead of spilling into the
// flags and opcode.
inline uint32_t Op(uint8_t op, uint32_t flags = 0, uint32_t field = 0) {
    return uint32_t(op) << 24 | (flags & 0xFF) << 16 | (field & 0xFFFF);
}
inline uint32_t Op24(uint8_t op, uint32_t field) { return uint32_t(op) << 24 | (field & 0xFFFFFF); }
// Pair(0x580, 320) gives 0x05800140.
inline uint32_t Pair(uint32_t hi, uint32_t lo) { return (hi & 0xFFFF) << 16 | (lo & 0xFFFF); }

// Sets the input, output and byte count that later commands work on without naming them, so it has
// to come before a load, save, resample or envelope mix.
inline AudioCommand* SetBuffer(AudioCommand* at, int32_t in, int32_t out, int32_t bytes) {
    return Zp2AudioPut(at, Op(kAudioSetBuffer, 0, uint32_t(in)), Pair(uint32_t(out), uint32_t(bytes)));
}
// The same opcode as SetBuffer; with the aux flag its three fields are the further outputs of the
// envelope mix. It carries no byte count.
inline AudioCommand* SetAuxBuffer(AudioCommand* at, int32_t dryRight, int32_t wetLeft, int32_t wetRight) {
    return Zp2AudioPut(at, Op(kAudioSetBuffer, kAudioAux, uint32_t(dryRight)), Pair(uint32_t(wetLeft), uint32_t(wetRight)));
}
// Carries just the memory address; where the data lands and how much is loaded come from the last
// SetBuffer.
inline AudioCommand* LoadBuffer(AudioCommand* at, uint32_t memory) { return Zp2AudioPut(at, Op(kAudioLoadBuffer), memory); }
inline AudioCommand* LoadSwapped16(AudioCommand* at, uint32_t memory) {
    return Zp2AudioPut(at, Op(kAudioLoadSwapped16), memory);
}
inline AudioCommand* LoadCodebook(AudioCommand* at, int32_t bytes, uint32_t memory) {
    return Zp2AudioPut(at, Op24(kAudioLoadCodebook, uint32_t(bytes)), memory);
}
inline AudioCommand* ClearBuffer(AudioCommand* at, int32_t address, int32_t bytes) {
    return Zp2AudioPut(at, Op24(kAudioClearBuffer, uint32_t(address)), uint32_t(bytes) & 0xFFFF);
}
inline AudioCommand* MoveData(AudioCommand* at, int32_t from, int32_t to, int32_t bytes) {
    return Zp2AudioPut(at, Op24(kAudioMoveData, uint32_t(from)), Pair(uint32_t(to), uint32_t(bytes)));
}

inline AudioCommand* SaveBuffer(AudioCommand* at, uint32_t memory) { return Zp2AudioPut(at, Op(kAudioSaveBuffer), memory); }
// The gain is signed Q15 and the product is added to what out already holds. The length is that of
// the last SetBuffer.
inline AudioCommand* Mix(AudioCommand* at, int16_t gain, int32_t in, int32_t out) {
    return Zp2AudioPut(at, Op(kAudioMix, 0, uint16_t(gain)), Pair(uint32_t(in), uint32_t(out)));
}
inline AudioCommand* Interleave(AudioCommand* at, int32_t left, int32_t right) {
    return Zp2AudioPut(at, Op(kAudioInterleave), Pair(uint32_t(left), uint32_t(right)));
}

// Passes a parameter on to the filter's source, when it has one.
inline void PassOn(FilterHeader* filter, int32_t code, uint32_t value) {
    // A source word of 0 ends the chain, and the parameter is dropped there.
    if (filter->source) Zp2Param(filter->source, code, value);
}

}  // namespace zp2audio

// The audio command list as the audio library writes it and the host runs it,
// in place of the console's audio microcode.
#pragma once

#include <cstdint>

// One command: two host-order words. w0 holds the opcode (bits 24..31), the
// flags (16..23) and a 16- or 24-bit field; w1 an address below 4 GB or two
// 16-bit fields, high half first.
struct AudioCommand {
    uint32_t w0;
    uint32_t w1;
};
static_assert(sizeof(AudioCommand) == 8);

enum AudioOp : uint8_t {
    kAudioDecodeAdpcm = 1,
    kAudioClearBuffer = 2,
    kAudioEnvelopeMix = 3,
    kAudioLoadBuffer = 4,
    kAudioResample = 5,
    kAudioSaveBuffer = 6,
    kAudioSegment = 7,
    kAudioSetBuffer = 8,
    kAudioSetVolume = 9,
    kAudioMoveData = 10,
    kAudioLoadCodebook = 11,
    kAudioMix = 12,
    kAudioInterleave = 13,
    kAudioPoleFilter = 14,
    kAudioSetLoop = 15,
    kAudioLoadSwapped16 = 128,
};

// Flag bits of w0 bits 16..23.
enum AudioFlag : uint8_t {
    kAudioFirst = 0x01,
    kAudioLoop = 0x02,  // DecodeAdpcm
    kAudioLeft = 0x02,  // SetVolume
    kAudioVolume = 0x04,
    kAudioAux = 0x08,
};

// The data memory: 8 KiB addressed modulo 8,192, and slack after it that the
// contiguous transfers may run into.
constexpr uint32_t kAudioDmemSize = 8192;
constexpr uint32_t kAudioDmemSlack = 64;

extern "C" {
// Runs one audio command list (count 64-bit commands) on the calling game thread.
void zp2_audio_run_task(const void* list, int32_t count);

// Voice starts and players added, for the statistics line; the library counts them.
extern int32_t gAudioDbgStarts;
extern int32_t gAudioDbgPlayers;
}

// One 9-byte ADPCM frame to 16 samples. entry is the codebook entry the
// frame's predictor names (row a, then row b: 16 values); y2 and y1 are the
// two samples before the frame, oldest first.
void Zp2AdpcmFrame(const uint8_t frame[9], const int16_t entry[16], int16_t y2, int16_t y1, int16_t out[16]);

// Contiguous transfers cut at the end of the data memory's slack since start.
uint32_t Zp2AudioCutTransfers();

// The library's records hold addresses and routines as 32-bit words (all of
// them lie below 4 GB); this is the one turn between a word and a pointer.
template <typename T = void>
inline T* AudioPtr(uint32_t word) {
    return reinterpret_cast<T*>(uintptr_t(word));
}
inline uint32_t AudioWord(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
template <typename Fn>
inline uint32_t AudioRoutineWord(Fn* routine) {
    return uint32_t(reinterpret_cast<uintptr_t>(routine));
}
// Calls the routine of type Fn whose code address a record holds.
template <typename Fn, typename... A>
inline auto Zp2AudioCall(uint32_t routine, A... args) {
    return reinterpret_cast<Fn*>(uintptr_t(routine))(args...);
}

// An end the library's command writer may not pass (nullptr: none, the
// default). From the first command that would pass it nothing more is
// written that frame, and alAudioFrame returns the end it reached.
void Zp2AudioListEnd(const AudioCommand* end);
// Whether the frame being built, or the last one, stopped at that end.
bool Zp2AudioListStopped();

// The game's finished sound on its way to the platform's audio player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ship {
class Audio;
}

extern "C" {
// Queues one buffer of interleaved 16-bit stereo frames at 22,050 Hz, doubled
// to 44,100 Hz when the output runs at that rate and with the PC music added.
void zp2_audio_play(const void* samples, uint32_t bytes);
// Frames still queued, in 22,050 Hz frames; 0 without a working player.
int zp2_audio_buffered();
}

// Whether the output runs at 44,100 Hz (fixed at start).
bool Zp2PcMusicFullRate();

// The audio component, set by start-up.
extern std::shared_ptr<Ship::Audio> gAudio;
// 1 when the output was opened at 44,100 Hz: a PC music mode with its tracks
// was chosen at start. Set once, before the component is made.
extern bool gAudioRate;

// The platform player as the output path reaches it.
class Zp2AudioSink {
public:
    virtual ~Zp2AudioSink() = default;
    virtual bool IsInitialized() const = 0;
    // Frames queued, at the output rate.
    virtual int32_t Buffered() const = 0;
    virtual void Play(const uint8_t* data, size_t bytes) = 0;
};

// Puts another player in gAudio's place (tests); null goes back to gAudio's.
void Zp2SetAudioSink(Zp2AudioSink* sink);

#pragma once
// Sound output on SDL2: the producer queues interleaved 16-bit frames from
// any thread and SDL's audio thread plays them, with silence when they run out.

#include "portkit/audio/sample_queue.h"

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Ship {

enum AudioChannelsSetting : int32_t { audioStereo = 0, audioSurround51 = 1 };

struct AudioSettings {
    int32_t SampleRate = 44100;
    int32_t SampleLength = 1024;    // frames SDL asks for at a time
    int32_t DesiredBuffered = 2480; // frames the producer aims to keep queued
    Ship::AudioChannelsSetting AudioChannelsSetting = audioStereo;
};

class AudioPlayer {
  public:
    explicit AudioPlayer(const AudioSettings& settings);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Opens and starts the output device; false (and not initialised) when
    // SDL has no audio device to give.
    bool Init();
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }

    // Frames still queued, at the output rate.
    int32_t Buffered() const;
    // Queues bytes of interleaved s16 frames; a trailing partial frame is
    // dropped so that left and right never swap. Safe from any thread.
    void Play(const uint8_t* buf, size_t len);

    int32_t GetSampleRate() const { return mSettings.SampleRate; }
    int32_t GetSampleLength() const { return mSettings.SampleLength; }
    int32_t GetDesiredBuffered() const { return mSettings.DesiredBuffered; }
    int32_t GetNumOutputChannels() const { return mChannels; }

  private:
    static void Callback(void* self, Uint8* stream, int len);

    AudioSettings mSettings;
    int32_t mChannels;
    SampleQueue mQueue;
    std::mutex mDeviceMutex;
    SDL_AudioDeviceID mDevice = 0;
    std::atomic<bool> mInitialized{false};
};

}  // namespace Ship

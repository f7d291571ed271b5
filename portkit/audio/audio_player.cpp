/*
 * Carries sound from the producer to SDL through a byte queue: Play pushes whole frames, and SDL's
 * audio thread pulls them out through Callback. Nothing is queued until Init has opened the
 * device. The device has its own mutex, apart from the queue's.
 */
#include "portkit/audio/audio_player.h"

#include <SDL2/SDL.h>

namespace Ship {

// A frame is 4 bytes in stereo and 12 in 5.1 sound.
AudioPlayer::AudioPlayer(const AudioSettings& settings)
    : mSettings(settings),
      mChannels(settings.AudioChannelsSetting == audioSurround51 ? 6 : 2),
      mQueue(static_cast<size_t>(mChannels) * sizeof(int16_t)) {}

AudioPlayer::~AudioPlayer() {
    std::lock_guard lock(mDeviceMutex);
    // Closing the device ends the callbacks before the queue they read is destroyed.
    if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
}

bool AudioPlayer::Init() {
    std::lock_guard lock(mDeviceMutex);
    if (mDevice != 0) return true;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = mSettings.SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(mChannels);
    want.samples = static_cast<Uint16>(mSettings.SampleLength);
    want.callback = &AudioPlayer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts, so the queue's frames stay ours.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mDevice == 0) return false;
    mInitialized.store(true, std::memory_order_release);
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

int32_t AudioPlayer::Buffered() const { return static_cast<int32_t>(mQueue.BufferedFrames()); }

void AudioPlayer::Play(const uint8_t* buf, size_t len) {
    // Nothing would ever drain it.
    if (!IsInitialized()) return;
    size_t frame = static_cast<size_t>(mChannels) * sizeof(int16_t);
    // With 4-byte frames, 1027 bytes are cut to 1024.
    mQueue.Push(buf, len - len % frame);
}

void AudioPlayer::Callback(void* self, Uint8* stream, int len) {
    static_cast<AudioPlayer*>(self)->mQueue.Pull(stream, static_cast<size_t>(len));
}

}  // namespace Ship

// The platform audio player on SDL's disk output, for end-to-end tests run
// in a child process whose environment sets SDL_AUDIODRIVER=disk and
// SDL_DISKAUDIOFILE.
//
//   zp2test::OpenDiskAudio(false);      // 22,050 Hz
//   ... hand buffers to the output path ...
//   std::vector<int16_t> file = zp2test::CloseDiskAudio();
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/audioout/audioout.h"
#include "portkit/audio/audio.h"

namespace zp2test {

// Interleaved stereo frames without those where both channels are 0 (the
// disk output writes silence whenever its queue runs dry).
inline std::vector<int16_t> WithoutSilentFrames(const std::vector<int16_t>& s) {
    std::vector<int16_t> out;
    for (size_t f = 0; f + 1 < s.size(); f += 2) {
        if (s[f] == 0 && s[f + 1] == 0) continue;
        out.push_back(s[f]);
        out.push_back(s[f + 1]);
    }
    return out;
}

// gAudio on the disk output at 44,100 Hz (the output path doubling) or
// 22,050 Hz; whether its player started.
inline bool OpenDiskAudio(bool fullRate) {
    gAudioRate = fullRate;
    Ship::AudioSettings settings;
    settings.SampleRate = fullRate ? 44100 : 22050;
    settings.SampleLength = 1024;
    settings.DesiredBuffered = 2480;
    gAudio = std::make_shared<Ship::Audio>(settings);
    gAudio->Init();
    return gAudio->GetAudioPlayer() && gAudio->GetAudioPlayer()->IsInitialized();
}

// Waits until the player has played what it holds (the bound only ends a
// failure), closes it, which ends the file, and answers the file's samples.
// drained: whether it played everything.
inline std::vector<int16_t> CloseDiskAudio(bool* drained = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gAudio->GetAudioPlayer()->Buffered() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (drained) *drained = gAudio->GetAudioPlayer()->Buffered() == 0;
    gAudio.reset();
    std::ifstream file(std::getenv("SDL_DISKAUDIOFILE"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> got(bytes.size() / 2);
    std::memcpy(got.data(), bytes.data(), 2 * got.size());
    return got;
}

}  // namespace zp2test

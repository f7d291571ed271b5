// A platform player for the output path's seam that plays nothing and keeps
// every buffer queued, in order, for tests to look at. It puts itself in
// gAudio's place while it lives.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/audioout/audioout.h"

namespace zp2test {

class RecordingAudioPlayer : public Zp2AudioSink {
public:
    RecordingAudioPlayer() { Zp2SetAudioSink(this); }
    ~RecordingAudioPlayer() override { Zp2SetAudioSink(nullptr); }
    RecordingAudioPlayer(const RecordingAudioPlayer&) = delete;
    RecordingAudioPlayer& operator=(const RecordingAudioPlayer&) = delete;

    bool IsInitialized() const override { return initialized; }
    // Every frame played is still queued, plus what a test says lies ahead of them.
    int32_t Buffered() const override { return int32_t(Frames()) + alsoQueued; }
    void Play(const uint8_t* data, size_t bytes) override {
        std::vector<int16_t> b(bytes / 2);
        std::memcpy(b.data(), data, b.size() * 2);
        buffers.push_back(std::move(b));
        pointers.push_back(data);
    }

    // Stereo frames played so far.
    size_t Frames() const {
        size_t n = 0;
        for (const auto& b : buffers) n += b.size() / 2;
        return n;
    }
    // Every sample played, in order.
    std::vector<int16_t> All() const {
        std::vector<int16_t> all;
        for (const auto& b : buffers) all.insert(all.end(), b.begin(), b.end());
        return all;
    }

    bool initialized = true;
    int32_t alsoQueued = 0;
    std::vector<std::vector<int16_t>> buffers;
    std::vector<const uint8_t*> pointers;  // where each buffer was played from
};

}  // namespace zp2test

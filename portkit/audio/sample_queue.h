#pragma once
// The queue between the thread that produces sound and the audio device's
// own thread: bytes in at one end, whole frames counted, silence when empty.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Ship {

class SampleQueue {
  public:
    explicit SampleQueue(size_t bytesPerFrame) : mBytesPerFrame(bytesPerFrame) {}

    void Push(const uint8_t* data, size_t bytes);
    // Fills out completely: queued bytes first, then silence. Returns the
    // number of queued bytes it took.
    size_t Pull(uint8_t* out, size_t bytes);
    // Whole frames still queued.
    size_t BufferedFrames() const;

  private:
    size_t mBytesPerFrame;
    mutable std::mutex mMutex;
    std::vector<uint8_t> mBytes;
    size_t mRead = 0;
};

}  // namespace Ship

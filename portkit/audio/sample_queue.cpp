#include "portkit/audio/sample_queue.h"

#include <algorithm>
#include <cstring>

namespace Ship {

void SampleQueue::Push(const uint8_t* data, size_t bytes) {
    if (data == nullptr || bytes == 0) return;
    std::lock_guard lock(mMutex);
    // Drop what was already played before growing, so the buffer stays near
    // the largest backlog instead of growing with every push.
    if (mRead > 0 && mRead >= mBytes.size() / 2) {
        mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(mRead));
        mRead = 0;
    }
    mBytes.insert(mBytes.end(), data, data + bytes);
}

size_t SampleQueue::Pull(uint8_t* out, size_t bytes) {
    if (out == nullptr || bytes == 0) return 0;
    std::lock_guard lock(mMutex);
    size_t take = std::min(bytes, mBytes.size() - mRead);
    if (take > 0) std::memcpy(out, mBytes.data() + mRead, take);
    std::memset(out + take, 0, bytes - take);
    mRead += take;
    if (mRead == mBytes.size()) {
        mBytes.clear();
        mRead = 0;
    }
    return take;
}

size_t SampleQueue::BufferedFrames() const {
    std::lock_guard lock(mMutex);
    return (mBytes.size() - mRead) / mBytesPerFrame;
}

}  // namespace Ship

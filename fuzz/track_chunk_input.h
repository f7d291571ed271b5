// The input of the track-chunk targets: the header offset and the file's
// length (taken modulo what is left of the input) as host-order words, then
// the file, copied into a buffer of exactly its length so that any reach
// past it is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

struct TrackChunkInput {
    uint32_t header = 0, length = 0;
    std::unique_ptr<uint8_t[]> file;

    // False when the input is too short to hold the two words.
    bool Read(const uint8_t* data, size_t size) {
        if (size < 8) return false;
        std::memcpy(&header, data, 4);
        std::memcpy(&length, data + 4, 4);
        const size_t rest = size - 8;
        length = uint32_t(length % (rest + 1));
        file.reset(new uint8_t[length ? length : 1]);
        std::memcpy(file.get(), data + 8, length);
        return true;
    }
};

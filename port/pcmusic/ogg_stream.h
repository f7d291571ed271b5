// One PC soundtrack file as the music player reads it: its length and rate,
// and its samples as interleaved 16-bit stereo (a mono file on both sides).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PcmDecoder {
public:
    virtual ~PcmDecoder() = default;
    // Samples per channel, and samples per second; both checked at open.
    virtual int32_t Length() const = 0;
    virtual int32_t Rate() const = 0;
    // Decodes up to frames stereo frames into out (2 x frames values); the
    // frames written, 0 at the end.
    virtual int32_t Decode(int16_t* out, int32_t frames) = 0;
};

// Null when the file cannot be opened; error is then vorbisfile's error, or
// 0 when it opened but its rate or length is unusable (0, a rate above
// 192,000 Hz, a length past 2^31 - 1).
std::unique_ptr<PcmDecoder> Zp2OpenOggFile(const std::string& path, int* error);
// The same over bytes in memory, which must outlive the decoder.
std::unique_ptr<PcmDecoder> Zp2OpenOggMemory(const uint8_t* data, size_t size, int* error);

// Ogg Vorbis files made at test time with libvorbis's encoder, and its
// vorbisfile decoder as the reference the player's decoder is held to.
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

using OggBytes = std::vector<uint8_t>;

// Encodes interleaved samples (channels 1 or 2) at rate Hz, quality 0.4.
OggBytes EncodeOgg(const std::vector<int16_t>& interleaved, int channels, int rate);
// A test tone: frames frames of two sines (left 440 Hz, right 660 Hz; mono the left).
std::vector<int16_t> ToneSamples(int frames, int channels, int rate);

struct OggReference {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int64_t length = 0;            // samples per channel
    std::vector<int16_t> stereo;   // every frame, mono on both sides
};
OggReference DecodeOggReference(const OggBytes& file);

// The same file with the identification header's rate changed and the first
// page's checksum made right again.
OggBytes WithOggRate(OggBytes file, uint32_t rate);
// The same file with its last page's granule position (the length a decoder
// reports) changed, checksum made right.
OggBytes WithOggLastGranule(OggBytes file, int64_t granule);
// The same file with the comment header's vendor length changed, checksum made right.
OggBytes WithOggVendorLength(OggBytes file, uint32_t length);

}  // namespace zp2test

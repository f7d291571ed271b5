// WAV files built chunk by chunk, for the PC effects' reader and loader.
//   zp2test::MonoWav(samples)                       a mono 16-bit PCM file
//   zp2test::WavFile({FmtChunk(3, 1, 32), DataChunk(samples)})
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp2test {

struct WavChunk {
    std::string id;  // four characters
    std::vector<uint8_t> body;
    int64_t sizeField = -1;  // the size word written; -1: the body's size
};

inline void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

inline WavChunk FmtChunk(uint16_t format = 1, uint16_t channels = 1, uint16_t bits = 16, uint32_t rate = 22050) {
    WavChunk c{"fmt ", {}};
    PutLe(c.body, format, 2);
    PutLe(c.body, channels, 2);
    PutLe(c.body, rate, 4);
    PutLe(c.body, uint64_t(rate) * channels * bits / 8, 4);
    PutLe(c.body, uint64_t(channels) * bits / 8, 2);
    PutLe(c.body, bits, 2);
    return c;
}

inline WavChunk DataChunk(const std::vector<int16_t>& samples) {
    WavChunk c{"data", {}};
    for (int16_t s : samples) PutLe(c.body, uint16_t(s), 2);
    return c;
}

// "RIFF", its size, "WAVE", then each chunk padded to an even size.
inline std::vector<uint8_t> WavFile(const std::vector<WavChunk>& chunks) {
    std::vector<uint8_t> body;
    for (const WavChunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        PutLe(body, c.sizeField >= 0 ? uint64_t(c.sizeField) : c.body.size(), 4);
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLe(out, body.size() + 4, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> MonoWav(const std::vector<int16_t>& samples) {
    return WavFile({FmtChunk(), DataChunk(samples)});
}

}  // namespace zp2test

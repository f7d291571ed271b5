// Sound bank files in the format the bank set-up converts: each field once,
// rendered either as the ROM holds it (big-endian offsets) or as the audio
// library must find it (host order, offsets as addresses, wave data offsets
// as ROM addresses).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace zp2test {

class BankFile {
public:
    enum Kind { kValue, kOffset, kSampleOffset, kBytes };
    BankFile& At(uint32_t offset) {
        pos_ = offset;
        return *this;
    }
    BankFile& U16(uint16_t v) { return Add(2, v, kValue); }
    BankFile& U32(uint32_t v) { return Add(4, v, kValue); }
    BankFile& Off(uint32_t v) { return Add(4, v, kOffset); }
    BankFile& SampleOff(uint32_t v) { return Add(4, v, kSampleOffset); }
    BankFile& Bytes(std::vector<uint8_t> b) {
        fields_.push_back({pos_, uint32_t(b.size()), 0, kBytes, std::move(b)});
        pos_ += uint32_t(fields_.back().bytes.size());
        return *this;
    }
    std::vector<uint8_t> Rom(uint32_t size) const { return Render(size, false, 0, 0); }
    std::vector<uint8_t> Host(uint32_t size, uint32_t file, uint32_t sampleRom) const {
        return Render(size, true, file, sampleRom);
    }

private:
    struct Field {
        uint32_t pos, width, value;
        Kind kind;
        std::vector<uint8_t> bytes;
    };
    BankFile& Add(uint32_t width, uint32_t v, Kind kind) {
        fields_.push_back({pos_, width, v, kind, {}});
        pos_ += width;
        return *this;
    }
    std::vector<uint8_t> Render(uint32_t size, bool host, uint32_t file, uint32_t sampleRom) const {
        std::vector<uint8_t> out(size, 0);
        for (const Field& f : fields_) {
            if (f.kind == kBytes) {
                std::memcpy(&out[f.pos], f.bytes.data(), f.bytes.size());
                continue;
            }
            uint32_t v = f.value;
            if (host && f.kind == kOffset && v) v += file;
            if (host && f.kind == kSampleOffset) v += sampleRom;
            for (uint32_t i = 0; i < f.width; ++i)
                out[f.pos + i] = uint8_t(v >> 8 * (host ? i : f.width - 1 - i));
        }
        return out;
    }
    uint32_t pos_ = 0;
    std::vector<Field> fields_;
};

}  // namespace zp2test

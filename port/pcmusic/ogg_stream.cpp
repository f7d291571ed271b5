// The soundtrack decoder on Debian's libvorbisfile. (stb_vorbis 1.22, as
// packaged, leaks on a file cut short and allocates from unchecked header
// sizes; vorbisfile is kept up to date by the distribution.)
#include "port/pcmusic/ogg_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace {

constexpr long kMaxRate = 192000;

// Bytes in memory as vorbisfile's data source.
struct Memory {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

size_t MemRead(void* to, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (m->size - m->at) / size);
    if (n > 0) std::memcpy(to, m->data + m->at, n * size);
    m->at += n * size;
    return n;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->size);
    if (offset > int64_t(m->size) || offset < -int64_t(m->size)) return -1;
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(m->size)) return -1;
    m->at = size_t(to);
    return 0;
}

long MemTell(void* source) { return long(static_cast<Memory*>(source)->at); }

int16_t ToS16(float x) {
    // vorbisfile's own rounding of floats to 16 bits.
    const float v = std::floor(x * 32768.0f + 0.5f);
    return v > 32767.0f ? int16_t(32767) : v < -32768.0f ? int16_t(-32768) : int16_t(v);
}

class VorbisDecoder : public PcmDecoder {
public:
    ~VorbisDecoder() override {
        if (mOpen) ov_clear(&mVf);
    }
    int32_t Length() const override { return mLength; }
    int32_t Rate() const override { return mRate; }
    int32_t Decode(int16_t* out, int32_t frames) override {
        while (frames > 0) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&mVf, &pcm, frames, &link);
            if (got == OV_HOLE) continue;  // a gap in the data: read on
            if (got <= 0 || got > frames) return 0;
            const vorbis_info* vi = ov_info(&mVf, link);
            const int channels = vi ? vi->channels : 0;
            if (channels <= 0) return 0;
            // Mono on both sides; of more channels, the front left and right
            // (in Vorbis order the centre comes second for 3 and 5 to 8).
            const int right = channels == 1 ? 0 : (channels == 3 || (channels >= 5 && channels <= 8)) ? 2 : 1;
            for (long i = 0; i < got; ++i) {
                out[2 * i] = ToS16(pcm[0][i]);
                out[2 * i + 1] = ToS16(pcm[right][i]);
            }
            return int32_t(got);
        }
        return 0;
    }

    // What the header gives, checked; error is what the player logs.
    bool Take(int opened, int* error) {
        *error = opened;
        if (opened != 0) return false;
        mOpen = true;
        const vorbis_info* vi = ov_info(&mVf, -1);
        const ogg_int64_t length = ov_pcm_total(&mVf, -1);
        *error = 0;
        if (!vi || vi->rate <= 0 || vi->rate > kMaxRate || length <= 0 || length > INT32_MAX) return false;
        mRate = int32_t(vi->rate);
        mLength = int32_t(length);
        return true;
    }

    OggVorbis_File mVf{};
    Memory mMemory;

private:
    bool mOpen = false;
    int32_t mLength = 0, mRate = 0;
};

}  // namespace

std::unique_ptr<PcmDecoder> Zp2OpenOggFile(const std::string& path, int* error) {
    auto d = std::make_unique<VorbisDecoder>();
    if (!d->Take(ov_fopen(path.c_str(), &d->mVf), error)) return nullptr;
    return d;
}

std::unique_ptr<PcmDecoder> Zp2OpenOggMemory(const uint8_t* data, size_t size, int* error) {
    auto d = std::make_unique<VorbisDecoder>();
    d->mMemory = {data, size, 0};
    const ov_callbacks callbacks = {MemRead, MemSeek, nullptr, MemTell};
    if (!d->Take(ov_open_callbacks(&d->mMemory, &d->mVf, nullptr, 0, callbacks), error)) return nullptr;
    return d;
}

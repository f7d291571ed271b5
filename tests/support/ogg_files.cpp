/*
 * Encodes PCM samples as Ogg Vorbis in memory, decodes such files back with vorbisfile, and
 * rewrites single header fields in finished ones. Encoding turns samples into packets, packets
 * into pages, and pages into one byte vector; decoding reads that vector through callbacks that
 * act as a file. The field changers find their page from the page lengths, overwrite bytes in
 * their own copy, and renew the page's checksum last, because it covers the changed bytes.
 */
#include "tests/support/ogg_files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace zp2test {

namespace {

// Copies the page at once, because libogg's page only points into the stream's buffers, which
// later calls on the stream reuse.
void Append(OggBytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Ogg's page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, from 0.
uint32_t PageCrc(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Reader {
    const OggBytes* file;
    size_t at = 0;
};

// Follows fread: near the end it copies what is left, so with 10 bytes left and 8,192 asked for at
// size 1 it returns 10, and the next call returns 0.
size_t ReadCb(void* to, size_t size, size_t count, void* src) {
    auto* r = static_cast<Reader*>(src);
    size_t want = size * count, left = r->file->size() - r->at;
    if (want > left) want = left;
    std::memcpy(to, r->file->data() + r->at, want);
    r->at += want;
    return size ? want / size : 0;
}

// A target equal to the file's size is accepted, since vorbisfile seeks to the end to learn the
// length. A refused seek leaves the position alone.
int SeekCb(void* src, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(src);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(r->at) : int64_t(r->file->size());
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(r->file->size())) return -1;
    r->at = size_t(to);
    return 0;
}

long TellCb(void* src) { return long(static_cast<Reader*>(src)->at); }

}  // namespace

OggBytes EncodeOgg(const std::vector<int16_t>& interleaved, int channels, int rate) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    OggBytes out;
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    // Flushing ends the header pages here, as Vorbis needs audio to begin on a fresh page. libogg
    // gives the first packet its own page, which WithOggRate and WithOggVendorLength count on.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    const size_t frames = interleaved.size() / size_t(channels);
    size_t at = 0;
    bool done = false;
    while (!done) {
        // 2,500 frames go in as 1,024, 1,024 and 452; the fourth pass gets 0, which tells
        // libvorbis that the input has ended.
        const size_t chunk = std::min<size_t>(1024, frames - at);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(chunk));
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = float(interleaved[(at + i) * size_t(channels) + size_t(c)]) / 32768.0f;
            vorbis_analysis_wrote(&vd, int(chunk));
            at += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) done = true;
                }
            }
        }
        if (chunk == 0) {
            while (ogg_stream_flush(&os, &page)) Append(out, page);
            done = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    // The info goes last, because the analysis state cleared above refers to it.
    vorbis_info_clear(&vi);
    return out;
}

std::vector<int16_t> ToneSamples(int frames, int channels, int rate) {
    std::vector<int16_t> s;
    s.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        s.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * t))));
        if (channels == 2) s.push_back(int16_t(std::lround(9000 * std::sin(2 * M_PI * 660 * t))));
    }
    return s;
}

OggReference DecodeOggReference(const OggBytes& file) {
    OggReference ref;
    Reader r{&file};
    OggVorbis_File vf;
    if (ov_open_callbacks(&r, &vf, nullptr, 0, {ReadCb, SeekCb, nullptr, TellCb}) != 0) return ref;
    const vorbis_info* vi = ov_info(&vf, -1);
    ref.rate = int(vi->rate);
    ref.channels = vi->channels;
    ref.length = ov_pcm_total(&vf, -1);
    char buf[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 16-bit, signed samples. got counts bytes: 4,096 in stereo are
        // 1,024 frames. Zero means the end and a negative value an error; both end the loop.
        long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (got <= 0) break;
        const auto* s = reinterpret_cast<const int16_t*>(buf);
        for (long i = 0; i < got / 2; i += ref.channels) {
            ref.stereo.push_back(s[i]);
            ref.stereo.push_back(ref.channels == 2 ? s[i + 1] : s[i]);
        }
    }
    ov_clear(&vf);
    ref.ok = true;
    return ref;
}

namespace {

// The body's length is the sum of the segment table's entries: entries 255 and 10 give 27 + 2 +
// 265 = 294. at must be the start of a page.
size_t PageLength(const OggBytes& file, size_t at) {
    const size_t segments = file[at + 26];
    size_t n = 27 + segments;
    for (size_t i = 0; i < segments; ++i) n += file[at + 27 + i];
    return n;
}

void FixCrc(OggBytes& file, size_t at) {
    // The checksum is defined over the page with this field zero, so the old value must go before
    // PageCrc runs.
    std::memset(&file[at + 22], 0, 4);
    const uint32_t crc = PageCrc(file.data() + at, PageLength(file, at));
    for (int b = 0; b < 4; ++b) file[at + 22 + size_t(b)] = uint8_t(crc >> (8 * b));
}

}  // namespace

OggBytes WithOggLastGranule(OggBytes file, int64_t granule) {
    size_t last = 0;
    for (size_t at = 0; at + 27 <= file.size(); at += PageLength(file, at)) last = at;
    // Little-endian at byte 6 of the page header: 1,000 is stored as E8 03 and six zeros, -1 as
    // eight FF bytes.
    for (int b = 0; b < 8; ++b) file[last + 6 + size_t(b)] = uint8_t(uint64_t(granule) >> (8 * b));
    FixCrc(file, last);
    return file;
}

OggBytes WithOggRate(OggBytes file, uint32_t rate) {
    // The first page holds only the identification header: "OggS" page
    // header, its segment table, then 0x01 "vorbis", version, channels, rate.
    const size_t at = 27 + size_t(file[26]) + 12;
    // With a one-entry segment table the rate starts at byte 40, and 48,000 is stored as 80 BB 00
    // 00.
    for (int b = 0; b < 4; ++b) file[at + size_t(b)] = uint8_t(rate >> (8 * b));
    FixCrc(file, 0);
    return file;
}

OggBytes WithOggVendorLength(OggBytes file, uint32_t length) {
    // The comment header opens the second page: 0x03 "vorbis", then the
    // vendor string's length.
    const size_t page = PageLength(file, 0);
    const size_t at = page + 27 + size_t(file[page + 26]) + 7;
    for (int b = 0; b < 4; ++b) file[at + size_t(b)] = uint8_t(length >> (8 * b));
    FixCrc(file, page);
    return file;
}

}  // namespace zp2test

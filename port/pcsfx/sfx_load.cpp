#include "port/pcsfx/sfx_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "audiolib/host_audio.h"
#include "port/pcsfx/wav.h"
#include "port/romdata/romdata.h"

namespace fs = std::filesystem;

namespace {

// The longest recording is about 213 KB: a larger file is not one of them,
// and start-up must not read it whole.
constexpr uintmax_t kMaxRecordingBytes = 16u << 20;
constexpr uint32_t kPoolSlack = 32;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::optional<std::vector<uint8_t>> ReadRecording(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxRecordingBytes) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
    return bytes;
}

// The sound's own N64 sample from the ROM image: its sample count, and its
// first `decode` samples decoded (whole frames); 0 when its table is not one
// the decoder can read.
size_t DecodeN64(const WaveTable& own, int64_t decode, std::vector<int16_t>& out) {
    if (own.type != kWaveAdpcm || own.length <= 8 || own.book == 0) return 0;
    const AdpcmBook& book = *AudioPtr<AdpcmBook>(own.book);
    if (book.order != 2 || book.predictors < 1 || book.predictors > 16) return 0;
    uint32_t romSize = 0;
    const uint8_t* rom = zp2_rom(&romSize);
    const uint64_t start = own.base & 0x0FFFFFFF, length = uint64_t(own.length);
    if (!rom || start + length > romSize) return 0;
    const int16_t* entries = reinterpret_cast<const int16_t*>(&book + 1);
    const size_t frames = size_t(length / 9);
    out.assign(frames * 16, 0);
    int16_t y2 = 0, y1 = 0;
    for (size_t f = 0; f < frames && int64_t(16 * f) < decode; ++f) {
        const uint8_t* frame = rom + start + 9 * f;
        int predictor = frame[0] & 15;
        if (predictor >= book.predictors) predictor = 0;
        int16_t* o = out.data() + 16 * f;
        Zp2AdpcmFrame(frame, entries + 16 * predictor, y2, y1, o);
        y2 = o[14];
        y1 = o[15];
    }
    return out.size();
}

// Halves away from zero. Exact: the value is far below 2^52, so taking off
// its whole part loses nothing.
double RoundHalfAway(double x) {
    const double whole = double(int64_t(x)), part = x - whole;
    return part >= 0.5 ? whole + 1 : part <= -0.5 ? whole - 1 : whole;
}

// Where the recording lies over the N64 sample: [from, to).
struct Overlap {
    int64_t from, to;
};
Overlap OverlapOf(const std::vector<int16_t>& recording, const PcSfxMatch& row, size_t n64) {
    return {std::max<int64_t>(-row.offset, 0), std::min<int64_t>(int64_t(recording.size()) - row.offset, int64_t(n64))};
}

// The recording, less its mean and scaled, over the N64 sample where they overlap.
void Overlay(const std::vector<int16_t>& recording, const PcSfxMatch& row, Overlap o, std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : recording) sum += s;
    const double mean = sum / double(recording.size());
    for (int64_t i = o.from; i < o.to; ++i) {
        const double v = RoundHalfAway((recording[size_t(i + row.offset)] - mean) * row.scale / 1000.0);
        samples[size_t(i)] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
}

void Dump(int id, const uint8_t* bytes, size_t size) {
    const char* folder = std::getenv("ZP2_PCSFX_DUMP");
    if (!folder || !*folder) return;
    char name[64];
    std::snprintf(name, sizeof name, "/%03d.raw", id);
    if (FILE* f = std::fopen((folder + std::string(name)).c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

enum class Row { Skipped, Placed, PoolFull };

Row LoadRow(const PcSfxMatch& row, const std::map<std::string, std::string>& files, const uint32_t* sounds,
            PcSfxStore& store) {
    if (row.id < 0 || row.id >= kPcSfxSounds || sounds[row.id] == 0 || store.ready[row.id]) return Row::Skipped;
    const uint32_t ownWord = AudioPtr<Sound>(sounds[row.id])->waveTable;
    const auto file = files.find(Lower(row.file));
    if (ownWord == 0 || file == files.end()) return Row::Skipped;
    const WaveTable& own = *AudioPtr<WaveTable>(ownWord);
    const std::optional<std::vector<uint8_t>> bytes = ReadRecording(file->second);
    std::vector<int16_t> recording;
    if (!bytes || !Zp2ReadWav(bytes->data(), bytes->size(), recording)) return Row::Skipped;
    if (row.recording != kAsFound && recording.size() != size_t(row.recording)) return Row::Skipped;
    // The N64 decode is kept only outside the overlap: after its end, it is
    // needed from the start (each frame follows from the last).
    std::vector<int16_t> samples;
    const size_t n64 = size_t(own.length > 8 ? own.length / 9 * 16 : 0);
    if (n64 == 0 || (row.n64 != kAsFound && n64 != size_t(row.n64))) return Row::Skipped;
    const Overlap overlap = OverlapOf(recording, row, n64);
    // Only a recording that shares more than 255 samples with it is the same sound.
    if (overlap.to - overlap.from <= 255) return Row::Skipped;
    if (DecodeN64(own, overlap.to < int64_t(n64) ? int64_t(n64) : overlap.from, samples) == 0) return Row::Skipped;
    Overlay(recording, row, overlap, samples);

    const uint64_t place = (uint64_t(store.used) + 31) / 16 * 16, bytesOut = 2 * uint64_t(samples.size());
    if (place + bytesOut > store.poolBytes - kPoolSlack) return Row::PoolFull;
    uint8_t* at = store.pool + place;
    for (size_t k = 0; k < samples.size(); ++k) {
        at[2 * k] = uint8_t(uint16_t(samples[k]) >> 8);
        at[2 * k + 1] = uint8_t(samples[k]);
    }
    store.used = uint32_t(place + bytesOut);
    WaveTable& raw = store.tables[row.id];
    raw = WaveTable{};
    raw.base = AudioWord(at);
    raw.length = int32_t(bytesOut);
    raw.type = kWaveRaw16;
    raw.flags = own.flags;
    raw.loop = own.loop;
    store.ready[row.id] = true;
    ++store.readyCount;
    Dump(row.id, at, size_t(bytesOut));
    return Row::Placed;
}

}  // namespace

std::string Zp2PcSfxFolder(const std::string& musicDir) {
    if (musicDir.empty()) return {};
    std::error_code absEc;
    fs::path at = fs::absolute(musicDir, absEc).lexically_normal();
    if (at.filename().empty() && at.has_relative_path()) at = at.parent_path();  // a trailing separator
    for (int level = 0; level < 5; ++level) {
        std::error_code ec;
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (Lower(it->path().filename().string()) == "wavs" && it->is_directory(typeEc)) return it->path().string();
        }
        if (!at.has_relative_path()) break;  // the root
        at = at.parent_path();
    }
    return {};
}

void Zp2PcSfxLoadRows(const std::string& folder, const uint32_t* sounds, PcSfxStore& store,
                      std::span<const PcSfxMatch> rows) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.emplace(Lower(it->path().filename().string()), it->path().string());
    for (const PcSfxMatch& row : rows)
        if (LoadRow(row, files, sounds, store) == Row::PoolFull) break;
}

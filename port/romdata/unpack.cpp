#include "port/romdata/unpack.h"

#include "port/romdata/big_endian.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"

namespace {

constexpr const char* kUnexpected = "ROM check failed: unexpected code block";
constexpr const char* kShort = "ROM check failed: could not unpack a code block";

// Where a packed region's data lies; null when its header is not what the table says.
const uint8_t* PackedData(const std::vector<uint8_t>& rom, const Zp2Region& r, uint32_t& packed) {
    // Sums of ROM fields are taken in 64 bits, so a huge size word cannot wrap past the check.
    if (uint64_t(r.romOffset) + 12 > rom.size()) return nullptr;
    const uint8_t* h = rom.data() + r.romOffset;
    packed = Zp2Be32(h + 8);
    if (Zp2Be32(h + 4) != r.size || uint64_t(r.romOffset) + packed + 12 > rom.size()) return nullptr;
    return h + 12;
}

std::vector<uint8_t> Unpack(const Zp2Region& r, const uint8_t* data, uint32_t packed) {
    if (r.packing == 1) return Zp2UnLzss(data, packed, r.size);
    return UnLzhuf().Run(data, packed, r.size);
}

// Waits for every job still running when it goes, so that none outlives the
// image it writes into, whatever is thrown.
struct Running {
    std::vector<std::future<void>> jobs;
    ~Running() {
        for (std::future<void>& f : jobs)
            if (f.valid()) f.wait();
    }
};

}  // namespace

std::string Zp2UnpackRegions(const std::vector<uint8_t>& rom, Image& out, const Zp2RunBeside& beside) {
    Image img;
    const uint8_t* data[5] = {};
    uint32_t packed[5] = {};
    bool sound[5] = {};
    size_t largest = 5;
    for (size_t i = 0; i < 5; ++i) {
        const Zp2Region& r = kRegions[i];
        if (r.packing == 0) {
            sound[i] = uint64_t(r.romOffset) + r.size <= rom.size();
            continue;
        }
        data[i] = PackedData(rom, r, packed[i]);
        sound[i] = data[i] != nullptr;
        if (sound[i] && (largest == 5 || r.size > kRegions[largest].size)) largest = i;
    }

    // The regions do not depend on each other: a sound one is unpacked even
    // when an earlier one failed, and the first failure in table order is
    // the answer, as if they had been unpacked one after the other.
    Running running;
    for (size_t i = 0; i < 5; ++i) {
        if (!data[i] || i == largest) continue;
        auto job = [&img, &data, &packed, i] { img.region[i] = Unpack(kRegions[i], data[i], packed[i]); };
        if (beside) running.jobs.push_back(beside(job));
        else job();
    }
    if (largest < 5) img.region[largest] = Unpack(kRegions[largest], data[largest], packed[largest]);
    for (std::future<void>& f : running.jobs) f.get();

    for (size_t i = 0; i < 5; ++i) {
        const Zp2Region& r = kRegions[i];
        if (!sound[i]) return kUnexpected;
        if (r.packing == 0)
            img.region[i].assign(rom.begin() + r.romOffset, rom.begin() + r.romOffset + r.size);
        else if (img.region[i].size() < r.size)
            return kShort;
    }
    out = std::move(img);
    return {};
}

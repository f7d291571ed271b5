// The ROM check on a raw image: the byte-order step and WhyNotOurs.
//
// Input: one flag byte, then the file's bytes. With bit 0 set the bytes are
// also checked padded with zeros (or cut) to the supported size, so that the
// size test can pass. The padding is added after the byte-order step (zeros
// read the same in every order), which keeps a run fast.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/rom_reasons.h"
#include "port/romdata/rom_intake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool padded = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (bytes.size() > kZp2RomSize) bytes.resize(kZp2RomSize);

    // Any bytes at all, header or not, get one of the reasons.
    const auto check = [](const std::vector<uint8_t>& image) {
        const std::string why = WhyNotOurs(image);
        ZP2_FUZZ_CHECK(why.empty() || zp2fuzz::kNotOursReasons.count(why));
        ZP2_FUZZ_CHECK(why.empty() == Zp2IsSupportedRom(image));
    };
    check(bytes);

    // The start and the tail are kept to compare; a full copy of a padded
    // image would only slow the run.
    const size_t head = std::min<size_t>(bytes.size(), 4096);
    const std::vector<uint8_t> before(bytes.begin(), bytes.begin() + head);
    const std::vector<uint8_t> tail(bytes.end() - std::min<size_t>(bytes.size(), 4), bytes.end());
    const Zp2ByteOrder order = Zp2DetectByteOrder(bytes.data(), bytes.size());
    const bool converted = Zp2ToBigEndian(bytes);
    ZP2_FUZZ_CHECK(converted == (order != Zp2ByteOrder::None));
    ZP2_FUZZ_CHECK(bytes.size() >= head);
    if (!converted) {
        ZP2_FUZZ_CHECK(std::equal(before.begin(), before.end(), bytes.begin()));
        return 0;
    }
    static const uint8_t kMark[4] = {0x80, 0x37, 0x12, 0x40};
    ZP2_FUZZ_CHECK(std::memcmp(bytes.data(), kMark, 4) == 0);
    // Whole pairs or words are moved; a trailing partial group stays.
    const size_t group = order == Zp2ByteOrder::Swapped16 ? 2 : order == Zp2ByteOrder::Reversed32 ? 4 : 1;
    for (size_t i = 0; i + group <= head; i += group)
        for (size_t k = 0; k < group; ++k) {
            const size_t from = group == 2 ? (k ^ 1) : group == 4 ? 3 - k : k;
            ZP2_FUZZ_CHECK(bytes[i + k] == before[i + from]);
        }
    for (size_t i = bytes.size() / group * group; i < bytes.size(); ++i)
        ZP2_FUZZ_CHECK(bytes[i] == tail[tail.size() - (bytes.size() - i)]);

    check(bytes);
    if (padded) {
        // One padded image for all runs; only what the last run wrote is cleared.
        static std::vector<uint8_t> image(kZp2RomSize);
        static size_t dirty = 0;
        std::fill(image.begin(), image.begin() + dirty, 0);
        std::copy(bytes.begin(), bytes.end(), image.begin());
        dirty = bytes.size();
        check(image);
    }
    return 0;
}

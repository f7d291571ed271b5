// Under ZP2_GAME_LZHUF (set for this whole binary: the switch is read once)
// the game's own decoder does the work and each request is compared with
// ours one call later.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"

namespace {

std::vector<std::string> sLines;
void Capture(const char* text, size_t len, void*) { sLines.emplace_back(text, len); }

TEST(GameLzhufCheck, ThreeRequestsLogTwoComparisons) {
    std::vector<uint8_t> data = zp2test::SyntheticFiller(3000, 4);
    std::vector<uint8_t> rom(1 << 20, 0);
    std::vector<uint8_t> packed = zp2test::EncodeLzhuf(data);
    std::memcpy(&rom[0x400], packed.data(), packed.size());
    Zp2InstallImage(std::move(rom), Image{});
    EXPECT_EQ(zp2_lzhuf_stream_active(), 0);
    EXPECT_EQ(zp2_lzhuf_stream_begin(0x400), 0);

    sLines.clear();
    Zp2SetLogSink(Capture, nullptr);
    std::vector<uint8_t> a(3000), b(2000), c(10);
    EXPECT_EQ(zp2_unlzhuf(0xB0000400, a.data(), 3000), 0);
    std::memcpy(a.data(), data.data(), 3000);  // the game's decoder agrees
    EXPECT_EQ(zp2_unlzhuf(0x400, b.data(), 2000), 0);
    std::memcpy(b.data(), data.data(), 2000);
    b[0x5A1] ^= 1;
    b[1999] ^= 1;
    EXPECT_EQ(zp2_unlzhuf(0x400, c.data(), 10), 0);
    Zp2SetLogSink(nullptr, nullptr);

    ASSERT_EQ(sLines.size(), 2u);
    EXPECT_EQ(sLines[0], "[zp2] LZHUF check ROM 00000400 (3000 bytes): 0 differ, first at FFFFFFFFFFFFFFFF\n");
    EXPECT_EQ(sLines[1], "[zp2] LZHUF check ROM 00000400 (2000 bytes): 2 differ, first at 5A1\n");
}

}  // namespace

// The pan and effect table comes from the game's own data when the image
// holds it. Its own program: the table is filled once per process.
#include <gtest/gtest.h>

#include <vector>

#include "port/romdata/image.h"
#include "tests/audiolib/synth_rig.h"
#include "tests/support/synthetic_rom.h"

namespace {

TEST(EqpowerImage, TheGamesTableIsTakenWhenTheImageHoldsIt) {
    zp2test::SyntheticRom rom;
    std::vector<uint8_t> table;
    auto value = [](int i) { return int16_t(i == 5 ? -1234 : 30000 - 200 * i); };
    for (int i = 0; i < 128; ++i) {
        table.push_back(uint8_t(uint16_t(value(i)) >> 8));
        table.push_back(uint8_t(value(i)));
    }
    rom.PutBytes(0x80095470, table);
    Image image;
    for (int i = 0; i < 5; ++i) image.region[size_t(i)] = rom.Region(i);
    Zp2InstallImage(std::vector<uint8_t>(4096), std::move(image));  // a ROM is loaded
    zp2test::SynthRig rig(1, 4);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(eqpower[i], value(i)) << i;
}

}  // namespace

// A driver profile as it comes from the pak: whatever its 92 bytes hold, the
// Controls page shows either the standard table or one whose slotted rows and
// two free rows each sit on their own single N64 button, never Start, and
// the profile's name is at most eleven printables.
#include "fuzz/check.h"
#include "port/menu/action_table.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProfileRecord profile{};
    std::memcpy(&profile, data, size < sizeof profile ? size : sizeof profile);
    uint32_t masks[zp2menu::kLayoutSlots];
    zp2menu::ProfileMasks(profile, masks);
    zp2menu::Action table[zp2menu::kActionCount];
    if (!zp2menu::LayoutActions(masks, table)) {
        for (int i = 0; i < zp2menu::kActionCount; ++i) {
            ZP2_FUZZ_CHECK(table[i].bit == zp2menu::kActions[i].bit);
            ZP2_FUZZ_CHECK(std::strcmp(table[i].name, zp2menu::kActions[i].name) == 0);
        }
    } else {
        uint32_t seen = 0;
        for (int i = 0; i < zp2menu::kActionCount; ++i) {
            if (zp2menu::kSlotOf[i] < 0 && i < 16) {
                ZP2_FUZZ_CHECK(table[i].bit == zp2menu::kActions[i].bit);
                continue;
            }
            const uint32_t m = table[i].bit;
            ZP2_FUZZ_CHECK(m != 0 && (m & (m - 1)) == 0);
            ZP2_FUZZ_CHECK((m & ~zp2menu::kLayoutButtons) == 0);
            ZP2_FUZZ_CHECK((seen & m) == 0);
            ZP2_FUZZ_CHECK(zp2menu::N64ButtonName(m)[0] != '\0');
            seen |= m;
        }
        ZP2_FUZZ_CHECK(seen == zp2menu::kLayoutButtons);
    }
    const std::string name = zp2menu::ProfileName(profile);
    ZP2_FUZZ_CHECK(name.size() <= 11);
    for (char c : name) ZP2_FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    return 0;
}

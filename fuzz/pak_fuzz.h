// What both pak readers' targets check of a table they took: after the notes
// that do not fit are left out, its image is a whole pak that reads back as
// the same notes (padded to whole pages) and writes back byte for byte.
#pragma once

#include <vector>

#include "fuzz/check.h"
#include "port/input/pak_store.h"

namespace zp2fuzz {

inline void CheckImageRoundTrip(PakTable table) {
    const std::vector<uint8_t> first = PakImage(table);
    ZP2_FUZZ_CHECK(first.size() == kPakImageSize);
    PakLeaveOut(table, "fuzz");
    int pages = 0;
    for (const PakNote& n : table) pages += n.used ? PakPages(n) : 0;
    ZP2_FUZZ_CHECK(pages <= kPakDataPages);
    const std::vector<uint8_t> image = PakImage(table);
    ZP2_FUZZ_CHECK(image == first);  // leaving out is what the image did anyway
    PakTable back;
    ZP2_FUZZ_CHECK(PakParse(image, back, nullptr));
    for (int i = 0; i < 16; ++i) {
        const PakNote& a = table[i];
        const PakNote& b = back[i];
        const bool kept = a.used && !a.data.empty();
        ZP2_FUZZ_CHECK(bool(b.used) == kept);
        if (!kept) continue;
        ZP2_FUZZ_CHECK(PakSameNote(a, b));
        std::vector<uint8_t> padded = a.data;
        padded.resize(size_t(PakPages(a)) * kPakPageSize, 0);
        ZP2_FUZZ_CHECK(b.data == padded);
    }
    ZP2_FUZZ_CHECK(PakImage(back) == image);
}

}  // namespace zp2fuzz

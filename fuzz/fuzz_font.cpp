// The font's validation and glyph look-ups, string widths and text-bank
// look-ups over any bytes (font_input.h). Both files are copied below 4 GB
// into an area whose every other byte is poisoned, so a read outside either
// is a finding.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fuzz/font_input.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/font.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

u32 sBankSize = 0;

void Quiet(const char*, size_t, void*) {}

uint8_t* Area() {
    static uint8_t* sArea = [] {
        void* p = mmap(GamePtr(kFontBase), kFontArea, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kFontBase)) std::abort();
        return static_cast<uint8_t*>(p);
    }();
    return sArea;
}

// Only the two copies may be read.
void Place(uint8_t* area, const uint8_t* font, u32 fontSize, const uint8_t* bank, u32 bankSize) {
    ASAN_UNPOISON_MEMORY_REGION(area, kFontArea);
    std::memset(area, 0, kFontArea);
    std::memcpy(area, font, fontSize);
    std::memcpy(area + (kBankBase - kFontBase), bank, bankSize);
    ASAN_POISON_MEMORY_REGION(area + fontSize, (kBankBase - kFontBase) - fontSize);
    ASAN_POISON_MEMORY_REGION(area + (kBankBase - kFontBase) + bankSize, kFontArea - (kBankBase - kFontBase) - bankSize);
}

// A text the width may walk: even, and ended inside the bank.
bool Walkable(u32 text) {
    if (text % 2 != 0 || text < kBankBase) return false;
    for (u32 a = text; a + 2 <= kBankBase + sBankSize; a += 2)
        if (*GamePtr<const u16>(a) == 0) return true;
    return false;
}

}  // namespace

// The game words' page, just above the files' area.
FuzzFontWords& FuzzFontWordsPage() {
    static FuzzFontWords* sWords = [] {
        void* p = mmap(GamePtr(kFontBase + kFontArea), 4096, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kFontBase + kFontArea)) std::abort();
        return new (p) FuzzFontWords{};
    }();
    return *sWords;
}

extern "C" {
void func_80063878(u32) {}
u32 func_80063B0C(u32) { return 1; }
u32 func_800639B0(u32) { return kBankBase; }
u32 func_80063A20(u32) { return sBankSize; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kFontInputHead) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const u32 textSize = data[0], font = data[1];
    u32 fontSize = u32(data[2]) | u32(data[3]) << 8;
    data += kFontInputHead;
    size -= kFontInputHead;
    if (fontSize > size) fontSize = u32(size);
    u32 bankSize = u32(size) - fontSize;
    if (bankSize > kFontArea - (kBankBase - kFontBase)) bankSize = kFontArea - (kBankBase - kFontBase);
    uint8_t* area = Area();
    Place(area, data, fontSize, data + fontSize, bankSize);
    sBankSize = bankSize;

    D_801823E8 = kFontBase;
    D_8004B654 = fontSize;
    D_801823EC = D_801823F0 = 0;
    D_80182EA4 = textSize;
    D_80182E70 = font;
    D_80182E88 = -2;
    // Composites as the game data might hold them, a cycle among them.
    const u16 rows[][3] = {{0xC0, 'A', '`'}, {0xC1, 0xC0, '^'}, {0x100, 0x101, '`'}, {0x101, 0x100, '`'}};
    std::memset(D_80092F40, 0, sizeof(D_80092F40));
    std::memcpy(D_80092F40, rows, sizeof(rows));

    for (u32 code = 0; code < 0x180; ++code) {
        u32 scale, accent;
        FontLookup(code, scale, &accent);
    }
    D_80092B78 = 1;
    for (s32 id = 0; id < 300; ++id) {
        const u32 text = func_80061894(id);
        if (Walkable(text)) func_80065560(text);
    }
    return 0;
}

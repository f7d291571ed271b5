// The demo race's message list over any 16-bit text, then its messages at a
// few race frames. The text lies at the end of the game memory mirror, so a
// read past its terminator stops the run; every entry must be a terminated
// text inside the copy or one of the two constant texts, and every text the
// messages hand to the layout must be one of the entries.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "fuzz/check.h"
#include "fuzz/draw_words.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

namespace {

constexpr u32 kHeap = 0x80300000, kHeapEnd = 0x80600000;
constexpr u32 kMaxChars = 0x8000;

u32 sHeap = 0;
std::set<u32> sEntries;

}  // namespace

extern "C" {
u32 func_8004D4A8(s32 size) {
    const u32 at = sHeap;
    const u32 rounded = (u32(size) + 15) & ~15u;
    if (size < 0 || at + rounded > zp2fuzz::MirrorWord(kHeapEnd)) return 0;
    sHeap += rounded;
    return at;
}

void func_80065224(u32) {}
void func_80065274(u32) {}
void func_80063F18(s32) {}
float func_8007B5A8(float x) { return std::sin(x); }
float func_80079DB8(float x) { return std::cos(x); }
void func_8007BA28(void*, float, float, float, float, float, float, float) {}
u32 EmitMatrixSlots(s32) { return 0; }

// Which arguments of the demo formats are texts.
s32 func_80066574(u32, u32 format, ...) {
    int count = 0, texts[2] = {-1, -1};
    if (format == GameWord(D_800E7C54)) count = 6, texts[0] = 5;
    else if (format == GameWord(D_800E7C3C)) count = 17, texts[0] = 9, texts[1] = 16;
    else if (format == GameWord(D_800E7BF8)) count = 8;
    else if (format == GameWord(D_800E7C4C)) count = 3;
    else std::abort();
    va_list a;
    va_start(a, format);
    for (int i = 0; i < count; ++i) {
        const u32 v = va_arg(a, u32);
        if ((i == texts[0] || i == texts[1]) && sEntries.count(v) == 0) {
            std::fprintf(stderr, "a text that is no entry: %08X\n", v);
            std::abort();
        }
    }
    va_end(a);
    return 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zp2fuzz::ResetDrawing();
    sHeap = zp2fuzz::MirrorWord(kHeap);
    u32 chars = u32(size / 2);
    if (chars > kMaxChars) chars = kMaxChars;
    // The text ends where the mirror does.
    u16* text = reinterpret_cast<u16*>(FuzzGame(0x80800000u - 2 * (chars + 1)));
    for (u32 i = 0; i < chars; ++i) text[i] = u16(data[2 * i] | data[2 * i + 1] << 8);
    text[chars] = 0;
    u32 length = 0;
    while (text[length] != 0) ++length;

    D_80158AD0[0] = 0;
    D_80181EF8 = GameWord(text);
    func_8010AAC8();

    const u32 copy = D_80181EF8;
    const s32 count = D_80168FB0;
    ZP2_FUZZ_CHECK(count >= 0 && count % 2 == 0);
    ZP2_FUZZ_CHECK(count == 0 || D_80168FAC != 0);
    sEntries = {GameWord(D_80158AD0)};
    for (s32 i = 0; i < count; ++i) {
        const u32 e = GamePtr<const u32>(D_80168FAC)[i];
        const bool inCopy = e >= copy && e < copy + 2 * (length + 1);
        if (inCopy) {
            const u16* s = GamePtr<const u16>(e);
            size_t n = 0;
            while (s[n] != 0) {
                ZP2_FUZZ_CHECK(s[n] != '+');
                ++n;
            }
            ZP2_FUZZ_CHECK(e + 2 * n < copy + 2 * (length + 1));
        } else {
            ZP2_FUZZ_CHECK(e == GameWord(D_80158AD0) || (GamePtr<const u16>(e)[0] == ' ' && GamePtr<const u16>(e)[1] == 0));
        }
        sEntries.insert(e);
    }

    const s32 frames[] = {600, 700, 779, 780, 785, 800, 839, 900, 929, 930, 1000, 1079, 1080, 1500, 3000, 100000};
    for (s32 counter : {1, 0}) {
        D_80092B84 = counter;
        for (s32 f : frames) {
            D_80091E74 = f;
            D_80173CC0 = zp2fuzz::ListStart();
            func_8010ACFC();
        }
    }
    return 0;
}
